// The word-processor document of the demo's pages: named and headed by the page's title, and
// each figure box in it as the printed sheet draws that box, at a printer's resolution and at
// its printed size; a box wider than an upright page's text on a landscape page of its own.
#include "common/PageLook.h"
#include "common/QStringPrint.h"
#include "DemoInstallation.h"
#include "FrameFixture.h"

#include "pages/multiple/frmMVORGABEN.h"
#include "platform/shell.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QXmlStreamReader>

#include <cmath>
#include <map>

using namespace vnt;
using namespace vnt::test;

namespace {

constexpr double kDotsPerMm = 300 / 25.4;

struct DocPicture {
    QString caption;      // the paragraph before the picture's
    QImage image;
    double widthCm = 0, heightCm = 0;
    QString page;         // the page style its text run began, "" where it began none
};

struct Document {
    QString file;
    QStringList paragraphs;
    std::vector<DocPicture> pictures;
};

double cmOf(QStringView s) { return s.chopped(2).toDouble(); }

// What a reader finds in the written file: its paragraphs' texts and its pictures, each with
// the page style of the first paragraph of the text run before it.
Document readDocument(const QString &file)
{
    const QString kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
    const QString kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
    const QString kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
    const QString kDraw = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
    const QString kSvg = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";
    Document doc;
    doc.file = file;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return doc;
    std::map<QString, QString> masterOf;
    QXmlStreamReader r(&f);
    QString runPage;
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement() && depth)
            --depth;
        if (r.isCharacters() && depth)
            doc.paragraphs.last() += r.text();
        if (!r.isStartElement())
            continue;
        if (depth)
            ++depth;
        const auto a = r.attributes();
        if (r.namespaceUri() == kStyle && r.name() == u"style") {
            masterOf[a.value(kStyle, "name").toString()] = a.value(kStyle, "master-page-name").toString();
        } else if (r.namespaceUri() == kText && r.name() == u"p") {
            const QString page = masterOf[a.value(kText, "style-name").toString()];
            if (!page.isEmpty())
                runPage = page;
            doc.paragraphs << QString();
            depth = 1;
        } else if (r.namespaceUri() == kDraw && r.name() == u"frame") {
            DocPicture p;
            p.caption = doc.paragraphs.size() > 1 ? doc.paragraphs[doc.paragraphs.size() - 2] : QString();
            p.widthCm = cmOf(a.value(kSvg, "width"));
            p.heightCm = cmOf(a.value(kSvg, "height"));
            p.page = runPage;
            doc.pictures.push_back(p);
        } else if (r.namespaceUri() == kOffice && r.name() == u"binary-data") {
            doc.pictures.back().image = QImage::fromData(QByteArray::fromBase64(r.readElementText().toLatin1()), "PNG");
            --depth;
        }
        // A page style holds until the next picture's run.
        if (r.namespaceUri() == kDraw && r.name() == u"frame")
            runPage.clear();
    }
    EXPECT_FALSE(r.hasError()) << file.toStdString() << ": " << r.errorString().toStdString();
    return doc;
}

// The page's printed sheet at the document's resolution.
QImage printedSheetImage(ResultPage &page)
{
    auto sheet = std::make_shared<SheetImageSurface>(QSizeF(297, 210), kDotsPerMm);
    {
        PrintJob job(sheet);
        page.DRUCKEN(job);
        job.end();
    }
    return sheet->drawnAround(QRectF(0, 0, 297, 210));
}

// The share of pixels in which two pictures of one size differ.
double differing(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 1;
    qint64 n = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            n += p[col] != q[col];
    }
    return double(n) / (double(x.width()) * x.height());
}

// A demo installation with its own documents folder; the document the program opens is noted.
struct WordExport {
    QTemporaryDir home;
    EnvScope env;
    DemoInstallation inst;
    std::unique_ptr<frmMAIN> frm;
    QString opened;

    WordExport()
    {
        env.set("HOME", home.path().toLocal8Bit());
        env.set("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
        EXPECT_TRUE(inst.ok) << inst.output.toStdString();
        shell::setOpener([this](const QString &p) {
            opened = p;
            return true;
        });
    }
    ~WordExport()
    {
        if (frm)
            frm->setGEAENDERT(false);
    }
    void open()
    {
        frm = std::make_unique<frmMAIN>();
        frm->resize(1400, 1000);
        frm->show();
        Boxes none;
        EXPECT_TRUE(frm->MDIForm_Load(inst.program()));
        QCoreApplication::processEvents();
        frm->mnuAUSWERTEN_Click();
    }
    ResultPage *current() const
    {
        QMdiSubWindow *s = frm->mdiArea()->currentSubWindow();
        return s ? qobject_cast<ResultPage *>(s->widget()) : nullptr;
    }
    void pageUp()
    {
        current()->Form_KeyDown(33, 0);
        QCoreApplication::processEvents();
    }
    Document send()
    {
        Boxes none;
        opened.clear();
        frm->stbMAIN_PanelClick(13);
        const QString keep = qEnvironmentVariable("VANTREL_SCREENSHOTS");
        if (!keep.isEmpty() && !opened.isEmpty())
            QFile::copy(opened, keep + QLatin1Char('/') + QFileInfo(opened).fileName());
        return readDocument(opened);
    }
};

// The document of the current page against its printed sheet: its name and first paragraph
// the page's title, then per visible figure box its name and the box as the sheet draws it.
void expectPrintedPictures(WordExport &w, const QString &title)
{
    ResultPage *page = w.current();
    ASSERT_TRUE(page);
    SCOPED_TRACE(title.toStdString());
    ASSERT_EQ(page->pageTitle(), title);
    const QImage sheet = printedSheetImage(*page);
    const std::vector<ResultPage::PrintedPicture> printed = page->printedPictures(kDotsPerMm);
    const Document doc = w.send();
    EXPECT_EQ(QFileInfo(doc.file).fileName(), title + ".fodt");
    ASSERT_FALSE(doc.paragraphs.isEmpty());
    EXPECT_EQ(doc.paragraphs.first(), title);
    ASSERT_EQ(doc.pictures.size(), printed.size());
    for (size_t i = 0; i < printed.size(); ++i) {
        const ResultPage::PrintedPicture &p = printed[i];
        const DocPicture &d = doc.pictures[i];
        const std::string box = p.box->objectName().toStdString();
        EXPECT_EQ(d.caption, p.box->objectName());
        // At least the box's place on the sheet, and that part of the sheet as printed.
        QRectF place;
        for (const PageAccess::Printed &f : PageAccess::figuresOf(*page))
            if (f.box == p.box->objectName())
                place = page->boxRectMm(p.box).translated(f.offset);
        EXPECT_TRUE(p.onSheet.adjusted(-0.1, -0.1, 0.1, 0.1).contains(place)) << box;
        const QRect onSheetPx = QRectF(p.onSheet.topLeft() * kDotsPerMm, p.onSheet.size() * kDotsPerMm).toRect();
        EXPECT_LT(differing(p.picture, sheet.copy(onSheetPx)), 0.002) << box;
        // In the document: those pixels, at 300 dpi, at the printed size.
        EXPECT_EQ(differing(d.image, p.picture), 0) << box;
        EXPECT_NEAR(d.image.dotsPerMeterX(), 11811, 1) << box;
        const bool wide = p.onSheet.width() > 170;
        EXPECT_NEAR(d.widthCm, p.onSheet.width() / 10, 0.02) << box;
        EXPECT_NEAR(d.heightCm, p.onSheet.height() / 10, 0.02) << box;
        EXPECT_EQ(d.page == QLatin1String("Querformat"), wide) << box;
    }
}

} // namespace

// SB-301's pages: a legend longer than its box on screen, a rock table with more rows than
// its box shows.
TEST(WordExport, RecordPagesGoInAsPrinted)
{
    LocaleScope german(QLocale::German);
    WordExport w;
    sql(w.inst.project(), QStringLiteral("UPDATE E1 SET AKT = (ID = 5)"));
    w.open();
    QAction *berechnen = w.frm->menuItem(QStringLiteral("mnuBERECHNEN"));
    if (!berechnen->isEnabled())
        berechnen = w.frm->menuItem(QStringLiteral("mnuNEUBERECHNEN"));
    {
        Boxes none;
        berechnen->trigger();
        QCoreApplication::processEvents();
    }
    expectPrintedPictures(w, QString::fromUtf8("SB-301 – Seite 1 von 2"));
    w.pageUp();
    expectPrintedPictures(w, QString::fromUtf8("SB-301 – Seite 2 von 2"));
}

// The statistics table is 24 cm wide: on a landscape page of its own, not shrunk.
TEST(WordExport, TheWideStatisticsTableGetsALandscapePage)
{
    LocaleScope german(QLocale::German);
    WordExport w;
    w.open();
    {
        Boxes boxes;
        if (scalar(w.inst.project(), QStringLiteral("SELECT COUNT(*) FROM M1 WHERE IDM = 1")) == QLatin1String("0"))
            boxes.input(QStringLiteral("Demo-Vergleich"));
        boxes.modal([](QDialog &d) {
            static_cast<frmMVORGABEN &>(d).cmdOK()->click();
            return d.result();
        });
        w.frm->menuItem(QStringLiteral("mnuMBERECHNEN"))->trigger();
        QCoreApplication::processEvents();
    }
    for (int n = 1; n < 4; ++n)
        w.pageUp();
    expectPrintedPictures(w, QString::fromUtf8("Mehrfachauswertung BP-101, BP-103, SB-301 – Seite 4 von 4"));
    const Document doc = readDocument(w.opened);
    ASSERT_EQ(doc.pictures.size(), 1u);
    EXPECT_NEAR(doc.pictures[0].widthCm, 24, 0.2);
    EXPECT_EQ(doc.pictures[0].page, "Querformat");
}
