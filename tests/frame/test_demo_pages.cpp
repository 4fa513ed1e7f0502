// Every result page of the demo installation, as the main window shows and prints it: after
// Berechnen of one record (record pages 1 and 2) and after MBerechnen over the active records
// (multiple pages 1 to 4). Each page must look right (see PageLook.h) and draw what its golden
// drawing under tests/golden holds; tests/rewrite-golden.sh rewrites those after an intended
// change. With VANTREL_SCREENSHOTS naming a folder, the window with each page and the printed
// pages are kept there.
#include "FrameFixture.h"
#include "common/ExpectedTexts.h"
#include "common/HeldFile.h"
#include "common/PageLook.h"
#include "common/QStringPrint.h"
#include "common/Shots.h"
#include "common/StatementsOutsideAUnit.h"

#include "input/Evaluation.h"
#include "input/frmVVORGABEN.h"
#include "pages/multiple/frmMVORGABEN.h"
#include "pages/record/frmKONTEXT1.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/printer.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QMdiArea>
#include "DemoInstallation.h"

#include <QMdiSubWindow>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace vnt;
using namespace vnt::test;

namespace {

// The main window on the demo installation, at a fixed size, with the Evaluate menu opened.
struct DemoWindow {
    frmMAIN frm;
    explicit DemoWindow(const DemoInstallation &inst)
    {
        frm.resize(1400, 1000);
        frm.show();
        Boxes none;
        EXPECT_TRUE(frm.MDIForm_Load(inst.program()));
        QCoreApplication::processEvents();
        frm.mnuAUSWERTEN_Click();
    }
    ~DemoWindow() { frm.setGEAENDERT(false); }

    ResultPage *current() const
    {
        QMdiSubWindow *s = frm.mdiArea()->currentSubWindow();
        return s ? qobject_cast<ResultPage *>(s->widget()) : nullptr;
    }
    void pageUp()
    {
        current()->Form_KeyDown(33, 0);
        QCoreApplication::processEvents();
    }
};

// The header shows the day and time it is drawn at and the user who runs the program; the
// golden drawings show marks in their place.
QStringList withoutTheMoment(QStringList lines)
{
    const QString today = Variant::date(std::floor(toDayCount(QDateTime::currentDateTime()))).toString();
    static const QRegularExpression time(QStringLiteral("\"[0-9]{2}:[0-9]{2}\"$"));
    const QString user = QStringLiteral("Bearbeiter: ") + sys::userName();
    for (QString &l : lines)
        if (l.startsWith(QLatin1String("text "))) {
            l.replace(QLatin1Char('"') + today + QLatin1Char('"'), QStringLiteral("\"<today>\""));
            l.replace(time, QStringLiteral("\"<time>\""));
            l.replace(QLatin1Char('"') + user + QLatin1Char('"'), QStringLiteral("\"Bearbeiter: <user>\""));
        }
    return lines;
}

// The page shown now: its golden drawing, its look, its title in the user's words, and its
// picture when pictures are asked for.
void checkPage(DemoWindow &w, const ScreenLogs &screen, const QString &expectedName, const QString &expectedTitle)
{
    ResultPage *page = w.current();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->objectName(), expectedName);
    SCOPED_TRACE(expectedName.toStdString());
    EXPECT_EQ(page->parentWidget()->windowTitle().toStdString(), expectedTitle.toStdString());
    EXPECT_EQ(w.frm.windowTitle().toStdString(), ("Korvane - [" + expectedTitle + "]").toStdString());
    expectGolden(QStringLiteral("demo-") + expectedName, withoutTheMoment(describePage(*page, screen)));
    expectPageLooksRight(*page, screen);
    EXPECT_TRUE(keepShot(shotOf(w.frm), QStringLiteral("demo-") + expectedName));
}

// The pages of the main window printed in one command, as a PDF file in the pictures' folder.
void keepPrintedPages(DemoWindow &w, const QString &name)
{
    const QString out = qEnvironmentVariable("VANTREL_SCREENSHOTS");
    if (out.isEmpty())
        return;
    Printer::instance().setPdfFile(out + QLatin1Char('/') + name + QStringLiteral(".pdf"));
    Boxes boxes;
    boxes.print([](ui::PrintRequest &r) {
        r.pageRange = false;
        return true;
    });
    boxes.answer(ui::vbOK);
    w.frm.stbMAIN_PanelClick(11);
    Printer::instance().setPdfFile(QString());
    Printer::instance().reset();
}

// MBerechnen over the active records, the combination editor left with OK (its picture kept
// when pictures are asked for and `keepEditor` says so).
void mberechnen(DemoWindow &w, const DemoInstallation &inst, bool keepEditor)
{
    ASSERT_TRUE(w.frm.menuItem(QStringLiteral("mnuMBERECHNEN"))->isEnabled());
    Boxes boxes;
    if (scalar(inst.project(), QStringLiteral("SELECT COUNT(*) FROM M1 WHERE IDM = 1")) == QLatin1String("0"))
        boxes.input(QStringLiteral("Demo-Vergleich"));   // the comment a first run asks for
    boxes.modal([keepEditor](QDialog &d) {
        if (keepEditor && !qEnvironmentVariableIsEmpty("VANTREL_SCREENSHOTS")) {
            d.show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(keepShot(shotOf(d), QStringLiteral("demo-editor")));
        }
        static_cast<frmMVORGABEN &>(d).cmdOK()->click();
        return d.result();
    });
    w.frm.menuItem(QStringLiteral("mnuMBERECHNEN"))->trigger();
    QCoreApplication::processEvents();
}

} // namespace

// The drawings are compared under the program's home locale, whatever the machine's is.
TEST(DemoPages, RecordPagesAfterBerechnenOfOneRecord)
{
    LocaleScope german(QLocale::German);
    DemoInstallation inst;
    ASSERT_TRUE(inst.ok) << inst.output.toStdString();
    sql(inst.project(), QStringLiteral("UPDATE E1 SET AKT = (ID = 1)"));   // BP-101 alone
    ScreenLogs screen;
    DemoWindow w(inst);
    // Berechnen shows the stored results; a record marked for recalculation offers Neuberechnen
    // in its place.
    QAction *berechnen = w.frm.menuItem(QStringLiteral("mnuBERECHNEN"));
    if (!berechnen->isEnabled())
        berechnen = w.frm.menuItem(QStringLiteral("mnuNEUBERECHNEN"));
    ASSERT_TRUE(berechnen->isEnabled());
    {
        Boxes none;
        berechnen->trigger();
        QCoreApplication::processEvents();
    }
    Boxes none;
    checkPage(w, screen, QStringLiteral("mdiSEITE1"), QString::fromUtf8("BP-101 – Seite 1 von 2"));
    w.pageUp();
    checkPage(w, screen, QStringLiteral("mdiSEITE2"), QString::fromUtf8("BP-101 – Seite 2 von 2"));
    keepPrintedPages(w, QStringLiteral("demo-record"));
}

TEST(DemoPages, MultiplePagesAfterMBerechnenOverTheActiveRecords)
{
    LocaleScope german(QLocale::German);
    DemoInstallation inst;
    ASSERT_TRUE(inst.ok) << inst.output.toStdString();
    EXPECT_EQ(scalar(inst.project(), QStringLiteral("SELECT COUNT(*) FROM E1 WHERE AKT")), "3");
    ScreenLogs screen;
    DemoWindow w(inst);
    mberechnen(w, inst, true);
    Boxes none;
    for (int n = 1; n <= 4; ++n) {
        if (n > 1)
            w.pageUp();
        checkPage(w, screen, QStringLiteral("mdiMSEITE%1").arg(n),
                  QString::fromUtf8("Mehrfachauswertung BP-101, BP-103, SB-301 – Seite %1 von 4").arg(n));
    }
    keepPrintedPages(w, QStringLiteral("demo-multiple"));
}

namespace {

// What the record's two pages print, without the moment of printing.
QStringList printedRecordPages(DemoWindow &w)
{
    QStringList out;
    for (const char *name : {"mdiSEITE1", "mdiSEITE2"}) {
        auto *page = w.frm.mdiArea()->findChild<ResultPage *>(QString::fromLatin1(name));
        if (!page)
            return {QStringLiteral("no page ") + QString::fromLatin1(name)};
        QStringList texts;
        for (const QString &t : printedSheet(*page)->texts())
            texts << QStringLiteral("text \"") + t + QLatin1Char('"');
        out << QStringLiteral("page ") + QString::fromLatin1(name) << withoutTheMoment(texts);
    }
    return out;
}

void runCommand(DemoWindow &w, const char *menuItem)
{
    w.frm.mnuAUSWERTEN_Click();
    QAction *a = w.frm.menuItem(QString::fromLatin1(menuItem));
    ASSERT_TRUE(a->isEnabled()) << menuItem;
    Boxes none;
    a->trigger();
    QCoreApplication::processEvents();
}

// The demo with BP-101 its only active record, the main window on it and the record's pages
// loaded by Neuberechnen.
struct OneRecordDemo {
    LocaleScope german{QLocale::German};
    DemoInstallation inst;
    std::unique_ptr<DemoWindow> window;
    OneRecordDemo()
    {
        if (!inst.ok)
            return;
        sql(inst.project(), QStringLiteral("UPDATE E1 SET AKT = (ID = 1)"));
        window = std::make_unique<DemoWindow>(inst);
        runCommand(*window, "mnuNEUBERECHNEN");
    }
};

} // namespace

// A record's pages still open from an earlier command are not what a new command computed:
// after the unit costs have changed, Neuberechnen and Berechnen show and print what a fresh
// load of the pages does, not the pages as drawn before.
TEST(DemoPages, ACommandWithTheRecordPagesOpenShowsWhatItComputed)
{
    for (const char *command : {"mnuNEUBERECHNEN", "mnuBERECHNEN"}) {
        SCOPED_TRACE(command);
        OneRecordDemo demo;
        ASSERT_TRUE(demo.inst.ok) << demo.inst.output.toStdString();
        const DemoInstallation &inst = demo.inst;
        DemoWindow &w = *demo.window;
        const QStringList before = printedRecordPages(w);

        sql(inst.root + QStringLiteral("/DATEN/VORGABE.mdb"),
            QStringLiteral("UPDATE VANT_V11 SET EKT = 2 * EKT; UPDATE VANT_V12 SET EKV = 2 * EKV; UPDATE VANT_V13 SET EKL = 2 * EKL;"
                           "UPDATE VANT_V14 SET EKF = 2 * EKF; UPDATE VANT_V3 SET EKP = 2 * EKP;"));
        runCommand(w, command);
        const QStringList shown = printedRecordPages(w);
        EXPECT_EQ(w.frm.mdiArea()->findChildren<ResultPage *>(QStringLiteral("mdiSEITE1")).size(), 1);

        w.frm.stbMAIN_PanelClick(15);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        runCommand(w, "mnuBERECHNEN");
        const QStringList fresh = printedRecordPages(w);
        EXPECT_NE(fresh, before);   // the change reaches the pages at all
        EXPECT_EQ(shown, fresh);
    }
}

// Another program holds the presets past the wait as Berechnen loads a record's pages, or as
// Neuberechnen evaluates the record (whose notice of missing presets reads them) and loads its
// pages: one wait, one box that says so, and no page; the window is as before the command. Once
// the file is free, the same command shows the pages.
TEST(DemoPages, BerechnenBesideHeldPresetsTellsItOnceAndShowsNoPage)
{
    for (const char *command : {"mnuBERECHNEN", "mnuNEUBERECHNEN"}) {
        SCOPED_TRACE(command);
        OneRecordDemo demo;
        ASSERT_TRUE(demo.inst.ok) << demo.inst.output.toStdString();
        const DemoInstallation &inst = demo.inst;
        DemoWindow &w = *demo.window;
        w.frm.stbMAIN_PanelClick(15);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w.frm.mnuAUSWERTEN_Click();
        ASSERT_TRUE(w.frm.menuItem(QString::fromLatin1(command))->isEnabled());

        {
            HeldFile held(inst.root + QStringLiteral("/DATEN/VORGABE.mdb"));
            Boxes boxes;
            boxes.answer(ui::vbOK);
            w.frm.menuItem(QString::fromLatin1(command))->trigger();
            QCoreApplication::processEvents();
            EXPECT_EQ(held.waits(), 1);
            ASSERT_EQ(boxes.records().size(), 1u);
            EXPECT_TRUE(boxes.records()[0].text.startsWith(held.text())) << boxes.records()[0].text.toStdString();
            EXPECT_TRUE(boxes.records()[0].text.endsWith(QString::fromUtf8(texts::kPagesNotShown)))
                << boxes.records()[0].text.toStdString();
        }
        EXPECT_TRUE(w.frm.mdiArea()->findChildren<ResultPage *>().isEmpty());
        EXPECT_FALSE(sys::hourglass());
        EXPECT_TRUE(w.frm.startWindow()->pgbBERECHNEN()->isHidden());

        runCommand(w, command);
        EXPECT_EQ(w.frm.mdiArea()->findChildren<ResultPage *>(QStringLiteral("mdiSEITE1")).size(), 1);
    }
}

// The preset file, which every user of an installation writes, is read by every command from one
// state of it: no statement reaches it outside a unit of its own, across the demo's commands that
// read it (the input window, the preset editor and its OK, Neuberechnen with both record pages,
// page 1's options with another set chosen and the redraw after them, MBerechnen with its editor
// and its pages). A statement that goes around a whole read is named here.
TEST(DemoPages, EveryCommandReadsThePresetsFromOneStateOfThem)
{
    LocaleScope german(QLocale::German);
    DemoInstallation inst;
    ASSERT_TRUE(inst.ok) << inst.output.toStdString();
    sql(inst.project(), QStringLiteral("UPDATE E1 SET AKT = (ID = 1)"));
    DemoWindow w(inst);
    const StatementsOutsideAUnit presets(w.frm.cnnX_V());
    {
        Boxes none;
        w.frm.menuItem(QStringLiteral("mnuNEU"))->trigger();
        QCoreApplication::processEvents();
        w.frm.stbMAIN_PanelClick(9);
    }
    {
        Boxes boxes;
        boxes.modal([](QDialog &d) {
            auto &editor = dynamic_cast<frmVVORGABEN &>(d);
            editor.msgFLX(0)->setTextMatrix(1, 1, editor.msgFLX(0)->TextMatrix(1, 1) + QStringLiteral("x"));
            editor.cmdOK()->click();
            return d.result();
        });
        w.frm.menuItem(QStringLiteral("mnuVVORGABEN"))->trigger();
    }
    runCommand(w, "mnuNEUBERECHNEN");
    {
        Boxes boxes;
        boxes.modal([](QDialog &d) {
            auto &dlg = static_cast<frmKONTEXT1 &>(d);
            dlg.cboKENK->setCurrentIndex(dlg.cboKENK->count() - 1);
            emit dlg.cboKENK->activated(dlg.cboKENK->count() - 1);
            dlg.cmdOK->click();
            return d.result();
        });
        QWidget *figure = w.current()->findChild<QWidget *>(QStringLiteral("picBILD12"));
        ASSERT_TRUE(figure);
        QTest::mousePress(figure, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    w.pageUp();
    w.frm.stbMAIN_PanelClick(15);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.frm.cnnX()->Execute(QStringLiteral("UPDATE E1 SET AKT = 1"));
    w.frm.mnuAUSWERTEN_Click();
    mberechnen(w, inst, false);
    EXPECT_EQ(w.current()->objectName(), QStringLiteral("mdiMSEITE1"));
    EXPECT_TRUE(presets.statements().isEmpty()) << presets.statements().join(QLatin1Char('\n')).toStdString();
}

// ---- legends: nothing a figure draws lies under its legend -----------------------------------

// Page 1 of each of the six demo records after Berechnen: the legends of its times, rates,
// costs and unit costs, on screen and on paper.
TEST(DemoLegends, NoLegendOfARecordsFirstPageCoversWhatItsFigureDraws)
{
    LocaleScope german(QLocale::German);
    for (int id = 1; id <= 6; ++id) {
        SCOPED_TRACE(id);
        DemoInstallation inst;   // a fresh start each: the window is not ended as a user ends it
        ASSERT_TRUE(inst.ok) << inst.output.toStdString();
        sql(inst.project(), QStringLiteral("UPDATE E1 SET AKT = (ID = %1)").arg(id));
        ScreenLogs screen;
        DemoWindow w(inst);
        runCommand(w, "mnuBERECHNEN");
        ResultPage *page = w.current();
        ASSERT_TRUE(page);
        ASSERT_EQ(page->objectName(), QStringLiteral("mdiSEITE1"));
        Boxes none;
        const auto [onScreen, onPaper] = expectLegendsStandClear(*page, screen);
        EXPECT_EQ(onScreen, 4);
        EXPECT_EQ(onPaper, 4);
    }
}

namespace {

// Pages 1 to 3 of the multiple evaluation over the active records: their legends, on screen
// and on paper, as many as each page has. With VANTREL_SCREENSHOTS the window with each page
// and the printed pages are kept there under `name`.
void expectMultipleLegendsStandClear(const DemoInstallation &inst, const QString &name)
{
    ScreenLogs screen;
    DemoWindow w(inst);
    mberechnen(w, inst, false);
    Boxes none;
    const int legends[] = {2, 5, 4};
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        if (n > 1)
            w.pageUp();
        ResultPage *page = w.current();
        ASSERT_TRUE(page);
        ASSERT_EQ(page->objectName(), QStringLiteral("mdiMSEITE%1").arg(n));
        const auto [onScreen, onPaper] = expectLegendsStandClear(*page, screen);
        EXPECT_EQ(onScreen, legends[n - 1]);
        EXPECT_EQ(onPaper, legends[n - 1]);
        EXPECT_TRUE(keepShot(shotOf(w.frm), name + QStringLiteral("-window") + QString::number(n)));
    }
    keepPrintedPages(w, name);
}

} // namespace

TEST(DemoLegends, NoLegendOfTheDemosMultiplePagesCoversWhatItsFigureDraws)
{
    LocaleScope german(QLocale::German);
    DemoInstallation inst;
    ASSERT_TRUE(inst.ok) << inst.output.toStdString();
    expectMultipleLegendsStandClear(inst, QStringLiteral("legends-demo"));
}

// A record whose first section, in sand, cost 450 in additional costs for its rig, evaluated
// and compared with BP-101 and BP-103: combination 0 (sand) has the most additional costs, and
// its band reaches the end of the value axis in the figures of additional costs.
TEST(DemoLegends, ABandReachingTheEndOfItsValueAxisStaysInSight)
{
    LocaleScope german(QLocale::German);
    DemoInstallation inst;
    ASSERT_TRUE(inst.ok) << inst.output.toStdString();
    EvaluationInput in;
    in.resize(2);
    in.Z = {2.0f, 4.5f};
    in.BRZ = {1.4f, 2.6f};
    in.NTZ = {1.0f, 2.0f};
    in.AUZ = {0.2f, 0.3f};
    in.PPZ = {0.2f, 0.3f};
    in.STZ = {0.0f, 0.0f};
    in.PER = {3, 3};
    const EvaluationResult r = evaluateRecord(in);
    ASSERT_TRUE(r.ok());
    QString rows = QStringLiteral(
        "UPDATE E1 SET AKT = ID IN (1, 6, 7);"
        "INSERT INTO E1 (ID, KEN, KOM, AKT, NN) VALUES (7, 'BP-450', 'Zusatzkosten im Sand', 1, 112);"
        "INSERT INTO E2 VALUES (7, 0, 2), (7, 1, 4.5);"
        "INSERT INTO E3 VALUES (7, 0, 0.88, 'DBG-20', 'VR-880', 'BE-FZ', 'BE', 450, NULL, NULL, NULL, 3),"
        " (7, 1, 0.88, 'DBG-20', 'VR-880', 'BE-FZ', 'BE', NULL, NULL, NULL, NULL, 3);"
        "INSERT INTO E4 VALUES (7, 0, 'S'), (7, 1, 'KI');"
        "INSERT INTO E5 (ID, I2, BRZ, NTZ, AUZ, PPZ, STZ, NEZ) VALUES (7, 0, 1.4, 1, 0.2, 0.2, 0, 0.4),"
        " (7, 1, 2.6, 2, 0.3, 0.3, 0, 0.6);"
        "INSERT INTO E6 VALUES (7, 'EK-2026', 0, 1);"
        "INSERT INTO A1 VALUES (7, 0);");
    for (size_t i = 0; i < 2; ++i)
        rows += QStringLiteral("INSERT INTO A2 VALUES (7, %1, %2, %3, %4, %5, %6, %7, %8);")
                    .arg(i).arg(r.DEZ[i]).arg(r.NTZ[i]).arg(r.AUZ[i]).arg(r.PPZ[i]).arg(r.STZ[i]).arg(r.BRZ[i])
                    .arg(r.PER[i]);
    sql(inst.project(), rows);
    expectMultipleLegendsStandClear(inst, QStringLiteral("legends-450"));
}
