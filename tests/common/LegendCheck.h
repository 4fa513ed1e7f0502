// Whether a figure's legend hides or is struck through by anything, judged on the recording
// surface: a legend row is a horizontal stroke of 5 mm with a text beginning 1 mm right of it
// and centred on it, rows 3 mm apart make one legend, and nothing but the legend's own rows may
// reach into the rectangle they take, nor into a ground filled under them.
#pragma once

#include "drawing/Surface.h"
#include "record/LookSupport.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace vnt::test {

namespace legend_detail {

// Whether the segment a-b runs through the inside of r (its edges aside), clipped exactly.
inline bool segmentEnters(QPointF a, QPointF b, const QRectF &r)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] <= 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF from = a + (b - a) * t0, to = a + (b - a) * t1;
    // A touch of a corner or an edge is no crossing.
    const QPointF mid = (from + to) / 2;
    return mid.x() > r.left() && mid.x() < r.right() && mid.y() > r.top() && mid.y() < r.bottom();
}

// Whether the primitive draws anything inside r.
inline bool reachesInto(const Stroke &s, const QRectF &r)
{
    const QVector<QPointF> &p = s.points;
    switch (s.kind) {
    case Primitive::Line:
    case Primitive::Polyline:
        for (int i = 1; i < p.size(); ++i)
            if (segmentEnters(p[i - 1], p[i], r))
                return true;
        return false;
    case Primitive::Polygon:
    case Primitive::Rectangle: {
        QVector<QPointF> ring = p;
        if (s.kind == Primitive::Rectangle && p.size() == 2)
            ring = {p[0], QPointF(p[1].x(), p[0].y()), p[1], QPointF(p[0].x(), p[1].y())};
        if (s.filled && strokeBounds(s).intersects(r))
            return true;
        for (int i = 0; i < ring.size(); ++i)
            if (segmentEnters(ring[i], ring[(i + 1) % ring.size()], r))
                return true;
        return false;
    }
    case Primitive::Point: return !p.isEmpty() && r.contains(p[0]);
    case Primitive::Clear:
    case Primitive::FillRect: return false;
    default: return strokeBounds(s).intersects(r);
    }
}

inline bool isLegendStroke(const Stroke &k)
{
    if (k.kind != Primitive::Line || k.points.size() != 2 || std::abs(k.points[0].y() - k.points[1].y()) > 1e-6)
        return false;
    return std::abs(std::abs(k.points[1].x() - k.points[0].x()) - 5) < 0.3;
}

} // namespace legend_detail

// One legend as drawn: its texts from top to bottom, the rectangle its rows take, and which
// primitives of the log are its own.
struct DrawnLegend {
    QStringList labels;
    QRectF box;
    std::vector<size_t> own;
};

// The legends in a figure's log.
inline std::vector<DrawnLegend> drawnLegends(const std::vector<Stroke> &log)
{
    struct Row {
        size_t stroke, text;
        QRectF strokeBox, textBox;
    };
    std::vector<Row> rows;
    for (size_t t = 0; t < log.size(); ++t) {
        const Stroke &k = log[t];
        if (k.kind != Primitive::Text || k.angle != 0 || k.text.trimmed().isEmpty())
            continue;
        const QRectF cell = strokeBounds(k);
        for (size_t l = 0; l < log.size(); ++l) {
            const Stroke &s = log[l];
            if (!legend_detail::isLegendStroke(s))
                continue;
            const double right = std::max(s.points[0].x(), s.points[1].x());
            const double gap = cell.left() - right;
            if (std::abs(gap - 1) < 0.15 && std::abs(s.points[0].y() - cell.center().y()) < 0.3) {
                rows.push_back({l, t, strokeBounds(s), cell});
                break;
            }
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.textBox.top() < b.textBox.top(); });
    std::vector<DrawnLegend> out;
    std::vector<QRectF> lastStroke;
    for (const Row &r : rows) {
        DrawnLegend *into = nullptr;
        for (size_t i = 0; i < out.size() && !into; ++i)
            if (std::abs(lastStroke[i].left() - r.strokeBox.left()) < 0.05
                && std::abs(lastStroke[i].right() - r.strokeBox.right()) < 0.05
                && r.strokeBox.top() - lastStroke[i].top() < 4)
                into = &out[i];
        if (!into) {
            out.push_back({{}, r.strokeBox, {}});
            lastStroke.push_back(r.strokeBox);
            into = &out.back();
        }
        into->labels << log[r.text].text;
        into->box = into->box.united(r.strokeBox).united(r.textBox);
        into->own.push_back(r.stroke);
        into->own.push_back(r.text);
        lastStroke[size_t(into - out.data())] = r.strokeBox;
    }
    return out;
}

// Nothing but the legends' own rows lies in the rectangle they take or in a ground filled under
// them: no curve, band, separator, axis or number is hidden by a legend or strikes through it.
// `found`, when given, receives how many legends the log holds.
inline ::testing::AssertionResult legendsStandClear(const std::vector<Stroke> &log, int *found = nullptr)
{
    const std::vector<DrawnLegend> legends = drawnLegends(log);
    if (found)
        *found = int(legends.size());
    for (const DrawnLegend &l : legends) {
        std::vector<QRectF> taken{l.box};
        for (const Stroke &k : log)
            if (k.kind == Primitive::FillRect && k.points.size() >= 2) {
                const QRectF ground = QRectF(k.points[0], k.points[1]).normalized();
                if (ground.intersects(l.box))
                    taken.push_back(ground);
            }
        QStringList under;
        for (size_t i = 0; i < log.size(); ++i) {
            if (std::find(l.own.begin(), l.own.end(), i) != l.own.end())
                continue;
            const bool in = std::any_of(taken.begin(), taken.end(), [&](const QRectF &r) {
                return legend_detail::reachesInto(log[i], r.adjusted(0.05, 0.05, -0.05, -0.05));
            });
            if (!in)
                continue;
            const QRectF b = strokeBounds(log[i]);
            under << QStringLiteral("primitive %1 '%2' (%3, %4)-(%5, %6)")
                         .arg(int(log[i].kind))
                         .arg(log[i].text)
                         .arg(b.left())
                         .arg(b.top())
                         .arg(b.right())
                         .arg(b.bottom());
        }
        if (!under.isEmpty())
            return ::testing::AssertionFailure()
                   << "the legend " << l.labels.join(QLatin1Char('/')).toStdString() << " at (" << l.box.left() << ", "
                   << l.box.top() << ")-(" << l.box.right() << ", " << l.box.bottom() << ") takes the place of "
                   << under.size() << " other primitives: " << under.mid(0, 3).join(QLatin1String("; ")).toStdString();
    }
    return ::testing::AssertionSuccess();
}

// A series of the one figure recorded in `s`, as its legend row and its outline show it: the
// legend stroke that ends 1 mm before the row's text and every stroke in the series' colour
// have that colour and line style.
inline ::testing::AssertionResult seriesDrawnAs(const RecordingSurface &s, const QString &label, const QColor &colour,
                                                int style)
{
    const std::vector<Stroke> &log = s.strokes();
    const Stroke *text = nullptr;
    for (const Stroke &k : log)
        if (k.kind == Primitive::Text && k.text == label)
            text = &k;
    if (!text)
        return ::testing::AssertionFailure() << "no legend text " << label.toStdString();
    const QRectF box(text->points[0], measureTextMm(text->font, text->text));
    const Stroke *stroke = nullptr;
    for (const Stroke &k : log)
        if (k.kind == Primitive::Line && std::abs(k.points[0].y() - box.center().y()) < 0.6 &&
            std::abs(k.points[1].y() - k.points[0].y()) < 1e-6 &&
            std::abs(std::max(k.points[0].x(), k.points[1].x()) - (box.left() - 1)) < 0.05)
            stroke = &k;
    if (!stroke)
        return ::testing::AssertionFailure() << "no legend stroke before " << label.toStdString();
    if (stroke->color != colour || stroke->style != style)
        return ::testing::AssertionFailure() << "the legend stroke of " << label.toStdString() << " is "
                                             << stroke->color.name().toStdString() << " in style " << stroke->style;
    int outline = 0;
    for (const Stroke &k : log) {
        if ((k.kind != Primitive::Line && k.kind != Primitive::Polyline) || k.color != colour || &k == stroke)
            continue;
        ++outline;
        if (k.style != style)
            return ::testing::AssertionFailure() << "a stroke of " << label.toStdString() << " is in style "
                                                 << k.style;
    }
    if (outline == 0)
        return ::testing::AssertionFailure() << "no outline of " << label.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace vnt::test
