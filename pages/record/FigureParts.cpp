// The pieces result page 1's figures are drawn from.
#include "pages/record/FigureParts.h"

#include "drawing/Surface.h"
#include "platform/errors.h"

namespace vnt::page1 {

// Widens each float to double, keeping the order and the length.
std::vector<double> toDoubles(const std::vector<float> &v) { return {v.begin(), v.end()}; }

// Hands the eleven settings to the drawing object in the order Axis lists them.
void xAxis(clsGRAFIK &g, const Axis &a)
{
    g.setEBOXMIN(a.boMin);
    g.setEBOXMAX(a.boMax);
    g.setEAXEX(a.axe);
    g.setESKTX(a.skt);
    g.setELXMIN(a.min);
    g.setELXDIFF(a.diff);
    g.setELXIT(a.it);
    g.setELXGIT(a.git);
    g.setELXZL(a.zl);
    g.setETEXTX(a.titel);
    g.setESKZX(a.format);
}

void yAxis(clsGRAFIK &g, const Axis &a)
{
    g.setEBOYMIN(a.boMin);
    g.setEBOYMAX(a.boMax);
    g.setEAXEY(a.axe);
    g.setESKTY(a.skt);
    g.setELYMIN(a.min);
    g.setELYDIFF(a.diff);
    g.setELYIT(a.it);
    g.setELYGIT(a.git);
    g.setELYZL(a.zl);
    g.setETEXTY(a.titel);
    g.setESKZY(a.format);
}

const Candidates &depthCandidates()
{
    // The same list is used twice, for it and for zl below.
    static const Liste it{1, 2, 3, 4, 5, 5, 3, 4, 5, 6, 7, 4, 3, 5, 3, 7, 4, 6, 5};
    // Built once on the first call. min has 20 entries starting at 0, diff has 19 starting at 1,
    // and every git entry is 1.
    static const Candidates c{{0, 1, 2, 3, 4, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 60, 70, 80, 90, 100},
                              {1, 2, 3, 4, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 60, 70, 80, 90, 100},
                              it,
                              Liste(19, 1),
                              it};
    return c;
}

// Copies figure 11's y lists, so the new axis matches figure 11's depth scale; boMin, boMax and
// skt are 0. Raises error 91 when there is no figure 11.
Axis depthAxis(const clsGRAFIK *g11, int16_t axe, const QString &titel, const QString &format)
{
    if (!g11)
        vnt::raise(91);
    return {0, 0, axe, 0, g11->ELYMIN(), g11->ELYDIFF(), g11->ELYIT(), g11->ELYGIT(), g11->ELYZL(), titel, format};
}

void drawTitle(clsGRAFIK &g, const QString &text, double y)
{
    // Size 9 with the -1 flag, for the bold title.
    g.SCHRIFTEINSTELLUNGEN(QString(), 9, -1, 0, 0, 0);
    g.TEXT(1, y, text, 2, 0, 0, 0);
}

void labelFont(clsGRAFIK &g) { g.SCHRIFTEINSTELLUNGEN(QString(), 7, 0, 0, 0, 0); }

void drawLine(clsGRAFIK &g, double x1, double y1, double x2, double y2)
{
    // A line is a polygon of two points.
    g.POLYGON({x1, x2}, {y1, y2}, 0, 0, 0, QString(), 0, 0, 0);
}

void drawCurve(clsGRAFIK &g, const std::vector<double> &x, const std::vector<double> &y)
{
    g.POLYGON(x, y, 0, 0, 0, QString(), 0, 0, 0);
}

Surface &surfaceOf(clsGRAFIK &g)
{
    if (!g.EOBJEKT())
        vnt::raise(91);
    return *g.EOBJEKT();
}

void opaqueText(clsGRAFIK &g, double x, double y, const QString &s, int16_t ko, int16_t arx, int16_t ary)
{
    // Raises error 91 before anything is drawn when the object has no target.
    Surface &t = surfaceOf(g);
    t.setFontTransparent(false);
    g.TEXT(x, y, s, ko, 0, arx, ary);
    // The font is left transparent afterwards, whatever it was before the call.
    t.setFontTransparent(true);
}

} // namespace vnt::page1
