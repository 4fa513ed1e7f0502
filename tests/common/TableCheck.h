// Whether a drawn table keeps its texts in their cells, judged on the recording of the target
// it drew on: no body text reaches over a rule of its row or the table's frame, and none is
// set smaller than paper still reads.
#pragma once

#include "drawing/Surface.h"
#include "drawing/clsTABELLE.h"

#include <QStringList>

namespace vnt::test {

// The body texts of the table `x` last drew, among the recorded `strokes` of its target, that
// cross a rule or the frame, or are set below `smallest` points, described.
inline QStringList bodyTextsOutOfTheirCells(const std::vector<Stroke> &strokes, const clsTABELLE &x,
                                            double smallest = 5)
{
    const double x0 = x.EXDL() + x.ERL(), y0 = x.EYDO() + x.ERO();
    const double top = y0 + x.KOPFHOEHE(), bottom = top + x.RUMPFHOEHE() + 1;
    QList<double> rules{x0};
    const VariantList widths = x.ELSB().value_or(VariantList());
    const VariantList grid = x.ELGIT().value_or(VariantList());
    double at = x0;
    for (int i = 0; i < widths.size(); ++i) {
        at += widths[i].toDouble();
        rules << at;
        if (i < grid.size() && grid[i].toDouble() == 2)
            rules << at + 0.5;
    }
    QStringList out;
    for (const Stroke &k : strokes) {
        if (k.kind != Primitive::Text)
            continue;
        const QRectF r(k.points[0], measureTextMm(k.font, k.text));
        if (r.center().y() < top || r.center().y() > bottom || r.center().x() < x0 || r.center().x() > at)
            continue;
        for (double rule : rules)
            if (r.left() < rule - 1e-6 && r.right() > rule + 1e-6)
                out << QStringLiteral("'%1' over the rule at %2 mm").arg(k.text).arg(rule - x0);
        if (k.font.size < smallest)
            out << QStringLiteral("'%1' at %2 pt").arg(k.text).arg(k.font.size);
    }
    return out;
}

}   // namespace vnt::test
