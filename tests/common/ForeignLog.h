// The log of another database put beside a database, as a killed writer of that database leaves
// it: what a user of the group can copy into a shared folder, or another program leaves there.
#pragma once

#include "common/RawSql.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vnt::test {

// Another database in WAL mode of pages of pageSize, made and filled in its log (schema and all)
// by a writer killed before any checkpoint; its log put at log. Read through that log, a file
// beside it has the other database's tables, not its own.
inline void anotherDatabasesWholeLog(const QString &log, int pageSize = 4096)
{
    const QString other = log + QStringLiteral(".other");
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &writer), SQLITE_OK);
    const QByteArray fill = "PRAGMA page_size=" + QByteArray::number(pageSize)
                            + "; PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE OTHER (X BLOB);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)"
                              " INSERT INTO OTHER SELECT randomblob(900) FROM n;";
    ASSERT_EQ(sqlite3_exec(writer, fill.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(QFile::copy(other + QStringLiteral("-wal"), log));
    // Closed without putting the log in: the other database is no matter here.
    sqlite3_db_config(writer, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(writer);
}

}   // namespace vnt::test
