// The start-up's checked copy of a project in WAL mode, and the check alone, while another session
// commits and puts its log into the file in turn: every check reads one committed state and finds
// a sound project sound, every copy holds one committed state, whole, and the version it is given
// is that state's, whether the copy was taken from the file alone or page by page.
#include "common/HookedFiles.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/dbfiles/StructureCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

using namespace vnt;
using namespace vnt::db;

namespace {

QString scalar(const QString &file, const char *query)
{
    sqlite3 *db = nullptr;
    QString out = QStringLiteral("<none>");
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

} // namespace

// The reads beside the copy (its check, its version) are slowed down at their open, long enough
// for the writer to commit several times where nothing held it back.
TEST(WalCopies, EachCheckedCopyHoldsOneCommittedStateWithItsVersion)
{
    std::atomic<bool> slow{false};
    sqlite3_vfs *const before = sqlite3_vfs_find(nullptr);
    test::installHookedFiles({.afterOpen =
                                  [&](const char *, int flags) {
                                      if (slow && (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READONLY))
                                          std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                  }},
                             true);
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("VANT.mdb"));
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(project).constData(), &writer), SQLITE_OK);
    sqlite3_busy_timeout(writer, 30000);
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "CREATE TABLE A (N INTEGER, B BLOB); CREATE TABLE B (N INTEGER, B BLOB);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                           " INSERT INTO A SELECT i, randomblob(2000) FROM n; INSERT INTO B SELECT * FROM A;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Each commit adds one row to both tables; every other one is followed by a checkpoint that
    // puts the log into the file, so that copies meet the file alone and the file with a log.
    std::atomic<bool> stop{false};
    std::thread writing([&] {
        for (int i = 0; !stop; ++i) {
            sqlite3_exec(writer,
                         "BEGIN IMMEDIATE; INSERT INTO A SELECT max(N) + 1, randomblob(3000) FROM A;"
                         " INSERT INTO B SELECT max(N), B FROM A; COMMIT;",
                         nullptr, nullptr, nullptr);
            if (i % 2)
                sqlite3_exec(writer, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);
            std::this_thread::sleep_for(std::chrono::microseconds(300 * (i % 4)));
        }
    });
    int fromTheFile = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const QString copy = dir.filePath(QStringLiteral("COPY-%1.mdb").arg(round));
        const bool logEmpty = QFile(project + QStringLiteral("-wal")).size() == 0;
        qint64 version = -1;
        slow = true;
        const QString defect = copyCheckedDatabase(project, copy, {}, &version);
        slow = false;
        ASSERT_EQ(defect, QString());
        fromTheFile += logEmpty;
        EXPECT_EQ(scalar(copy, "PRAGMA quick_check"), QStringLiteral("ok"));
        EXPECT_EQ(scalar(copy, "SELECT (SELECT count(*) FROM A) = (SELECT count(*) FROM B)"), QStringLiteral("1"))
            << "one commit, whole";
        EXPECT_EQ(version, contentVersion(copy)) << "the version of what was copied";
        QFile::remove(copy);
    }
    stop = true;
    writing.join();
    sqlite3_close(writer);
    test::installHookedFiles({});
    sqlite3_vfs_register(before, 1);
    RecordProperty("copies taken while the log was empty", fromTheFile);
}

// A project large enough for its check to be shared by several connections, and another session
// that commits, as far as it can at once, whenever a connection that reads beside the check or the
// copy opens the project or reads a page of it: each commit adds a row of many pages to two
// tables. A connection of the check that began its read after such a commit would find pages the
// check's own read does not know.
TEST(WalCopies, TheConnectionsOfACheckReadOneCommittedState)
{
    // Every file's check is split, and the layer is taken away again however the test ends.
    struct Restore {
        qint64 splitFrom = setSplitCheckFrom(0);
        sqlite3_vfs *layer = sqlite3_vfs_find(nullptr);
        ~Restore()
        {
            test::installHookedFiles({});
            sqlite3_vfs_register(layer, 1);
            setSplitCheckFrom(splitFrom);
        }
    } restore;
    sqlite3 *writer = nullptr;
    std::atomic<bool> armed{false};
    std::atomic<int> commits{0};
    const auto commit = [&](const char *, int flags) {
        if (!armed || !(flags & SQLITE_OPEN_MAIN_DB) || !(flags & SQLITE_OPEN_READONLY) || commits >= 6)
            return;
        if (sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return;
        const bool done = sqlite3_exec(writer,
                                       "INSERT INTO A SELECT max(N) + 1, randomblob(20000) FROM A;"
                                       " INSERT INTO B SELECT max(N), B FROM A; COMMIT;",
                                       nullptr, nullptr, nullptr)
                          == SQLITE_OK;
        if (!done)
            sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        commits += done;
    };
    test::installHookedFiles({.afterOpen = commit,
                              .beforeRead =
                                  [&](const char *name, int flags, sqlite3_int64) {
                                      commit(name, flags);
                                      return SQLITE_OK;
                                  }},
                             true);
    const struct {
        const char *what;
        bool copy, logKept;
    } cases[] = {
        {"the check alone", false, false},
        {"the check and copy of the file alone", true, false},
        {"the check and copy of the file and its log", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // On a loaded machine every read of a round may fall before the other session's first
        // chance to commit: such a round shows nothing, and is run again.
        for (int round = 0; round < 5; ++round) {
            QTemporaryDir dir;
            const QString project = dir.filePath(QStringLiteral("VANT.mdb"));
            ASSERT_EQ(sqlite3_open(QFile::encodeName(project).constData(), &writer), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(writer,
                                   "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                                   "CREATE TABLE A (N INTEGER, B BLOB); CREATE TABLE B (N INTEGER, B BLOB);"
                                   "CREATE TABLE C (N INTEGER, K TEXT); CREATE INDEX IC ON C (K);"
                                   "CREATE TABLE D (N INTEGER, K TEXT); CREATE INDEX ID ON D (K);"
                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
                                   " INSERT INTO A SELECT i, randomblob(1500) FROM n;"
                                   "INSERT INTO B SELECT * FROM A; INSERT INTO C SELECT N, hex(randomblob(30)) FROM A;"
                                   "INSERT INTO D SELECT * FROM C; PRAGMA wal_checkpoint(TRUNCATE);",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            // A reader of an earlier state keeps a later commit in the log, out of the file.
            sqlite3 *reader = nullptr;
            if (c.logKept) {
                ASSERT_EQ(sqlite3_open(QFile::encodeName(project).constData(), &reader), SQLITE_OK);
                ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM A;", nullptr, nullptr, nullptr), SQLITE_OK);
                ASSERT_EQ(sqlite3_exec(writer,
                                       "INSERT INTO A SELECT max(N) + 1, zeroblob(5000) FROM A;"
                                       "INSERT INTO B SELECT max(N), B FROM A;",
                                       nullptr, nullptr, nullptr),
                          SQLITE_OK);
            }
            commits = 0;
            const QString copy = dir.filePath(QStringLiteral("COPY.mdb"));
            qint64 version = -1;
            armed = true;
            const QString defect = c.copy ? copyCheckedDatabase(project, copy, {}, &version) : databaseDefect(project);
            armed = false;
            EXPECT_EQ(defect.toStdString(), "");
            if (c.copy && defect.isEmpty()) {
                EXPECT_EQ(scalar(copy, "PRAGMA quick_check"), QStringLiteral("ok"));
                EXPECT_EQ(scalar(copy, "SELECT (SELECT count(*) FROM A) = (SELECT count(*) FROM B)"),
                          QStringLiteral("1"))
                    << "one commit, whole";
                EXPECT_EQ(version, contentVersion(copy)) << "the version of what was copied";
            }
            if (reader)
                sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(reader);
            sqlite3_close(writer);
            writer = nullptr;
            if (commits > 0)
                break;
        }
        EXPECT_GT(commits, 0) << "the other session went on beside the check";
    }
}
