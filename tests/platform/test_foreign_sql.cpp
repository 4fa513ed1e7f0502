// SQL another user wrote into a database of the installation would run in this user's session
// whenever the program read or wrote the file. What the engine's switches keep from running (a
// CHECK constraint, besides triggers and views) runs nowhere; what nothing keeps from running (an
// index on an expression or with a condition, a generated column, a default that is an expression,
// a virtual table) refuses the file before anything of it is read: named with the file in the
// user's language, and never run. A function of the test's (spy) stands in for the SQL and counts
// every time any connection of the process evaluates it.
#include "common/ErrorOf.h"
#include "common/FileBytes.h"
#include "common/RawSql.h"
#include "common/SpyFunction.h"
#include "common/TestSupport.h"
#include "platform/db/Database.h"
#include "platform/db/SchemaLook.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/errors.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vnt;
using namespace vnt::db;
using namespace vnt::test;

namespace {

const struct Kind {
    const char *what;
    const char *plant;
    const char *german, *english;   // how the object is named
    bool refused;                   // false: a switch of the engine keeps it from running
} kKinds[] = {
    {"index on an expression", "CREATE INDEX IX_SPY ON T (spy(KEN))", "Index IX_SPY mit Ausdruck",
     "index IX_SPY on an expression", true},
    {"partial index", "CREATE INDEX IX_SPY ON T (ID) WHERE spy(KEN)", "Index IX_SPY mit Bedingung",
     "partial index IX_SPY", true},
    {"generated column", "ALTER TABLE T ADD COLUMN G AS (spy(KEN))", "berechnete Spalte T.G", "generated column T.G",
     true},
    {"default expression", "CREATE TABLE D (X INTEGER, Y DEFAULT (spy(0) + 1))", "Vorgabeausdruck der Spalte D.Y",
     "default expression of column D.Y", true},
    {"virtual table", "CREATE VIRTUAL TABLE V USING rtree(ID, A, B)", "virtuelle Tabelle V", "virtual table V", true},
    {"check constraint", "CREATE TABLE C (X INTEGER CHECK (spy(X)), \"CHECK\" TEXT)", "Prüfbedingung in C",
     "check constraint in C", false},
};

// A database of one table with a row, and the kind's SQL in it; the spy's count starts at 0.
QString plantedDatabase(const QTemporaryDir &dir, const Kind &kind)
{
    watchSpy();
    const QString file = dir.filePath(QStringLiteral("VANT.mdb"));
    sql(file, QStringLiteral("CREATE TABLE T (ID INTEGER, KEN TEXT); INSERT INTO T VALUES (1, 'A');")
                  + QLatin1String(kind.plant));
    spyCalls() = 0;
    return file;
}

}   // namespace

// The check of the start-up and of a chosen project, the start-up's checked copy and Save's look
// at the project's state refuse a file holding what nothing keeps from running, naming it; the
// check and a write of a file holding a CHECK constraint run it not, and it is named as SQL that
// does not run. Nothing of the file changes, and the spy never ran.
TEST(ForeignSql, WhatNoSwitchKeepsFromRunningRefusesTheFileBeforeAnyOfItRuns)
{
    for (const bool english : {false, true}) {
        LocaleScope language(english ? QLocale::English : QLocale::German);
        for (const Kind &kind : kKinds) {
            SCOPED_TRACE(std::string(kind.what) + (english ? " (English)" : ""));
            QTemporaryDir dir;
            const QString file = plantedDatabase(dir, kind);
            const QByteArray before = contents(file);
            const QString named = QString::fromUtf8(english ? kind.english : kind.german);
            if (kind.refused) {
                for (const auto &look :
                     {std::function<void()>([&] { (void)databaseDefect(file); }), std::function<void()>([&] {
                          (void)copyCheckedDatabase(file, dir.filePath(QStringLiteral("W.mdb")), {});
                      })}) {
                    const VbError e = raisedBy(look);
                    EXPECT_EQ(e.number, err::ForeignContents) << e.description.toStdString();
                    EXPECT_TRUE(e.description.contains(file) && e.description.contains(named))
                        << e.description.toStdString();
                    EXPECT_TRUE(e.description.startsWith(english ? QStringLiteral("The database")
                                                                 : QStringLiteral("Die Datenbank")));
                }
                EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("W.mdb"))));
                // Save asks about a state it cannot read, naming why; a Ja replaces the file whole.
                const VbError look = raisedBy([&] { (void)contentVersion(file); });
                EXPECT_EQ(look.number, err::DatabaseError);
                EXPECT_TRUE(look.description.contains(named)) << look.description.toStdString();
            } else {
                EXPECT_EQ(databaseDefect(file), QString());
                const ConnectionPtr cnn = openDatabase(file);
                cnn->Execute(QStringLiteral("INSERT INTO C VALUES (0, 'x')"));
                cnn->Close();
                EXPECT_EQ(scalar(file, QStringLiteral("SELECT COUNT(*) FROM C")), QStringLiteral("1"));
                EXPECT_TRUE(foreignSqlNotice(file).contains(named));
            }
            EXPECT_EQ(spyCalls(), 0);
            if (kind.refused)
                EXPECT_EQ(contents(file), before);
        }
    }
}

// What another user puts into a file the program has open, after its check, is looked for by a
// unit that takes the write lock at its begin (the presets, the archive, an export's project),
// under that lock: the unit does not begin, and nothing of it ran or was written.
TEST(ForeignSql, AUnitUnderTheWriteLockBeginsNotOnWhatWasPutInSinceTheCheck)
{
    for (const Kind &kind : kKinds) {
        SCOPED_TRACE(kind.what);
        LocaleScope de(QLocale::German);
        QTemporaryDir dir;
        watchSpy();
        const QString file = dir.filePath(QStringLiteral("VORGABE.mdb"));
        sql(file, QStringLiteral("CREATE TABLE T (ID INTEGER, KEN TEXT); INSERT INTO T VALUES (1, 'A');"));
        const ConnectionPtr cnn = openDatabase(file);
        sql(file, QString::fromLatin1(kind.plant));
        spyCalls() = 0;
        const VbError e = raisedBy([&] {
            TransactionScope unit(*cnn, TransactionScope::Unchanged::Keep, TransactionScope::Lock::AtBegin);
            cnn->Execute(QStringLiteral("INSERT INTO T VALUES (2, 'B')"));
            unit.commit();
        });
        EXPECT_EQ(e.number, kind.refused ? err::ForeignContents : 0) << e.description.toStdString();
        if (kind.refused)
            EXPECT_TRUE(e.description.contains(QString::fromUtf8(kind.german))) << e.description.toStdString();
        EXPECT_FALSE(cnn->inTransaction());
        EXPECT_EQ(scalar(file, QStringLiteral("SELECT COUNT(*) FROM T")),
                  kind.refused ? QStringLiteral("1") : QStringLiteral("2"));
        EXPECT_EQ(spyCalls(), 0);
    }
}

// The look reads the words of the schema as the engine does: a quoted name, a text or a comment
// that reads CHECK is no constraint, and a default written as a value is no expression.
TEST(ForeignSql, ThePlainSchemaOfAnotherProgramIsNoForeignSql)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("VANT.mdb"));
    sql(file, QStringLiteral(
                  "CREATE TABLE \"CHECK\" ([CHECK] TEXT DEFAULT 'CHECK (1)', `check it` INTEGER DEFAULT -1, "
                  "A DEFAULT 0x1F, B DEFAULT CURRENT_TIMESTAMP, C DEFAULT NULL, D DEFAULT X'00', E DEFAULT +2.5e3, "
                  "F DEFAULT word, G DEFAULT (7) /* CHECK (x) */ -- CHECK\n);"
                  "CREATE UNIQUE INDEX IX ON \"CHECK\" (A COLLATE NOCASE DESC, B);"));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const ForeignSql found = foreignSqlOf(db);
    sqlite3_close(db);
    EXPECT_EQ(found.switchedOff, QStringList());
    EXPECT_EQ(found.refused, QStringList());
}
