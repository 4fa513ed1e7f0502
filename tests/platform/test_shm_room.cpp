// The shared memory of a database in WAL mode on a disk without room for it: a Save or a read
// either works or is told as a full disk (a shortage of memory as that), naming the file, and
// leaves the project as it was; the process never dies of a mapping it could not write. On a real
// small disk where the machine allows it (a file system of 1 kB blocks on a loop device), and
// always through the seam that makes the room.
#include "common/FullDisk.h"
#include "common/RawSql.h"
#include "common/SmallDisk.h"
#include "platform/db/BusyWait.h"
#include "platform/db/Database.h"
#include "platform/db/FileLayer.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace vnt;
using namespace vnt::db;

namespace {

// A project in WAL mode of pages of 512 bytes, two for each row: a write of 3000 rows needs more
// than the 4062 pages the first region of shared memory keeps track of. Closed: no -wal, no -shm.
void makeProject(const QString &file, int rows, const char *text)
{
    test::sql(file, QStringLiteral("PRAGMA page_size=512; PRAGMA journal_mode=WAL;"
                                   "CREATE TABLE E1 (ID INTEGER, KEN TEXT, B BLOB);"
                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                                   " INSERT INTO E1 SELECT i, '%2' || i, zeroblob(900) FROM n;")
                        .arg(rows)
                        .arg(QLatin1String(text)));
}

struct RoomBack {
    RoomMaker before = setRoomMaker(nullptr);
    ~RoomBack() { setRoomMaker(before); }
};

// The project's shared memory is refused its room; the working copy's is not.
bool ofProject(const char *path) { return QFile::decodeName(path).endsWith(QLatin1String("/VANT.mdb-shm")); }
int noRoom(int, const char *path, long long) { return ofProject(path) ? ENOSPC : 0; }
int noMemory(int, const char *path, long long) { return ofProject(path) ? ENOMEM : 0; }
int noRoomToGrow(int, const char *path, long long length) { return ofProject(path) && length > 32768 ? ENOSPC : 0; }
int noMemoryToGrow(int, const char *path, long long length) { return ofProject(path) && length > 32768 ? ENOMEM : 0; }

// What an operation ended with: "ok", or the error's number and text.
template <typename F>
QString outcomeOf(F &&f)
{
    try {
        f();
        return QStringLiteral("ok");
    } catch (const VbError &e) {
        return QStringLiteral("%1: %2").arg(e.number).arg(e.description);
    }
}

}   // namespace

TEST(SharedMemoryRoom, EveryConnectionHasTheProgramsLayerBelowTheTestsOwn)
{
    EXPECT_STREQ(sqlite3_vfs_find(nullptr)->zName, "vnt-files");
    test::DefaultLayerBack back;
    test::FullDisk::install();
    EXPECT_STREQ(test::fulldisk::realVfs()->zName, "vnt-files");
}

// The first mapping of a project's shared memory (the Save's first look at it), and its growth
// while the Save writes a large project: no room on the disk is a full disk, no memory a
// shortage; nothing of the project changes, and once there is room the next Save works.
TEST(SharedMemoryRoom, ASaveWithoutRoomForTheSharedMemoryIsToldAsWhatItLacks)
{
    struct Case {
        const char *name;
        RoomMaker maker;
        int number;
    };
    const Case cases[] = {{"no room for the first region", noRoom, err::DiskFull},
                          {"no memory for the first region", noMemory, err::OutOfMemory},
                          {"no room to grow", noRoomToGrow, err::DiskFull},
                          {"no memory to grow", noMemoryToGrow, err::OutOfMemory}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("VANT.mdb")),
                      working = dir.filePath(QStringLiteral("X.mdb"));
        makeProject(project, 1000, "alt");
        makeProject(working, 3000, "neu");
        const qint64 old = contentVersion(project), wanted = contentVersion(working);
        {
            // Stacked under a layer of the tests, as every full-disk test is.
            test::DefaultLayerBack back;
            test::FullDisk counting(project, 0);
            RoomBack room;
            setRoomMaker(c.maker);
            const QString outcome = outcomeOf([&] { writeDatabaseOver(working, project, -1, nullptr); });
            EXPECT_TRUE(outcome.startsWith(QString::number(c.number) + QLatin1Char(':'))) << outcome.toStdString();
            EXPECT_TRUE(outcome.contains(project)) << outcome.toStdString();
            // A read of the project is told alike: the program's connection opens it first.
            const QString opened = outcomeOf([&] { openDatabase(project); });
            if (c.maker == noRoom || c.maker == noMemory)
                EXPECT_TRUE(opened.startsWith(QString::number(c.number) + QLatin1Char(':'))) << opened.toStdString();
            else
                EXPECT_EQ(opened.toStdString(), "ok");
        }
        EXPECT_EQ(contentVersion(project), old);
        qint64 written = -1;
        EXPECT_EQ(writeDatabaseOver(working, project, old, &written), Overwrite::Written);
        EXPECT_EQ(contentVersion(project), wanted);
        EXPECT_EQ(written, wanted);
    }
}

// ---------------------------------------------------------------- a real small disk

namespace {

// The Save of a project in WAL mode into a small disk of the type given with `from` to `to` bytes
// left, from less room than its shared memory needs to more than its whole write: each either lands,
// says the disk is full naming the project, or (where another program keeps the project open on a
// disk that may refuse a written page of its shared memory its room) says the project is held; a
// second Save once there is room lands. Each Save runs in a process of its own, whose death fails
// the test.
struct Saves {
    QString type;
    long long from, to, step = 4096;   // the rooms left on the disk, one Save each
    // Another program's engine keeps the project open meanwhile, with the shared memory as it made
    // it: in this process through the system's layer alone, or as the sqlite3 command in one of its own.
    bool keptOpen = false;
    bool wal = true;   // the project in WAL mode, else with a rollback journal
    bool compressed = false;   // the project's folder has the compression attribute (chattr +c)
    bool otherProgram = false;
    bool snapshot = false;   // a read-only snapshot of the volume is taken before the disk fills
};
// How many Saves landed, were told the disk is full, or held; what kept the disk from being made.
struct Outcomes {
    QString why;
    int saved = 0, full = 0, held = 0;
};

// The sqlite3 command holding the database at path open, its log's index in the shared memory it
// made; stopped with the object. Not running where the command is not installed.
class OtherProgram {
public:
    explicit OtherProgram(const QString &path)
    {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("sqlite3"), {path});
        if (!process_.waitForStarted(10000))
            return;
        process_.write("SELECT 'open', count(*) FROM E1;\n");
        while (!process_.readAll().contains("open") && process_.waitForReadyRead(10000)) {
        }
    }
    ~OtherProgram()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished();
    }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;
    bool running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

Outcomes savesOnANearlyFullDisk(const Saves &saves)
{
    QTemporaryDir dir;
    test::SmallDisk disk(dir.path(), saves.type);
    if (!disk.why().isEmpty())
        return {disk.why()};
    const QString original = dir.filePath(QStringLiteral("original.mdb")),
                  working = dir.filePath(QStringLiteral("X.mdb"));
    test::sql(original, QLatin1String(saves.wal ? "PRAGMA journal_mode=WAL;" : "")
                            + QStringLiteral("CREATE TABLE E1 (ID INTEGER, B BLOB);"
                                             "INSERT INTO E1 VALUES (1, zeroblob(3000));"));
    EXPECT_TRUE(QFile::copy(original, working));
    const qint64 old = contentVersion(original);
    test::sql(working, QStringLiteral("UPDATE E1 SET B = randomblob(1000)"));
    const qint64 wanted = contentVersion(working);
    QString folder = disk.path(QStringLiteral("PROJEKT"));
    QDir().mkpath(folder);
    if (saves.compressed && test::smalldisk::run(QStringLiteral("chattr"), {QStringLiteral("+c"), folder}) != 0)
        return {QStringLiteral("chattr +c failed")};
    const QString project = folder + QStringLiteral("/VANT.mdb"), snapshot = disk.path(QStringLiteral("snapshot"));
    Outcomes outcomes;
    for (long long room = saves.from; room <= saves.to; room += saves.step) {
        if (saves.snapshot)
            test::smalldisk::run(QStringLiteral("btrfs"),
                                 {QStringLiteral("subvolume"), QStringLiteral("delete"), snapshot});
        disk.freeAll();
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(project + QLatin1String(suffix));
        EXPECT_TRUE(QFile::copy(original, project));
        sqlite3 *other = nullptr;
        if (saves.keptOpen) {
            EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(project).constData(), &other, SQLITE_OPEN_READWRITE, "unix"),
                      SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(other, "SELECT count(*) FROM E1", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closeOther(other, &sqlite3_close);
        std::optional<OtherProgram> program;
        if (saves.otherProgram) {
            program.emplace(project);
            if (!program->running())
                return {QStringLiteral("the sqlite3 command did not start")};
        }
        if (saves.snapshot
            && test::smalldisk::run(QStringLiteral("btrfs"), {QStringLiteral("subvolume"), QStringLiteral("snapshot"),
                                                              QStringLiteral("-r"), disk.path(QString()), snapshot})
                   != 0)
            return {QStringLiteral("no snapshot could be taken")};
        const long long left = disk.leaveFree(room);
        SCOPED_TRACE(std::to_string(left) + " bytes free");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTREL_SMALL_DISK_CHILD"), working + QLatin1Char('|') + project);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SharedMemoryRoom.Child")});
        if (!child.waitForFinished(60000)) {
            ADD_FAILURE() << "the Save hangs";
            child.kill();
            child.waitForFinished();
            continue;
        }
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const qsizetype at = out.indexOf(QLatin1String("OUTCOME: "));
        if (child.exitStatus() != QProcess::NormalExit || at < 0) {
            ADD_FAILURE() << "the Save died: " << out.toStdString();
            continue;
        }
        const QString outcome = out.mid(at + 9).section(QLatin1Char('\n'), 0, 0);
        // The other program ends before the next Save.
        program.reset();
        closeOther.reset();
        if (outcome == QLatin1String("ok")) {
            ++outcomes.saved;
        } else {
            const bool held = outcome.startsWith(QString::number(err::DatabaseHeld) + QLatin1Char(':'));
            ++(held ? outcomes.held : outcomes.full);
            EXPECT_TRUE((held || outcome.startsWith(QStringLiteral("61: "))) && outcome.contains(project))
                << outcome.toStdString();
            disk.freeAll();
            EXPECT_EQ(contentVersion(project), old);
            EXPECT_EQ(writeDatabaseOver(working, project, old, nullptr), Overwrite::Written);
        }
        // Read with room: a read of a project in WAL mode writes its shared memory too.
        disk.freeAll();
        EXPECT_EQ(contentVersion(project), wanted);
    }
    if (saves.snapshot)
        test::smalldisk::run(QStringLiteral("btrfs"),
                             {QStringLiteral("subvolume"), QStringLiteral("delete"), snapshot});
    return outcomes;
}

QString expectSavesOnANearlyFullDisk(const Saves &saves)
{
    const Outcomes outcomes = savesOnANearlyFullDisk(saves);
    if (!outcomes.why.isEmpty())
        return outcomes.why;
    EXPECT_GT(outcomes.full, 0) << "no run had too little room";
    EXPECT_GT(outcomes.saved, 0) << "no run had room enough";
    EXPECT_EQ(outcomes.held, 0);
    return {};
}

}   // namespace

// On ext4, and on ext2, whose blocks the shared memory gets by zeros written into them; where the
// system's layer alone lets the Save die: from about 24 to 44 kB, on either.
TEST(SharedMemoryRoom, ASaveOnANearlyFullDiskOfSmallBlocksNeverDies)
{
    for (const QString &type : {QStringLiteral("ext4"), QStringLiteral("ext2")}) {
        SCOPED_TRACE(type.toStdString());
        const QString why = expectSavesOnANearlyFullDisk({type, 16384, 53248});
        if (!why.isEmpty())
            GTEST_SKIP()
                << "no small disk of 1 kB blocks: " << why.toStdString()
                << " (the seam of SharedMemoryRoom.ASaveWithoutRoomForTheSharedMemoryIsToldAsWhatItLacks stands in)";
    }
}

// Another program keeps the project open on a file system that cannot allocate ahead: its engine
// lengthened the shared memory by a byte at the end of each 4 kB page, which leaves the blocks
// below those holes.
TEST(SharedMemoryRoom, ASaveBesideAnotherProgramOnANearlyFullDiskOfSmallBlocksNeverDies)
{
    const QString why = expectSavesOnANearlyFullDisk({QStringLiteral("ext2"), 16384, 53248, 4096, true});
    if (!why.isEmpty())
        GTEST_SKIP() << "no small disk of 1 kB blocks: " << why.toStdString();
}

// On btrfs every write into a mapped page needs a block of its own, even where the file had one:
// the program writes no shared memory there, and Save holds the project alone.
TEST(SharedMemoryRoom, ASaveOnANearlyFullCopyOnWriteDiskNeverDies)
{
    const QString why = expectSavesOnANearlyFullDisk({QStringLiteral("btrfs"), 0, 131072, 16384});
    if (!why.isEmpty())
        GTEST_SKIP() << "no btrfs disk: " << why.toStdString();
}

// A folder with the compression attribute, as an installation folder may have: a file made in it
// cannot be marked to be written in place. The disk fills before the Save, or after another
// program's engine made the shared memory there and keeps the project open.
TEST(SharedMemoryRoom, ASaveIntoACompressedFolderOfACopyOnWriteDiskNeverDies)
{
    for (const bool keptOpen : {false, true}) {
        SCOPED_TRACE(keptOpen ? "kept open" : "alone");
        const Outcomes outcomes = savesOnANearlyFullDisk({.type = QStringLiteral("btrfs"),
                                                          .from = 0,
                                                          .to = keptOpen ? 32768 : 131072,
                                                          .step = 16384,
                                                          .keptOpen = keptOpen,
                                                          .compressed = true});
        if (!outcomes.why.isEmpty())
            GTEST_SKIP() << "no btrfs disk: " << outcomes.why.toStdString();
        EXPECT_EQ(outcomes.saved == 0, keptOpen);
        EXPECT_EQ(outcomes.held > 0, keptOpen);
        EXPECT_EQ(outcomes.full > 0, !keptOpen);
    }
}

// Another program keeps the project open with the shared memory it made, and a backup tool takes a
// read-only snapshot of the volume: every block of that shared memory is shared with the snapshot
// then, and needs a new one when it is written. The program neither writes there nor dies: each
// Save says the project is held, and lands once the other program has closed it.
TEST(SharedMemoryRoom, ASaveBesideAnotherProgramOnACopyOnWriteDiskNeverDies)
{
    for (const bool snapshot : {false, true}) {
        SCOPED_TRACE(snapshot ? "snapshot" : "no snapshot");
        const Outcomes outcomes = savesOnANearlyFullDisk({.type = QStringLiteral("btrfs"),
                                                          .from = 0,
                                                          .to = 32768,
                                                          .step = 16384,
                                                          .otherProgram = true,
                                                          .snapshot = snapshot});
        if (!outcomes.why.isEmpty())
            GTEST_SKIP() << "no btrfs disk, or no sqlite3 command: " << outcomes.why.toStdString();
        EXPECT_EQ(outcomes.saved, 0);
        EXPECT_GT(outcomes.held, 0);
    }
}

// xfs needs room to make a file: a journal or log it cannot make is a full disk too.
TEST(SharedMemoryRoom, ASaveOnANearlyFullDiskThatCannotMakeAJournalSaysItIsFull)
{
    for (const bool wal : {true, false}) {
        SCOPED_TRACE(wal ? "WAL" : "rollback");
        const QString why = expectSavesOnANearlyFullDisk({QStringLiteral("xfs"), 0, 262144, 32768, false, wal});
        if (!why.isEmpty())
            GTEST_SKIP() << "no xfs disk: " << why.toStdString();
    }
}

// Every row of a unit of work written there meets the same refusal: it is one failure of the whole
// unit, told once, as a page the disk had no room for is.
TEST(SharedMemoryRoom, EveryWriteOfAUnitWhoseJournalTheDiskCannotMakeIsOneFullDisk)
{
    QTemporaryDir dir;
    test::SmallDisk disk(dir.path(), QStringLiteral("xfs"));
    if (!disk.why().isEmpty())
        GTEST_SKIP() << "no xfs disk: " << disk.why().toStdString();
    const QString project = disk.path(QStringLiteral("VANT.mdb"));
    test::sql(project, QStringLiteral("CREATE TABLE E1 (ID INTEGER, KEN TEXT);"));
    const ConnectionPtr cnn = openDatabase(project);
    disk.leaveFree(0);
    std::shared_ptr<Failure> first;
    {
        TransactionScope unit(*cnn);
        for (int row = 1; row <= 3; ++row) {
            SCOPED_TRACE(row);
            try {
                cnn->Execute(QStringLiteral("INSERT INTO E1 VALUES (%1, 'B%1')").arg(row));
                ADD_FAILURE() << "written";
            } catch (const VbError &e) {
                EXPECT_EQ(e.number, err::DiskFull) << e.description.toStdString();
                EXPECT_TRUE(e.description.contains(project)) << e.description.toStdString();
                ASSERT_TRUE(e.failure);
                if (!first)
                    first = e.failure;
                EXPECT_EQ(e.failure, first);
            }
        }
    }
    disk.freeAll();
    cnn->Execute(QStringLiteral("INSERT INTO E1 VALUES (4, 'B4')"));
    EXPECT_EQ(test::scalar(project, QStringLiteral("SELECT group_concat(ID) FROM E1")), QStringLiteral("4"));
}

// Run by the test above as a process of its own; does nothing when run otherwise.
TEST(SharedMemoryRoom, Child)
{
    const QByteArray request = qgetenv("VANTREL_SMALL_DISK_CHILD");
    if (request.isEmpty())
        GTEST_SKIP() << "run by ASaveOnANearlyFullDiskOfSmallBlocksNeverDies";
    const QList<QByteArray> parts = request.split('|');
    ASSERT_EQ(parts.size(), 2);
    db::setBusyWaitLimit(1000);
    const QString outcome =
        outcomeOf([&] { writeDatabaseOver(QFile::decodeName(parts[0]), QFile::decodeName(parts[1]), -1, nullptr); });
    std::printf("OUTCOME: %s\n", outcome.section(QLatin1Char('\n'), 0, 0).toUtf8().constData());
    std::fflush(stdout);
}
