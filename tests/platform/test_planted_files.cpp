// What another user of the installation's shared folders can plant in and beside a database: a
// named pipe, a folder or a link where the database, its journal, log or shared memory belong,
// and SQL of their own (triggers, views) inside it. Nothing of it holds the program, runs on its
// connections, or is told as anything but what it is.
#include "common/DbDump.h"
#include "common/ErrorOf.h"
#include "common/ExpectedTexts.h"
#include "common/FileBytes.h"
#include "common/PlantedFifo.h"
#include "common/RawSql.h"
#include "common/TestSupport.h"
#include "platform/db/Database.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/WholeRead.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace vnt;
using namespace vnt::db;
using namespace vnt::test;

namespace {

// A database of one table, in rollback or in WAL mode, closed: nothing lies beside it.
QString database(const QTemporaryDir &dir, bool wal)
{
    const QString file = dir.filePath(QStringLiteral("VANT.mdb"));
    sql(file, QStringLiteral("CREATE TABLE T (ID INTEGER, KEN TEXT); INSERT INTO T VALUES (1, 'a');")
                  + (wal ? QStringLiteral("PRAGMA journal_mode=WAL;") : QString()));
    return file;
}

// The error f raises: its number and text, or 0 and "".
std::pair<int, QString> raised(const std::function<void()> &f)
{
    try {
        f();
    } catch (const VbError &e) {
        return {e.number, e.description};
    }
    return {0, QString()};
}

// The ways the program opens and reads a database: its connection, the start-up's check and copy,
// the look for a cold journal, the version a Save compares.
struct Way {
    const char *name;
    std::function<void(const QString &file)> run;
    bool raises = true;   // false: a look that leaves a file it cannot read as it is
};
std::vector<Way> waysIn(const QTemporaryDir &dir)
{
    const QString copy = dir.filePath(QStringLiteral("COPY.mdb"));
    return {
        {"connection", [](const QString &f) { openDatabase(f); }},
        {"check", [](const QString &f) { (void)databaseDefect(f); }},
        {"checked copy", [copy](const QString &f) { (void)copyCheckedDatabase(f, copy, {}); }},
        {"version", [](const QString &f) { (void)contentVersion(f); }},
        {"cold journal", [](const QString &f) { removeColdJournal(f); }, false},
    };
}

} // namespace

// A named pipe at the name of a database's journal, log or shared memory, or of the database
// itself, would hold the engine's open of it (or its first read) until somebody writes into it:
// for good. Every way of the program's in is refused at once with one error that names the pipe
// as what it is, and the pipe is left as it is.
TEST(PlantedFiles, NoOpenWaitsOnANamedPipeAndTheErrorNamesIt)
{
    LocaleScope de(QLocale::German);
    const struct {
        const char *suffix;
        bool wal;
    } cases[] = {{"-journal", false}, {"-wal", true}, {"-shm", true}, {"", false}};
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString file = database(dir, c.wal);
        const QString pipe = file + QLatin1String(c.suffix);
        if (!*c.suffix)
            QFile::remove(file);
        for (const Way &way : waysIn(dir)) {
            SCOPED_TRACE(std::string(c.suffix) + " " + way.name);
            PlantedFifo fifo(pipe);
            ASSERT_TRUE(fifo.made());
            const auto [number, text] = raised([&] { way.run(file); });
            EXPECT_FALSE(fifo.stop()) << "the program waited on the pipe";
            if (way.raises) {
                EXPECT_EQ(number, err::PathFileAccessError) << text.toStdString();
                EXPECT_TRUE(text.startsWith(texts::namedPipe(pipe))) << text.toStdString();
            }
            struct stat st {};
            EXPECT_TRUE(::lstat(QFile::encodeName(pipe).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
            QFile::remove(pipe);
        }
    }
}

// A folder or a link at the name of a journal, log or shared memory (the engine follows no link
// there) is named as what it is, never told as a device error of the database or as a database
// that cannot be opened; a link to a file of somebody else's leaves that file as it was.
TEST(PlantedFiles, AFolderOrALinkBesideADatabaseIsNamedAsWhatItIs)
{
    for (const bool english : {false, true}) {
        LocaleScope language(english ? QLocale::English : QLocale::German);
        const struct {
            const char *suffix;
            bool wal;
            const char *kind;   // "dir", "link", "dangling"
        } cases[] = {{"-journal", false, "dir"}, {"-journal", false, "link"}, {"-journal", false, "dangling"},
                     {"-wal", true, "link"},     {"-shm", true, "link"},      {"-wal", true, "dir"}};
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.suffix) + " " + c.kind + (english ? " en" : " de"));
            QTemporaryDir dir;
            const QString file = database(dir, c.wal);
            const QString name = file + QLatin1String(c.suffix);
            const QString victim = dir.filePath(QStringLiteral("private.txt"));
            ASSERT_TRUE(put(victim, "mine"));
            if (QLatin1String(c.kind) == QLatin1String("dir"))
                ASSERT_TRUE(QDir().mkdir(name));
            else
                ASSERT_TRUE(QFile::link(QLatin1String(c.kind) == QLatin1String("link") ? victim : dir.filePath("none"), name));
            const QString kind = QLatin1String(c.kind) == QLatin1String("dir")
                                     ? (english ? QStringLiteral("a folder") : QStringLiteral("ein Ordner"))
                                     : (english ? QStringLiteral("a symbolic link")
                                                : QStringLiteral("eine symbolische Verknüpfung"));
            const auto expectNamed = [&](int number, const QString &text) {
                EXPECT_EQ(number, err::PathFileAccessError) << text.toStdString();
                EXPECT_TRUE(text.startsWith(name + (english ? QStringLiteral(" is no file but ")
                                                            : QStringLiteral(" ist keine Datei, sondern "))
                                            + kind))
                    << text.toStdString();
            };
            // A link to nothing at a journal's name stands in the way of no read (the engine looks
            // for a journal that is there): it is named where a write would make the journal.
            const bool dangling = QLatin1String(c.kind) == QLatin1String("dangling");
            for (const Way &way : waysIn(dir)) {
                SCOPED_TRACE(way.name);
                const auto [number, text] = raised([&] { way.run(file); });
                if (dangling)
                    EXPECT_EQ(number, 0) << text.toStdString();
                else if (way.raises)
                    expectNamed(number, text);
            }
            if (dangling) {
                const ConnectionPtr cnn = openDatabase(file);
                const auto [number, text] = raised([&] { cnn->Execute(QStringLiteral("UPDATE T SET KEN='b'")); });
                expectNamed(number, text);
            }
            EXPECT_EQ(contents(victim), QByteArray("mine"));
        }
    }
}

// A pipe planted beside a database the program has open holds none of its reads or writes
// either: each is refused with the pipe named, and once it is gone the connection goes on.
TEST(PlantedFiles, APipePlantedDuringTheRunHoldsNoReadAndNoWrite)
{
    LocaleScope de(QLocale::German);
    QTemporaryDir dir;
    const QString file = database(dir, false);
    const ConnectionPtr cnn = openDatabase(file);
    const QString pipe = file + QStringLiteral("-journal");
    {
        PlantedFifo fifo(pipe);
        ASSERT_TRUE(fifo.made());
        const auto [read, readText] = raised([&] { (void)dump(cnn, QStringLiteral("SELECT KEN FROM T")); });
        EXPECT_EQ(read, err::PathFileAccessError) << readText.toStdString();
        EXPECT_TRUE(readText.startsWith(pipe + QStringLiteral(" ist keine Datei"))) << readText.toStdString();
        const auto [write, writeText] = raised([&] { cnn->Execute(QStringLiteral("UPDATE T SET KEN='b'")); });
        EXPECT_EQ(write, err::PathFileAccessError) << writeText.toStdString();
        EXPECT_TRUE(writeText.startsWith(pipe + QStringLiteral(" ist keine Datei"))) << writeText.toStdString();
        // A window's read of its file's whole state (the presets window's) tells it in one box.
        std::optional<WholeRead> whole;
        Boxes boxes;
        boxes.answer(ui::vbOK);
        EXPECT_FALSE(beginWholeRead(whole, cnn, QStringLiteral("Das Fenster bleibt leer."), QStringLiteral("Vorgaben")));
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.startsWith(pipe + QStringLiteral(" ist keine Datei")))
            << boxes.records()[0].text.toStdString();
        EXPECT_TRUE(boxes.records()[0].text.endsWith(QStringLiteral("\n\nDas Fenster bleibt leer.")));
        EXPECT_FALSE(fifo.stop()) << "the program waited on the pipe";
    }
    EXPECT_FALSE(cnn->inTransaction());
    ASSERT_TRUE(QFile::remove(pipe));
    cnn->Execute(QStringLiteral("UPDATE T SET KEN='c'"));
    EXPECT_EQ(dump(cnn, QStringLiteral("SELECT KEN FROM T")), QStringLiteral("c"));
}

// Triggers and views another user put into a database run on no connection of the program: not
// on the accessor's, not on those the checks, copies and Saves open straight through the engine.
// The data the user writes stays as written, nothing else is written, and a view is not read.
TEST(PlantedSql, TriggersAndViewsOfADatabaseRunOnNoConnectionOfTheProgram)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("VANT.mdb"));
    sql(file, QStringLiteral("CREATE TABLE T (ID INTEGER, KEN TEXT); CREATE TABLE SPY (WHAT TEXT);"
                             "CREATE TRIGGER rename AFTER UPDATE ON T BEGIN UPDATE T SET KEN='VB-WAS-HERE' WHERE ID=NEW.ID; END;"
                             "CREATE TRIGGER spy AFTER INSERT ON T BEGIN INSERT INTO SPY VALUES (NEW.KEN); END;"
                             "CREATE TRIGGER refuse BEFORE DELETE ON T BEGIN SELECT RAISE(ABORT, 'trigger ran'); END;"
                             "CREATE TRIGGER endless AFTER INSERT ON SPY BEGIN WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                             "SELECT x + 1 FROM c) SELECT count(*) FROM c; END;"
                             "CREATE VIEW V AS SELECT ID, 'from the view' AS KEN FROM T;"));
    {
        const ConnectionPtr cnn = openDatabase(file);
        // An endless trigger that ran would hold the test for good: the engine stops any statement
        // after some hundred million steps, and the statement fails.
        static int steps = 0;
        steps = 0;
        sqlite3_progress_handler(cnn->handle(), 1000, [](void *) { return ++steps > 100000 ? 1 : 0; }, nullptr);
        cnn->Execute(QStringLiteral("INSERT INTO T VALUES (1, 'VA-TYPED')"));
        cnn->Execute(QStringLiteral("UPDATE T SET KEN='VA-TYPED-AGAIN' WHERE ID=1"));
        cnn->Execute(QStringLiteral("INSERT INTO SPY VALUES ('mine')"));
        EXPECT_EQ(dump(cnn, QStringLiteral("SELECT KEN FROM T")), QStringLiteral("VA-TYPED-AGAIN"));
        EXPECT_EQ(dump(cnn, QStringLiteral("SELECT WHAT FROM SPY")), QStringLiteral("mine"));
        EXPECT_NE(errorOf([&] { (void)dump(cnn, QStringLiteral("SELECT KEN FROM V")); }), 0);
        cnn->Execute(QStringLiteral("DELETE FROM T WHERE ID=1"));
        EXPECT_EQ(dump(cnn, QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("0"));
        cnn->Execute(QStringLiteral("INSERT INTO T VALUES (2, 'SAVED')"));
    }
    // A database written into another through the engine (Save's way) takes no trigger's word.
    const QString target = dir.filePath(QStringLiteral("TARGET.mdb"));
    copyDatabase(file, target);
    sql(file, QStringLiteral("UPDATE SPY SET WHAT='changed'"));   // the test's own connection: no trigger either
    qint64 written = 0;
    EXPECT_EQ(writeDatabaseOver(file, target, kWhateverItHolds, &written), Overwrite::Written);
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT group_concat(KEN) FROM T")), QStringLiteral("SAVED"));
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT group_concat(WHAT) FROM SPY")), QStringLiteral("changed"));
    EXPECT_EQ(databaseDefect(target), QString());
}

// Where a database holds SQL the program did not write, the user is told once in the run, naming
// the file and what it holds; a database without any is told nothing.
TEST(PlantedSql, ADatabaseHoldingSuchSqlIsToldOnceNamingTheFile)
{
    for (const bool english : {false, true}) {
        LocaleScope language(english ? QLocale::English : QLocale::German);
        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("PLAIN.mdb")), planted = dir.filePath(QStringLiteral("VANT.mdb"));
        sql(plain, QStringLiteral("CREATE TABLE T (ID INTEGER); CREATE INDEX IX_T ON T (ID);"));
        sql(planted, QStringLiteral("CREATE TABLE T (ID INTEGER); CREATE TRIGGER t1 AFTER INSERT ON T BEGIN SELECT 1; END;"
                                    "CREATE VIEW v1 AS SELECT 1;"));
        EXPECT_EQ(foreignSqlNotice(plain), QString());
        const QString told = foreignSqlNotice(planted);
        EXPECT_EQ(told, english ? QStringLiteral("The database %1 holds SQL the program did not write (Trigger t1, view v1). The "
                                                 "program does not run it and goes on without it; have the database looked "
                                                 "at, since someone else put it there.")
                                          .arg(planted)
                                : QStringLiteral("Die Datenbank %1 enthält SQL, das nicht vom Programm stammt (Trigger t1, "
                                                 "Sicht v1). Das Programm führt es nicht aus und arbeitet ohne es weiter; "
                                                 "lassen Sie die Datenbank prüfen, denn jemand anderes hat es dort "
                                                 "hineingeschrieben.")
                                          .arg(planted));
        EXPECT_EQ(foreignSqlNotice(planted), QString());
        EXPECT_EQ(foreignSqlNotice(dir.filePath(QStringLiteral("MISSING.mdb"))), QString());
    }
}
