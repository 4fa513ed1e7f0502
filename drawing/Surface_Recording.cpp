// The recording target: every primitive kept in millimetres, for the tests and the golden drawings
// to read back, with nothing painted.
#include "drawing/Surface.h"

namespace vnt {

// ---- RecordingSurface ----------------------------------------------------------------------

RecordingSurface::RecordingSurface(QSizeF sizeMm, double pixelsPerMm) : size_(sizeMm), k_(pixelsPerMm) {}

// Each stroke starts as a snapshot of the current state: fore colour, pen width, line style, fill
// colour and style, font and clip. A test therefore reads the state as it was when the primitive
// was drawn, not a later one. Each primitive then overwrites the fields it supplies itself.
Stroke RecordingSurface::base(Primitive k) const {
    Stroke s;
    s.kind = k;
    s.color = fore_;
    s.width = drawWidth_;
    s.style = drawStyle_;
    s.fillColor = fillColor_;
    s.fillStyle = fillStyle_;
    s.font = font_;
    s.clip = clip_;
    return s;
}

void RecordingSurface::line(QPointF a, QPointF b) {
    Stroke s = base(Primitive::Line);
    s.points = {a, b};
    log_.push_back(s);
}

void RecordingSurface::polyline(const QVector<QPointF> &pts) {
    Stroke s = base(Primitive::Polyline);
    s.points = pts;
    log_.push_back(s);
}

void RecordingSurface::rectangle(const QRectF &r, bool filled) {
    Stroke s = base(Primitive::Rectangle);
    // A rectangle is logged as two corners, top-left then bottom-right, so the reader rebuilds it
    // from the points alone.
    s.points = {r.topLeft(), r.bottomRight()};
    s.filled = filled;
    log_.push_back(s);
}

void RecordingSurface::fillRect(const QRectF &r, const QColor &c) {
    Stroke s = base(Primitive::FillRect);
    s.points = {r.topLeft(), r.bottomRight()};
    s.filled = true;
    // The colour given here replaces the surface's fill colour, and the style is always solid (0),
    // so the logged fill does not depend on the fill state.
    s.fillColor = c;
    s.fillStyle = 0;
    log_.push_back(s);
}

void RecordingSurface::polygon(const QVector<QPointF> &pts, bool filled) {
    Stroke s = base(Primitive::Polygon);
    s.points = pts;
    s.filled = filled;
    log_.push_back(s);
}

void RecordingSurface::ellipse(QPointF c, double rx, double ry, bool filled) {
    Stroke s = base(Primitive::Ellipse);
    s.points = {c};
    s.rx = rx;
    s.ry = ry;
    s.filled = filled;
    log_.push_back(s);
}

void RecordingSurface::arc(QPointF c, double r, double a0, double a1) {
    Stroke s = base(Primitive::Arc);
    s.points = {c};
    s.rx = s.ry = r;
    s.startRad = a0;
    s.endRad = a1;
    log_.push_back(s);
}

void RecordingSurface::text(QPointF topLeft, const QString &t, double angleDeg, const FontSpec &font) {
    Stroke s = base(Primitive::Text);
    s.points = {topLeft};
    s.text = t;
    // The font passed in replaces the snapshot's current font, since a text may be drawn in a font
    // other than the surface's.
    s.font = font;
    s.angle = angleDeg;
    s.filled = !fontTransparent_;   // an opaque text fills its cell first
    log_.push_back(s);
}

void RecordingSurface::pset(QPointF p) {
    Stroke s = base(Primitive::Point);
    s.points = {p};
    log_.push_back(s);
}

void RecordingSurface::clear() {
    // Clear is logged as a stroke of its own, so a reader can split the log there. Only the
    // current position returns to 0,0; colours, font and clip stay as they were.
    log_.push_back(base(Primitive::Clear));
    curX_ = curY_ = 0;
}

// Copies the matching strokes in log order; a kind never drawn gives an empty list.
std::vector<Stroke> RecordingSurface::strokes(Primitive kind) const {
    std::vector<Stroke> out;
    for (const Stroke &s : log_)
        if (s.kind == kind) out.push_back(s);
    return out;
}

QStringList RecordingSurface::texts() const {
    QStringList out;
    for (const Stroke &s : log_)
        if (s.kind == Primitive::Text) out << s.text;
    return out;
}

} // namespace vnt
