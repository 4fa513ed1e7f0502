// Two runs on one project: each works on its own working copy, and Save copies a working copy
// over the project whole. A Save asks before it replaces a state that another run saved (or
// wrote into the project) since this run's copy or its own last Save; a project nobody else
// saved is saved without a word.
#include "SaveSupport.h"
#include "common/AddressSpace.h"
#include "common/ExpectedTexts.h"
#include "frame/frmEXPIMP.h"

#include <QAction>
#include <QColor>
#include <QDir>
#include <QListWidget>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace vnt;
using namespace vnt::test;

namespace {

// A run of another user on a project of his own exports its record B9 into the project of
// inst, with the export dialog as the File menu opens it.
void exportFromAnotherRun(const Installation &inst)
{
    Installation b;
    const QString own = inst.projekte + QStringLiteral("/Quelle");
    fullProject(own + QStringLiteral("/VANT.mdb"));
    sql(own + QStringLiteral("/VANT.mdb"), QStringLiteral("INSERT INTO E1 (ID, KEN, AKT) VALUES (1,'B9',0);"));
    sql(b.archive(), QStringLiteral("UPDATE ADMIN SET PROJEKTSPFAD='%1', PROJEKT='Quelle';").arg(inst.projekte));
    Boxes boxes;
    frmMAIN run;
    ASSERT_TRUE(run.MDIForm_Load(b.program));
    boxes.modal([&](QDialog &d) {
        auto &dlg = dynamic_cast<frmEXPIMP &>(d);
        dlg.dirEXP_Change(inst.projectFolder);
        dlg.lstIMP()->item(0)->setSelected(true);
        dlg.cmdEXP_Click();
        dlg.cmdSCHLIESSEN_Click();
        return d.result();
    });
    run.menuItem(QStringLiteral("mnuEXPIMP"))->trigger();
    run.endRun(1);
}

} // namespace

TEST(SaveVersions, ALaterSaveAsksBeforeReplacingWhatAnotherRunSaved)
{
    TwoRuns t;
    frmMAIN &a = *t.runA, &b = *t.runB;
    Boxes boxes;
    addRecord(a, 7, QStringLiteral("A7"));
    EXPECT_TRUE(a.mnuSPEICHERN_Click()) << "nobody else saved the project: no question";
    EXPECT_EQ(names(t.project()), QStringLiteral("A7"));

    // B's copy was made before A's Save: Nein keeps the project and every change of B's.
    addRecord(b, 8, QStringLiteral("B8"));
    boxes.answer(ui::vbNo);
    EXPECT_FALSE(b.mnuSPEICHERN_Click());
    ASSERT_EQ(boxes.records().size(), 1u);
    const ui::BoxRecord &q = boxes.records()[0];
    EXPECT_EQ(q.title, QStringLiteral("&Speichern"));
    EXPECT_EQ(q.style, ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2);
    EXPECT_TRUE(q.text.startsWith(QStringLiteral("Das Projekt Demo wurde von Erika Muster (") + t.a.user
                                  + QStringLiteral(") ")))
        << q.text.toStdString();
    EXPECT_TRUE(q.text.contains(QString::fromUtf8(texts::kOverwriteAnyway)));
    EXPECT_EQ(names(t.project()), QStringLiteral("A7"));
    EXPECT_EQ(names(t.b->working()), QStringLiteral("B8"));
    EXPECT_TRUE(b.GEAENDERT());

    // Asked again until the user lets it replace A's state; then B's own Saves ask nothing.
    boxes.answer(ui::vbYes);
    EXPECT_TRUE(b.mnuSPEICHERN_Click());
    EXPECT_EQ(boxes.records().size(), 2u);
    EXPECT_EQ(names(t.project()), QStringLiteral("B8"));
    addRecord(b, 9, QStringLiteral("B9"));
    EXPECT_TRUE(b.mnuSPEICHERN_Click());
    EXPECT_EQ(boxes.records().size(), 2u);

    // A's last Save is no longer the project's state.
    addRecord(a, 10, QStringLiteral("A10"));
    boxes.answer(ui::vbNo);
    EXPECT_FALSE(a.mnuSPEICHERN_Click());
    ASSERT_EQ(boxes.records().size(), 3u);
    EXPECT_TRUE(boxes.records()[2].text.contains(QStringLiteral("Max Beispiel")))
        << boxes.records()[2].text.toStdString();
    EXPECT_EQ(names(t.project()), QStringLiteral("B8,B9"));

    // The quit's Save declined the same way: the run goes on with its changes.
    boxes.answer(ui::vbYes).answer(ui::vbNo);
    a.mnuBEENDEN_Click();
    EXPECT_EQ(boxes.records().size(), 5u);
    EXPECT_FALSE(a.ended());
    EXPECT_TRUE(a.GEAENDERT());
    EXPECT_EQ(names(t.project()), QStringLiteral("B8,B9"));
    EXPECT_EQ(names(t.a.working()), QStringLiteral("A7,A10"));
}

// A write into the project that leaves no stamp (an export into it from another run, or a run
// that knows no stamps) shows in the file's change counter.
TEST(SaveVersions, AWriteIntoTheProjectThatLeavesNoStampIsNoticedToo)
{
    for (const bool stampedBefore : {false, true}) {
        SCOPED_TRACE(stampedBefore ? "after a Save of this run" : "a project never stamped");
        Installation inst;
        Boxes boxes;
        frmMAIN run;
        ASSERT_TRUE(run.MDIForm_Load(inst.program));
        if (stampedBefore)
            ASSERT_TRUE(run.mnuSPEICHERN_Click());
        sql(inst.projectDb(), QStringLiteral("INSERT INTO E1 VALUES (5,'EXPORTIERT',NULL,0);"));
        addRecord(run, 7, QStringLiteral("NEU"));
        boxes.answer(ui::vbNo);
        EXPECT_FALSE(run.mnuSPEICHERN_Click());
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.startsWith(QString::fromUtf8(texts::kChangedByAnotherSession)))
            << boxes.records()[0].text.toStdString();
        EXPECT_EQ(names(inst.projectDb()), QStringLiteral("EXPORTIERT"));
        run.setGEAENDERT(false);
        run.endRun(1);
    }
}

// "Ja" to the interrupted-run question: the kept working copy stands on the state its run
// copied or last saved, whatever happened to the project since: another run's Save, and also a
// write that left no stamp (another run's export into the project, another program).
TEST(SaveVersions, AWorkingCopyKeptFromAnInterruptedRunKnowsTheStateItStandsOn)
{
    const struct {
        const char *what;
        void (*meanwhile)(TwoRuns &, Boxes &);
        const char *question;   // the start of Save's question, or nullptr when it asks none
        const char *project;    // what the project holds after the Save, answered Nein
    } cases[] = {
        {"nobody else wrote", [](TwoRuns &, Boxes &) {}, nullptr, "A7,A8"},
        {"another run saved",
         [](TwoRuns &t, Boxes &boxes) {
             addRecord(*t.runB, 9, QStringLiteral("B9"));
             boxes.answer(ui::vbYes);   // B replaces A's saved state knowingly
             ASSERT_TRUE(t.runB->mnuSPEICHERN_Click());
         },
         "Das Projekt Demo wurde von Max Beispiel", "B9"},
        {"another run's export", [](TwoRuns &t, Boxes &) { exportFromAnotherRun(t.a); },
         texts::kChangedByAnotherSession, "A7,B9"},
        {"another program",
         [](TwoRuns &t, Boxes &) {
             sql(t.project(), QStringLiteral("INSERT INTO E1 (ID, KEN, AKT) VALUES (9,'B9',0);"));
         },
         texts::kChangedByAnotherSession, "A7,B9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TwoRuns t;
        Boxes boxes;
        addRecord(*t.runA, 7, QStringLiteral("A7"));
        ASSERT_TRUE(t.runA->mnuSPEICHERN_Click());
        addRecord(*t.runA, 8, QStringLiteral("A8"));
        t.runA->endRun(2);   // the session ends: the changes stay for the next start
        c.meanwhile(t, boxes);
        // A starts again on the first installation and keeps the interrupted run's changes.
        const QString settings = registry::settingsFile();
        registry::setSettingsFile(t.a.root + QStringLiteral("/settings.ini"));
        boxes.answer(ui::vbYes);
        frmMAIN again;
        ASSERT_TRUE(again.MDIForm_Load(t.a.program));
        registry::setSettingsFile(settings);
        if (c.question)
            boxes.answer(ui::vbNo);
        const size_t before = boxes.records().size();
        EXPECT_EQ(again.mnuSPEICHERN_Click(), !c.question);
        EXPECT_EQ(boxes.records().size(), before + (c.question ? 1 : 0));
        if (c.question && boxes.records().size() > before)
            EXPECT_TRUE(boxes.records()[before].text.startsWith(QString::fromUtf8(c.question)))
                << boxes.records()[before].text.toStdString();
        EXPECT_EQ(names(t.project()), QString::fromLatin1(c.project));
        EXPECT_EQ(names(t.a.working()), QStringLiteral("A7,A8"));
        again.setGEAENDERT(false);
        again.endRun(1);
    }
}

// Projects of other forms than this version's own: one an earlier version stamped (its stamp's
// table has no column for the contents), one another tool left in WAL mode (its file's header
// stays as it is over most writes). Nobody else wrote it: every Save goes through without a
// word. Another program wrote it: the Save asks, naming who saved where the stamp tells.
TEST(SaveVersions, ProjectsOfOtherFormsAskOnlyWhenSomebodyElseWroteThem)
{
    const struct {
        const char *form, *made, *otherWrite, *question, *projectAfterNein;
    } cases[] = {
        {"stamped by an earlier version",
         "CREATE TABLE SPEICHERSTAND ([STEMPEL] TEXT, [BENUTZER] TEXT COLLATE NOCASE, [BEARBEITER] TEXT, [ZEIT] DATETIME);"
         "INSERT INTO SPEICHERSTAND VALUES ('alt-1','OTTO','Otto Alt',45000);",
         "UPDATE SPEICHERSTAND SET STEMPEL='alt-2', ZEIT=45001;", "Das Projekt Demo wurde von Otto Alt (OTTO) (", "P1"},
        {"in WAL mode", "PRAGMA journal_mode=WAL;", "UPDATE E1 SET KEN='ANDERS' WHERE ID=1;",
         texts::kChangedByAnotherSession, "ANDERS"},
    };
    for (const auto &c : cases)
        for (const bool otherWrote : {false, true}) {
            SCOPED_TRACE(std::string(c.form) + (otherWrote ? ", another program wrote it" : ", nobody else wrote it"));
            Installation inst;
            sql(inst.projectDb(), QString::fromUtf8(c.made) + QStringLiteral("INSERT INTO E1 VALUES (1,'P1',NULL,0);"));
            Boxes boxes;
            frmMAIN run;
            ASSERT_TRUE(run.MDIForm_Load(inst.program));
            addRecord(run, 7, QStringLiteral("A7"));
            if (otherWrote) {
                sql(inst.projectDb(), QString::fromUtf8(c.otherWrite));
                boxes.answer(ui::vbNo);
            }
            EXPECT_EQ(run.mnuSPEICHERN_Click(), !otherWrote);
            ASSERT_EQ(boxes.records().size(), otherWrote ? 1u : 0u);
            if (otherWrote) {
                EXPECT_TRUE(boxes.records()[0].text.startsWith(QString::fromUtf8(c.question)))
                    << boxes.records()[0].text.toStdString();
                EXPECT_EQ(names(inst.projectDb()), QString::fromLatin1(c.projectAfterNein));
            } else {
                EXPECT_EQ(scalar(inst.projectDb(), QStringLiteral("SELECT BEARBEITER FROM SPEICHERSTAND")),
                          QStringLiteral("Erika Muster"));
                addRecord(run, 8, QStringLiteral("A8"));
                EXPECT_TRUE(run.mnuSPEICHERN_Click()) << "a later Save of the same run";
                EXPECT_EQ(boxes.records().size(), 0u);
                EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1,A7,A8"));
            }
            run.setGEAENDERT(false);
            run.endRun(1);
        }
}

// A run interrupted before its first Save: its working copy is the project as the run copied
// it, and stands on that state after Ja to the interrupted-run question, however the project
// was stamped before; a write into the project since then (here another program's) is asked
// about, and without one the Save asks nothing.
TEST(SaveVersions, ARunInterruptedBeforeItsFirstSaveKnowsTheStateItCopied)
{
    const struct {
        const char *what;
        bool stamped, otherWrote;
    } cases[] = {
        {"nobody else wrote", false, false},
        {"another program wrote a project nobody stamped", false, true},
        {"another program wrote a project an earlier run stamped", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst;
        fullProject(inst.projectDb());
        if (c.stamped)
            sql(inst.projectDb(), QStringLiteral("CREATE TABLE SPEICHERSTAND ([STEMPEL] TEXT, [BENUTZER] TEXT, "
                                                 "[BEARBEITER] TEXT, [ZEIT] DATETIME, [DATEISTAND] TEXT);"
                                                 "INSERT INTO SPEICHERSTAND VALUES ('s-1','OTTO','Otto Alt',45000,NULL);"));
        Boxes boxes;
        {
            frmMAIN first;
            ASSERT_TRUE(first.MDIForm_Load(inst.program));
            addRecord(first, 7, QStringLiteral("A7"));
            first.endRun(2);   // the session ends before any Save: the changes stay for the next start
        }
        if (c.otherWrote)
            sql(inst.projectDb(), QStringLiteral("INSERT INTO E1 (ID, KEN, AKT) VALUES (9,'B9',0);"));
        boxes.answer(ui::vbYes);
        frmMAIN again;
        ASSERT_TRUE(again.MDIForm_Load(inst.program));
        ASSERT_EQ(boxes.records().size(), 1u);
        if (c.otherWrote)
            boxes.answer(ui::vbNo);
        EXPECT_EQ(again.mnuSPEICHERN_Click(), !c.otherWrote);
        ASSERT_EQ(boxes.records().size(), c.otherWrote ? 2u : 1u);
        if (c.otherWrote)
            EXPECT_TRUE(boxes.records()[1].text.startsWith(QString::fromUtf8(texts::kChangedByAnotherSession)))
                << boxes.records()[1].text.toStdString();
        EXPECT_EQ(names(inst.projectDb()), c.otherWrote ? QStringLiteral("B9") : QStringLiteral("A7"));
        EXPECT_EQ(names(inst.working()), QStringLiteral("A7"));
        again.setGEAENDERT(false);
        again.endRun(1);
    }
}

// A project whose state cannot be read (here another program left something that is no
// database in its place) cannot tell whether somebody wrote it since: Save asks before it
// replaces it, Nein keeps it and every change, Ja saves.
TEST(SaveVersions, AProjectWhoseStateCannotBeReadIsReplacedOnlyWhenTheUserSaysSo)
{
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "German");
        LocaleScope lang(english ? QLocale::English : QLocale::German);
        Installation inst;
        Boxes boxes;
        frmMAIN run;
        ASSERT_TRUE(run.MDIForm_Load(inst.program));
        addRecord(run, 7, QStringLiteral("A7"));
        const QByteArray junk(8192, 'x');
        {
            QFile project(inst.projectDb());
            ASSERT_TRUE(project.open(QIODevice::WriteOnly));
            project.write(junk);
        }
        boxes.answer(ui::vbNo);
        EXPECT_FALSE(run.mnuSPEICHERN_Click());
        ASSERT_EQ(boxes.records().size(), 1u);
        const ui::BoxRecord &q = boxes.records()[0];
        EXPECT_EQ(q.style, ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2);
        EXPECT_TRUE(q.text.startsWith(english ? QStringLiteral("The state of project Demo cannot be read")
                                              : QString::fromUtf8(texts::kStateUnreadable)))
            << q.text.toStdString();
        EXPECT_TRUE(q.text.contains(english ? QStringLiteral("overwrite the project anyway?")
                                            : QString::fromUtf8(texts::kOverwriteAnyway)))
            << q.text.toStdString();
        QFile project(inst.projectDb());
        ASSERT_TRUE(project.open(QIODevice::ReadOnly));
        EXPECT_EQ(project.readAll(), junk);
        project.close();
        EXPECT_TRUE(run.GEAENDERT());

        boxes.answer(ui::vbYes);
        EXPECT_TRUE(run.mnuSPEICHERN_Click());
        EXPECT_EQ(boxes.records().size(), 2u);
        EXPECT_EQ(names(inst.projectDb()), QStringLiteral("A7"));
        run.setGEAENDERT(false);
        run.endRun(1);
    }
}

// Another program commits into the project while a Save is under way, after the Save looked at
// the project (here while its compaction offer is open): the Save asks before it replaces that
// state, Nein keeps the commit, and Ja replaces it knowingly.
TEST(SaveVersions, ACommitWhileASaveIsUnderWayIsAskedAboutBeforeItIsReplaced)
{
    for (const char *mode : {"DELETE", "WAL"})
        for (const int answer : {ui::vbNo, ui::vbYes}) {
            SCOPED_TRACE(std::string(mode) + (answer == ui::vbNo ? ", Nein" : ", Ja"));
            Installation inst;
            paddedProject(inst.projectDb(), mode);
            Boxes boxes;
            frmMAIN run;
            ASSERT_TRUE(run.MDIForm_Load(inst.program));
            addRecord(run, 7, QStringLiteral("A7"));
            {
                WhileABoxIsOpen during(kCompactionOffer, [&] {
                    sql(inst.projectDb(), QStringLiteral("INSERT INTO E1 (ID, KEN, AKT) VALUES (5,'ANDERS',0);"));
                });
                boxes.answer(ui::vbNo).answer(answer);   // no compaction; the project changed: answer
                EXPECT_EQ(run.mnuSPEICHERN_Click(), answer == ui::vbYes);
            }
            ASSERT_EQ(boxes.records().size(), 2u);
            EXPECT_TRUE(boxes.records()[1].text.startsWith(QString::fromUtf8(texts::kChangedByAnotherSession)))
                << boxes.records()[1].text.toStdString();
            EXPECT_EQ(names(inst.projectDb()), answer == ui::vbNo ? QStringLiteral("ANDERS") : QStringLiteral("A7"));
            EXPECT_EQ(scalar(inst.projectDb(), QStringLiteral("PRAGMA quick_check")), QStringLiteral("ok"));
            EXPECT_EQ(run.GEAENDERT(), answer == ui::vbNo);
            if (answer == ui::vbYes) {
                boxes.answer(ui::vbNo);
                EXPECT_TRUE(run.mnuSPEICHERN_Click()) << "nobody wrote it since the last Save";
                EXPECT_EQ(boxes.records().size(), 3u);
            }
            run.setGEAENDERT(false);
            run.endRun(1);
        }
}

// Two users press Save one after the other while the first Save is still under way: the second
// Save lands between the first one's look at the project and its write. The first then asks
// before it replaces the second one's state, naming who saved it; Nein keeps it, and the first
// user's changes stay in his working copy.
TEST(SaveVersions, ASaveLandingWhileAnotherIsUnderWayIsAskedAboutByThatOne)
{
    for (const char *mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(mode);
        TwoRuns t(mode);
        frmMAIN &a = *t.runA, &b = *t.runB;
        Boxes boxes;
        addRecord(a, 7, QStringLiteral("A7"));
        addRecord(b, 8, QStringLiteral("B8"));
        WhileABoxIsOpen during(kCompactionOffer, [&] { EXPECT_TRUE(b.mnuSPEICHERN_Click()); });
        // A's compaction offer (B saves meanwhile: its own offer), then A's question.
        boxes.answer(ui::vbNo).answer(ui::vbNo).answer(ui::vbNo);
        EXPECT_FALSE(a.mnuSPEICHERN_Click());
        ASSERT_EQ(boxes.records().size(), 3u);
        EXPECT_TRUE(boxes.records()[2].text.startsWith(QStringLiteral("Das Projekt Demo wurde von Max Beispiel")))
            << boxes.records()[2].text.toStdString();
        EXPECT_EQ(names(t.project()), QStringLiteral("B8"));
        EXPECT_EQ(names(t.a.working()), QStringLiteral("A7"));
        EXPECT_TRUE(a.GEAENDERT());
    }
}

// A Save near the process's memory limit either saves or says that memory was short, and then
// leaves the project as it was: it never asks about a state it could not read for want of
// memory, never tells the shortage as a fault of the disk or the file. Each Save is a run of its
// own, its memory limited a little above its size once the project is open.
TEST(SaveVersions, ASaveNearTheMemoryLimitSavesOrSaysMemoryWasShort)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
#endif
    for (const char *mode : {"delete", "wal"}) {
        for (const int megabytes : {0, 2, 4, 8, 16, 1024}) {
            SCOPED_TRACE(std::string(mode) + ", limit +" + std::to_string(megabytes) + " MB");
            QTemporaryDir dir;
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VANTREL_SAVE_LIMIT"),
                       QStringLiteral("%1|%2|%3").arg(QLatin1String(mode)).arg(megabytes).arg(dir.path()));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=SaveVersions.DISABLED_SaveUnderALimit"),
                         QStringLiteral("--gtest_also_run_disabled_tests")});
            ASSERT_TRUE(child.waitForFinished(120000)) << "the Save hangs";
            const QString out = QString::fromUtf8(child.readAllStandardOutput());
            ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
            ASSERT_TRUE(out.contains(QLatin1String("SAVED: "))) << out.toStdString();
            const bool saved = out.contains(QLatin1String("SAVED: 1"));
            EXPECT_TRUE(out.contains(QLatin1String("SAVED AGAIN: 1"))) << out.toStdString();
            // What the first Save left: the change, or the project as it was, sound either way.
            EXPECT_TRUE(out.contains(saved ? QLatin1String("AFTER FIRST: 1/ok") : QLatin1String("AFTER FIRST: 0/ok")))
                << out.toStdString();
            for (const QString &line : out.split(QLatin1Char('\n')))
                if (line.startsWith(QLatin1String("BOX: "))) {
                    for (const char *wrong : {"lässt sich nicht lesen", "cannot be read", "beschädigt", "damaged",
                                              "disk I/O error", "Error: 51", "Resource temporarily",
                                              "kann nicht geschrieben werden", "cannot be written"})
                        EXPECT_FALSE(line.contains(QString::fromUtf8(wrong))) << line.toStdString();
                }
            const QString project = dir.filePath(QStringLiteral("project.mdb"));
            if (!saved)
                EXPECT_TRUE(out.contains(QString::fromUtf8("Nicht genug Arbeitsspeicher"))
                            || out.contains(QLatin1String("Not enough memory")))
                    << out.toStdString();
            EXPECT_EQ(scalar(project, QStringLiteral("PRAGMA quick_check")), QStringLiteral("ok"));
            EXPECT_EQ(scalar(project, QStringLiteral("SELECT count(*) FROM E1 WHERE KEN='A7'")), QStringLiteral("1"));
            if (megabytes == 1024)
                EXPECT_TRUE(saved) << out.toStdString();
        }
    }
}

// Run by the test above as a process of its own.
TEST(SaveVersions, DISABLED_SaveUnderALimit)
{
    const QList<QByteArray> parts = qgetenv("VANTREL_SAVE_LIMIT").split('|');
    ASSERT_EQ(parts.size(), 3);
    Installation inst;
    paddedProject(inst.projectDb(), parts[0].constData());
    Boxes boxes;
    for (int i = 0; i < 6; ++i)
        boxes.answer(ui::vbNo);   // no compaction; the rest would be questions it must not ask
    frmMAIN run;
    ASSERT_TRUE(run.MDIForm_Load(inst.program));
    addRecord(run, 7, QStringLiteral("A7"));
    ASSERT_TRUE(limitAddressSpace(parts[1].toLongLong() << 20));
    const bool saved = run.mnuSPEICHERN_Click();
    unlimitAddressSpace();
    const QString afterFirst = scalar(inst.projectDb(), QStringLiteral("SELECT count(*) FROM E1 WHERE KEN='A7'"))
                               + QLatin1Char('/') + scalar(inst.projectDb(), QStringLiteral("PRAGMA quick_check"));
    // With memory again, the next Save saves, whatever the first one did.
    const bool savedAgain = run.mnuSPEICHERN_Click();
    for (const ui::BoxRecord &box : boxes.records())
        std::printf("BOX: %s\n", QString(box.text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
    std::printf("SAVED: %d\nAFTER FIRST: %s\nSAVED AGAIN: %d\n", saved ? 1 : 0, afterFirst.toUtf8().constData(),
                savedAgain ? 1 : 0);
    std::fflush(stdout);
    // The project as the Saves left it, for the test above to read.
    for (const QString suffix : {QString(), QStringLiteral("-wal")})
        QFile::copy(inst.projectDb() + suffix, QFile::decodeName(parts[2]) + QStringLiteral("/project.mdb") + suffix);
    run.setGEAENDERT(false);
    run.endRun(1);
}
