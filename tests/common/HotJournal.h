// What a kill in the middle of a write leaves: the file with some of the transaction's pages
// already written, and beside it the hot journal that holds their former contents.
#pragma once

#include <QFile>
#include <QString>
#include <sqlite3.h>

#include <gtest/gtest.h>

namespace vnt::test {

// SQLite's locks belong to the whole process, so the write runs on a twin of the file, and the
// twin and its journal are put in place while the transaction is still open.
inline void interruptWrite(const QString &file, const QString &statements)
{
    const QString twin = file + QStringLiteral(".twin");
    ASSERT_TRUE(QFile::copy(file, twin));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(twin.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // A cache of a few pages spills the changed pages into the file before the commit.
    ASSERT_EQ(sqlite3_exec(db, ("PRAGMA cache_size=2; BEGIN; " + statements).toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(QFile::exists(twin + QStringLiteral("-journal")));
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(twin, file));
    ASSERT_TRUE(QFile::copy(twin + QStringLiteral("-journal"), file + QStringLiteral("-journal")));
    sqlite3_close(db);   // rolls the twin back; the copies keep the interrupted state
    QFile::remove(twin);
}

// What a run that ended without closing a database in WAL mode leaves: the statements' commit in
// the log alone, beside the file with its shared memory. Written on a twin, as above.
inline void leaveLog(const QString &file, const QString &statements)
{
    const QString twin = file + QStringLiteral(".twin");
    ASSERT_TRUE(QFile::copy(file, twin));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(twin.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, ("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; " + statements).toUtf8().constData(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const char *beside : {"", "-wal", "-shm"}) {
        QFile::remove(file + QLatin1String(beside));
        ASSERT_TRUE(QFile::copy(twin + QLatin1String(beside), file + QLatin1String(beside)));
    }
    sqlite3_close(db);   // checkpoints the twin; the copies keep the commit in the log alone
    for (const char *beside : {"", "-wal", "-shm"})
        QFile::remove(twin + QLatin1String(beside));
}

}   // namespace vnt::test
