// The result page as every page has it: its picture boxes at their millimetre places and the
// screen's scale, their colours and restyling, the page's title, and what unloading releases.
// Printing and the header and footer are in ResultPage_Print.cpp, the page as a window (keys,
// paging, clicks, sizes, closing) in ResultPage_Window.cpp.
#include "pages/common/ResultPage.h"
#include "pages/common/ResultPage_Shared.h"

#include "drawing/RecordList.h"
#include "drawing/clsKOPFFUSS.h"
#include "pages/common/PrintJob.h"
#include "platform/errors.h"
#include "platform/system.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vnt {

namespace {

constexpr qint64 kWhite = 0xFFFFFF;
const char *const kRectMm = "vantrelRectMm";
const char *const kBackColor = "BackColor";

} // namespace

QString productName() { return QStringLiteral("Vantrel"); }
QString legalTrademarks() { return QStringLiteral("Vantrel-Projektteam"); }
QString legalCopyright() { return QString::fromUtf8("Copyright © Vantrel-Projekt"); }

ResultPage::ResultPage(RunContext &ctx, QWidget *parent) : QWidget(parent), ctx_(ctx)
{
    setFocusPolicy(Qt::StrongFocus);
    pageColor_ = toVbColor(palette().color(QPalette::Window));
    surface_ = new PictureBox(this);
    surface_->setObjectName(QStringLiteral("Seitenflaeche"));
    surface_->setFocusPolicy(Qt::NoFocus);
    surface_->lower();
    // A page loaded hidden has not been maximised yet; until it is, it measures as the
    // printed sheet, so that a header drawn now does not run into the figures.
    scale_ = naturalScale();
    surface_->setPixelsPerMm(scale_);
    resize(pixels(297, scale_), pixels(210, scale_));
    surface_->setGeometry(rect());
}

double ResultPage::naturalScale() const { return logicalDpiX() / 25.4; }

double ResultPage::fittingScale(const QSize &size) const
{
    // The screen's millimetre while the page holds the A4 sheet; a smaller page shows the
    // sheet smaller, so that the figures keep clear of the footer at its lower edge.
    const double natural = naturalScale();
    const double fit = std::min(size.width() / 297.0, size.height() / 210.0);
    return std::clamp(fit, natural / 2, natural);
}

void ResultPage::placeBox(PictureBox *box)
{
    const QRectF mm = boxRectMm(box);
    box->setPixelsPerMm(scale_);
    box->setSizeMm(mm.size());
    box->setGeometry(pixels(mm.left(), scale_), pixels(mm.top(), scale_), pixels(mm.width(), scale_),
                     pixels(mm.height(), scale_));
}

void ResultPage::rescale(double scale)
{
    scale_ = scale;
    surface_->setPixelsPerMm(scale);
    for (PictureBox *box : findChildren<PictureBox *>(Qt::FindDirectChildrenOnly))
        if (box != surface_)
            placeBox(box);
    // The boxes have new, empty images; the figures are drawn again once the window system
    // has finished resizing, never in the middle of another drawing or a print.
    if (redrawPending_)
        return;
    redrawPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            redrawPending_ = false;
            if (unloaded_)
                return;
            if (drawing() || job_) {
                rescale(scale_);
                return;
            }
            redrawFigures(Pass::Shown);
        },
        Qt::QueuedConnection);
}

ResultPage::~ResultPage() { endLooseSheet(); }

qint64 ResultPage::pictureBoxColor(const PictureBox *box) const
{
    const QVariant c = box ? box->property(kBackColor) : QVariant();
    return c.isValid() ? c.toLongLong() : kWhite;
}

QString ResultPage::pageTitle() const
{
    // The pages after the first of a chain name the first page's records: the second page of
    // one record names none in its header.
    const ResultPage *first = this;
    for (int n = 0; n < 16; ++n) {
        auto *before = qobject_cast<const ResultPage *>(first->previous_.data());
        if (!before || before == this)
            break;
        first = before;
    }
    QStringList names;
    for (const Variant &v : first->headerContent().KENNZEICHNUNG) {
        const QString name = v.isNull() ? QString() : v.text().trimmed();
        if (!name.isEmpty())
            names << name;
    }
    const PageHeaderContent c = headerContent();
    const QString page = QStringLiteral("Seite %1 von %2").arg(c.SEITE).arg(c.SEITENANZAHL);
    const QString what = (first->evaluationTitle() + QLatin1Char(' ') + cutRecordList(names)).trimmed();
    return what.isEmpty() ? page : what + QString::fromUtf8(" – ") + page;
}

PictureBox *ResultPage::pictureBox(const QString &name) const
{
    return findChild<PictureBox *>(name);
}

QScrollBar *ResultPage::scrollBar(const QString &name) const
{
    return findChild<QScrollBar *>(name);
}

QRectF ResultPage::boxRectMm(const PictureBox *box) const
{
    if (!box)
        vnt::raise(91);
    return box->property(kRectMm).toRectF();
}

PictureBox *ResultPage::addPictureBox(const QString &name, const QRectF &mm, const QString &scrollBarName,
                                      std::function<void()> changed)
{
    auto *box = new PictureBox(this);
    box->setObjectName(name);
    box->setFocusPolicy(Qt::NoFocus);
    box->setProperty(kRectMm, mm);
    placeBox(box);
    if (!scrollBarName.isEmpty()) {
        auto *bar = new QScrollBar(Qt::Vertical, box);
        bar->setObjectName(scrollBarName);
        bar->setFocusPolicy(Qt::NoFocus);
        // The figure follows the bar when it settles, not while the thumb is dragged.
        bar->setTracking(false);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, [this, changed] {
            if (!drawing())
                changed();
        });
    }
    return box;
}

void ResultPage::clearBox(PictureBox *box)
{
    if (!box)
        vnt::raise(91);
    box->Cls();
    const qint64 color = pictureBoxColor(box);
    ImageSurface &s = box->surface();
    s.setBackColor(vbColor(color));
    if (color != kWhite) {
        s.fillRect(QRectF(QPointF(0, 0), s.sizeMm()), vbColor(color));
        s.flush();
    }
}

void ResultPage::clearPage()
{
    surface_->Cls();
    ImageSurface &s = surface_->surface();
    s.fillRect(QRectF(QPointF(0, 0), s.sizeMm()), vbColor(pageColor_));
    s.flush();
}

void ResultPage::KONTEXT(bool HBOKF, bool HBOKFS, qint64 FARBEMDI, qint64 FARBEPIC)
{
    BusyScope busy;
    pageColor_ = FARBEMDI;
    for (PictureBox *box : findChildren<PictureBox *>(Qt::FindDirectChildrenOnly))
        if (box != surface_)
            box->setProperty(kBackColor, FARBEPIC);
    BOKF = HBOKF;
    BOKFS = HBOKFS;
    clearPage();
    if (BOKF)
        KOPFFUSS(0);
    restyleContent();
    sys::DoEvents();
}

void ResultPage::endLooseSheet()
{
    // Objects of earlier drawings may still hold the sheet; ending it here lets the next
    // document begin on the printer, and leaves them drawing nowhere rather than into it.
    looseSheet_.reset();
}

void ResultPage::Form_Unload()
{
    unloaded_ = true;
    releaseFigures();
    frameRows_ = nullptr;
    kopffuss_.reset();
    kopffussTarget_.reset();
    printTarget_.reset();
    endLooseSheet();
}

} // namespace vnt
