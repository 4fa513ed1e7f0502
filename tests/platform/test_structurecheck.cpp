// The structure check spread over several connections finds what the engine's check of the
// whole file finds: damage inside one tree, and damage that only shows across the trees and the
// free list of the whole file.
#include "common/TestSupport.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/dbfiles/StructureCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using namespace vnt::db;

namespace {

void exec(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    // The damage a test plants by hand: the engine's defensive switch, which every connection of
    // the process gets as it opens, would keep it out.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

qint64 scalar(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_stmt *st = nullptr;
    qint64 out = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The engine's own check of the whole file in one go: "ok" or its first finding.
QString wholeCheck(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_stmt *st = nullptr;
    QString out = QStringLiteral("(no answer)");
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    else
        out = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

quint32 readU32(const QString &file, qint64 at)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    f.seek(at);
    const QByteArray b = f.read(4);
    return quint32(quint8(b[0])) << 24 | quint32(quint8(b[1])) << 16 | quint32(quint8(b[2])) << 8 | quint8(b[3]);
}

void writeBytes(const QString &file, qint64 at, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(at);
    f.write(bytes);
}

void writeU32(const QString &file, qint64 at, quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    writeBytes(file, at, QByteArray(bytes, 4));
}

// Several tables with indexes, rows whose values run onto overflow pages, and a free list of
// a trunk and its leaves.
void build(const QString &file, bool autoVacuum)
{
    exec(file, autoVacuum ? "PRAGMA auto_vacuum=FULL" : "PRAGMA auto_vacuum=NONE");
    exec(file, "CREATE TABLE T (ID INTEGER, KEN TEXT, B BLOB); CREATE INDEX IX_T ON T (KEN);"
               "CREATE TABLE U (ID INTEGER, X DOUBLE); CREATE INDEX IX_U ON U (ID, X);"
               "CREATE TABLE F (B BLOB);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
               " INSERT INTO T SELECT i, 'K' || i, CASE WHEN i % 50 = 0 THEN randomblob(9000) END FROM n;"
               "INSERT INTO U SELECT ID, ID * 0.5 FROM T;"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)"
               " INSERT INTO F SELECT randomblob(3000) FROM n;"
               "DELETE FROM F;");
}

// The size from which the check is split, for the life of the object.
class SplitFrom {
public:
    explicit SplitFrom(qint64 bytes) : before_(setSplitCheckFrom(bytes)) {}
    ~SplitFrom() { setSplitCheckFrom(before_); }
    SplitFrom(const SplitFrom &) = delete;
    SplitFrom &operator=(const SplitFrom &) = delete;

private:
    qint64 before_;
};

qint64 pageOf(const QString &file, qint64 page) { return (page - 1) * scalar(file, "PRAGMA page_size"); }
quint32 firstTrunk(const QString &file) { return readU32(file, 32); }

} // namespace

// Each damage is found by both checks, and the split check names the same kind of fault where
// the engine's check of the whole file would; a sound file passes both.
TEST(StructureCheck, FindsWhatTheCheckOfTheWholeFileFinds)
{
    const SplitFrom everyFile(0);
    struct Case {
        const char *name;
        std::function<void(const QString &)> damage;
        const char *found;   // part of the split check's finding
        bool freeList = false;   // damages the free list, which a full auto-vacuum file has not
    } cases[] = {
        {"sound, with free pages", [](const QString &) {}, ""},
        {"a free page that is also a table's page",
         [](const QString &f) {
             writeU32(f, pageOf(f, firstTrunk(f)) + 8, quint32(scalar(f, "SELECT rootpage FROM sqlite_master WHERE name='U'")));
         },
         "2nd reference to page", true},
        {"a page that nothing holds",
         [](const QString &f) {
             const qint64 trunk = pageOf(f, firstTrunk(f));
             writeU32(f, trunk + 4, readU32(f, trunk + 4) - 1);
             writeU32(f, 36, readU32(f, 36) - 1);
         },
         "is never used", true},
        {"a free list shorter than the header says", [](const QString &f) { writeU32(f, 36, readU32(f, 36) + 1); },
         "size is", true},
        {"a trunk claiming more leaves than a page holds",
         [](const QString &f) { writeU32(f, pageOf(f, firstTrunk(f)) + 4, 0xffff); }, "freelist leaf count too big", true},
        {"two tables on one root page",
         [](const QString &f) {
             exec(f, "PRAGMA writable_schema=ON;"
                     "UPDATE sqlite_master SET rootpage=(SELECT rootpage FROM sqlite_master WHERE name='T') WHERE name='F';");
         },
         "2nd reference to page"},
        {"an index page of an unknown kind",
         [](const QString &f) {
             writeBytes(f, pageOf(f, scalar(f, "SELECT rootpage FROM sqlite_master WHERE name='IX_U'")), QByteArray("\x07", 1));
         },
         ""},
    };
    for (const bool autoVacuum : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (autoVacuum ? ", auto-vacuum file" : ""));
            QTemporaryDir dir;
            const QString file = dir.filePath("VANT.mdb");
            build(file, autoVacuum);
            if (autoVacuum && c.freeList)
                continue;
            ASSERT_EQ(firstTrunk(file) > 0, !autoVacuum);
            c.damage(file);
            const QString whole = wholeCheck(file);
            const QString split = databaseDefect(file);
            const bool sound = QByteArray(c.name).startsWith("sound");
            EXPECT_EQ(whole == QLatin1String("ok"), sound) << whole.toStdString();
            EXPECT_EQ(split.isEmpty(), sound) << split.toStdString();
            if (!autoVacuum)
                EXPECT_TRUE(split.contains(QLatin1String(c.found))) << split.toStdString();
        }
}

// A trunk of the free list that claims more leaves than it names: the engine finds a defect at
// every leaf it cannot read. The file's verdict names the first few different ones and counts
// the rest, the same whether the file is checked whole or split, in the user's language.
TEST(StructureCheck, ManyDefectsAreNamedInAFewLines)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("VANT.mdb");
    build(file, false);
    writeU32(file, pageOf(file, firstTrunk(file)) + 4, 600);
    const QString first = QStringLiteral("Main freelist: invalid page number 0");
    const struct {
        QLocale::Language language;
        const char *rest;
    } languages[] = {{QLocale::German, "... und mindestens 99 weitere Fehler"},
                     {QLocale::English, "... and at least 99 more defects"}};
    for (const auto &l : languages) {
        const vnt::test::LocaleScope scope(l.language);
        const QString expected = first + QLatin1Char('\n') + QString::fromUtf8(l.rest);
        for (const qint64 splitFrom : {qint64(0), qint64(1) << 40}) {
            const SplitFrom split(splitFrom);
            EXPECT_EQ(databaseDefect(file).toStdString(), expected.toStdString()) << (splitFrom ? "whole" : "split");
        }
    }
}

// A file large enough to be checked split, damaged so that the engine lists many defects: in
// the free list and the pages nothing holds, in one table's tree, in the trees of two tables.
// The verdict names the same defects and counts the same rest as the check of the whole file.
TEST(StructureCheck, ALargeFileGetsTheVerdictOfTheWholeCheck)
{
    struct Case {
        const char *name;
        std::function<void(const QString &)> damage;
    } cases[] = {
        {"a free list that names one of its pages",
         [](const QString &f) { writeU32(f, pageOf(f, firstTrunk(f)) + 4, 0); }},
        {"a table's pages overwritten",
         [](const QString &f) {
             const qint64 root = scalar(f, "SELECT rootpage FROM sqlite_master WHERE name='G'");
             for (qint64 p = root + 40; p < root + 60; ++p)
                 writeBytes(f, pageOf(f, p) + 8, QByteArray(64, '\x5a'));
         }},
        {"two tables' roots taken for free pages",
         [](const QString &f) {
             const qint64 trunk = pageOf(f, firstTrunk(f));
             writeU32(f, trunk + 8, quint32(scalar(f, "SELECT rootpage FROM sqlite_master WHERE name='U'")));
             writeU32(f, trunk + 12, quint32(scalar(f, "SELECT rootpage FROM sqlite_master WHERE name='IX_T'")));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("VANT.mdb");
        exec(file, "PRAGMA auto_vacuum=NONE; CREATE TABLE G (ID INTEGER, B BLOB);"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500)"
                   " INSERT INTO G SELECT i, randomblob(3500) FROM n;");
        build(file, false);
        ASSERT_GT(QFile(file).size(), 8 << 20);
        c.damage(file);
        QString whole;
        {
            const SplitFrom never(qint64(1) << 40);
            whole = databaseDefect(file);
        }
        EXPECT_TRUE(whole.contains(QLatin1Char('\n'))) << "several defects: " << whole.toStdString();
        EXPECT_EQ(databaseDefect(file).toStdString(), whole.toStdString());
    }
}
