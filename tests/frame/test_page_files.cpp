// The files the result-page commands write for the user: a printout without a printer, the
// word processor's document, a screen copy. Each is whole under the name the user is told, or
// not there and told so; each is named for what it holds, in the documents folder.
#include "test_pagecmds_support.h"

#include "common/ExpectedTexts.h"
#include "common/FakePrintSystem.h"
#include "common/FileKillPoints.h"
#include "common/FullFileDisk.h"
#include "common/QStringPrint.h"

#include "platform/printer.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTimer>

#include <optional>

using namespace vnt;
using namespace vnt::test;

namespace {

// The file a box about a file the disk did not take names.
QString fileNamedIn(const QString &text)
{
    return QRegularExpression(QStringLiteral("(?:die Datei|the file) (.*) (?:kann|cannot)")).match(text).captured(1);
}

// The files of a folder a failed write might have left, scratch files included.
std::string leftIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(' ').toStdString();
}

// The real print dialog, the other boxes scripted: it is accepted as it opens, and the file it
// offers is kept.
struct RealPrintDialog : Boxes {
    ui::BoxSink &real;
    QString offered;
    explicit RealPrintDialog(ui::BoxSink &r) : real(r) {}
    bool printDialog(ui::PrintRequest &req, const QString &title) override
    {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dlg = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            poll.stop();
            for (QLineEdit *e : dlg->findChildren<QLineEdit *>())
                if (e->text().endsWith(".pdf"))
                    offered = e->text();
            dlg->accept();
        });
        poll.start();
        return real.printDialog(req, title);
    }
};

// Without a printer the program's printer writes PDF files it names itself into a documents
// folder of the test's own.
struct PrintsIntoDocuments : OwnHome {
    PrintsIntoDocuments()
    {
        env.set("VANTREL_PRINT_PDF", std::nullopt);
        Printer::instance().reset();
    }
    ~PrintsIntoDocuments()
    {
        Printer::instance().reset();
        Printer::instance().setClock({});
    }
};

} // namespace

// On a full disk each command shows one box, which names the file and says the disk is full,
// and nothing that looks like success; no part of the file is left, and a screen copy's
// earlier file of the same name stays as it was. With room again the same command writes it.
TEST(PageFiles, AFileTheDiskDoesNotTakeWholeIsOneBoxNamingItAndNoFile)
{
    PrintsIntoDocuments home;
    if (!Printer::instance().printsToPdf())
        GTEST_SKIP() << "this machine has a system printer";
    SixPages w;
    const QString pictures = w.inst.projekte + "/Demo/JPG";
    QDir().mkpath(pictures);
    {
        QFile earlier(pictures + "/Bild.bmp");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("alt");
    }
    const struct {
        int panel;
        QString folder, ending;
    } commands[] = {{11, home.documents(), ".pdf"}, {13, home.documents(), ".fodt"}, {12, pictures, ".bmp"}};
    for (const auto &c : commands) {
        for (const bool full : {true, false}) {
            SCOPED_TRACE(QString("panel %1%2").arg(c.panel).arg(full ? ", disk full" : "").toStdString());
            const std::string before = leftIn(c.folder);
            std::optional<FullFileDisk> disk;
            // The printer meets the disk's refusal as it writes; the next print must not.
            if (full)
                disk.emplace(200, c.panel == 11 ? FullFileDisk::RefusesWrites : FullFileDisk::CutsWhenWritten);
            Boxes boxes;
            if (c.panel == 11)
                boxes.print([](ui::PrintRequest &) { return true; });
            if (c.panel == 12)
                boxes.input("Bild").answer(ui::vbYes);   // the earlier copy of that name is replaced
            if (full || c.panel == 11)
                boxes.answer(ui::vbOK);
            recorder().opened.clear();
            w.frm->stbMAIN_PanelClick(c.panel);
            const ui::BoxRecord last = boxes.records().empty() ? ui::BoxRecord() : boxes.records().back();
            if (!full) {
                if (c.panel == 11)
                    EXPECT_EQ(pdfPages(last.text.section('\n', 1)), 6) << last.text.toStdString();
                if (c.panel == 12)
                    EXPECT_FALSE(QImage(pictures + "/Bild.bmp").isNull());
                if (c.panel == 13)
                    EXPECT_GT(QFileInfo(recorder().opened.value(0)).size(), 200);
                continue;
            }
            EXPECT_EQ(boxes.records().size(), c.panel == 13 ? 1u : c.panel == 12 ? 3u : 2u);
            EXPECT_EQ(last.title.toStdString(), sys::languageCode() == 1 ? "Disk full" : texts::kDiskFullTitle);
            const QString named = fileNamedIn(last.text);
            EXPECT_TRUE(named.startsWith(c.folder + "/") && named.endsWith(c.ending)) << last.text.toStdString();
            EXPECT_TRUE(recorder().opened.isEmpty()) << "no document to show";
            EXPECT_EQ(leftIn(c.folder), before) << "nothing new in the folder, not even in part";
            if (c.panel == 12) {
                QFile earlier(pictures + "/Bild.bmp");
                ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
                EXPECT_EQ(earlier.readAll(), "alt") << "the earlier copy of that name stays as it was";
            }
        }
    }
}

// A print after the print server went away goes to a file the program names in the documents
// folder before the print dialog opens, as it does without a server: the dialog offers that
// file, not one made up from the last job's name (another record's) in the home folder, and
// the next print offers another, so that no print replaces the one before.
TEST(PageFiles, APrintAfterThePrintServerWentIsNamedByTheProgram)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a system printer";
    OwnHome home;
    EnvScope env;
    env.set("VANTREL_PRINT_PDF", std::nullopt);
    FakePrintSystem cups;
    Printer &printer = Printer::instance();
    printer.reset();
    SixPages w;
    // As the print of record BP-101 to the queue left the printer: the job's name, no file.
    printer.qprinter().setDocName(QString::fromUtf8("BP-101 – Seite 1 von 2 und 1 weitere Seite"));
    cups.running = false;
    QStringList written;
    ui::BoxSink &real = ui::sink();
    for (int print = 0; print < 2; ++print) {
        RealPrintDialog boxes(real);
        boxes.answer(ui::vbOK);   // where the pages went
        w.frm->stbMAIN_PanelClick(11);
        SCOPED_TRACE(boxes.offered.toStdString());
        EXPECT_TRUE(boxes.offered.startsWith(home.documents() + "/VANT-Ausdruck-"));
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.endsWith(":\n" + boxes.offered)) << boxes.records()[0].text.toStdString();
        EXPECT_EQ(pdfPages(boxes.offered), 6);
        written << boxes.offered;
    }
    printer.reset();
    EXPECT_NE(written[0], written[1]);
    EXPECT_EQ(QDir(home.documents()).entryList({"*.pdf"}, QDir::Files).size(), 2);
    EXPECT_TRUE(QDir(home.home.path()).entryList({"*.pdf"}, QDir::Files).isEmpty());
}

// A print of several pages into a documents folder that takes no new file (here a file stands
// where the folder should be, which refuses even root) is one box for the command, naming the
// file the user would look for. Once the folder takes files again, every print gets a name of
// its own: none a scratch file's, none replacing the one before.
TEST(PageFiles, APrintIntoAFolderTakingNoFileIsOneBoxAndLaterPrintsKeepTheirNames)
{
    PrintsIntoDocuments home;
    if (!Printer::instance().printsToPdf())
        GTEST_SKIP() << "this machine has a system printer";
    SixPages w;
    QDir(home.documents()).removeRecursively();
    {
        QFile blocking(home.documents());
        ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    }
    {
        Boxes boxes;
        boxes.print([](ui::PrintRequest &) { return true; });
        boxes.answer(ui::vbOK);
        w.frm->stbMAIN_PanelClick(11);
        EXPECT_EQ(boxes.records().size(), 2u) << "the print dialog and one box";
        const QString text = boxes.records()[1].text;
        EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(home.documents()) + R"(/VANT-Ausdruck-[-0-9]+\.pdf$)")
                        .match(text)
                        .hasMatch())
            << text.toStdString();
    }
    EXPECT_FALSE(Printer::instance().qprinter().outputFileName().contains(".vnt-"))
        << Printer::instance().qprinter().outputFileName().toStdString();
    ASSERT_TRUE(QFile::remove(home.documents()));
    ASSERT_TRUE(QDir().mkpath(home.documents()));
    QStringList written;
    for (int print = 0; print < 2; ++print) {
        Boxes boxes;
        boxes.print([](ui::PrintRequest &) { return true; });
        boxes.answer(ui::vbOK);
        w.frm->stbMAIN_PanelClick(11);
        ASSERT_EQ(boxes.records().size(), 2u);
        const QString file = boxes.records()[1].text.section('\n', 1);
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(QRegularExpression(R"(/VANT-Ausdruck-[-0-9]+\.pdf$)").match(file).hasMatch());
        EXPECT_EQ(pdfPages(file), 6);
        written << QFileInfo(file).fileName();
    }
    written.sort();
    EXPECT_EQ(leftIn(home.documents()), written.join(' ').toStdString()) << "each print under a name of its own";
}

// A kill at any point of a print, a word-processor document or a screen copy leaves nothing but
// whole files under the names the program gives: at worst the scratch file it was writing,
// which the next write into that folder clears, whatever name that write has.
TEST(PageFiles, AKillWhileAFileIsWrittenLeavesNoCutFileAndItsScratchIsClearedNextTime)
{
    PrintsIntoDocuments home;
    if (!Printer::instance().printsToPdf())
        GTEST_SKIP() << "this machine has a system printer";
    // Every print a second later: a later print never has the name of one before.
    Printer::instance().setClock([n = 0]() mutable { return QDateTime(QDate(2024, 5, 6), QTime(10, 0)).addSecs(n++); });
    SixPages w;
    const QString pictures = w.inst.projekte + "/Demo/JPG";
    QDir().mkpath(pictures);
    const auto whole = wholeUserFile;
    // What the folder holds that the user could take for a file of the program's: each whole.
    auto checkFolder = [&](const QString &folder) {
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(!name.contains(".vnt-") && whole(folder + "/" + name)) << name.toStdString();
    };
    const struct {
        int panel;
        QString folder;
    } commands[] = {{11, home.documents()}, {13, home.documents()}, {12, pictures}};
    for (const auto &c : commands) {
        SCOPED_TRACE(c.panel);
        auto run = [&](const QString &copyName) {
            Boxes boxes;
            if (c.panel == 11)
                boxes.print([](ui::PrintRequest &) { return true; }).answer(ui::vbOK);
            if (c.panel == 12)
                boxes.input(copyName);
            w.frm->stbMAIN_PanelClick(c.panel);
        };
        QList<FileKillPoints::State> states;
        {
            FileKillPoints kills(c.folder);
            run("Bild");
            states = kills.states();
        }
        ASSERT_GE(states.size(), 3);
        for (const FileKillPoints::State &state : states) {
            SCOPED_TRACE(QStringList(state.keys()).join(' ').toStdString());
            ASSERT_TRUE(FileKillPoints::restore(c.folder, state));
            for (auto it = state.cbegin(); it != state.cend(); ++it)
                if (!it.key().contains(".vnt-"))
                    EXPECT_TRUE(whole(c.folder + "/" + it.key())) << "a kill leaves " << it.key().toStdString();
            run("Bild2");
            checkFolder(c.folder);
        }
    }
}

// A title too long for a file name is cut in its record names: each page's document keeps
// its page's number, so the pages of one evaluation get names of their own.
TEST(PageFiles, WordFilesOfLongTitlesKeepTheirPage)
{
    OwnHome home;
    PageWindow w;
    // A multiple evaluation over many records with long names.
    loadPage(
        *w.frm,
        [](RunContext &ctx, QWidget *parent) -> QWidget * {
            StandInPage *first = nullptr;
            for (int16_t page = 1; page <= 3; ++page) {
                auto *p = new StandInPage(ctx, parent, QString("mdiMSEITE%1").arg(page), nullptr);
                p->header.KENNZEICHNUNG.clear();
                for (int i = 1; i <= 14; ++i)
                    p->header.KENNZEICHNUNG
                        << Variant(QString::fromUtf8("BOHRUNG-ÄUSSERE-ACHSE-%1").arg(i, 2, 10, QChar('0')));
                p->header.SEITE = page;
                p->header.SEITENANZAHL = 3;
                if (first)
                    p->hide();
                else
                    first = p;
            }
            return first;
        },
        "mdiMSEITE1");
    Boxes none;
    recorder().opened.clear();
    for (int page = 1; page <= 3; ++page) {
        auto *sub = static_cast<QMdiSubWindow *>(w.window(QString("mdiMSEITE%1").arg(page)));
        sub->showMaximized();
        w.frm->mdiArea()->setActiveSubWindow(sub);
        w.frm->stbMAIN_PanelClick(13);
        ASSERT_EQ(recorder().opened.size(), page);
        const QString name = QFileInfo(recorder().opened.last()).fileName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(name.endsWith(QString::fromUtf8("… – Seite %1 von 3.fodt").arg(page)));
        EXPECT_TRUE(name.startsWith(QString::fromUtf8("BOHRUNG-ÄUSSERE-ACHSE-01, BOHRUNG-ÄUSSERE-ACHSE-02, ")));
        EXPECT_LE(name.toUtf8().size(), 205);
    }
}
