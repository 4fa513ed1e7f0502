// SQL another user of the group wrote into a database of the installation that no switch of the
// engine keeps from running (an index on an expression, a generated column, ...): the program
// tells the file and what it holds once, and nothing of it runs in this user's session, at the
// start-up, at Save, or at the end of the run. A function of the test's (spy) stands in for it.
#include "SaveSupport.h"
#include "common/FileBytes.h"
#include "common/SpyFunction.h"

#include <QFile>

using namespace vnt;
using namespace vnt::test;

// The archive, the presets or the project holding it end the start-up with one box of its own,
// not told as damage; nothing is copied, and the spy never ran.
TEST(ForeignSql, TheStartUpRefusesADatabaseHoldingWhatNothingKeepsFromRunning)
{
    const struct {
        const char *what;
        QString (*file)(const Installation &);
        const char *plant, *named;
    } cases[] = {
        {"archive", [](const Installation &i) { return i.archive(); }, "CREATE INDEX IX_SPY ON ADMIN (spy(PROG))",
         "Index IX_SPY mit Ausdruck"},
        {"presets", [](const Installation &i) { return i.daten + QStringLiteral("/VORGABE.mdb"); },
         "CREATE INDEX IX_SPY ON VANT_V11 (IDT) WHERE spy(KENT)", "Index IX_SPY mit Bedingung"},
        {"project", [](const Installation &i) { return i.projectDb(); },
         "INSERT INTO E1 VALUES (1, 'A', NULL, 1); ALTER TABLE E1 ADD COLUMN G AS (spy(KEN))",
         "berechnete Spalte E1.G"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LocaleScope de(QLocale::German);
        Installation inst;
        watchSpy();
        const QString file = c.file(inst);
        sql(file, QString::fromLatin1(c.plant));
        spyCalls() = 0;
        const QByteArray before = contents(file);
        Boxes boxes;
        boxes.answer(ui::vbOK);
        frmMAIN frm;
        EXPECT_FALSE(frm.MDIForm_Load(inst.program));
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.startsWith(QStringLiteral("Die Datenbank ") + file
                                                       + QStringLiteral(" enthält SQL, das nicht vom Programm stammt (")
                                                       + QString::fromUtf8(c.named) + QStringLiteral("). ")))
            << boxes.records()[0].text.toStdString();
        EXPECT_EQ(boxes.records()[0].style, ui::vbOKOnly | ui::vbExclamation);
        EXPECT_EQ(spyCalls(), 0);
        EXPECT_FALSE(QFile::exists(inst.working()));
        if (QLatin1String(c.what) != QLatin1String("project"))
            EXPECT_EQ(contents(file), before);
    }
}

// Put into the project during the run, it makes Save ask about a state it cannot read, naming
// it: Nein leaves the project as it is, Ja replaces it whole with the working copy, which holds
// none of it. At the end of the run, put into the archive, it keeps the mark of the end from
// being written, told once, and the run ends.
TEST(ForeignSql, PutInDuringTheRunItIsAskedAboutAtSaveAndToldAtTheEnd)
{
    LocaleScope de(QLocale::German);
    Installation inst;
    inst.makeFrameProgram();
    watchSpy();
    frmMAIN frm;
    {
        Boxes none;
        ASSERT_TRUE(frm.MDIForm_Load(inst.program));
    }
    addRecord(frm, 7, QStringLiteral("NEU"));
    sql(inst.projectDb(),
        QStringLiteral("INSERT INTO E1 VALUES (1, 'ALT', NULL, 1); CREATE INDEX IX_SPY ON E1 (spy(KEN));"));
    spyCalls() = 0;
    const QByteArray before = contents(inst.projectDb());
    {
        Boxes boxes;
        boxes.answer(ui::vbNo);
        EXPECT_FALSE(frm.mnuSPEICHERN_Click());
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.contains(inst.projectDb()
                                                     + QStringLiteral(" enthält SQL, das nicht vom "
                                                                      "Programm stammt (Index IX_SPY "
                                                                      "mit Ausdruck)")))
            << boxes.records()[0].text.toStdString();
        EXPECT_EQ(contents(inst.projectDb()), before);
    }
    {
        Boxes boxes;
        boxes.answer(ui::vbYes);
        EXPECT_TRUE(frm.mnuSPEICHERN_Click());
    }
    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("NEU"));
    EXPECT_EQ(scalar(inst.projectDb(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='IX_SPY'")),
              QStringLiteral("0"));

    sql(inst.archive(), QStringLiteral("CREATE INDEX IX_SPY ON ADMIN (spy(PROG));"));
    spyCalls() = 0;
    Boxes boxes;
    boxes.answer(ui::vbOK);
    EXPECT_TRUE(frm.endRun(1));
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.startsWith(QStringLiteral("Die Datenbank ") + inst.archive()
                                                   + QStringLiteral(" enthält SQL")))
        << boxes.records()[0].text.toStdString();
    EXPECT_TRUE(boxes.records()[0].text.endsWith(QStringLiteral("Das Programm wird trotzdem beendet; das Projekt ist "
                                                                "davon nicht betroffen.")));
    EXPECT_TRUE(frm.ended());
    EXPECT_EQ(inst.prog(), QStringLiteral("VANT"));
    EXPECT_EQ(spyCalls(), 0);
}
