// A database in WAL mode where the file system may refuse a page of its shared memory its room
// after it was mapped and written (btrfs, a snapshot of it, a compressed folder, xfs sharing
// blocks, NFS): no connection of the program ever gets that shared memory to write, whoever
// opens it and however; reads read every commit; a write is refused before anything is written
// and says what is in the way and what to do; Save's write holds the project alone and lands, or
// says which other session or program holds it; the working copy leaves WAL mode.
#include "common/RawSql.h"
#include "common/RoomNotKept.h"
#include "platform/db/BusyWait.h"
#include "platform/db/Database.h"
#include "platform/dbfiles/DatabaseFiles.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace vnt;
using namespace vnt::db;

namespace {

using Closer = std::unique_ptr<sqlite3, int (*)(sqlite3 *)>;

// A database in WAL mode with rows 1 and 2 in its file, closed: no log, no shared memory.
void makeWal(const QString &file)
{
    test::sql(file, QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE E1 (ID INTEGER, KEN TEXT);"
                                   "INSERT INTO E1 VALUES (1, 'A1'), (2, 'A2');"));
}

// Adds row 3 through a connection that leaves its commit in the log as it closes, as a program
// killed after its commit leaves it: the file alone lacks it, and nobody keeps the log's index.
void commitLeftInLog(const QString &file)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO E1 VALUES (3, 'A3')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 0);
}

QString names(const QString &file)
{
    return test::scalar(file, QStringLiteral("SELECT group_concat(KEN, ',') FROM (SELECT KEN FROM E1 ORDER BY ID)"));
}

// How this process maps the shared memory of the database at path: "rw" where it may write it,
// "r" where it may only read it, "" where it does not map it. Known by its device and inode, since
// one made without a name is mapped under that.
QString mappingOf(const QString &database)
{
    struct stat shm {};
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (::stat(QFile::encodeName(database + QStringLiteral("-shm")).constData(), &shm) != 0)
        return {};
    if (!maps.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // address perms offset major:minor inode path
    const QByteArray device = QByteArray::number(major(shm.st_dev), 16).rightJustified(2, '0') + ':'
                              + QByteArray::number(minor(shm.st_dev), 16).rightJustified(2, '0');
    QString found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5 || fields[3] != device || fields[4] != QByteArray::number(quint64(shm.st_ino)))
            continue;
        if (fields[1].startsWith("rw"))
            return QStringLiteral("rw");
        found = QStringLiteral("r");
    }
    return found;
}

bool walHeader(const QString &file)
{
    QFile f(file);
    const QByteArray header = f.open(QIODevice::ReadOnly) ? f.read(20) : QByteArray();
    return header.size() == 20 && header[18] == 2;
}

struct ShortWait {
    int previous = setBusyWaitLimit(150);   // shorter than a wait that is shown
    ~ShortWait() { setBusyWaitLimit(previous); }
};

}   // namespace

// Every way a connection comes to a database in WAL mode: the accessor, the engine's default layer,
// the system's own layer, read only or not. Each reads the file and the commit its log keeps, and
// holds the shared memory for reading only, if at all; a database beside it elsewhere is mapped
// to be written, which shows that the look would see it.
TEST(UnsureSharedMemory, NoConnectionGetsTheSharedMemoryToWrite)
{
    QTemporaryDir dir, elsewhere;
    const QString file = dir.filePath(QStringLiteral("VANT.mdb")), other = elsewhere.filePath(QStringLiteral("X.mdb"));
    makeWal(file);
    commitLeftInLog(file);
    makeWal(other);
    const test::RoomNotKept unsure(dir.path());
    const ConnectionPtr control = openDatabase(other);
    control->Execute(QStringLiteral("SELECT count(*) FROM E1"));
    EXPECT_EQ(mappingOf(other), QStringLiteral("rw"));

    struct Way {
        const char *name;
        const char *layer;
        int flags;
    };
    for (const Way &way : {Way{"the engine's default layer", nullptr, SQLITE_OPEN_READWRITE},
                           Way{"the system's own layer", "unix", SQLITE_OPEN_READWRITE},
                           Way{"the system's own layer, read only", "unix", SQLITE_OPEN_READONLY}}) {
        SCOPED_TRACE(way.name);
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, way.flags, way.layer), SQLITE_OK);
        const Closer closer(db, &sqlite3_close);
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT group_concat(KEN) FROM E1", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "A1,A2,A3");
        sqlite3_finalize(st);
        EXPECT_NE(mappingOf(file), QStringLiteral("rw"));
    }
    {
        SCOPED_TRACE("the accessor");
        const ConnectionPtr cnn = openDatabase(file);
        Recordset rs;
        rs.Open(QStringLiteral("SELECT count(*) FROM E1"), cnn);
        EXPECT_EQ(rs.Fields(0).toLong(), 3);
        EXPECT_NE(mappingOf(file), QStringLiteral("rw"));
    }
}

// A write through the accessor is one failure of its whole unit, raised before a byte is written:
// it names the database and the file system, and says how to go on.
TEST(UnsureSharedMemory, AWriteIsRefusedBeforeAnythingIsWrittenAndSaysWhatToDo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("VORGABE.mdb"));
    makeWal(file);
    const test::RoomNotKept unsure(dir.path());
    const ConnectionPtr cnn = openDatabase(file);
    std::shared_ptr<Failure> first;
    {
        TransactionScope unit(*cnn);
        for (const char *statement : {"INSERT INTO E1 VALUES (4, 'B4')", "UPDATE E1 SET KEN = 'X'"}) {
            SCOPED_TRACE(statement);
            try {
                cnn->Execute(QString::fromLatin1(statement));
                ADD_FAILURE() << "written";
            } catch (const VbError &e) {
                EXPECT_EQ(e.number, err::PermissionDenied);
                for (const QString &told : {QDir::toNativeSeparators(file), QStringLiteral("WAL-Modus"),
                                            QStringLiteral("(ext"), QStringLiteral("PRAGMA journal_mode=DELETE")})
                    EXPECT_TRUE(e.description.contains(told)) << e.description.toStdString();
                ASSERT_TRUE(e.failure);
                if (!first)
                    first = e.failure;
                EXPECT_EQ(e.failure, first);
            }
        }
    }
    cnn->Close();
    EXPECT_EQ(names(file), QStringLiteral("A1,A2"));
    EXPECT_FALSE(QFileInfo(file + QStringLiteral("-journal")).exists());
}

// Save's write holds the project alone, the log's index in the engine's own memory: it lands and
// tells the version it wrote, or finds the project changed since the look; beside another
// program that has the project open it waits, then says what holds the project and why, and
// lands once that one closed it.
TEST(UnsureSharedMemory, ASaveHoldsTheProjectAloneOrSaysWhatHoldsIt)
{
    QTemporaryDir dir, user;
    const QString project = dir.filePath(QStringLiteral("VANT.mdb")), working = user.filePath(QStringLiteral("W.mdb"));
    makeWal(project);
    commitLeftInLog(project);
    test::sql(working, QStringLiteral("CREATE TABLE E1 (ID INTEGER, KEN TEXT); INSERT INTO E1 VALUES (7, 'K7');"));
    const test::RoomNotKept unsure(dir.path());
    const qint64 before = contentVersion(project);
    EXPECT_EQ(writeDatabaseOver(working, project, before + 1, nullptr), Overwrite::Changed);
    EXPECT_EQ(names(project), QStringLiteral("A1,A2,A3"));

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(project).constData(), &other, SQLITE_OPEN_READWRITE, "unix"),
              SQLITE_OK);
    Closer closeOther(other, &sqlite3_close);
    ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM E1", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        const ShortWait wait;
        try {
            writeDatabaseOver(working, project, before, nullptr);
            ADD_FAILURE() << "written beside another program";
        } catch (const VbError &e) {
            EXPECT_EQ(e.number, err::DatabaseHeld);
            for (const QString &told : {project, QStringLiteral("WAL-Modus"), QStringLiteral("Schließen Sie")})
                EXPECT_TRUE(e.description.contains(told)) << e.description.toStdString();
        }
    }
    EXPECT_EQ(names(project), QStringLiteral("A1,A2,A3"));
    closeOther.reset();

    qint64 written = -1;
    EXPECT_EQ(writeDatabaseOver(working, project, before, &written), Overwrite::Written);
    // Its log went into the file as it closed, as the last connection's does.
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("-wal")));
    EXPECT_TRUE(walHeader(project));
    EXPECT_EQ(names(project), QStringLiteral("K7"));
    EXPECT_EQ(written, contentVersion(project));
}

// A copy of a database whose last commit only its log keeps, and nobody the log's index: the
// engine reads that log into its own memory, and the copy holds the commit, as its version tells.
TEST(UnsureSharedMemory, ACopyHoldsTheCommitsOfALogNobodyKeepsTheIndexOf)
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("VANT.mdb"));
    makeWal(project);
    commitLeftInLog(project);
    const test::RoomNotKept unsure(dir.path());
    struct Copy {
        const char *name;
        std::function<void(const QString &, qint64 *)> copy;
    };
    for (const Copy &c : {Copy{"a copy", [&](const QString &to, qint64 *v) { copyDatabase(project, to, v); }},
                          Copy{"the start-up's checked copy", [&](const QString &to, qint64 *v) {
                                   EXPECT_EQ(copyCheckedDatabase(project, to, {}, v), QString());
                               }}}) {
        SCOPED_TRACE(c.name);
        const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
        QFile::remove(copy);
        qint64 version = -1;
        c.copy(copy, &version);
        EXPECT_EQ(names(copy), QStringLiteral("A1,A2,A3"));
        EXPECT_EQ(version, contentVersion(copy));
        EXPECT_EQ(version, contentVersion(project));
    }
}

// The working copy, which only its run writes, leaves WAL mode where its shared memory is unsure,
// with every commit its log kept and its pages' version as it was; elsewhere it stays as it is.
TEST(UnsureSharedMemory, TheWorkingCopyLeavesWalModeWhereItsSharedMemoryIsUnsure)
{
    for (const bool unsureHere : {true, false}) {
        for (const bool logKept : {false, true}) {
            SCOPED_TRACE(std::string(unsureHere ? "unsure" : "sure") + (logKept ? ", a commit in the log" : ""));
            QTemporaryDir dir;
            const QString working = dir.filePath(QStringLiteral("VANT.mdb"));
            makeWal(working);
            if (logKept)
                commitLeftInLog(working);
            const std::unique_ptr<test::RoomNotKept> unsure(unsureHere ? new test::RoomNotKept(dir.path()) : nullptr);
            const qint64 pages = pagesVersion(working);
            leaveWalWhereUnsure(working);
            EXPECT_EQ(walHeader(working), !unsureHere);
            EXPECT_EQ(names(working), QLatin1String(logKept ? "A1,A2,A3" : "A1,A2"));
            EXPECT_EQ(pagesVersion(working), pages);
            if (unsureHere)
                EXPECT_FALSE(QFileInfo::exists(working + QStringLiteral("-wal")));
        }
    }
}
