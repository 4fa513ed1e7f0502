// Databases in WAL mode, whose file alone is not the database: committed pages wait in the log
// until a checkpoint. Their copies and the version of their contents come from the pages as the
// engine reads them, read a few at a time whatever the size of the file.
#include "common/HookedFiles.h"
#include "platform/db/Database.h"
#include "platform/dbfiles/DatabaseFile.h"

#include <QByteArray>
#include <QStringList>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace vnt;
using namespace vnt::db;

namespace {

sqlite3 *open(const QString &file)
{
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    return db;
}

void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "") << " in " << sql;
    sqlite3_free(message);
}

// Every page of the database as a connection of the engine's own reads it.
QByteArray enginePages(const QString &file)
{
    sqlite3 *db = open(file);
    sqlite3_int64 size = 0;
    unsigned char *pages = sqlite3_serialize(db, "main", &size, 0);
    const QByteArray out(reinterpret_cast<const char *>(pages), qsizetype(size));
    sqlite3_free(pages);
    sqlite3_close(db);
    return out;
}

QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pages without the fields of the first page's header that every copy sets for itself: its
// change counter, schema cookie, the library's version and its journal mode.
QByteArray ownFieldsLeftOut(QByteArray pages)
{
    if (pages.size() >= 100) {
        pages[18] = pages[19] = 0;
        for (int at : {24, 40, 92, 96})
            pages.replace(at, 4, QByteArray(4, '\0'));
    }
    return pages;
}

const char *const kTable = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "CREATE TABLE T (ID INTEGER PRIMARY KEY, B BLOB); CREATE INDEX IX_T ON T (B);";
const char *const kRows = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                          " INSERT INTO T (B) SELECT randomblob(700) FROM n;";

// The resident memory the process held at most while fn ran, above what it held before; -1
// where the system keeps no such mark that a process may reset.
qint64 peakGrowth(const std::function<void()> &fn)
{
    const auto status = [](const char *key) {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
        return qint64(-1);
    };
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        return -1;
    reset.close();
    const qint64 before = status("VmRSS:");
    fn();
    const qint64 peak = status("VmHWM:");
    return before < 0 || peak < 0 ? -1 : peak - before;
}

// A table whose last row holds the sum of the others, spread over many pages: each commit moves
// every row on, so that pages of two states read together show as a sum that does not hold.
const char *const kLedger = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                            "CREATE TABLE L (ID INTEGER PRIMARY KEY, V INTEGER, PAD BLOB); CREATE INDEX IX_L ON L (V);"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
                            " INSERT INTO L SELECT i, 1, randomblob(600) FROM n;"
                            "INSERT INTO L VALUES (0, 400, NULL);";
const char *const kNextState = "BEGIN; UPDATE L SET V = V + ID WHERE ID > 0;"
                               " UPDATE L SET V = (SELECT sum(V) FROM L WHERE ID > 0) WHERE ID = 0; COMMIT;";

QString firstValue(const QString &file, const char *query)
{
    sqlite3 *db = open(file);
    sqlite3_stmt *st = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// "ok" for a ledger whose structure holds and whose sum row is the sum of its rows.
QString ledgerState(const QString &file)
{
    const QString check = firstValue(file, "PRAGMA integrity_check");
    if (check != QLatin1String("ok"))
        return check;
    return firstValue(file, "SELECT CASE WHEN (SELECT V FROM L WHERE ID = 0) = (SELECT sum(V) FROM L WHERE ID > 0)"
                            " THEN 'ok' ELSE 'sum does not hold' END");
}

}   // namespace

// A writer that dies while its commit goes to the disk leaves the commit whole in the log, but
// the engine never published it: every reader goes on with the state before. The copy and the
// version are that state too, also while the next writer writes its commit over the same place
// of the log.
TEST(LoggedDatabase, ACopyHoldsOnlyWhatTheEngineCommitted)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("VANT.mdb"), copy = dir.filePath("KOPIE.mdb");
    sqlite3 *keeper = open(file);   // another connection keeps the database open, as a session does
    exec(keeper, kLedger);
    exec(keeper, kNextState);

    // The sync of its log fails: the commit's frames stand whole and checksummed in the log, but
    // the engine never publishes them, as when a writer is killed while its commit goes to disk.
    std::atomic<bool> armed{true};
    const char *unsynced = test::installHookedFiles({.beforeSync = [&](const char *, int flags) {
        return (flags & SQLITE_OPEN_WAL) && armed.exchange(false) ? SQLITE_IOERR_FSYNC : SQLITE_OK;
    }});
    sqlite3 *dying = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &dying, SQLITE_OPEN_READWRITE, unsynced), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(dying, kNextState, nullptr, nullptr, nullptr), SQLITE_OK) << "the commit's sync fails";
    sqlite3_close_v2(dying);
    const QString committed = firstValue(file, "SELECT V FROM L WHERE ID = 0");
    ASSERT_EQ(committed, QStringLiteral("80600")) << "the engine reads the state before the unpublished commit";

    const QByteArray engine = enginePages(file);
    const qint64 version = contentVersion(file);
    copyDatabase(file, copy);
    EXPECT_EQ(firstValue(copy, "SELECT V FROM L WHERE ID = 0"), committed);
    EXPECT_TRUE(ownFieldsLeftOut(bytesOf(copy)) == ownFieldsLeftOut(engine));
    EXPECT_EQ(contentVersion(copy), version);
    EXPECT_EQ(copyCheckedDatabase(file, copy, {}), QString());
    EXPECT_EQ(firstValue(copy, "SELECT V FROM L WHERE ID = 0"), committed);

    // The next writer's commits take the place of the unpublished one in the log while copies are
    // made: each copy is one committed state, whole.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        sqlite3 *w = open(file);
        sqlite3_busy_timeout(w, 10000);
        while (!stop)
            sqlite3_exec(w, kNextState, nullptr, nullptr, nullptr);
        sqlite3_close(w);
    });
    QStringList states;
    for (int round = 0; round < 40; ++round) {
        const QString each = dir.filePath(QStringLiteral("KOPIE%1.mdb").arg(round));
        copyDatabase(file, each);
        states << ledgerState(each);
    }
    stop = true;
    writer.join();
    states.removeDuplicates();
    EXPECT_EQ(states, QStringList{QStringLiteral("ok")});
    sqlite3_close(keeper);
}

// Whatever state the log is in, a copy holds the pages the engine reads, byte for byte but for
// the header fields a copy sets for itself, and nothing the log holds beyond its last commit;
// the copy's version is the database's.
TEST(LoggedDatabase, CopiesHoldThePagesAsTheEngineReadsThem)
{
    const struct {
        const char *state;
        // Returns a connection to close once the copy is made, or nullptr.
        std::function<sqlite3 *(sqlite3 *writer, const QString &file)> make;
    } cases[] = {
        {"the log empty", [](sqlite3 *, const QString &) -> sqlite3 * { return nullptr; }},
        {"commits waiting in the log, some pages written several times",
         [](sqlite3 *w, const QString &) -> sqlite3 * {
             exec(w, kRows);
             exec(w, "UPDATE T SET B = randomblob(650) WHERE ID % 7 = 0;");
             exec(w, "DELETE FROM T WHERE ID > 250;");
             return nullptr;
         }},
        {"the log begun again over older frames",
         [](sqlite3 *w, const QString &) -> sqlite3 * {
             exec(w, kRows);
             exec(w, "PRAGMA wal_checkpoint(PASSIVE);");
             exec(w, "UPDATE T SET B = x'01' WHERE ID = 3;");
             return nullptr;
         }},
        {"the file shrunk by a commit in the log",
         [](sqlite3 *w, const QString &) -> sqlite3 * {
             exec(w, kRows);
             exec(w, "PRAGMA wal_checkpoint(TRUNCATE); DELETE FROM T WHERE ID > 20; VACUUM;");
             return nullptr;
         }},
        {"another connection's transaction spilled into the log, not committed",
         [](sqlite3 *w, const QString &file) -> sqlite3 * {
             exec(w, "INSERT INTO T (B) VALUES (randomblob(100));");
             sqlite3 *other = open(file);
             exec(other, "PRAGMA cache_size=2; BEGIN;"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
                         " INSERT INTO T (B) SELECT randomblob(900) FROM n;");
             return other;   // the transaction goes on while the copy is made
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        QTemporaryDir dir;
        const QString file = dir.filePath("VANT.mdb"), copy = dir.filePath("KOPIE.mdb");
        sqlite3 *writer = open(file);
        exec(writer, kTable);
        exec(writer, "INSERT INTO T (B) VALUES (randomblob(5000));");
        sqlite3 *other = c.make(writer, file);
        const QByteArray engine = enginePages(file);
        ASSERT_GT(engine.size(), 0);
        const qint64 version = contentVersion(file);
        copyDatabase(file, copy);
        EXPECT_TRUE(ownFieldsLeftOut(bytesOf(copy)) == ownFieldsLeftOut(engine))
            << bytesOf(copy).size() << " bytes copied, the engine reads " << engine.size();
        EXPECT_EQ(contentVersion(copy), version);
        sqlite3_close_v2(other);
        sqlite3_close(writer);
    }
}

// The version tells a state of the contents from another whatever the log and the file hold
// of it: a checkpoint moves no version on, a commit does.
TEST(LoggedDatabase, TheVersionFollowsTheContentsNotWhereTheyLie)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("VANT.mdb");
    sqlite3 *writer = open(file);
    exec(writer, kTable);
    exec(writer, "INSERT INTO T (B) VALUES (randomblob(5000));");
    const qint64 logged = contentVersion(file);
    EXPECT_GE(logged, 0);
    exec(writer, "PRAGMA wal_checkpoint(TRUNCATE);");
    EXPECT_EQ(contentVersion(file), logged) << "checkpointed";
    exec(writer, "UPDATE T SET B = randomblob(5000);");
    const qint64 changed = contentVersion(file);
    EXPECT_NE(changed, logged);
    sqlite3_close(writer);   // the last connection: the log goes into the file and is removed
    EXPECT_FALSE(QFileInfo::exists(file + "-wal"));
    EXPECT_EQ(contentVersion(file), changed) << "log removed";
}

// The version and the copy of a large database in WAL mode hold a few pages at a time, not the
// whole file: a process near its memory limit reads it as well as a small one.
TEST(LoggedDatabase, ALargeDatabaseIsReadInLittleMemory)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("VANT.mdb"), copy = dir.filePath("KOPIE.mdb");
    sqlite3 *writer = open(file);
    exec(writer,
         "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE T (ID INTEGER PRIMARY KEY, B BLOB);");
    exec(writer, "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 16000)"
                 " INSERT INTO T (B) SELECT randomblob(4000) FROM n; COMMIT; PRAGMA wal_checkpoint(TRUNCATE);");
    exec(writer, "UPDATE T SET B = randomblob(4000) WHERE ID % 10 = 0;");   // some pages in the log
    const qint64 size = QFileInfo(file).size();
    ASSERT_GT(size, 64'000'000);
    constexpr qint64 kBound = 24'000'000;
    qint64 version = -1;
    const qint64 forVersion = peakGrowth([&] { version = contentVersion(file); });
    if (forVersion < 0)
        GTEST_SKIP() << "the system lets no process reset its memory's high-water mark";
    EXPECT_LT(forVersion, kBound) << "the version of a file of " << size << " bytes";
    EXPECT_LT(peakGrowth([&] { copyDatabase(file, copy); }), kBound) << "the copy of a file of " << size << " bytes";
    EXPECT_EQ(contentVersion(copy), version);
    sqlite3_close(writer);
}
