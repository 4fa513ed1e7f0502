// A project in WAL mode whose disk has no room for the shared memory a read of it writes beside
// it: a Save is one box saying the disk is full, naming the project; nothing is asked, the project
// stays as it was, the working copy keeps the change, and once there is room the next Save saves.
// A start-up names the project's disk, not the user folder's. Where the disk may refuse that room
// after it gave it, the program writes no shared memory there.
#include "SaveSupport.h"
#include "common/ExpectedTexts.h"
#include "common/NoRoomFor.h"
#include "common/RoomNotKept.h"
#include "common/SmallDisk.h"
#include "platform/db/FileLayer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

#include <cerrno>

using namespace vnt;
using namespace vnt::test;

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
    EXPECT_TRUE(boxes.records()[0].text.startsWith(QString::fromUtf8(texts::kDiskFull)))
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
    EXPECT_TRUE(boxes.records()[0].text.contains(QString::fromUtf8(texts::kDiskFull)))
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
          QString::fromUtf8(texts::kChangesStayInWorkingCopy)})
        EXPECT_TRUE(told.contains(part)) << told.toStdString();
    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1,A2"));
    EXPECT_TRUE(run.GEAENDERT());

    EXPECT_TRUE(run.mnuSPEICHERN_Click());
    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1,A2,A3"));
    run.endRun(1);
}

namespace {

// Answers every box of a run in a process of its own as its default would (OK, No), and prints it.
class PrintingSink : public ui::BoxSink {
public:
    int msgBox(const QString &prompt, int style, const QString &) override
    {
        std::printf("BOX: %s\n", qPrintable(QString(prompt).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::fflush(stdout);
        const int buttons = style & 7;
        return buttons == ui::vbYesNo || buttons == ui::vbYesNoCancel ? ui::vbNo : ui::vbOK;
    }
    QString inputBox(const QString &, const QString &, const QString &) override { return {}; }
    int showModal(QDialog &) override { return 0; }
    bool printDialog(ui::PrintRequest &, const QString &) override { return false; }
    bool colorDialog(QColor &, const QString &) override { return false; }
    bool folderDialog(QString &, const QString &) override { return false; }
};

}   // namespace

// The installation in a folder with the compression attribute on a real btrfs disk, with a
// project in WAL mode, alone or held open by another program (the sqlite3 command): the disk
// fills during the session, and the run goes on writing records and saving, in a process of its
// own. It never dies; what it could not write it says, and the project stays a sound database.
TEST(SaveRoom, ARunOnACompressedCopyOnWriteDiskThatFillsNeverDies)
{
    for (const bool heldByAnother : {false, true}) {
        SCOPED_TRACE(heldByAnother ? "held open by another program" : "alone");
        Installation inst;
        sql(inst.projectDb(), QStringLiteral("PRAGMA journal_mode=WAL; INSERT INTO E1 VALUES (1,'P1',NULL,1);"));
        QTemporaryDir dir;
        SmallDisk disk(dir.path(), QStringLiteral("btrfs"));
        if (!disk.why().isEmpty())
            GTEST_SKIP() << "no btrfs disk: " << disk.why().toStdString();
        const QString root = disk.path(QStringLiteral("inst"));
        ASSERT_TRUE(QDir().mkpath(root));
        ASSERT_EQ(smalldisk::run(QStringLiteral("chattr"), {QStringLiteral("+c"), root}), 0);
        ASSERT_EQ(smalldisk::run(QStringLiteral("cp"), {QStringLiteral("-a"), inst.root + QStringLiteral("/."), root}),
                  0);
        sql(root + QStringLiteral("/DATEN/ARCHIV.mdb"),
            QStringLiteral("UPDATE ADMIN SET PROJEKTSPFAD='%1/PROJEKTE';").arg(root));
        const QString settings = registry::settingsFile();
        registry::setSettingsFile(root + QStringLiteral("/settings.ini"));
        registry::SaveSetting(QStringLiteral("KORVANE"), QStringLiteral("Extras"), QStringLiteral("Datenbankpfad"),
                              root + QStringLiteral("/DATEN"));
        registry::setSettingsFile(settings);
        const QString project = root + QStringLiteral("/PROJEKTE/Demo/VANT.mdb");

        QProcess other;
        if (heldByAnother) {
            other.start(QStringLiteral("sqlite3"), {project});
            if (!other.waitForStarted(10000))
                GTEST_SKIP() << "no sqlite3 command";
            other.write("SELECT 'open', count(*) FROM E1;\n");
            while (!other.readAll().contains("open") && other.waitForReadyRead(10000)) {
            }
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTREL_FILLING_DISK_RUN"), root);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=SaveRoom.DISABLED_RunOnAFillingDisk")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        other.closeWriteChannel();
        other.waitForFinished(10000);
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String("RUN ENDED"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String("BOX: "))) << "nothing told of the full disk: " << out.toStdString();
        disk.freeAll();
        QFile::remove(root + QStringLiteral("/filler"));
        EXPECT_EQ(scalar(project, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }
}

// Run by the test above as a process of its own: the installation's run fills its disk, then
// adds records and saves them.
TEST(SaveRoom, DISABLED_RunOnAFillingDisk)
{
    const QString root = QFile::decodeName(qgetenv("VANTREL_FILLING_DISK_RUN"));
    ASSERT_FALSE(root.isEmpty());
    registry::setSettingsFile(root + QStringLiteral("/settings.ini"));
    db::setBusyWaitLimit(1000);
    PrintingSink boxes;
    ui::setSink(&boxes);
    frmMAIN run;
    ASSERT_TRUE(run.MDIForm_Load(root + QStringLiteral("/VANT")));
    QFile filler(root + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(65536, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    ::sync();
    for (int id = 2; id <= 4; ++id) {
        try {
            addRecord(run, id, QStringLiteral("A%1").arg(id));
        } catch (const VbError &e) {
            std::printf("BOX: %s\n", qPrintable(e.description));
        }
        run.mnuSPEICHERN_Click();
    }
    run.setGEAENDERT(false);
    run.endRun(1);
    std::printf("RUN ENDED\n");
    std::fflush(stdout);
}
