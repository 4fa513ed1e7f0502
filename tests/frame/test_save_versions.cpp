// Two runs on one project: each works on its own working copy, and Save copies a working copy
// over the project whole. A Save asks before it replaces a state that another run saved (or
// wrote into the project) since this run's copy or its own last Save; a project nobody else
// saved is saved without a word.
#include "FrameFixture.h"

#include <QDir>

using namespace vnt;
using namespace vnt::test;

namespace {

// Two users, each with a working copy of his own, on the project of the first installation.
struct TwoRuns {
    Installation a;
    std::unique_ptr<frmMAIN> runA;
    std::unique_ptr<Installation> b;
    std::unique_ptr<frmMAIN> runB;
    TwoRuns()
    {
        Boxes none;
        runA = std::make_unique<frmMAIN>();
        EXPECT_TRUE(runA->MDIForm_Load(a.program));
        // The second installation's settings are the ones read while its run starts.
        b = std::make_unique<Installation>();
        sql(b->archive(),
            QStringLiteral("UPDATE ADMIN SET PROJEKTSPFAD='%1', BEARBEITER='Max Beispiel';").arg(a.projekte));
        runB = std::make_unique<frmMAIN>();
        EXPECT_TRUE(runB->MDIForm_Load(b->program));
    }
    ~TwoRuns()
    {
        Boxes none;
        for (frmMAIN *run : {runB.get(), runA.get()}) {
            run->setGEAENDERT(false);
            run->endRun(1);
        }
    }
    QString project() const { return a.projectDb(); }
};

void addRecord(frmMAIN &run, int id, const QString &name)
{
    run.cnnX()->Execute(QStringLiteral("INSERT INTO E1 VALUES (%1,'%2',NULL,1);").arg(id).arg(name));
    run.setGEAENDERT(true);
}

QString names(const QString &database)
{
    return scalar(database, QStringLiteral("SELECT group_concat(KEN, ',') FROM (SELECT KEN FROM E1 ORDER BY ID)"));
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
    EXPECT_TRUE(q.text.contains(QString::fromUtf8("Soll das Projekt trotzdem überschrieben werden?")));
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

    // The quit's Save declined the same way: the run ends, and its changes stay for the next start.
    boxes.answer(ui::vbYes).answer(ui::vbNo);
    a.mnuBEENDEN_Click();
    EXPECT_EQ(boxes.records().size(), 5u);
    EXPECT_TRUE(a.ended());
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
        EXPECT_TRUE(boxes.records()[0].text.startsWith(
            QString::fromUtf8("Das Projekt Demo wurde von einer anderen Sitzung geändert")))
            << boxes.records()[0].text.toStdString();
        EXPECT_EQ(names(inst.projectDb()), QStringLiteral("EXPORTIERT"));
        run.setGEAENDERT(false);
        run.endRun(1);
    }
}

// "Ja" to the interrupted-run question: the kept working copy stands on the state its run
// copied or last saved, whatever happened to the project since.
TEST(SaveVersions, AWorkingCopyKeptFromAnInterruptedRunKnowsTheStateItStandsOn)
{
    for (const bool otherSaved : {false, true}) {
        SCOPED_TRACE(otherSaved ? "another run saved meanwhile" : "nobody else saved");
        TwoRuns t;
        Boxes boxes;
        addRecord(*t.runA, 7, QStringLiteral("A7"));
        ASSERT_TRUE(t.runA->mnuSPEICHERN_Click());
        addRecord(*t.runA, 8, QStringLiteral("A8"));
        t.runA->endRun(2);   // the session ends: the changes stay for the next start
        if (otherSaved) {
            addRecord(*t.runB, 9, QStringLiteral("B9"));
            boxes.answer(ui::vbYes);   // B replaces A's saved state knowingly
            ASSERT_TRUE(t.runB->mnuSPEICHERN_Click());
        }
        // A starts again on the first installation and keeps the interrupted run's changes.
        const QString settings = registry::settingsFile();
        registry::setSettingsFile(t.a.root + QStringLiteral("/settings.ini"));
        boxes.answer(ui::vbYes);
        frmMAIN again;
        ASSERT_TRUE(again.MDIForm_Load(t.a.program));
        registry::setSettingsFile(settings);
        if (otherSaved)
            boxes.answer(ui::vbNo);
        const size_t before = boxes.records().size();
        EXPECT_EQ(again.mnuSPEICHERN_Click(), !otherSaved);
        EXPECT_EQ(boxes.records().size(), before + (otherSaved ? 1 : 0));
        EXPECT_EQ(names(t.project()), otherSaved ? QStringLiteral("B9") : QStringLiteral("A7,A8"));
        again.setGEAENDERT(false);
        again.endRun(1);
    }
}
