// The start-up's checked copy of a project in WAL mode while another session commits and puts its
// log into the file in turn: every copy holds one committed state, whole, and the version it is
// given is that state's, whether the copy was taken from the file alone or page by page.
#include "common/HookedFiles.h"
#include "platform/db/DatabaseFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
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
