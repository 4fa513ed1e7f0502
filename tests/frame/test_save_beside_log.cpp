// Save where, during the run, something that is not the project's own log came to lie at its
// log's name: another database's log, or bytes that are no log at all, or a named pipe. Nobody
// changed the project, so no question may say so; the user is told once what lies there, Nein
// leaves both files as they are, and Ja replaces the project whole.
#include "SaveSupport.h"
#include "common/ExpectedTexts.h"
#include "common/FileBytes.h"
#include "common/ForeignLog.h"
#include "common/PlantedFifo.h"

#include <QFile>

#include <functional>

using namespace vnt;
using namespace vnt::test;

namespace {

// The log of another database in WAL mode, of pages of pageSize, whose writer was killed with its
// commits in it, put at log.
void anotherDatabasesLog(const QString &log, int pageSize)
{
    const QString other = log + QStringLiteral(".other");
    sql(other, QStringLiteral("PRAGMA page_size=%1; PRAGMA journal_mode=WAL; CREATE TABLE T (B BLOB);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
                              " INSERT INTO T SELECT randomblob(900) FROM n;")
                   .arg(pageSize));
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint=0; UPDATE T SET B=randomblob(900);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    ASSERT_TRUE(QFile::copy(other + QStringLiteral("-wal"), log));
    sqlite3_close(writer);
}

} // namespace

// Nein to the one question leaves the project and what lies at its log's name as they were, and
// the run keeps its changes; Ja replaces the project by the working copy, and what lay there goes.
// The question names the project and that file, and says nothing of another session.
TEST(SaveBesideALog, WhatIsNotTheProjectsLogIsNamedOnceAndNeverTakenForAnotherSessionsSave)
{
    const struct {
        const char *what;
        const char *mode;
        std::function<void(const QString &)> plant;
    } cases[] = {
        {"another database's log beside a project in rollback mode", "DELETE",
         [](const QString &log) { anotherDatabasesLog(log, 4096); }},
        {"garbage bytes beside a project in rollback mode", "DELETE",
         [](const QString &log) { ASSERT_TRUE(put(log, QByteArray(5000, 'x'))); }},
        {"another database's log of pages of another size beside a project in WAL mode", "WAL",
         [](const QString &log) { anotherDatabasesLog(log, 1024); }},
        {"another database's log of pages of the same size beside a project in WAL mode", "WAL",
         [](const QString &log) { anotherDatabasesWholeLog(log); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst;
        const QString project = inst.projectDb(), log = project + QStringLiteral("-wal");
        fullProject(project);
        sql(project, QStringLiteral("PRAGMA journal_mode=%1;").arg(QLatin1String(c.mode)));
        Boxes boxes;
        frmMAIN run;
        ASSERT_TRUE(run.MDIForm_Load(inst.program));
        addRecord(run, 7, QStringLiteral("A7"));
        c.plant(log);
        const QByteArray projectBefore = contents(project), logBefore = contents(log);
        boxes.answer(ui::vbNo);
        EXPECT_FALSE(run.mnuSPEICHERN_Click());
        ASSERT_EQ(boxes.records().size(), 1u);
        const QString asked = boxes.records()[0].text;
        EXPECT_TRUE(asked.contains(QStringLiteral("Projekts Demo")) && asked.contains(log)) << asked.toStdString();
        EXPECT_FALSE(asked.contains(QStringLiteral("Sitzung geändert"))) << asked.toStdString();
        EXPECT_TRUE(contents(project) == projectBefore) << "a declined Save wrote into the project";
        EXPECT_TRUE(contents(log) == logBefore) << "a declined Save changed the log";
        EXPECT_TRUE(run.GEAENDERT());
        boxes.answer(ui::vbYes);
        EXPECT_TRUE(run.mnuSPEICHERN_Click());
        EXPECT_EQ(boxes.records().size(), 2u);
        EXPECT_EQ(names(project), QStringLiteral("A7"));
        EXPECT_FALSE(contents(log).left(32) == logBefore.left(32)) << "what lay at the log's name stayed";
        addRecord(run, 8, QStringLiteral("A8"));
        EXPECT_TRUE(run.mnuSPEICHERN_Click()) << "a later Save asks nothing";
        EXPECT_EQ(boxes.records().size(), 2u);
        EXPECT_EQ(names(project), QStringLiteral("A7,A8"));
        run.setGEAENDERT(false);
        run.endRun(1);
    }
}

// A named pipe at the log's name: Save opens nothing there, says what it is in one box, and
// writes nothing; once it is gone the Save works.
TEST(SaveBesideALog, APipeAtTheLogsNameIsNamedAndNothingIsWritten)
{
    for (const char *mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(mode);
        Installation inst;
        const QString project = inst.projectDb(), log = project + QStringLiteral("-wal");
        fullProject(project);
        sql(project, QStringLiteral("PRAGMA journal_mode=%1;").arg(QLatin1String(mode)));
        Boxes boxes;
        frmMAIN run;
        ASSERT_TRUE(run.MDIForm_Load(inst.program));
        addRecord(run, 7, QStringLiteral("A7"));
        const QByteArray projectBefore = contents(project);
        {
            PlantedFifo fifo(log);
            ASSERT_TRUE(fifo.made());
            boxes.answer(ui::vbOK);
            EXPECT_FALSE(run.mnuSPEICHERN_Click());
            EXPECT_FALSE(fifo.stop()) << "the Save waited on the pipe";
            ASSERT_EQ(boxes.records().size(), 1u);
            const QString told = boxes.records()[0].text;
            EXPECT_TRUE(told.contains(texts::namedPipe(log))) << told.toStdString();
            EXPECT_TRUE(contents(project) == projectBefore);
            EXPECT_TRUE(run.GEAENDERT());
            ASSERT_TRUE(QFile::remove(log));
        }
        EXPECT_TRUE(run.mnuSPEICHERN_Click());
        EXPECT_EQ(boxes.records().size(), 1u);
        EXPECT_EQ(names(project), QStringLiteral("A7"));
        run.setGEAENDERT(false);
        run.endRun(1);
    }
}
