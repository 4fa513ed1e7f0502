// A print command's document at the printer: what the print system answers (a queue that
// rejects jobs, a document refused when handed over), the paper the print dialog left, and
// the name the queue lists the job by.
#include "common/FakePrintSystem.h"
#include "common/FileCalls.h"
#include "common/FullFileDisk.h"
#include "common/QStringPrint.h"
#include "common/TestSupport.h"
#include "drawing/Surface.h"
#include "pages/common/PrintJob.h"
#include "platform/errors.h"
#include "platform/printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

using namespace vnt;
using namespace vnt::test;

namespace {

// The program's printer writing into file, put back as it was when the test ends.
struct PrinterOnFile {
    explicit PrinterOnFile(const QString &file)
    {
        Printer::instance().reset();
        Printer::instance().setPdfFile(file);
    }
    ~PrinterOnFile()
    {
        Printer::instance().setPdfFile(QString());
        Printer::instance().reset();
    }
};

QSizeF mediaBox(const QString &pdf)
{
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto m = QRegularExpression(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])")
                       .match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// A job of so many sheets on the program's printer, each drawn by draw, ended.
std::unique_ptr<PrintJob> printSheets(int sheets, const std::function<void(Surface &, int sheet)> &draw)
{
    auto job = std::make_unique<PrintJob>();
    for (int sheet = 0; sheet < sheets; ++sheet)
        draw(*job->newSheet(), sheet);
    job->end();
    return job;
}

} // namespace

TEST(PrintJob, WhatThePrintSystemAnswersIsKnownAndARefusalNamesThePrinter)
{
    const QString rejecting = QStringLiteral("server-error-not-accepting-jobs");
    struct {
        const char *name;
        QString beforeBegin, atHandover;
        bool sheetMade;
        int handedOver;
    } cases[] = {
        {"the queue takes the job", {}, {}, true, 1},
        {"the queue rejects jobs", rejecting, {}, false, 0},
        {"the server refuses the document handed over", {}, rejecting, true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("seite.pdf"));
        PrinterOnFile printer(file);
        FakePrintSystem cups;
        cups.refusesJobs = c.beforeBegin;
        cups.refusesDocument = c.atHandover;
        PrintJob job;
        job.setName(QString::fromUtf8("Bohrung BP1 – Seite 1 von 2"));
        const bool made = job.newSheet() != nullptr;
        job.end();
        EXPECT_EQ(made, c.sheetMade);
        EXPECT_EQ(cups.handedOver.size(), c.handedOver);
        if (c.handedOver)
            EXPECT_EQ(cups.handedOver.first(), QString::fromUtf8("Bohrung BP1 – Seite 1 von 2"));
        EXPECT_EQ(job.queue(), QStringLiteral("Etage3"));
        EXPECT_TRUE(job.pdfFile().isEmpty()) << "a job that went to a queue is no file the user is told of";
        const bool refused = !c.beforeBegin.isEmpty() || !c.atHandover.isEmpty();
        EXPECT_EQ(job.refusal(), refused ? rejecting : QString());
        if (!made)
            EXPECT_FALSE(QFile::exists(file)) << "nothing was begun for a queue that takes no jobs";
        try {
            job.raiseIfRefused();
            EXPECT_FALSE(refused);
        } catch (const VbError &e) {
            EXPECT_TRUE(refused);
            EXPECT_EQ(e.number, 482);
            EXPECT_EQ(e.description,
                      QStringLiteral("Printer error: the printer Etage3 did not accept the print job: ") + rejecting);
        }
    }
}

TEST(PrintJob, AJobWithoutANameCarriesTheProgramsTitle)
{
    QTemporaryDir tmp;
    PrinterOnFile printer(tmp.filePath(QStringLiteral("seite.pdf")));
    FakePrintSystem cups;
    const QString title = ui::programTitle();
    ui::setProgramTitle(QStringLiteral("VANT"));
    {
        PrintJob job;
        job.newSheet();
    }
    ui::setProgramTitle(title);
    EXPECT_EQ(cups.handedOver, QStringList({QStringLiteral("VANT")}));
}

// The sheet is laid out on A4; the paper chosen in the print dialog takes it whole, scaled to
// fit and centred. A sheet filled black shows where it lands.
TEST(PrintJob, APaperChosenInThePrintDialogTakesTheWholeSheet)
{
    struct {
        const char *name;
        QPageSize::PageSizeId paper;   // Custom: none chosen
        QSizeF media;                  // points, landscape
    } cases[] = {
        {"A4 unless another is chosen", QPageSize::Custom, {842, 595}},
        {"US Letter", QPageSize::Letter, {792, 612}},
        {"A5", QPageSize::A5, {595, 420}},
    };
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("blatt.pdf"));
        PrinterOnFile printer(file);
        if (c.paper != QPageSize::Custom)
            Printer::instance().qprinter().setPageSize(QPageSize(c.paper));   // as the dialog leaves it
        {
            PrintJob job;
            auto sheet = job.newSheet();
            ASSERT_TRUE(sheet);
            EXPECT_EQ(sheet->sizeMm().toSize(), QSize(297, 210));
            sheet->fillRect(QRectF(QPointF(0, 0), sheet->sizeMm()), Qt::black);
            job.end();
        }
        const QSizeF media = mediaBox(file);
        EXPECT_NEAR(media.width(), c.media.width(), 1);
        EXPECT_NEAR(media.height(), c.media.height(), 1);
        if (pdftoppm.isEmpty())
            continue;
        ASSERT_EQ(QProcess::execute(pdftoppm, {"-r", "36", "-png", "-singlefile", file, tmp.filePath("blatt")}), 0);
        const QImage page(tmp.filePath("blatt.png"));
        ASSERT_FALSE(page.isNull());
        QRect black;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128)
                    black |= QRect(x, y, 1, 1);
        // Whole: the black keeps the sheet's proportions, fills the paper's width or height,
        // and leaves equal strips on both sides of the other.
        EXPECT_NEAR(double(black.height()) / black.width(), 210.0 / 297.0, 0.02);
        EXPECT_TRUE(black.width() >= page.width() - 2 || black.height() >= page.height() - 2);
        EXPECT_NEAR(black.top(), page.height() - 1 - black.bottom(), 2);
        EXPECT_NEAR(black.left(), page.width() - 1 - black.right(), 2);
    }
}

// A disk that fills up while the PDF is written cuts it somewhere, even inside its last lines:
// the file never gets its name then, and the job names it in its failure. With room for all
// of it the same job writes it whole.
TEST(PrintJob, APdfTheDiskCutsNeverTakesItsName)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("seite.pdf"));
    PrinterOnFile printer(file);
    auto print = [] {
        return printSheets(2, [](Surface &s, int) { s.text(QPointF(20, 20), QStringLiteral("Bohrung BP1")); });
    };
    print();
    const qint64 size = QFileInfo(file).size();
    ASSERT_GT(size, 100);
    ASSERT_TRUE(QFile::remove(file));
    for (const qint64 room : {qint64(0), size / 2, size - 8, size}) {
        SCOPED_TRACE(room);
        std::unique_ptr<PrintJob> job;
        {
            FullFileDisk disk(room);
            job = print();
        }
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(),
                  room == size ? "seite.pdf" : "")
            << "nothing but the whole file under its name";
        EXPECT_EQ(job->pdfFile(), room == size ? file : QString());
        if (room == size) {
            EXPECT_FALSE(job->failure());
            continue;
        }
        ASSERT_TRUE(job->failure());
        EXPECT_EQ(job->failure()->number, 61);
        EXPECT_TRUE(job->failure()->description.contains(file)) << job->failure()->description.toStdString();
        EXPECT_THROW(job->raiseIfFailed(), VbError);
    }
}

// A disk that refuses the printer's writes leaves the printer's PDF output failed; the next
// document must not inherit that. Once there is room again, the same print writes the whole
// file and names it.
TEST(PrintJob, APrintAfterOneTheDiskRefusedIsWholeOnceThereIsRoom)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("seite.pdf"));
    PrinterOnFile printer(file);
    // Curves of many points, as the figures draw them: pieces larger than what the file keeps
    // back before it writes.
    auto print = [] {
        return printSheets(3, [](Surface &s, int sheet) {
            QVector<QPointF> curve;
            for (int i = 0; i < 4000; ++i)
                curve << QPointF(10 + i * 0.07, 100 + 80 * std::sin(i * 0.37 + sheet) * std::cos(i * 0.011));
            s.polyline(curve);
        });
    };
    print();
    const qint64 size = QFileInfo(file).size();
    ASSERT_GT(size, 100);
    for (const qint64 room : {qint64(0), qint64(1000), size / 2}) {
        SCOPED_TRACE(room);
        ASSERT_TRUE(QFile::remove(file));
        std::unique_ptr<PrintJob> refused;
        {
            FullFileDisk disk(room, FullFileDisk::RefusesWrites);
            refused = print();
        }
        ASSERT_TRUE(refused->failure());
        EXPECT_EQ(refused->failure()->number, 61);
        EXPECT_FALSE(QFile::exists(file));
        const auto again = print();
        EXPECT_FALSE(again->failure()) << again->failure()->description.toStdString();
        EXPECT_EQ(again->pdfFile(), file);
        EXPECT_TRUE(pdfIsWhole(file));
        EXPECT_EQ(QFileInfo(file).size(), size);
    }
}

// A printout into a folder whose file system cannot lock files: its first sheet is refused, once,
// naming the folder and the cause, the job takes no later sheet, and nothing is left in the folder.
// Once the folder locks again, the same print writes its file.
TEST(PrintJob, APrintIntoAFolderWithoutLocksIsRefusedOnceAtItsFirstSheet)
{
    LocaleScope german(QLocale::German);
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("seite.pdf"));
    PrinterOnFile printer(file);
    {
        FileCallsScope calls({.lock = [](int, LockFor) {
            errno = ENOLCK;
            return -1;
        }});
        PrintJob job;
        try {
            job.newSheet();
            ADD_FAILURE() << "a sheet without a lock on its file";
        } catch (const VbError &e) {
            EXPECT_EQ(e.number, 75);
            EXPECT_TRUE(e.description.contains(QStringLiteral("Ordner %1 kann keine Datei").arg(tmp.path())))
                << e.description.toStdString();
        }
        EXPECT_TRUE(job.abandoned());
        EXPECT_EQ(job.newSheet(), nullptr);
        job.end();
    }
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    const auto again = printSheets(1, [](Surface &s, int) { s.text(QPointF(20, 20), QStringLiteral("Bohrung BP1")); });
    EXPECT_FALSE(again->failure());
    EXPECT_TRUE(pdfIsWhole(file));
}

// A printout's name that is a link stays a link; the file it leads to takes the whole PDF.
TEST(PrintJob, APrintToALinkIsWrittenThroughToItsFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkdir("ablage"));
    const QString link = tmp.filePath(QStringLiteral("seite.pdf")), target = tmp.filePath("ablage/bericht.pdf");
    ASSERT_TRUE(QFile::link("ablage/bericht.pdf", link));
    PrinterOnFile printer(link);
    const auto job = printSheets(2, [](Surface &s, int) { s.text(QPointF(20, 20), QStringLiteral("Bohrung BP1")); });
    EXPECT_FALSE(job->failure());
    EXPECT_EQ(job->pdfFile(), link);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_TRUE(pdfIsWhole(target));
    EXPECT_EQ(QDir(tmp.filePath("ablage")).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(),
              "bericht.pdf");
}
