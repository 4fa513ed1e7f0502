// The figure engine of the multiple-evaluation pages: one procedure draws every curve figure
// from its description, one the strip of combination numbers. Each runs its steps under the figure's error box: OK goes on with the next step, Cancel leaves the
// figure as far as it was drawn.
#include "pages/multiple/MultiplePage.h"

#include "drawing/clsGRAFIK.h"
#include "pages/common/FigureDrawing.h"
#include "pages/common/FigureLegend.h"
#include "pages/common/PowerOfTen.h"
#include "platform/Guard.h"
#include "platform/errors.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vnt {

namespace {

void polyline(clsGRAFIK &g, const std::vector<double> &x, const std::vector<double> &y)
{
    g.POLYGON(x, y, 0, 0, 0, QString(), 0, 0, 0);
}

// Millimetres right of the first figure's plot that its strip of combination numbers takes; a
// legend of the first figure stands after them.
constexpr double kStripRoom = 9;

bool hasLegend(const std::vector<CurveSeries> &series)
{
    return series.size() > 1 || (!series.empty() && !series.front().label.isEmpty());
}

std::vector<LegendRow> legendRows(const std::vector<CurveSeries> &series)
{
    std::vector<LegendRow> rows;
    for (size_t k = 0; k < series.size(); ++k)
        rows.push_back({series[k].label, paletteRgb(series[k].colour), seriesLineStyle(series, k)});
    return rows;
}

// The right margin: the strip's room beside the first figure, room for the last number of the
// value axis beside the others, and beside either the legend where there is one.
double rightMargin(const CurveFigure &f, const std::vector<CurveSeries> &series)
{
    const double besides = f.ownsDepthAxis ? kStripRoom : 0;
    if (!hasLegend(series))
        return f.ownsDepthAxis ? 11 : 5;
    return legendMargin(legendRows(series), besides);
}

// Where the strip's labels stand: each combination's label depth (depth units), which
// combinations are labelled, and the labels' size.
struct StripLabels {
    std::vector<float> P;
    std::vector<bool> shown;
    int16_t size = 7;
};

constexpr double kLabelPitch = 3.5;   // millimetres between labels where the plot has room

double labelHeight(int16_t size)
{
    FontSpec f;
    f.size = size;
    return measureTextMm(f, QStringLiteral("0")).height();
}

// The plot of `height` mm holds `labels` labels `pitch` mm apart at most, and no closer than
// they are high: the pitch, or nothing where even that is too close.
std::optional<double> pitchFor(int labels, double height, double labelHigh)
{
    const double pitch = labels > 1 ? std::min(kLabelPitch, height / (labels - 1)) : kLabelPitch;
    return pitch >= labelHigh ? std::optional<double>(pitch) : std::nullopt;
}

// Labels keep 3.5 mm apart: one too close to the label before it goes that far below it, and
// its slanted leader still points at its own depth. Labels that would fall below the plot's
// lower edge, the value axis, move up, each that far above the next. A plot too short for that
// brings its labels closer, down to their own height, then sets them smaller, down to 5 pt;
// beyond that every second (third, ...) combination is labelled, the first of them always.
StripLabels stripLabels(const std::vector<double> &SDEZ, const std::vector<bool> &found, float MY, float YMAX)
{
    const size_t n = std::min(SDEZ.size(), found.size());
    StripLabels out;
    out.shown.assign(found.begin(), found.begin() + std::ptrdiff_t(n));
    const int labels = int(std::count(out.shown.begin(), out.shown.end(), true));
    const double height = MY > 0 ? YMAX / MY : 0;
    std::optional<double> pitch;
    int stride = 0;
    while (!pitch && stride < std::max(labels, 1)) {
        ++stride;
        for (int16_t size : {7, 6, 5}) {
            out.size = size;
            if ((pitch = pitchFor((labels + stride - 1) / stride, height, labelHeight(size))))
                break;
        }
    }
    if (!pitch)
        pitch = labelHeight(out.size);
    if (stride > 1)
        for (size_t c = 0, i = 0; c < n; ++c)
            if (out.shown[c])
                out.shown[c] = i++ % size_t(stride) == 0;
    const float ABST = float(MY * *pitch);
    out.P.assign(n, 0.0f);
    for (size_t c = 0; c < n; ++c) {
        if (c == 0)
            out.P[0] = float(SDEZ[0]);
        else if (!out.shown[c])
            out.P[c] = out.P[c - 1];
        else if (float(SDEZ[c]) - out.P[c - 1] > ABST)
            out.P[c] = float(SDEZ[c]);
        else
            out.P[c] = out.P[c - 1] + ABST;
    }
    float lowest = YMAX;
    for (size_t c = n; c-- > 0;)
        if (out.shown[c]) {
            out.P[c] = std::min(out.P[c], lowest);
            lowest = out.P[c] - ABST;
        }
    return out;
}

} // namespace

void MultiplePage::EXPONENT(std::vector<double> &X, int16_t &N, float GRENZE)
{
    vnt::EXPONENT(X, N, GRENZE, exponentTitle_);
}

void MultiplePage::copyDepthAxis(clsGRAFIK &to, int firstFigure)
{
    const clsGRAFIK *first = GRAFIK(firstFigure);
    if (!first)
        vnt::raise(91);
    to.setELYMIN(first->ELYMIN());
    to.setELYDIFF(first->ELYDIFF());
    to.setELYIT(first->ELYIT());
    to.setELYGIT(first->ELYGIT());
    to.setELYZL(first->ELYZL());
    to.setETEXTY(first->ETEXTY());
    to.setESKZY(first->ESKZY());
}

void MultiplePage::withoutAxes(clsGRAFIK &g, const AxisLists &x, int depthFrom)
{
    g.setEBOXMIN(0);
    g.setEBOXMAX(0);
    g.setEAXEX(0);
    g.setESKTX(0);
    g.setELXMIN(x.min);
    g.setELXDIFF(x.diff);
    g.setELXIT(x.it);
    g.setELXGIT(x.git);
    g.setELXZL(x.zl);
    g.setETEXTX(QString());
    g.setESKZX(QString());
    g.setEBOYMIN(0);
    g.setEBOYMAX(0);
    g.setEAXEY(0);
    g.setESKTY(0);
    if (depthFrom) {
        copyDepthAxis(g, depthFrom);
    } else {
        g.setELYMIN({0, 1});
        g.setELYDIFF({1});
        g.setELYIT({1});
        g.setELYGIT({1});
        g.setETEXTY(QString());
        g.setESKZY(QString());
    }
    g.setEPTYP(0);
    g.setEABL(0);
    g.setEABLN(0);
}

// ---- curve figures --------------------------------------------------------------------------

void MultiplePage::drawCurveFigure(const CurveFigure &f, int OBJ, float XDL, float YDO)
{
    FigureDrawing fig(*this, f.number, f.box, OBJ, XDL, YDO);
    // The first figure scales the depths once after they were read; later drawings keep them.
    if (f.ownsDepthAxis && depth_.EXP == 0 && !fig.step([&] { EXPONENT(depth_.SDEZ, depth_.EXP, 100); }))
        return;
    if (!fig.begin())
        return;
    clsGRAFIK *g = fig.g;
    if (!writeCurveFrame(fig, f))
        return;
    if (!fig.bindTarget())
        return;
    if (!fig.step([&] { setCurveAxes(*g, f); }))
        return;
    std::vector<CurveSeries> series;
    if (!readCurveSeries(fig, f, series))
        return;
    if (!fig.keepRightMargin(rightMargin(f, series)))
        return;
    if (!drawScalesAndBandLines(fig, f, series))
        return;
    drawSeries(*g, f, series, fig.guard);
    if (fig.guard.left())
        return;
    if (!fig.step([&] {
            g->LINIENEINSTELLUNGEN(0, 0, 0);
            g->SCHRIFTEINSTELLUNGEN(QString(), 0, 0, 0, 0, 0);
        }))
        return;
    fig.finish();
    if (f.then)
        f.then(OBJ, XDL, YDO);
}

bool MultiplePage::writeCurveFrame(FigureDrawing &fig, const CurveFigure &f)
{
    // The first figure's depth range follows the data on every drawing; the later ones take
    // its scale and end, so that their bars stand at the same depths.
    if (BONEU && !fig.step([&] {
            if (f.ownsDepthAxis)
                writeFrame(f.number, {{"OX", 1}, {"OY", -1}, {"RL", 10}, {"RO", 7}, {"RU", 11}, {"MYMX", 0},
                                      {"XMIN", 0}, {"XMAX", 0}, {"YMIN", 0}});
            else
                writeFrame(f.number, {{"OX", 1}, {"OY", -1}, {"RL", 10}, {"RO", 7}, {"RU", 11}, {"MYMX", 0},
                                      {"XMIN", 0}, {"YMIN", 0}});
        }))
        return false;
    return fig.step([&] {
        if (f.ownsDepthAxis)
            writeFrame(f.number, {{"YMAX", 0}, {"MX", 0}, {"MY", 0}});
        else
            writeFrame(f.number, {{"MY", depth_.MY}, {"YMAX", depth_.YMAX}, {"MX", 0}, {"XMAX", 0}});
    });
}

void MultiplePage::setCurveAxes(clsGRAFIK &g, const CurveFigure &f)
{
    g.setEBOXMIN(0);
    g.setEBOXMAX(-1);
    g.setEAXEX(1);
    g.setESKTX(0);
    if (f.copyXFrom) {
        const clsGRAFIK *from = GRAFIK(f.copyXFrom);
        if (!from)
            vnt::raise(91);
        g.setELXMIN(from->ELXMIN());
        g.setELXDIFF(from->ELXDIFF());
        g.setELXIT(from->ELXIT());
        g.setELXGIT(from->ELXGIT());
        g.setELXZL(from->ELXZL());
        g.setESKZX(from->ESKZX());
    } else {
        g.setELXMIN(f.x.min);
        g.setELXDIFF(f.x.diff);
        g.setELXIT(f.x.it);
        g.setELXGIT(f.x.git);
        g.setELXZL(f.x.zl);
        if (!f.costScale)
            g.setETEXTX(f.xTitle);
        g.setESKZX(f.xFormat);
    }
    g.setEBOYMIN(0);
    g.setEBOYMAX(f.ownsDepthAxis ? -1 : 0);
    g.setEAXEY(1);
    g.setESKTY(0);
    if (f.ownsDepthAxis) {
        const AxisLists &d = depthLists();
        g.setELYMIN(d.min);
        g.setELYDIFF(d.diff);
        g.setELYIT(d.it);
        g.setELYGIT(d.git);
        g.setELYZL(d.zl);
        g.setETEXTY(depthTitle(depth_.EXP));
        g.setESKZY(QStringLiteral("#0"));
    } else {
        copyDepthAxis(g, f.depthFrom);
    }
    g.setEPTYP(0);
    g.setEABL(0);
    g.setEABLN(0);
}

bool MultiplePage::readCurveSeries(FigureDrawing &fig, const CurveFigure &f, std::vector<CurveSeries> &series)
{
    if (!fig.step([&] {
            if (f.series)
                series = f.series(depth_);
        }))
        return false;
    const size_t n = depth_.SDEZ.size();
    for (CurveSeries &s : series)
        s.values.resize(n, 0.0);
    if (series.empty())
        series.push_back({std::vector<double>(n, 0.0), QString(), 0});
    if (!f.costScale)
        return true;
    clsGRAFIK *g = fig.g;
    int16_t power = 0;
    if (!fig.step([&] {
            EXPONENT(series.back().values, power, 9000);
            g->setETEXTX(f.costScale->prefix + potenzTitel(power, f.costScale->unit));
        }))
        return false;
    for (size_t k = 0; k + 1 < series.size(); ++k)
        if (!fig.step([&] { EXPONENT(series[k].values, power, 0); }))
            return false;
    return true;
}

bool MultiplePage::drawScalesAndBandLines(FigureDrawing &fig, const CurveFigure &f,
                                          const std::vector<CurveSeries> &series)
{
    clsGRAFIK *g = fig.g;
    const size_t n = depth_.SDEZ.size();
    // A page without combinations still draws its empty frame.
    const std::vector<double> none{0};
    if (!fig.step([&] {
            const std::vector<double> &x = n ? series.back().values : none;
            const std::vector<double> &y = n ? depth_.SDEZ : none;
            g->SKALEN(-1, &x, &y);
        }))
        return false;
    if (!f.title.isEmpty() && !fig.step([&] {
            g->SCHRIFTEINSTELLUNGEN(QString(), 9, -1, 0, 0, 0);
            g->TEXT(1, 1, f.title, 2, 0, 0, 0);
        }))
        return false;
    if (!fig.step([&] { g->SCHRIFTEINSTELLUNGEN(QString(), 7, 0, 0, 0, 0); }))
        return false;
    float XMAX = 0;
    if (!fig.step([&] {
            if (f.ownsDepthAxis) {
                depth_.MY = readFrame(f.number, "MY");
                depth_.YMAX = readFrame(f.number, "YMAX");
            }
            XMAX = readFrame(f.number, "XMAX");
        }))
        return false;
    for (size_t c = 0; c < n; ++c)
        if (!fig.step([&] { polyline(*g, {0, XMAX}, {depth_.SDEZ[c], depth_.SDEZ[c]}); }))
            return false;
    return true;
}

void MultiplePage::drawSeries(clsGRAFIK &g, const CurveFigure &f, const std::vector<CurveSeries> &series,
                              Guard &guard)
{
    if (!hasLegend(series)) {
        // One plain series: drawn in the hairline the axes left.
        guard.step([&] {
            g.setEPTYP(5);
            polyline(g, series.front().values, depth_.SDEZ);
        });
        return;
    }
    // The legend stands beside the plot, clear of every band line and outline.
    g.setEPTYP(5);
    for (size_t k = 0; k < series.size(); ++k)
        if (!guard.step([&] {
                g.LINIENEINSTELLUNGEN(int16_t(seriesLineStyle(series, k)), 0.3, paletteRgb(series[k].colour));
                polyline(g, series[k].values, depth_.SDEZ);
            }))
            return;
    g.setEPTYP(0);
    drawLegendBeside(g, legendRows(series), f.ownsDepthAxis ? kStripRoom : 0, guard);
    g.setEPTYP(5);
}

// ---- strip of combination numbers -------------------------------------------------------------

void MultiplePage::drawStrip(const StripFigure &s, const std::vector<bool> &found, int OBJ, float XDL, float YDO)
{
    FigureDrawing fig(*this, s.number, s.box, OBJ, XDL, YDO);
    if (!fig.begin(false))
        return;
    clsGRAFIK *g = fig.g;
    if (!setUpStrip(fig, s))
        return;
    const StripLabels labels = stripLabels(depth_.SDEZ, found, depth_.MY, depth_.YMAX);
    if (labels.size != 7 && !fig.step([&] { g->SCHRIFTEINSTELLUNGEN(QString(), labels.size, 0, 0, 0, 0); }))
        return;
    const std::vector<double> &SDEZ = depth_.SDEZ;
    for (size_t c = 0; c < labels.P.size(); ++c) {
        if (!labels.shown[c])
            continue;
        const float P = labels.P[c];
        if (!fig.step([&] {
                polyline(*g, {0, 2}, {SDEZ[c], P});
                polyline(*g, {2, 5}, {P, P});
                g->TEXT(2.5, P, QString::number(c), 1, 0, 0, 2);
            }))
            return;
    }
    fig.finish();
}

bool MultiplePage::setUpStrip(FigureDrawing &fig, const StripFigure &s)
{
    clsGRAFIK *g = fig.g;
    PictureBox *box = fig.box;
    if (BONEU && !fig.step([&] {
            writeFrame(s.number, {{"OX", 1}, {"OY", -1}, {"RR", 0}, {"RO", 7}, {"RU", 11}, {"MX", 1}, {"MYMX", 0},
                                  {"XMIN", 0}, {"XMAX", 10}, {"YMIN", 0}});
        }))
        return false;
    // The strip begins the first figure's right margin, wherever the box's width puts it and
    // whatever room a legend takes after it.
    if (!fig.step([&] {
            if (!box)
                vnt::raise(91);
            const float margin = readFrame(s.firstFigure, "RR");
            writeFrame(s.number, {{"MY", depth_.MY}, {"YMAX", depth_.YMAX}, {"RL", box->sizeMm().width() - margin}});
        }))
        return false;
    if (!fig.bindTarget())
        return false;
    if (!fig.step([&] { withoutAxes(*g, {{0, 10}, {10}, {10}, {10}, {0}}, s.firstFigure); }))
        return false;
    if (!fig.step([&] { g->SKALEN(-1); }))
        return false;
    return fig.step([&] {
        g->SCHRIFTEINSTELLUNGEN(QString(), 7, 0, 0, 0, 0);
        g->LINIENEINSTELLUNGEN(0, 0, 0);
    });
}

} // namespace vnt
