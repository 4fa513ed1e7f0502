// The legend beside a curve figure's plot.
#include "pages/common/FigureLegend.h"

#include "drawing/Surface.h"
#include "drawing/clsGRAFIK.h"
#include "platform/Guard.h"

#include <QRectF>
#include <algorithm>
#include <cmath>

namespace vnt {

namespace {

constexpr int16_t kTextSize = 7;    // points
constexpr double kGap = 2;          // millimetres between the plot and the strokes
constexpr double kStroke = 5;
constexpr double kTextGap = 1;      // between a stroke and its text
constexpr double kPitch = 3;        // between rows
constexpr double kFirstRow = 2.5;   // below the top of the plot
constexpr double kEnd = 1;          // after the widest text, before the box's edge

} // namespace

double legendMargin(const std::vector<LegendRow> &rows, double besides)
{
    FontSpec font;
    font.size = kTextSize;
    double widest = 0;
    for (const LegendRow &r : rows)
        widest = std::max(widest, measureTextMm(font, r.text).width());
    // Whole half millimetres: the margin is kept in the figure's frame, and a font measured a
    // hair wider on another machine should not change a stored frame.
    return std::ceil((besides + kGap + kStroke + kTextGap + widest + kEnd) * 2) / 2;
}

void drawLegendBeside(clsGRAFIK &g, const std::vector<LegendRow> &rows, double besides, Guard &guard)
{
    QRectF plot;
    if (!guard.step([&] {
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            g.KOORDTRANS(g.XMIN(), g.YMIN(), x1, y1);
            g.KOORDTRANS(g.XMAX(), g.YMAX(), x2, y2);
            plot = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
        }))
        return;
    const double left = plot.right() + besides + kGap;
    double y = plot.top() + kFirstRow;
    for (const LegendRow &r : rows) {
        if (!guard.step([&] {
                g.LINIENEINSTELLUNGEN(int16_t(r.style), 0.3, r.rgb);
                g.LINIE(left, y, left + kStroke, y, 0);
                g.SCHRIFTEINSTELLUNGEN(QString(), kTextSize, 0, 0, 0, 0);
                g.TEXT(left + kStroke + kTextGap, y, r.text, 0, 0, 0, 1);
            }))
            return;
        y += kPitch;
    }
}

} // namespace vnt
