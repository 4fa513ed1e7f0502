// The drawing targets that paint: the image of a picture box or a printed sheet, the printer and
// its PDF; and what every target measures text and colours by. The recording log is in
// Surface_Recording.cpp.
#include "drawing/Surface.h"
#include "platform/fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLineF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <cmath>

namespace vnt {

namespace {

// Metrics are taken at one fixed, fine resolution so that every surface lays text out alike.
constexpr double kRefPxPerPt = 10.0;                   // 720 dpi
constexpr double kRefPxPerMm = kRefPxPerPt * 72.0 / 25.4;

// Sets the font's size in whole reference pixels, overriding the point size qfontFor gave it: 9 pt
// becomes 90 px. A size that rounds to 0 is held at 1 px so the metrics stay defined.
QFont referenceFont(const FontSpec &f) {
    QFont q = qfontFor(f);
    q.setPixelSize(std::max(1, int(std::lround(f.size * kRefPxPerPt))));
    return q;
}

// Font metrics are asked for the same few fonts over and over while a figure is laid out.
const QFontMetricsF &refMetrics(const FontSpec &f) {
    // The stretch only scales the measured advance; the face's metrics are those of the size.
    static QHash<QString, std::shared_ptr<QFontMetricsF>> cache;
    // The key holds name, size, the four style flags packed into bits 0..3 (bold plus underline
    // gives 1 | 4 = 5) and the weight. Stretch is not part of it, so specs that differ only in
    // stretch share one entry.
    const QString key = f.name + QLatin1Char('|') + QString::number(f.size) + QLatin1Char('|')
        + QString::number(int(f.bold) | int(f.italic) << 1 | int(f.underline) << 2 | int(f.strikethrough) << 3)
        + QLatin1Char('|') + QString::number(f.weight);
    // The values are shared pointers, so the reference handed out stays valid when the hash grows
    // and moves its values. Nothing here removes an entry.
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.insert(key, std::make_shared<QFontMetricsF>(referenceFont(f)));
    return **it;
}

// Symbol-face text is translated before it is measured or drawn, so measuring and painting see the
// same characters.
QString shown(const FontSpec &f, const QString &s) {
    return isSymbolFont(f.name) ? symbolToUnicode(s) : s;
}

} // namespace

// The Symbol face maps to a fixed serif family because its text reaches the painter already
// translated to Unicode. Any other name goes through fonts::family.
QString mapFontFamily(const QString &name) {
    if (isSymbolFont(name)) return QStringLiteral("DejaVu Serif");
    return fonts::family(name);
}

// Blanks around the name and letter case are ignored, so " symbol " counts as the Symbol face.
bool isSymbolFont(const QString &name) {
    return name.trimmed().compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0;
}

// Maps one character to one character, so the length is kept. Letters a..z and A..Z index the
// tables by their offset from 'a' or 'A', other codes are looked up in marks, and unlisted ones
// pass unchanged. For example, 'p' has offset 15 and becomes π.
QString symbolToUnicode(const QString &text) {
    // Latin letters stand for the Greek letters of the same sound; a few marks differ too.
    static const char16_t lower[26] = {u'α', u'β', u'χ', u'δ', u'ε', u'φ', u'γ', u'η', u'ι', u'ϕ', u'κ', u'λ', u'μ',
                                       u'ν', u'ο', u'π', u'θ', u'ρ', u'σ', u'τ', u'υ', u'ϖ', u'ω', u'ξ', u'ψ', u'ζ'};
    static const char16_t upper[26] = {u'Α', u'Β', u'Χ', u'Δ', u'Ε', u'Φ', u'Γ', u'Η', u'Ι', u'ϑ', u'Κ', u'Λ', u'Μ',
                                       u'Ν', u'Ο', u'Π', u'Θ', u'Ρ', u'Σ', u'Τ', u'Υ', u'ς', u'Ω', u'Ξ', u'Ψ', u'Ζ'};
    static const QHash<char16_t, char16_t> marks = {
        {u'"', u'∀'}, {u'$', u'∃'}, {u'\'', u'∋'}, {u'*', u'∗'}, {u'-', u'−'}, {u'@', u'≅'},
        {u'\\', u'∴'}, {u'^', u'⊥'}, {u'~', u'∼'}, {0xA1, u'ϒ'}, {0xA2, u'′'}, {0xA3, u'≤'},
        {0xA4, u'⁄'}, {0xA5, u'∞'}, {0xA6, u'ƒ'}, {0xAB, u'↔'}, {0xAC, u'←'}, {0xAD, u'↑'},
        {0xAE, u'→'}, {0xAF, u'↓'}, {0xB0, u'°'}, {0xB1, u'±'}, {0xB2, u'″'}, {0xB3, u'≥'},
        {0xB4, u'×'}, {0xB5, u'∝'}, {0xB6, u'∂'}, {0xB7, u'•'}, {0xB8, u'÷'}, {0xB9, u'≠'},
        {0xBA, u'≡'}, {0xBB, u'≈'}, {0xBC, u'…'}, {0xC0, u'ℵ'}, {0xC4, u'⊗'}, {0xC5, u'⊕'},
        {0xC6, u'∅'}, {0xC7, u'∩'}, {0xC8, u'∪'}, {0xCE, u'∈'}, {0xD0, u'∠'}, {0xD1, u'∇'},
        {0xD5, u'∏'}, {0xD6, u'√'}, {0xD7, u'⋅'}, {0xD8, u'¬'}, {0xD9, u'∧'}, {0xDA, u'∨'},
        {0xE5, u'∑'}, {0xF2, u'∫'}};
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z') out += QChar(lower[u - u'a']);
        else if (u >= u'A' && u <= u'Z') out += QChar(upper[u - u'A']);
        else if (auto it = marks.find(u); it != marks.end()) out += QChar(*it);
        else out += c;
    }
    return out;
}

// Codes 0x80..0x9F come from the table by their offset from 0x80. Any other code is masked to its
// low byte and taken as that Latin-1 character, so 256 gives 0 and -1 gives 0xFF.
QChar ansiChar(int code) {
    // The code page agrees with Latin-1 except in 0x80..0x9F.
    static const char16_t high[32] = {u'€', 0x81, u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0x8D, u'Ž', 0x8F,
                                      0x90, u'‘', u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0x9D, u'ž', u'Ÿ'};
    if (code >= 0x80 && code <= 0x9F) return QChar(high[code - 0x80]);
    return QChar(char16_t(code & 0xFF));
}

// A size of 0 or less falls back to 8 points, and a weight of 600 or more counts as bold. Hinting
// and kerning are off, so advances are not snapped to the device's pixel grid or paired, and the
// layout stays that of the reference metrics.
QFont qfontFor(const FontSpec &f) {
    QFont q(mapFontFamily(f.name));
    q.setPointSizeF(f.size > 0 ? f.size : 8);
    q.setWeight(f.weight >= 600 || f.bold ? QFont::Bold : QFont::Normal);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setStrikeOut(f.strikethrough);
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setKerning(false);
    return q;
}

// Width is the advance of the shown text at reference size times the stretch; height is the line
// height. Both are in millimetres, so the box is the same for every target whatever its
// resolution.
QSizeF measureTextMm(const FontSpec &font, const QString &text) {
    const QFontMetricsF &m = refMetrics(font);
    return QSizeF(m.horizontalAdvance(shown(font, text)) * font.stretch / kRefPxPerMm, m.height() / kRefPxPerMm);
}

// text places the baseline this far below the box's top edge.
double fontAscentMm(const FontSpec &font) { return refMetrics(font).ascent() / kRefPxPerMm; }

// Line height over the em in reference pixels, with the em rounded as in referenceFont and at
// least 1. At 10 pt the em is 100 px, so a face 115 px high gives 1.15.
double cellPerEm(const FontSpec &font) {
    const QFontMetricsF &m = refMetrics(font);
    const double em = std::max(1.0, std::round(font.size * kRefPxPerPt));
    return m.height() / em;
}

// Red is in the low byte, green in the next and blue in the third: 0x0000FF is red. A negative
// value, which no packed colour has, gives black.
QColor vbColor(qint64 rgb) {
    if (rgb < 0) return Qt::black;
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// The inverse of vbColor; alpha is dropped.
qint64 toVbColor(const QColor &c) { return qint64(c.red()) | qint64(c.green()) << 8 | qint64(c.blue()) << 16; }

// Numbers 0..15 index the 16-colour table, packed as vbColor reads them. Any other number gives 0,
// which is black.
qint64 paletteRgb(int number) {
    static const int rgb[16][3] = {{0, 0, 0}, {0, 0, 128}, {0, 128, 0}, {0, 128, 128}, {128, 0, 0}, {128, 0, 128},
                                   {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0},
                                   {0, 255, 255}, {255, 0, 0}, {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    if (number < 0 || number > 15) return 0;
    return qint64(rgb[number][0]) | qint64(rgb[number][1]) << 8 | qint64(rgb[number][2]) << 16;
}

QColor paletteColor(int number) { return vbColor(paletteRgb(number)); }

// ---- Surface -------------------------------------------------------------------------------

Surface::~Surface() = default;

// Draws at the current position, made relative to the scale origin, in the current font. It then
// advances curX_ by the text's width so that successive prints run on along the line. curY_ stays
// as it is.
void Surface::print(const QString &s) {
    text(QPointF(curX_ - scaleLeft_, curY_ - scaleTop_), s, 0, font_);
    curX_ += textWidth(s);
}

// ---- PainterSurface ------------------------------------------------------------------------

namespace {
// Styles 1..4 are dashed patterns and 5 draws no line. 0 and any other value draw solid.
Qt::PenStyle penStyle(int drawStyle) {
    switch (drawStyle) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}
// Fill style 0 is solid and 2..7 are hatches. 1 and any other value give no brush, so the shape is
// drawn as its outline only.
Qt::BrushStyle brushStyle(int fillStyle) {
    switch (fillStyle) {
    case 0: return Qt::SolidPattern;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::BDiagPattern;
    case 5: return Qt::FDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
    }
}
} // namespace

// One painter serves every call, so pen, brush, mode and clip are set afresh each time. The pen is
// at least 1 device unit wide, draw mode 7 XORs with what is already there, and the clip rectangle
// is mapped from millimetres to device units or clipping is turned off.
void PainterSurface::prepare(QPainter &p, bool filled) const {
    QPen pen(fore_, std::max(drawWidth_, 1.0), penStyle(drawStyle_), Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(filled ? QBrush(fillColor_, brushStyle(fillStyle_)) : QBrush(Qt::NoBrush));
    p.setCompositionMode(drawMode_ == 7 ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    if (clip_) p.setClipRect(QRectF(dev(clip_->topLeft()), dev(clip_->bottomRight())));
    else p.setClipping(false);
}

// Copies this surface's whole state to the mirror before handing it out, so each drawing call
// replays there with the same pen, fill, font, background and clip. Returns null when there is no
// mirror.
Surface *PainterSurface::mirrored() const {
    Surface *m = mirror_.get();
    if (!m) return nullptr;
    m->setForeColor(fore_);
    m->setDrawWidth(drawWidth_);
    m->setDrawStyle(drawStyle_);
    m->setDrawMode(drawMode_);
    m->setFillColor(fillColor_);
    m->setFillStyle(fillStyle_);
    m->setFont(font_);
    m->setFontTransparent(fontTransparent_);
    m->setBackColor(back_);
    clip_ ? m->setClip(*clip_) : m->clearClip();
    return m;
}

void PainterSurface::line(QPointF a, QPointF b) {
    if (Surface *m = mirrored()) m->line(a, b);
    QPainter *p = painter();
    if (!p) return;
    prepare(*p, false);
    const QPointF da = dev(a), db = dev(b);
    // Only the dashed styles 1..4 keep a dash run.
    if (drawStyle_ >= 1 && drawStyle_ <= 4) {
        // A dashed path drawn stroke by stroke (a stepped outline of many short steps) keeps its
        // pattern running across the joints; restarted at every stroke, short strokes would all
        // begin with a dash and read as a solid line.
        QPen pen = p->pen();
        const double w = pen.widthF();
        // A new run starts when there is none, when this stroke begins more than half a device
        // unit from where the last one ended, or when style, width or colour changed.
        if (!dash_ || QLineF(dash_->end, da).length() > 0.5 || dash_->style != drawStyle_ || dash_->width != w ||
            dash_->colour != fore_)
            dash_ = DashRun{da, 0, drawStyle_, w, fore_};
        // Qt measures the dash offset in pen widths: after 30 device units at width 2 the offset
        // is 15.
        pen.setDashOffset(dash_->run / w);
        p->setPen(pen);
        dash_->run += QLineF(da, db).length();
        dash_->end = db;
    } else {
        // Solid and invisible strokes end the run, so the next dashed stroke starts its pattern
        // afresh.
        dash_.reset();
    }
    p->drawLine(da, db);
    changed();
}

void PainterSurface::polyline(const QVector<QPointF> &pts) {
    if (Surface *m = mirrored()) m->polyline(pts);
    QPainter *p = painter();
    // The mirror has already been asked to draw before this early return; fewer than two points
    // draw nothing here.
    if (!p || pts.size() < 2) return;
    prepare(*p, false);
    QVector<QPointF> d;
    d.reserve(pts.size());
    for (const QPointF &q : pts) d.append(dev(q));
    p->drawPolyline(d.constData(), int(d.size()));
    changed();
}

void PainterSurface::rectangle(const QRectF &r, bool filled) {
    if (Surface *m = mirrored()) m->rectangle(r, filled);
    QPainter *p = painter();
    if (!p) return;
    prepare(*p, filled);
    // Normalizing keeps a rectangle given with its corners swapped drawable.
    p->drawRect(QRectF(dev(r.topLeft()), dev(r.bottomRight())).normalized());
    changed();
}

void PainterSurface::fillRect(const QRectF &r, const QColor &c) {
    if (Surface *m = mirrored()) m->fillRect(r, c);
    QPainter *p = painter();
    if (!p) return;
    // The colour fills regardless of fill style; prepare is still needed for the clip and the
    // composition mode.
    prepare(*p, false);
    p->fillRect(QRectF(dev(r.topLeft()), dev(r.bottomRight())).normalized(), c);
    changed();
}

void PainterSurface::polygon(const QVector<QPointF> &pts, bool filled) {
    if (Surface *m = mirrored()) m->polygon(pts, filled);
    QPainter *p = painter();
    if (!p || pts.size() < 2) return;
    prepare(*p, filled);
    QVector<QPointF> d;
    for (const QPointF &q : pts) d.append(dev(q));
    p->drawPolygon(d.constData(), int(d.size()));
    changed();
}

void PainterSurface::ellipse(QPointF c, double rx, double ry, bool filled) {
    if (Surface *m = mirrored()) m->ellipse(c, rx, ry, filled);
    QPainter *p = painter();
    if (!p) return;
    prepare(*p, filled);
    // The centre is mapped; the radii are lengths, so they are only scaled by k_.
    p->drawEllipse(dev(c), rx * k_, ry * k_);
    changed();
}

void PainterSurface::arc(QPointF c, double r, double a0, double a1) {
    if (Surface *m = mirrored()) m->arc(c, r, a0, a1);
    QPainter *p = painter();
    if (!p) return;
    prepare(*p, false);
    // Angles are radians from a0 counter-clockwise to a1. A negative span wraps by a full turn, so
    // 350° to 10° gives 20°.
    double span = a1 - a0;
    if (span < 0) span += 2 * M_PI;
    const QRectF box(dev(c) - QPointF(r * k_, r * k_), QSizeF(2 * r * k_, 2 * r * k_));
    // Qt counts angles counter-clockwise on screen (y down), which is y upwards on paper.
    QPainterPath path;
    // Moving to the arc's start first keeps the path from drawing a line in from the origin.
    path.arcMoveTo(box, a0 * 180 / M_PI);
    path.arcTo(box, a0 * 180 / M_PI, span * 180 / M_PI);
    p->drawPath(path);
    changed();
}

void PainterSurface::text(QPointF topLeft, const QString &s, double angleDeg, const FontSpec &font) {
    if (Surface *m = mirrored()) m->text(topLeft, s, angleDeg, font);
    QPainter *p = painter();
    if (!p || s.isEmpty()) return;
    prepare(*p, false);
    QFont q = qfontFor(font);
    // Sized from the shared reference metrics so the glyphs occupy the measured space.
    q.setPointSizeF(font.size * k_ * 25.4 / p->device()->logicalDpiY());
    p->setFont(q);
    // Text takes a plain pen of the foreground colour, so the line style has no effect on text.
    p->setPen(fore_);
    const QString t = shown(font, s);
    const double ascent = fontAscentMm(font) * k_;
    p->save();
    p->translate(dev(topLeft));
    // A positive angle turns the text counter-clockwise on paper, as the painter's rotation runs
    // clockwise on screen.
    if (angleDeg != 0) p->rotate(-angleDeg);
    if (!fontTransparent_) {
        const QSizeF sz = measureTextMm(font, s) * k_;
        // Filled before the stretch is applied, because measureTextMm already includes the stretch
        // in the width.
        p->fillRect(QRectF(QPointF(0, 0), sz), back_);
    }
    if (font.stretch > 0 && font.stretch != 1) p->scale(font.stretch, 1);
    // The baseline sits one ascent below the top-left corner. The stretch scales x only, so the
    // ascent is unaffected.
    p->drawText(QPointF(0, ascent), t);
    p->restore();
    changed();
}

void PainterSurface::clear() {
    if (Surface *m = mirrored()) m->clear();
    QPainter *p = painter();
    if (!p) return;
    p->setClipping(false);
    p->setCompositionMode(QPainter::CompositionMode_Source);
    // Source mode writes white over everything, whatever the XOR mode, and clipping is off for
    // this fill. The current print position returns to the origin.
    p->fillRect(QRectF(QPointF(0, 0), sizeMm() * k_), Qt::white);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    curX_ = curY_ = 0;
    changed();
}

void PainterSurface::pset(QPointF pt) {
    if (Surface *m = mirrored()) m->pset(pt);
    QPainter *p = painter();
    if (!p) return;
    prepare(*p, false);
    // One device unit square, centred on the point, in the foreground colour.
    p->fillRect(QRectF(dev(pt) - QPointF(0.5, 0.5), QSizeF(1, 1)), fore_);
    changed();
}

// ---- ImageSurface --------------------------------------------------------------------------

ImageSurface::ImageSurface(QImage *image, double dotsPerMm) : image_(image) {
    // k_ is device pixels per millimetre; storing it on the image gives it a physical resolution:
    // 4 px/mm becomes 4000 dots per metre.
    k_ = dotsPerMm;
    if (image_) {
        image_->setDotsPerMeterX(int(std::lround(dotsPerMm * 1000)));
        image_->setDotsPerMeterY(int(std::lround(dotsPerMm * 1000)));
    }
}

// Ending the painter makes sure everything painted has reached the image.
ImageSurface::~ImageSurface() { flush(); }

QSizeF ImageSurface::sizeMm() const {
    if (!image_) return {};
    // An image of the screen's device pixels is painted in window pixels, as the widget is.
    return image_->deviceIndependentSize() / k_;
}

// The painter is made at the first drawing call. With no image, or a null one, every drawing call
// does nothing.
QPainter *ImageSurface::painter() {
    if (!image_ || image_->isNull()) return nullptr;
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(image_);
        painter_->setRenderHint(QPainter::Antialiasing);
        painter_->setRenderHint(QPainter::TextAntialiasing);
    }
    return painter_.get();
}

void ImageSurface::flush() {
    // A later painter() call begins a new painter on the same image.
    if (painter_) painter_->end();
    painter_.reset();
}

void ImageSurface::changed() {
    // Runs the callback after each drawing call, when one is set.
    if (onChange_) onChange_();
}

// ---- SheetImageSurface ---------------------------------------------------------------------

SheetImageSurface::SheetImageSurface(QSizeF sheetMm, double dotsPerMm)
    : sheet_(sheetMm),
      image_(int(std::ceil(sheetMm.width() * dotsPerMm)), int(std::ceil(sheetMm.height() * dotsPerMm)),
             QImage::Format_RGB32) {
    k_ = dotsPerMm;
    image_.setDotsPerMeterX(int(std::lround(dotsPerMm * 1000)));
    image_.setDotsPerMeterY(int(std::lround(dotsPerMm * 1000)));
    // The sheet starts white; drawnAround relies on that.
    image_.fill(Qt::white);
}

SheetImageSurface::~SheetImageSurface() = default;

QPainter *SheetImageSurface::painter() {
    if (image_.isNull()) return nullptr;
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing);
        painter_->setRenderHint(QPainter::TextAntialiasing);
    }
    return painter_.get();
}

// Ends the painter so the image holds everything drawn, then finds the bounding box of every pixel
// that is not pure white. The requested area, turned into whole pixels (10..20 mm at 4 px/mm is
// 40..80), grows to take in that box. It is then kept within the image, and `taken` gets the
// result in millimetres.
QImage SheetImageSurface::drawnAround(const QRectF &mm, QRectF *taken) {
    if (painter_) painter_->end();
    painter_.reset();
    QRect part = QRectF(mm.topLeft() * k_, mm.size() * k_).toAlignedRect();
    // Paper is white: whatever is not white was drawn.
    const QRgb white = qRgb(255, 255, 255);
    int top = image_.height(), bottom = -1, left = image_.width(), right = -1;
    for (int y = 0; y < image_.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image_.constScanLine(y));
        int x0 = 0;
        while (x0 < image_.width() && row[x0] == white) ++x0;
        if (x0 == image_.width()) continue;
        int x1 = image_.width() - 1;
        while (row[x1] == white) --x1;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, x0);
        right = std::max(right, x1);
    }
    // With nothing drawn, only the requested area is copied.
    if (bottom >= 0) part |= QRect(QPoint(left, top), QPoint(right, bottom));
    part = part.intersected(image_.rect());
    if (taken) *taken = QRectF(QPointF(part.topLeft()) / k_, QSizeF(part.size()) / k_);
    QImage out = image_.copy(part);
    // Carrying the resolution over keeps the copy's size in millimetres.
    out.setDotsPerMeterX(image_.dotsPerMeterX());
    out.setDotsPerMeterY(image_.dotsPerMeterY());
    return out;
}

// ---- PrinterSurface ------------------------------------------------------------------------

namespace {

// Every page is laid out on A4, in the printer's orientation, whatever paper the printer has.
QSizeF a4Sheet(const QPrinter &printer) {
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    // A4 is 210 by 297 mm, turned sideways for landscape.
    return printer.pageLayout().orientation() == QPageLayout::Landscape ? a4.transposed() : a4;
}

} // namespace

PrinterSurface::PrinterSurface(QPrinter &printer) : printer_(&printer) {
    // Device dots per millimetre: 600 dpi gives about 23.6.
    k_ = printer_->resolution() / 25.4;
}

// No margins and a full page put the millimetre origin at the sheet's corner.
PrinterSurface::PrinterSurface(const QString &pdfFile, bool landscape)
    : owned_(std::make_unique<QPrinter>(QPrinter::HighResolution)), printer_(owned_.get()) {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(pdfFile);
    printer_->setPageSize(QPageSize(QPageSize::A4));
    printer_->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer_->setFullPage(true);
    printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    k_ = printer_->resolution() / 25.4;
}

PrinterSurface::~PrinterSurface() { endDoc(); }

// The size is A4 whatever paper the printer has.
QSizeF PrinterSurface::sizeMm() const {
    return a4Sheet(*printer_);
}

double PrinterSurface::dpiY() const { return printer_->resolution(); }

QPainter *PrinterSurface::painter() {
    if (ended_) return nullptr;
    if (!painter_) {
        painter_ = std::make_unique<QPainter>();
        // When begin fails, ended_ stays set, so later calls return null and draw nothing without
        // trying again.
        if (!painter_->begin(printer_)) {
            painter_.reset();
            ended_ = true;
            return nullptr;
        }
        painter_->setRenderHint(QPainter::Antialiasing);
        // Millimetres are measured from the paper's corner, not from the printable area.
        const QRectF paper = printer_->pageLayout().fullRectPixels(printer_->resolution());
        const QRectF paint = printer_->pageLayout().paintRectPixels(printer_->resolution());
        // Shifts the origin from the printable area's corner to the paper's corner.
        QTransform toPaper = QTransform::fromTranslate(paper.left() - paint.left(), paper.top() - paint.top());
        // Another paper than A4 takes the whole sheet, scaled to fit and centred: nothing of
        // the page is cut, and nothing is laid out anew.
        const QSizeF sheet = sizeMm() * k_;
        // The smaller ratio fits the whole A4 sheet on the paper. It is applied only when it
        // differs from 1 by more than 0.1%. The scale acts first, then the centring shift, then
        // the shift to the paper's corner.
        const double fit = std::min(paper.width() / sheet.width(), paper.height() / sheet.height());
        if (std::abs(fit - 1) > 1e-3)
            toPaper = QTransform::fromScale(fit, fit)
                      * QTransform::fromTranslate((paper.width() - fit * sheet.width()) / 2,
                                                  (paper.height() - fit * sheet.height()) / 2)
                      * toPaper;
        painter_->setWorldTransform(toPaper);
    }
    return painter_.get();
}

void PrinterSurface::newPage() {
    // Before the first drawing there is no painter, so no empty leading page is emitted.
    if (painter_ && !ended_) printer_->newPage();
}

bool PrinterSurface::endDoc()
{
    // True when nothing was painted or ending succeeded. After this the surface draws nothing, and
    // a second call returns true.
    const bool finished = !painter_ || painter_->end();
    painter_.reset();
    ended_ = true;
    return finished;
}

} // namespace vnt
