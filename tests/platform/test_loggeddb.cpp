// Databases in WAL mode, whose file alone is not the database: committed pages wait in the log
// until a checkpoint. Their copies and the version of their contents come from the pages as the
// engine reads them, read a few at a time whatever the size of the file.
#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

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

}   // namespace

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
