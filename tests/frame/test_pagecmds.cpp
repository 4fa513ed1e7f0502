// The result-page commands of the status bar and the page chooser, on stand-in pages.
#include "test_pagecmds_support.h"

#include "common/FakePrintSystem.h"
#include "common/FileCalls.h"

#include "frame/PageCommands.h"
#include "frame/StatusPanel.h"
#include "frame/frmANZEIGEN.h"
#include "platform/WholeFile.h"
#include "platform/printer.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <optional>
#include <sys/stat.h>

using namespace vnt;
using namespace vnt::test;

namespace {

// The print dialog answered with a range of pages.
std::function<bool(ui::PrintRequest &)> choosePages(int from, int to)
{
    // The range is captured by value, so the answer stays valid after choosePages returns; true
    // stands for OK. pageRange marks the range as chosen, so fromPage and toPage replace whatever
    // the dialog offered.
    return [=](ui::PrintRequest &r) {
        r.pageRange = true;
        r.fromPage = from;
        r.toPage = to;
        return true;
    };
}

// Object names in the order given, so a page order can be compared as one string list.
QStringList names(const QList<QWidget *> &pages)
{
    QStringList out;
    for (QWidget *p : pages)
        out << p->objectName();
    return out;
}

} // namespace

// Pages named mdiSEITE come before those named mdiMSEITE, each group in loading order; the current
// page number counts from 1, and 0 means the active window is no page.
TEST(PageCommands, PagesAreNumberedByNamePatternThenLoadingOrder)
{
    SixPages w;
    const QList<QWidget *> pages = resultPages(w.frm->mdiArea());
    EXPECT_EQ(names(pages), QStringList({"mdiSEITE1", "mdiSEITE2", "mdiMSEITE1", "mdiMSEITE2", "mdiMSEITE3", "mdiMSEITE4"}));
    EXPECT_EQ(currentPageNumber(w.frm->mdiArea(), pages), 1);
    // The start window's frame is the parent of its widget; bringing it forward leaves no page
    // active, hence 0.
    w.frm->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w.frm->startWindow()->parentWidget()));
    EXPECT_EQ(currentPageNumber(w.frm->mdiArea(), pages), 0);
}

// Each case holds the text typed, the text the field holds after OK, and the page shown. For
// example, "9" is past the six pages and becomes "6", showing mdiMSEITE4; "0", "x" and "" all
// become "1"; "3" is mdiMSEITE1, because the two mdiSEITE pages come first.
TEST(PageCommands, ChooserTakesAPageNumberWithinTheCount)
{
    struct Case {
        const char *typed;
        const char *entry;
        const char *shown;
    } cases[] = {{"2", "2", "mdiSEITE2"}, {"9", "6", "mdiMSEITE4"}, {"0", "1", "mdiSEITE1"},
                 {"x", "1", "mdiSEITE1"}, {"", "1", "mdiSEITE1"}, {"3", "3", "mdiMSEITE1"}};
    SixPages w;
    Boxes none;
    for (const Case &c : cases) {
        // Each case starts on page 1, so the chooser always opens offering "1" out of a count of
        // "6".
        w.show("mdiSEITE1");
        w.frm->stbMAIN_PanelClick(10);
        frmANZEIGEN *dlg = w.chooser();
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->lblSEITEN(1)->text(), "6");
        EXPECT_EQ(dlg->txtSEITE()->text(), "1");
        dlg->txtSEITE()->setText(c.typed);
        dlg->cmdOK()->click();
        EXPECT_EQ(dlg->txtSEITE()->text(), c.entry) << c.typed;
        EXPECT_EQ(w.shown(), QStringList{c.shown}) << c.typed;
        EXPECT_EQ(w.current(), c.shown);
        EXPECT_TRUE(w.window(c.shown)->windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(w.frm->panel(14)->isHidden()) << "the page shown hides panel 14";
        // Panel 14 is shown again so that the next case's check that the page hides it can fail.
        w.frm->showCommandPanels({14});
        // Pending deferred deletions are run before asking whether a chooser is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w.chooser()) << "OK closes the chooser";
    }
}

// The window system restores every maximised window when another comes forward; a page the
// chooser hid must not come back that way, after any earlier choice or any other window.
TEST(PageCommands, ChooserKeepsEveryPageItHidHiddenWhateverTheOrder)
{
    SixPages w;
    Boxes none;
    const QStringList pages = names(resultPages(w.frm->mdiArea()));
    // One choice of page k, counted from 1, through the chooser as the user makes it.
    const auto choose = [&](int k) {
        w.frm->stbMAIN_PanelClick(10);
        frmANZEIGEN *dlg = w.chooser();
        dlg->txtSEITE()->setText(QString::number(k));
        dlg->cmdOK()->click();
        // Deletions and queued events run before the check, so a restore the window system posts
        // when another frame comes forward has already happened.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    int wrong = 0;
    // Six pages for each of three choices make 6·6·6 = 216 sequences; each starts from the state
    // the previous one left, not from a fresh window.
    for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 6; ++b)
            for (int c = 1; c <= 6; ++c) {
                bool right = true;
                for (int k : {a, b, c}) {
                    choose(k);
                    // A sequence counts as right only if after each of its three choices exactly
                    // that page is shown and active; pages[k - 1] because k counts from 1.
                    right = right && w.shown() == QStringList{pages[k - 1]} && w.current() == pages[k - 1];
                }
                wrong += right ? 0 : 1;
            }
    EXPECT_EQ(wrong, 0) << "of 216 sequences of three choices";
    // The start window brought forward over a page restores no hidden page either.
    choose(3);
    w.frm->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w.frm->startWindow()->parentWidget()));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.shown(), QStringList{"mdiMSEITE1"});
}

// Off a page the chooser's field is empty; a second click keeps the one chooser; Esc changes
// nothing that is shown.
TEST(PageCommands, ChooserOpensOnceLeavesPagesOnEscAndStartsEmptyOffAPage)
{
    SixPages w;
    Boxes none;
    w.frm->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w.frm->startWindow()->parentWidget()));
    w.frm->stbMAIN_PanelClick(10);
    frmANZEIGEN *dlg = w.chooser();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->txtSEITE()->text(), "");
    w.frm->stbMAIN_PanelClick(10);
    EXPECT_EQ(w.frm->findChildren<frmANZEIGEN *>().size(), 1);
    const QStringList before = w.shown();
    dlg->reject();   // Esc
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w.chooser());
    EXPECT_EQ(w.shown(), before);
}

TEST(PageCommands, ChooserDoesNotBringBackPagesClosedWhileItWasOpen)
{
    SixPages w;
    Boxes none;
    w.frm->stbMAIN_PanelClick(10);
    // A QPointer becomes null if the chooser is deleted, so the ASSERT can tell that closing the
    // pages left it alive.
    QPointer<frmANZEIGEN> dlg = w.chooser();
    w.frm->stbMAIN_PanelClick(15);
    ASSERT_TRUE(dlg) << "closing the pages leaves the chooser open";
    // The closed pages are deleted before OK, so the choice of "2" meets pages that are really
    // gone, and the only window left is the start window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dlg->txtSEITE()->setText("2");
    dlg->cmdOK()->click();
    EXPECT_EQ(w.windows(), QStringList{"mdiAUTOSTART"});
}

TEST(PageCommands, PagingMakesTheNextPageTheActiveChildWithTheKeys)
{
    SixPages w;
    Boxes none;
    // window() gives the page's sub-window; its widget is the page itself.
    auto *seite1 = static_cast<ResultPage *>(static_cast<QMdiSubWindow *>(w.window("mdiSEITE1"))->widget());
    auto *seite2 = static_cast<ResultPage *>(static_cast<QMdiSubWindow *>(w.window("mdiSEITE2"))->widget());
    // The pages are linked both ways, so each key has a page to go to.
    seite1->setNextPage(seite2);
    seite2->setPreviousPage(seite1);
    // As the evaluate commands show the first page, and then the panels.
    activatePage(w.frm->mdiArea(), pageFrame(seite1));
    w.frm->showCommandPanels({10, 11, 12, 13, 14, 15});
    // The key goes straight to the focus widget, as the window system would deliver it;
    // ASSERT_TRUE is allowed here because the lambda returns void.
    const auto press = [](int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        ASSERT_TRUE(QApplication::focusWidget());
        QApplication::sendEvent(QApplication::focusWidget(), &e);
    };
    // PageUp goes to the linked next page, seite2, and PageDown goes back to seite1; the focus
    // follows each time.
    press(Qt::Key_PageUp);
    EXPECT_EQ(w.current(), "mdiSEITE2");
    EXPECT_EQ(w.shown(), QStringList{"mdiSEITE2"});
    EXPECT_TRUE(w.window("mdiSEITE2")->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(w.frm->panel(14)->isHidden()) << "the page shown hides panel 14";
    EXPECT_EQ(QApplication::focusWidget(), seite2) << "the keys reach the page shown";
    press(Qt::Key_PageDown);
    EXPECT_EQ(w.current(), "mdiSEITE1");
    EXPECT_EQ(QApplication::focusWidget(), seite1);
}

TEST(PageCommands, ClosingAPageByItsFrameClosesThePagesAsTheClosePanelDoes)
{
    SixPages w;
    Boxes none;
    // The page state is entered first, so closing one frame has a state to leave: every page goes,
    // panels 10 to 15 hide, and the file menu is enabled again.
    w.frm->enterPageState(false);
    w.window("mdiSEITE1")->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.windows(), QStringList{"mdiAUTOSTART"});
    for (int i = 10; i <= 15; ++i)
        EXPECT_TRUE(w.frm->panel(i)->isHidden()) << i;
    EXPECT_TRUE(w.frm->menuItem("mnuDATEI")->isEnabled());
}

TEST(PageCommands, PrintHandsTheDialogTheCurrentPageAndPrintsTheChosenRange)
{
    // current is the page active before the print, empty meaning the start window; from and to are
    // typed into the dialog, with -1 keeping what it offered; dialogFrom is the page the dialog
    // offers as both from and to; printed lists the pages expected on paper.
    struct Case {
        const char *current;
        bool cancel, range;
        int from, to;
        int dialogFrom;
        QStringList printed;
    } cases[] = {
        {"mdiSEITE2", false, false, 0, 0, 2, {"mdiSEITE1", "mdiSEITE2", "mdiMSEITE1", "mdiMSEITE2", "mdiMSEITE3", "mdiMSEITE4"}},
        {"mdiSEITE1", false, true, 2, 3, 1, {"mdiSEITE2", "mdiMSEITE1"}},
        {"mdiSEITE1", false, true, 3, 2, 1, {}},
        {"", false, true, -1, -1, 0, {}},   // off a page the range stays 0 to 0
        {"mdiSEITE1", true, false, 0, 0, 1, {}},
    };
    QTemporaryDir tmp;
    // Every print in this test goes to one file in a scratch folder; the empty name at the end
    // undoes this for later tests.
    Printer::instance().setPdfFile(tmp.filePath("print.pdf"));
    for (const Case &c : cases) {
        SixPages w;
        if (QString(c.current).isEmpty())
            w.frm->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w.frm->startWindow()->parentWidget()));
        else
            w.show(c.current);
        Boxes boxes;
        boxes.print([&](ui::PrintRequest &r) {
            EXPECT_EQ(r.minPage, 1);
            EXPECT_EQ(r.maxPage, 6);
            EXPECT_EQ(r.fromPage, c.dialogFrom);
            EXPECT_EQ(r.toPage, c.dialogFrom);
            r.pageRange = c.range;
            if (c.from >= 0) {
                r.fromPage = c.from;
                r.toPage = c.to;
            }
            return !c.cancel;
        });
        // The box naming the file comes only when pages were printed, so it is scripted only then.
        if (!c.printed.isEmpty())
            boxes.answer(ui::vbOK);   // the file the pages went to
        w.frm->stbMAIN_PanelClick(11);
        EXPECT_EQ(w.printed, c.printed) << c.current << c.from;
        // After every path, cancel and empty range included, the hourglass is gone and panel 11 is
        // raised again.
        EXPECT_FALSE(sys::hourglass());
        EXPECT_EQ(w.frm->panel(11)->bevel(), StatusPanel::Raised);
    }
    Printer::instance().setPdfFile(QString());
}

TEST(PageCommands, OnePrintCommandIsOneDocumentWithEveryChosenPage)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("druck.pdf");
    Printer::instance().setPdfFile(file);
    SixPages w;
    Boxes boxes;
    boxes.print(choosePages(1, 3));
    boxes.answer(ui::vbOK);   // where the pages went
    w.frm->stbMAIN_PanelClick(11);
    Printer::instance().setPdfFile(QString());
    EXPECT_EQ(w.printed, QStringList({"mdiSEITE1", "mdiSEITE2", "mdiMSEITE1"}));
    EXPECT_EQ(pdfPages(file), 3);
    // Record 0 is the print dialog; record 1 is the box naming the file, under panel 11's caption.
    ASSERT_EQ(boxes.records().size(), 2u);
    EXPECT_TRUE(boxes.records()[1].text.contains(file)) << boxes.records()[1].text.toStdString();
    EXPECT_EQ(boxes.records()[1].title, w.frm->panelCaption(11));
}

// A print command's pages go to the queue as one job named by what it holds; a queue that
// rejects jobs gets none of them, and one box says so, naming the printer.
TEST(PageCommands, PrintToAQueueNamesTheJobAndARefusalIsOneBoxNamingThePrinter)
{
    QTemporaryDir tmp;
    Printer::instance().setPdfFile(tmp.filePath("druck.pdf"));
    // The same three pages, once to a queue that takes them and once to one that refuses every
    // job.
    for (const bool rejecting : {false, true}) {
        SCOPED_TRACE(rejecting ? "rejecting jobs" : "taking jobs");
        SixPages w;
        FakePrintSystem cups;
        if (rejecting)
            cups.refusesJobs = QStringLiteral("server-error-not-accepting-jobs");
        Boxes boxes;
        boxes.print(choosePages(1, 3));
        // Only a refusal shows a box after the print dialog, so the OK is scripted for that run
        // alone.
        if (rejecting)
            boxes.answer(ui::vbOK);
        w.frm->stbMAIN_PanelClick(11);
        if (rejecting) {
            EXPECT_TRUE(w.printed.isEmpty());
            EXPECT_TRUE(cups.handedOver.isEmpty());
            ASSERT_EQ(boxes.records().size(), 2u);
            EXPECT_EQ(boxes.records()[1].title, w.frm->panelCaption(11));
            EXPECT_EQ(boxes.records()[1].text,
                      "VB-Error: 482\nPrinter error: the printer Etage3 did not accept the print job: "
                      "server-error-not-accepting-jobs");
        } else {
            EXPECT_EQ(w.printed, QStringList({"mdiSEITE1", "mdiSEITE2", "mdiMSEITE1"}));
            const auto *first = qobject_cast<ResultPage *>(resultPages(w.frm->mdiArea()).first());
            // The job is named for its first page, and the other two pages are counted: " und 2
            // weitere Seiten".
            EXPECT_EQ(cups.handedOver, QStringList({first->pageTitle() + " und 2 weitere Seiten"}));
            EXPECT_EQ(boxes.records().size(), 1u) << "no file to tell of";
        }
        EXPECT_FALSE(sys::hourglass());
    }
    Printer::instance().setPdfFile(QString());
}

TEST(PageCommands, PrintingWithoutAPrinterSaysWhichFileItWrote)
{
    // A home of the test's own: the documents folder is where unnamed prints go.
    QTemporaryDir home;
    // HOME and XDG_CONFIG_HOME point into the scratch folder, so the documents folder is its
    // Documents folder; reset makes the printer pick up the changed environment.
    EnvScope env;
    env.set("HOME", home.path().toLocal8Bit());
    env.set("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    env.set("VANTREL_PRINT_PDF", std::nullopt);
    Printer::instance().reset();
    if (!Printer::instance().printsToPdf())
        GTEST_SKIP() << "this machine has a system printer";
    SixPages w;
    for (int run = 0; run < 2; ++run) {
        Boxes boxes;
        boxes.print([](ui::PrintRequest &) { return true; });
        boxes.answer(ui::vbOK);
        w.frm->stbMAIN_PanelClick(11);
        // Sorted oldest first, so last() is the file this run wrote.
        const QStringList pdfs = QDir(home.path() + "/Documents").entryList({"VANT-Ausdruck-*.pdf"}, QDir::Files, QDir::Time | QDir::Reversed);
        // The second run adds a file rather than replacing the first.
        ASSERT_EQ(pdfs.size(), run + 1);
        ASSERT_EQ(boxes.records().size(), 2u);
        const QString written = home.path() + "/Documents/" + pdfs.last();
        EXPECT_TRUE(boxes.records()[1].text.contains(written)) << boxes.records()[1].text.toStdString();
        EXPECT_EQ(pdfPages(written), 6);
    }
    Printer::instance().reset();
}

TEST(PageCommands, ScreenCopyAsksForTheNameAndSavesTheBitmapInTheProjectsPictureFolder)
{
    SixPages w;
    const QString folder = w.inst.projekte + "/Demo/JPG/";
    // The default name is panel 6's caption with "-1" appended.
    const QString def = w.frm->panelCaption(6) + "-1";
    {
        Boxes boxes;
        // An empty answer stands for Abbrechen: no bitmap is written, yet the folder already
        // exists.
        boxes.input("");
        w.frm->stbMAIN_PanelClick(12);
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_EQ(boxes.records()[0].title, "KOPIE");
        EXPECT_EQ(boxes.records()[0].text,
                  QString::fromUtf8("Bitte bestätigen oder ändern Sie den Dateinamen. Vorgabe: ") + folder + def + ".bmp");
        EXPECT_TRUE(QDir(folder).exists()) << "the folder is made before the name is asked";
        EXPECT_TRUE(QDir(folder).isEmpty());
    }
    {
        Boxes boxes;
        boxes.input("Bild");
        w.frm->stbMAIN_PanelClick(12);
        QImage saved(folder + "Bild.bmp");
        EXPECT_FALSE(saved.isNull());
        // The bitmap has the main window's size, so the copy is of the whole window.
        EXPECT_EQ(saved.size(), w.frm->grab().size());
    }
    {
        // A record name that is no file name: the name offered can be saved as it stands.
        w.frm->setRecordPanel("BP/101", QString());
        Boxes boxes;
        boxes.input("BP_101-1");
        w.frm->stbMAIN_PanelClick(12);
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.endsWith(folder + "BP_101-1.bmp")) << boxes.records()[0].text.toStdString();
        EXPECT_TRUE(QFile::exists(folder + "BP_101-1.bmp"));
    }
    {
        Boxes boxes;   // a name reaching out of the folder
        // "../Bild" would leave the picture folder; the command shows VB-Error 52 under its own
        // caption, and nothing lands in Demo.
        boxes.input("../Bild").answer(ui::vbOK);
        w.frm->stbMAIN_PanelClick(12);
        ASSERT_EQ(boxes.records().size(), 2u);
        EXPECT_EQ(boxes.records()[1].title, w.frm->panelCaption(12));
        EXPECT_TRUE(boxes.records()[1].text.startsWith("VB-Error: 52\n"));
        EXPECT_FALSE(QFile::exists(w.inst.projekte + "/Demo/Bild.bmp"));
    }
}

// Another user's first screen copy makes the project's picture folder between this one's look
// and its make: the folder is used as it is, and the copy is made into it.
TEST(PageCommands, ScreenCopyUsesAPictureFolderMadeAnInstantBefore)
{
    SixPages w;
    const QString folder = w.inst.projekte + "/Demo/JPG";
    ASSERT_FALSE(QDir(folder).exists());
    int made = 0;
    // The first call to make the picture folder makes it just before the program's own mkdir,
    // which therefore finds it already there. made only counts calls for that folder, because &&
    // skips the increment for every other path.
    FileCallsScope calls({.makeFolder = [&](const char *path) {
        if (QFile::decodeName(path) == folder && made++ == 0)
            ::mkdir(path, 0777);   // the other session's
        return ::mkdir(path, 0777);
    }});
    Boxes boxes;
    boxes.input("Bild");
    w.frm->stbMAIN_PanelClick(12);
    // One attempt to make the folder, and the copy still goes into it.
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(QImage(folder + "/Bild.bmp").isNull());
}

// A name that is taken asks before the file there is replaced, as a print to a file does: Ja
// replaces it, Nein goes back to the name, and Abbrechen there keeps the earlier file. A link
// of that name is asked for too, even one that leads nowhere.
TEST(PageCommands, ScreenCopyAsksBeforeItReplacesAFileOfThatName)
{
    SixPages w;
    const QString folder = w.inst.projekte + "/Demo/JPG/";
    QDir().mkpath(folder);
    const auto earlier = [&](const QString &name) {
        QFile f(folder + name);
        f.open(QIODevice::WriteOnly);
        f.write("alt");
    };
    const auto contents = [&](const QString &name) {
        QFile f(folder + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    // SPRACHE() == 1 selects the English question; the path is shown with native separators.
    const auto question = [&](const QString &name) {
        const QString file = QDir::toNativeSeparators(folder + name);
        return w.frm->SPRACHE() == 1 ? file + " already exists.\nDo you want to overwrite it?"
                                     : "Die Datei " + file + " existiert bereits.\nSoll sie überschrieben werden?";
    };
    earlier("Bild.bmp");
    {
        // Nein, then another name: the earlier file stays, the copy goes under the new name.
        Boxes boxes;
        // The boxes answer in order: the name, Nein to the question, then another name.
        boxes.input("Bild").answer(ui::vbNo).input("Bild-2");
        w.frm->stbMAIN_PanelClick(12);
        ASSERT_EQ(boxes.records().size(), 3u);
        EXPECT_EQ(boxes.records()[1].text, question("Bild.bmp"));
        // Nein is the default button, so Enter keeps the earlier file.
        EXPECT_EQ(boxes.records()[1].style, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2);
        EXPECT_EQ(boxes.records()[1].title, "KOPIE");
        // The second name box offers the taken name again, as the user typed it, to change.
        EXPECT_TRUE(boxes.records()[2].text.endsWith(folder + "Bild.bmp")) << "the name goes back to the box as typed";
        EXPECT_EQ(contents("Bild.bmp"), "alt");
        EXPECT_FALSE(QImage(folder + "Bild-2.bmp").isNull());
    }
    {
        // Nein, then Abbrechen in the name's box: nothing is written.
        Boxes boxes;
        boxes.input("Bild").answer(ui::vbNo).input("");
        w.frm->stbMAIN_PanelClick(12);
        EXPECT_EQ(contents("Bild.bmp"), "alt");
    }
    {
        // Ja: the file is replaced by the screen copy.
        Boxes boxes;
        boxes.input("Bild").answer(ui::vbYes);
        w.frm->stbMAIN_PanelClick(12);
        EXPECT_EQ(boxes.records().size(), 2u);
        EXPECT_FALSE(QImage(folder + "Bild.bmp").isNull());
    }
    {
        // A link that leads nowhere is a name taken all the same.
        ASSERT_TRUE(QFile::link(folder + "nirgends.bmp", folder + "Verweis.bmp"));
        Boxes boxes;
        boxes.input("Verweis").answer(ui::vbNo).input("");
        w.frm->stbMAIN_PanelClick(12);
        EXPECT_EQ(boxes.records().size(), 3u);
        // After Nein and Abbrechen, the link's missing target is still not created by the write.
        EXPECT_FALSE(QFile::exists(folder + "nirgends.bmp"));
    }
}

// A file put under the name after the user chose it (another user's screen copy of that name at
// the same instant) is not replaced unasked: the question comes again, and Nein keeps that file
// and goes back to the name. A file the user let go that another took the place of meanwhile is
// asked about again too, and Ja then replaces that one.
TEST(PageCommands, ScreenCopyAsksAgainAboutAFileThatTookItsNameMeanwhile)
{
    SixPages w;
    const QString folder = w.inst.projekte + "/Demo/JPG/";
    QDir().mkpath(folder);
    const auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile f(folder + name);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const auto contents = [&](const QString &name) {
        QFile f(folder + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    const QString question = w.frm->SPRACHE() == 1 ? QDir::toNativeSeparators(folder + "Bild.bmp")
                                                         + " already exists.\nDo you want to overwrite it?"
                                                   : "Die Datei " + QDir::toNativeSeparators(folder + "Bild.bmp")
                                                         + " existiert bereits.\nSoll sie überschrieben werden?";
    // What another user does once, when the copy is complete in its scratch file.
    const auto meanwhile = [](std::function<void()> act) {
        // The counter is kept by each lambda; only the second kill point of the command runs act,
        // and it runs once.
        return setKillPoint([act, points = 0]() mutable {
            if (++points == 2)
                act();
        });
    };
    {
        // The name is free when the user chooses it, so no question comes first; the file appears
        // while the copy is being written. Records: the name, the question, the name again.
        const KillPoint previous = meanwhile([&] { put("Bild.bmp", "fremd"); });
        Boxes boxes;
        boxes.input("Bild").answer(ui::vbNo).input("Bild-2");
        w.frm->stbMAIN_PanelClick(12);
        // The kill point in place before is put back, so the act does not fire in later commands.
        setKillPoint(previous);
        ASSERT_EQ(boxes.records().size(), 3u);
        EXPECT_EQ(boxes.records()[1].text, question);
        EXPECT_EQ(boxes.records()[1].style, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2);
        EXPECT_TRUE(boxes.records()[2].text.endsWith(folder + "Bild.bmp")) << "the name goes back to the box";
        EXPECT_EQ(contents("Bild.bmp"), "fremd");
        EXPECT_FALSE(QImage(folder + "Bild-2.bmp").isNull());
    }
    {
        // Bild.bmp already exists from the first block, so the question comes first and Ja lets it
        // go; then a different file is renamed into its place while the copy is written.
        const KillPoint previous = meanwhile([&] {
            put("neu.tmp", "zweiter");
            ::rename(QFile::encodeName(folder + "neu.tmp").constData(),
                     QFile::encodeName(folder + "Bild.bmp").constData());
        });
        Boxes boxes;
        // Two Ja answers: one for the file that was there, one for the file that took its place.
        boxes.input("Bild").answer(ui::vbYes).answer(ui::vbYes);
        w.frm->stbMAIN_PanelClick(12);
        setKillPoint(previous);
        ASSERT_EQ(boxes.records().size(), 3u);
        EXPECT_EQ(boxes.records()[1].text, question);
        EXPECT_EQ(boxes.records()[2].text, question);
        EXPECT_FALSE(QImage(folder + "Bild.bmp").isNull());
    }
    // Only the two bitmaps remain: no scratch file, and no neu.tmp, which was renamed away.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(' ').toStdString(),
              "Bild-2.bmp Bild.bmp");
}

TEST(PageCommands, ScreenCopyWithTheProjectFolderGoneNamesIt)
{
    SixPages w;
    // With the project folder gone, no name is asked: the single box is VB-Error 76, naming that
    // folder.
    QDir(w.inst.projectFolder).removeRecursively();
    Boxes boxes;
    boxes.answer(ui::vbOK);
    w.frm->stbMAIN_PanelClick(12);
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].title, w.frm->panelCaption(12));
    EXPECT_EQ(boxes.records()[0].text, "VB-Error: 76\nPath not found: " + w.inst.projectFolder);
}

TEST(PageCommands, WordExportTakesTheVisibleFigureBoxesOfTheActivePageInOrder)
{
    OwnHome home;
    PageWindow w;
    // Three figure boxes are made in the order 11, 13, 12, with picBILD13 named apart from the
    // others.
    loadPage(*w.frm, [](RunContext &ctx, QWidget *parent) -> QWidget * {
        return new StandInPage(ctx, parent, "mdiSEITE1", nullptr, {"picBILD11", "picBILD13", "picBILD12"}, "picBILD13");
    }, "mdiSEITE1");
    auto *sub = static_cast<QMdiSubWindow *>(w.window("mdiSEITE1"));
    sub->showMaximized();
    w.frm->mdiArea()->setActiveSubWindow(sub);
    Boxes none;
    recorder().opened.clear();
    w.frm->stbMAIN_PanelClick(13);
    ASSERT_EQ(recorder().opened.size(), 1);
    EXPECT_TRUE(recorder().opened[0].startsWith(home.documents() + "/"));
    QFile f(recorder().opened[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());
    f.close();
    // picBILD12 must come after picBILD11 although it was made after picBILD13, and picBILD13 must
    // not appear at all.
    const qsizetype first = xml.indexOf("picBILD11"), second = xml.indexOf("picBILD12");
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);
    EXPECT_FALSE(xml.contains("picBILD13"));
    EXPECT_FALSE(xml.contains("vscBILD"));
    EXPECT_FALSE(xml.contains("Seitenflaeche"));
    // Exactly two images: no page surface and no other figure.
    EXPECT_EQ(xml.count("<draw:image"), 2);
}

TEST(PageCommands, WordExportWithoutAProgramForTheFileKeepsItAndSaysWhere)
{
    OwnHome home;
    SixPages w;
    // The opener reports that no program took the file.
    shell::setOpener([](const QString &) { return false; });
    Boxes boxes;
    boxes.answer(ui::vbOK);
    w.frm->stbMAIN_PanelClick(13);
    const QStringList kept = QDir(home.documents()).entryList({"*.fodt"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    ASSERT_EQ(boxes.records().size(), 1u);
    // Not an error box: the file stays in the documents folder, and the box under panel 13's
    // caption names its full path.
    EXPECT_FALSE(boxes.records()[0].text.startsWith("VB-Error")) << boxes.records()[0].text.toStdString();
    EXPECT_TRUE(boxes.records()[0].text.contains(home.documents() + "/" + kept[0])) << boxes.records()[0].text.toStdString();
    EXPECT_EQ(boxes.records()[0].title, w.frm->panelCaption(13));
}

// The files the program names itself take the time they are written at, and a name that is
// there gets a suffix rather than the earlier file's place.
TEST(PageCommands, EachPrintAndWordExportWritesAFileOfItsOwn)
{
    OwnHome home;
    EnvScope env;
    env.set("VANTREL_PRINT_PDF", std::nullopt);
    Printer &printer = Printer::instance();
    printer.reset();
    if (!printer.printsToPdf())
        GTEST_SKIP() << "this machine has a system printer";
    // 10:00:00 gives the stem suffix 100000. Five minutes on gives 100500, twice, so the second
    // print there becomes 100500-2. Five more minutes gives 101000, but a file of that name is put
    // there first, so the print becomes 101000-2 and the earlier file keeps "alt".
    QDateTime now(QDate(2026, 3, 1), QTime(10, 0));
    printer.setClock([&] { return now; });
    SixPages w;
    auto print = [&] {
        Boxes boxes;
        boxes.print([](ui::PrintRequest &) { return true; });
        boxes.answer(ui::vbOK);
        w.frm->stbMAIN_PanelClick(11);
    };
    const QString stem = home.documents() + "/VANT-Ausdruck-20260301-";
    print();
    now = now.addSecs(300);
    print();
    print();
    now = now.addSecs(300);
    {
        QFile earlier(stem + "101000.pdf");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("alt");
    }
    print();
    printer.setClock({});
    printer.reset();
    QStringList expected = {"VANT-Ausdruck-20260301-100000.pdf", "VANT-Ausdruck-20260301-100500.pdf",
                            "VANT-Ausdruck-20260301-100500-2.pdf", "VANT-Ausdruck-20260301-101000.pdf",
                            "VANT-Ausdruck-20260301-101000-2.pdf"};
    // entryList sorts by name, so the expected names are sorted too.
    expected.sort();
    EXPECT_EQ(QDir(home.documents()).entryList({"*.pdf"}, QDir::Files, QDir::Name).join(' ').toStdString(),
              expected.join(' ').toStdString());
    QFile earlier(stem + "101000.pdf");
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "alt");
    EXPECT_EQ(pdfPages(stem + "101000-2.pdf"), 6);

    // A document the user has open and changed stays as it is when the page is sent again.
    Boxes none;
    // The first document is overwritten with "bearbeitet", standing for the user's edit; the
    // second export must choose another name and leave it untouched.
    recorder().opened.clear();
    w.frm->stbMAIN_PanelClick(13);
    ASSERT_EQ(recorder().opened.size(), 1);
    {
        QFile first(recorder().opened[0]);
        ASSERT_TRUE(first.open(QIODevice::WriteOnly));
        first.write("bearbeitet");
    }
    w.frm->stbMAIN_PanelClick(13);
    ASSERT_EQ(recorder().opened.size(), 2);
    EXPECT_NE(recorder().opened[1], recorder().opened[0]);
    QFile first(recorder().opened[0]);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "bearbeitet");
    EXPECT_EQ(QDir(home.documents()).entryList({"*.fodt"}, QDir::Files).size(), 2);
}

TEST(PageCommands, CloseLeavesOnlyTheStartWindow)
{
    SixPages w;
    Boxes none;
    // The evaluate menu is disabled before the close; the close must enable the file and extras
    // menus but leave it disabled.
    w.frm->enterPageState(true);
    w.frm->menuItem("mnuAUSWERTEN")->setEnabled(false);
    // Seven windows: the start window and the six pages.
    w.frm->stbMAIN_PanelClick(14);   // no command of its own
    EXPECT_EQ(w.windows().size(), 7);
    w.frm->stbMAIN_PanelClick(15);
    EXPECT_EQ(w.windows(), QStringList{"mdiAUTOSTART"});
    for (int i = 10; i <= 15; ++i)
        EXPECT_TRUE(w.frm->panel(i)->isHidden()) << i;
    EXPECT_TRUE(w.frm->menuItem("mnuDATEI")->isEnabled());
    EXPECT_TRUE(w.frm->menuItem("mnuEXTRAS")->isEnabled());
    EXPECT_FALSE(w.frm->menuItem("mnuAUSWERTEN")->isEnabled());
    // The closed pages are deleted before the next print, whose dialog must find no page left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Nothing is left to print, and the command says nothing about it.
    Boxes boxes;
    // No answer is scripted, so the only box the print shows is its dialog, offering at most page
    // 0.
    boxes.print([](ui::PrintRequest &r) { EXPECT_EQ(r.maxPage, 0); return true; });
    w.frm->stbMAIN_PanelClick(11);
}

// The print dialog names the file the pages go to when there is no printer; that is the file
// written, however long the dialog stays open before OK.
TEST(PageCommands, ThePrintDialogsFileIsTheFileWritten)
{
    OwnHome home;
    EnvScope env;
    env.set("VANTREL_PRINT_PDF", std::nullopt);
    Printer &printer = Printer::instance();
    printer.reset();
    if (!printer.printsToPdf())
        GTEST_SKIP() << "this machine has a system printer";
    // The clock stands at 09:18:09 when the dialog opens, and is 11 seconds later when OK is
    // pressed.
    QDateTime now(QDate(2026, 3, 1), QTime(9, 18, 9));
    printer.setClock([&] { return now; });
    SixPages w;
    // The real print dialog, the other boxes scripted.
    struct RealPrintDialog : Boxes {
        ui::BoxSink &real;
        explicit RealPrintDialog(ui::BoxSink &r) : real(r) {}
        // The scripted boxes pass the print dialog on to the real sink, so the real dialog opens.
        bool printDialog(ui::PrintRequest &req, const QString &title) override { return real.printDialog(req, title); }
    };
    // The sink in place before the scripted boxes are made; the scripted boxes hand the print
    // dialog to it.
    ui::BoxSink &real = ui::sink();
    QString proposed;
    QTimer poll;
    poll.setInterval(10);
    // The timer fires inside the modal dialog's own event loop, reads the file the dialog offers,
    // moves the clock on, and accepts.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dlg || !dlg->inherits("QPrintDialog"))
            return;
        poll.stop();
        for (QLineEdit *e : dlg->findChildren<QLineEdit *>())
            if (e->text().endsWith(".pdf"))
                proposed = e->text();
        now = now.addSecs(11);   // the user reads the dialog a while
        dlg->accept();
    });
    poll.start();
    RealPrintDialog boxes(real);
    // The real dialog makes no record, so the box telling where the pages went is the only one.
    boxes.answer(ui::vbOK);   // where the pages went
    w.frm->stbMAIN_PanelClick(11);
    printer.setClock({});
    printer.reset();
    ASSERT_FALSE(proposed.isEmpty()) << "the dialog shows the file";
    // Exactly one PDF, under the name the dialog showed at 09:18:09, not one taken from the clock
    // at OK.
    EXPECT_EQ(QDir(home.documents()).entryList({"*.pdf"}, QDir::Files).join(' ').toStdString(),
              QFileInfo(proposed).fileName().toStdString());
    ASSERT_EQ(boxes.records().size(), 1u);
    // The box shows the path with native separators.
    EXPECT_TRUE(boxes.records()[0].text.contains(QDir::toNativeSeparators(proposed))) << boxes.records()[0].text.toStdString();
}
