// The header of a database file as the one reader tells it, against what the engine says of the
// same file; and a first page stripped of what the engine writes for each file of its own.
#include "common/RawSql.h"
#include "platform/db/DatabaseHeader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vnt;
using namespace vnt::test;

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}   // namespace

TEST(DatabaseHeader, TellsWhatTheEngineSaysOfTheFile)
{
    const struct {
        int pageSize;
        bool wal;
    } cases[] = {{512, false}, {4096, true}, {65536, false}, {65536, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.pageSize) + (c.wal ? " in WAL mode" : ""));
        QTemporaryDir dir;
        const QString file = dir.filePath("VANT.mdb");
        sql(file,
            QString("PRAGMA page_size=%1; %2 CREATE TABLE T (A TEXT); INSERT INTO T VALUES (hex(randomblob(3000)));")
                .arg(c.pageSize)
                .arg(c.wal ? "PRAGMA journal_mode=WAL; PRAGMA wal_checkpoint;" : ""));
        sql(file, "PRAGMA wal_checkpoint(TRUNCATE);");
        const db::DatabaseHeader header = db::readDatabaseHeader(file);
        ASSERT_TRUE(header.whole());
        EXPECT_TRUE(header.isDatabase());
        EXPECT_EQ(header.pageSize(), scalar(file, "PRAGMA page_size").toInt());
        EXPECT_EQ(header.walMode(), c.wal);
        EXPECT_EQ(qint64(header.pageCount()), scalar(file, "PRAGMA page_count").toLongLong());
        ASSERT_TRUE(header.holdsChangeCounter());
        if (!c.wal) {
            const quint32 before = header.changeCounter();
            sql(file, "INSERT INTO T VALUES ('b');");
            EXPECT_EQ(db::readDatabaseHeader(file).changeCounter(), before + 1) << "one commit counts one";
        }
    }
}

// A file cut short, or none at all, tells no field it does not hold.
TEST(DatabaseHeader, AShortHeaderTellsNoFieldItLacks)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("VANT.mdb");
    sql(file, "PRAGMA journal_mode=WAL; CREATE TABLE T (A);");
    const QByteArray whole = contents(file).left(db::DatabaseHeader::kSize);
    const struct {
        int bytes;
        bool database, pageSize, wal, counter;
    } cases[] = {{0, false, false, false, false}, {15, false, false, false, false}, {16, true, false, false, false},
                 {18, true, true, false, false},  {19, true, true, false, false},   {20, true, true, true, false},
                 {27, true, true, true, false},   {28, true, true, true, true},     {100, true, true, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        const db::DatabaseHeader header = db::DatabaseHeader::of(whole.left(c.bytes));
        EXPECT_EQ(header.isDatabase(), c.database);
        EXPECT_EQ(header.pageSize() > 0, c.pageSize);
        EXPECT_EQ(header.walMode(), c.wal);
        EXPECT_EQ(header.holdsChangeCounter(), c.counter);
        EXPECT_EQ(header.whole(), c.bytes == db::DatabaseHeader::kSize);
    }
    EXPECT_FALSE(db::readDatabaseHeader(dir.filePath("none.mdb")).isDatabase());
}

// Two files of one content, one of them written once more and set to WAL mode: their first pages
// differ only in what the engine keeps for each file, and are alike once that is cleared.
TEST(DatabaseHeader, AFirstPageClearedOfTheFilesOwnFieldsIsTheContentsAlone)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.mdb"), b = dir.filePath("b.mdb");
    sql(a, "CREATE TABLE T (A TEXT); INSERT INTO T VALUES ('x');");
    ASSERT_TRUE(QFile::copy(a, b));
    sql(b, "UPDATE T SET A = 'y'; UPDATE T SET A = 'x'; PRAGMA journal_mode=WAL;");
    sql(b, "PRAGMA wal_checkpoint(TRUNCATE);");
    const int page = db::readDatabaseHeader(a).pageSize();
    QByteArray first = contents(a).left(page), second = contents(b).left(page);
    ASSERT_EQ(second.size(), page);
    ASSERT_NE(first, second);
    db::DatabaseHeader::clearFieldsOfTheFile(reinterpret_cast<uchar *>(first.data()));
    db::DatabaseHeader::clearFieldsOfTheFile(reinterpret_cast<uchar *>(second.data()));
    EXPECT_EQ(first, second);

    db::DatabaseHeader::setPageCount(reinterpret_cast<uchar *>(first.data()), 77);
    EXPECT_EQ(db::DatabaseHeader::of(first).pageCount(), 77u);
}
