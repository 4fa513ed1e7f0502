// A project in WAL mode whose disk has no room for the shared memory a read of it writes beside
// it: a Save is one box saying the disk is full, naming the project; nothing is asked, the project
// stays as it was, the working copy keeps the change, and once there is room the next Save saves.
// A start-up names the project's disk, not the user folder's.
#include "SaveSupport.h"
#include "platform/db/FileLayer.h"

#include <cerrno>

using namespace vnt;
using namespace vnt::test;

namespace {

QByteArray &refusedShm()
{
    static QByteArray path;
    return path;
}

int noRoomForRefused(int, const char *path, long long) { return refusedShm() == path ? ENOSPC : 0; }

// No room for the shared memory of the database at path while it lives.
class NoRoomFor {
public:
    explicit NoRoomFor(const QString &database) : before_(db::setRoomMaker(noRoomForRefused))
    {
        refusedShm() = QFile::encodeName(database) + "-shm";
    }
    ~NoRoomFor() { db::setRoomMaker(before_); }
    NoRoomFor(const NoRoomFor &) = delete;
    NoRoomFor &operator=(const NoRoomFor &) = delete;

private:
    db::RoomMaker before_;
};

} // namespace

TEST(SaveRoom, ASaveWithNoRoomForTheProjectsSharedMemoryIsOneBoxAboutTheFullDisk)
{
    Installation inst;
    sql(inst.projectDb(), QStringLiteral("PRAGMA journal_mode=WAL; INSERT INTO E1 VALUES (1,'P1',NULL,1);"));
    Boxes boxes;
    frmMAIN run;
    ASSERT_TRUE(run.MDIForm_Load(inst.program));
    run.cnnX()->Execute(QStringLiteral("INSERT INTO E1 (ID, KEN, KOM, AKT) VALUES (2,'A2',NULL,1);"));
    run.setGEAENDERT(true);
    {
        const NoRoomFor full(inst.projectDb());
        boxes.answer(ui::vbOK);
        EXPECT_FALSE(run.mnuSPEICHERN_Click());
    }
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.startsWith(QString::fromUtf8("Der Datenträger ist voll")))
        << boxes.records()[0].text.toStdString();
    EXPECT_TRUE(boxes.records()[0].text.contains(inst.projectDb())) << boxes.records()[0].text.toStdString();
    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1"));
    EXPECT_EQ(names(inst.working()), QStringLiteral("P1,A2"));
    EXPECT_TRUE(run.GEAENDERT());

    EXPECT_TRUE(run.mnuSPEICHERN_Click());
    EXPECT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1,A2"));
    run.endRun(1);
}

TEST(SaveRoom, AStartUpWithNoRoomForTheProjectsSharedMemoryNamesTheProjectsDisk)
{
    Installation inst;
    sql(inst.projectDb(), QStringLiteral("PRAGMA journal_mode=WAL; INSERT INTO E1 VALUES (1,'P1',NULL,1);"));
    Boxes boxes;
    boxes.answer(ui::vbOK);
    {
        const NoRoomFor full(inst.projectDb());
        frmMAIN run;
        EXPECT_FALSE(run.MDIForm_Load(inst.program));
    }
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.contains(QString::fromUtf8("Der Datenträger ist voll")))
        << boxes.records()[0].text.toStdString();
    EXPECT_TRUE(boxes.records()[0].text.contains(inst.projectDb())) << boxes.records()[0].text.toStdString();
    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1"));
}
