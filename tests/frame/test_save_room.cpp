// A project in WAL mode whose disk has no room for the shared memory a read of it writes beside
// it: a Save is one box saying the disk is full, naming the project; nothing is asked, the project
// stays as it was, the working copy keeps the change, and once there is room the next Save saves.
// A start-up names the project's disk, not the user folder's. Where the disk may refuse that room
// after it gave it, the program writes no shared memory there.
#include "SaveSupport.h"
#include "common/RoomNotKept.h"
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

// An installation on a file system that may refuse a page of a database's shared memory its room
// after it was written (btrfs, a snapshot of it, a compressed folder): the run's working copy
// leaves WAL mode, and Save writes the project in WAL mode holding it alone. Beside another
// program that has the project open, Save waits, says what holds the project, why the program
// waits for it and what to do, and keeps the change for the next Save.
TEST(SaveRoom, ASaveWhereTheSharedMemoryIsUnsureWritesTheProjectAloneOrSaysWhatHoldsIt)
{
    Installation inst;
    sql(inst.projectDb(), QStringLiteral("PRAGMA journal_mode=WAL; INSERT INTO E1 VALUES (1,'P1',NULL,1);"));
    const RoomNotKept unsure(inst.root);
    Boxes boxes;
    frmMAIN run;
    ASSERT_TRUE(run.MDIForm_Load(inst.program));
    EXPECT_EQ(scalar(inst.working(), QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    addRecord(run, 2, QStringLiteral("A2"));
    EXPECT_TRUE(run.mnuSPEICHERN_Click());
    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1,A2"));
    EXPECT_EQ(scalar(inst.projectDb(), QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));

    addRecord(run, 3, QStringLiteral("A3"));
    {
        sqlite3 *other = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2(QFile::encodeName(inst.projectDb()).constData(), &other, SQLITE_OPEN_READWRITE, "unix"),
            SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM E1", nullptr, nullptr, nullptr), SQLITE_OK);
        const ShortWaits wait(500);
        boxes.answer(ui::vbOK);
        EXPECT_FALSE(run.mnuSPEICHERN_Click());
        sqlite3_close(other);
    }
    ASSERT_EQ(boxes.records().size(), 1u);
    const QString told = boxes.records()[0].text;
    for (const QString &part :
         {inst.projectDb(), QStringLiteral("WAL-Modus"), QStringLiteral("Schließen Sie das Programm"),
          QStringLiteral("Ihre Änderungen bleiben in der Arbeitskopie")})
        EXPECT_TRUE(told.contains(part)) << told.toStdString();
    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1,A2"));
    EXPECT_TRUE(run.GEAENDERT());

    EXPECT_TRUE(run.mnuSPEICHERN_Click());
    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1,A2,A3"));
    run.endRun(1);
}
