// Where a curve figure's legend stands: beside the plot, right of it (and right of whatever else
// the figure keeps there), its first row a little below the top of the plot. The figure's right
// margin is widened to hold it, so that the legend covers no curve, band, separator or number
// however the data fall, and no line runs through its texts; the same on screen and on paper.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace vnt {

class clsGRAFIK;
class Guard;

// One row: a stroke in the series' colour and line style, and its text.
struct LegendRow {
    QString text;
    qint64 rgb = 0;
    int style = 0;
};

// The right margin in millimetres of a figure whose legend has these rows, after `besides` mm
// right of the plot that something else takes.
double legendMargin(const std::vector<LegendRow> &rows, double besides = 0);

// Draws the rows beside the plot of `g`'s scale, `besides` mm right of it, each row one step.
void drawLegendBeside(clsGRAFIK &g, const std::vector<LegendRow> &rows, double besides, Guard &guard);

} // namespace vnt
