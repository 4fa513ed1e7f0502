// A disk without room, wherever a command meets it: at a sync of a database, at the compaction's new
// file on a file system that needs room to make a file, or with the working copy that cannot be
// opened again after a compaction. Each command says it once, in the program's words in the user's
// language, naming the file that had no room; nothing is written in part.
#include "SaveSupport.h"
#include "common/DbDump.h"
#include "common/DiskFullRuns.h"
#include "common/ExpectedTexts.h"
#include "common/NoRoomFor.h"
#include "common/SmallDisk.h"
#include "frame/FrameRules.h"
#include "platform/Guard.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cerrno>

using namespace vnt;
using namespace vnt::test;

namespace {

// The one box of a command: a full disk, naming `file`, none of the engine's or system's words.
void expectOneNoRoomBox(const RuleBoxes &boxes, const QString &file)
{
    ASSERT_EQ(boxes.records.size(), 1u);
    const ui::BoxRecord &box = boxes.records[0];
    EXPECT_EQ(box.title, QString::fromUtf8("Datenträger voll")) << box.text.toStdString();
    EXPECT_TRUE(box.text.startsWith(QString::fromUtf8("Der Datenträger ist voll: in die Datenbank %1 ").arg(file)))
        << box.text.toStdString();
    for (const char *raw : {"disk I/O error", "not an error", "unable to open", "Disk full", "VB-Error"})
        EXPECT_FALSE(box.text.contains(QLatin1String(raw))) << box.text.toStdString();
}

// Syncs of the files whose path begins with `prefix` fail for want of room while it lives, as a
// file system that gives a block its room only as it syncs it.
class NoRoomAtSync {
public:
    explicit NoRoomAtSync(const QString &prefix)
        : prefix_(QFile::encodeName(prefix)),
          before_(
              db::setSyncFault([this](const char *name) { return QByteArray(name).startsWith(prefix_) ? ENOSPC : 0; }))
    {}
    ~NoRoomAtSync() { db::setSyncFault(before_); }
    NoRoomAtSync(const NoRoomAtSync &) = delete;
    NoRoomAtSync &operator=(const NoRoomAtSync &) = delete;

private:
    QByteArray prefix_;
    db::SyncFault before_;
};

RuleBoxes &answeringOK(RuleBoxes &boxes)
{
    boxes.answer = [](const ui::BoxRecord &) { return int(ui::vbOK); };
    return boxes;
}

}   // namespace

TEST(NoRoom, ASyncWithoutRoomIsOneFullDiskBoxNamingTheFile)
{
    enum Command { StartUp, Save, Compaction, Unit };
    const struct {
        const char *what;
        Command command;
    } cases[] = {{"start-up", StartUp}, {"Save", Save}, {"compaction", Compaction}, {"a unit of work", Unit}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst;
        sql(inst.projectDb(), QStringLiteral("INSERT INTO E1 VALUES (1,'P1',NULL,1);"));
        frmMAIN run;
        RuleBoxes boxes;
        if (c.command == StartUp) {
            {
                const NoRoomAtSync full(inst.root + QStringLiteral("/BENUTZER"));
                answeringOK(boxes);
                EXPECT_FALSE(run.MDIForm_Load(inst.program));
            }
            expectOneNoRoomBox(boxes, inst.working());
            continue;
        }
        {
            RuleBoxes none;
            ASSERT_TRUE(run.MDIForm_Load(inst.program));
        }
        addRecord(run, 7, QStringLiteral("A7"));
        QString file;
        {
            const NoRoomAtSync full(c.command == Save ? inst.projectDb() : inst.root + QStringLiteral("/BENUTZER"));
            answeringOK(boxes);
            switch (c.command) {
            case Save:
                file = inst.projectDb();
                EXPECT_FALSE(run.mnuSPEICHERN_Click());
                break;
            case Compaction:
                file = compactionFilePath(inst.working());
                run.mnuKOMPRIMIEREN_Click();
                break;
            default: {
                file = inst.working();
                Guard g(QStringLiteral("VB-Error: "), QStringLiteral("OK"));
                g.step([&] {
                    db::TransactionScope unit(run.cnnX());
                    run.cnnX()->Execute(QStringLiteral("INSERT INTO E1 (ID, KEN, AKT) VALUES (8,'A8',1)"));
                    unit.commit();
                });
            }
            }
        }
        expectOneNoRoomBox(boxes, file);
        // A journal the failed sync left is rolled back by the next writer that opens the file.
        sql(inst.projectDb(), QStringLiteral("SELECT count(*) FROM E1;"));
        EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1"));
        ASSERT_TRUE(run.cnnX()->isOpen());
        EXPECT_EQ(dump(run.cnnX(), QStringLiteral("SELECT KEN FROM E1 ORDER BY ID")), QStringLiteral("P1|A7"));
        EXPECT_TRUE(run.mnuSPEICHERN_Click()) << "room again";
        run.endRun(1);
    }
}

// A file system that needs room to make a file (xfs), nearly full: the compaction's new file beside
// the working copy cannot be made, which is told as the full disk it is, naming that file.
TEST(NoRoom, ACompactionOnANearlyFullXfsNamesItsNewFile)
{
    QTemporaryDir dir;
    SmallDisk disk(dir.path(), QStringLiteral("xfs"));
    if (!disk.why().isEmpty())
        GTEST_SKIP() << "no xfs disk: " << disk.why().toStdString();
    Installation inst(QStringLiteral("VANT"), disk.path(QStringLiteral("inst")));
    frmMAIN run;
    {
        RuleBoxes none;
        ASSERT_TRUE(run.MDIForm_Load(inst.program));
    }
    addRecord(run, 7, QStringLiteral("A7"));
    // What a compaction makes smaller, so that its new file needs pages of its own.
    run.cnnX()->Execute(QStringLiteral("CREATE TABLE PAD (X); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                       "FROM c WHERE i < 2000) INSERT INTO PAD SELECT randomblob(100) FROM c;"
                                       "DELETE FROM PAD;"));
    disk.leaveFree(4096);
    RuleBoxes boxes;
    run.mnuKOMPRIMIEREN_Click();
    disk.freeAll();
    expectOneNoRoomBox(boxes, compactionFilePath(inst.working()));
    EXPECT_FALSE(QFile::exists(compactionFilePath(inst.working())));
    EXPECT_TRUE(run.cnnX()->isOpen());
    EXPECT_EQ(names(inst.working()), QStringLiteral("A7"));
    run.setGEAENDERT(false);
    run.endRun(1);
}

// A working copy in WAL mode on a disk with no room for its shared memory: the compaction cannot
// read it, nor can the run open it again. One box says both: the disk is full, and the run ends,
// the changes kept in the working copy for the next start.
TEST(NoRoom, ACompactionWhoseWorkingCopyWillNotOpenAgainSaysSoInItsOneBox)
{
    Installation inst;
    sql(inst.projectDb(), QStringLiteral("PRAGMA journal_mode=WAL;"));
    frmMAIN run;
    {
        RuleBoxes none;
        ASSERT_TRUE(run.MDIForm_Load(inst.program));
    }
    addRecord(run, 7, QStringLiteral("A7"));
    RuleBoxes boxes;
    {
        const NoRoomFor full(inst.working());
        run.mnuKOMPRIMIEREN_Click();
    }
    ASSERT_EQ(boxes.records.size(), 1u);
    const QString told = boxes.records[0].text;
    EXPECT_EQ(boxes.records[0].title, QString::fromUtf8("Datenträger voll"));
    EXPECT_TRUE(told.contains(inst.working())) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromUtf8("das Programm wird daher beendet"))) << told.toStdString();
    EXPECT_FALSE(run.cnnX()->isOpen());
    EXPECT_EQ(names(inst.working()), QStringLiteral("A7"));
    run.setGEAENDERT(false);
    run.endRun(1);
}

// A start-up stopped for want of room leaves no copy of its own behind: the next start, with room
// again, asks nothing about an interrupted run, since the user never worked on that copy. The
// working copy an interrupted run kept holds the user's changes: a start-up that keeps it (Ja) and
// stops for want of room leaves it as it was, and the next start offers it again.
TEST(NoRoom, AStartUpStoppedForWantOfRoomLeavesNoCopyOfItsOwnAndKeepsAnInterruptedRunsCopy)
{
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "an interrupted run's copy kept" : "a fresh copy");
        Installation inst;
        sql(inst.projectDb(), QStringLiteral("INSERT INTO E1 VALUES (1,'P1',NULL,1);"));
        if (kept) {
            QDir().mkpath(QFileInfo(inst.working()).path());
            sql(inst.working(),
                Installation::kProjectSchema + QStringLiteral("INSERT INTO E1 VALUES (7,'NEU',NULL,1);"));
        }
        {
            frmMAIN run;
            RuleBoxes boxes;
            const NoRoomAtSync full(inst.root + QStringLiteral("/BENUTZER"));
            boxes.answer = [](const ui::BoxRecord &) { return int(ui::vbYes); };   // Ja: keep the changes
            EXPECT_FALSE(run.MDIForm_Load(inst.program));
            ASSERT_EQ(boxes.records.size(), kept ? 2u : 1u);
            EXPECT_EQ(boxes.records.back().title, QString::fromUtf8("Datenträger voll"));
        }
        EXPECT_EQ(QFile::exists(inst.working()), kept);
        if (!kept)
            EXPECT_FALSE(QFile::exists(inst.working() + QStringLiteral("-journal")));

        Boxes boxes;
        if (kept)
            boxes.answer(ui::vbYes);
        frmMAIN again;
        ASSERT_TRUE(again.MDIForm_Load(inst.program));
        ASSERT_EQ(boxes.records().size(), kept ? 1u : 0u);
        if (kept)
            EXPECT_TRUE(boxes.records()[0].text.startsWith(QString::fromUtf8(test::texts::kInterrupted)));
        EXPECT_EQ(dump(again.cnnX(), QStringLiteral("SELECT KEN FROM E1 ORDER BY ID")),
                  kept ? QStringLiteral("NEU") : QStringLiteral("P1"));
        again.setGEAENDERT(false);
        again.endRun(1);
    }
}
