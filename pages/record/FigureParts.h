// The pieces result page 1's figures are drawn from: axes in the drawing object's eleven
// settings, titles, lines and curves, and texts that stay readable over curves.
#pragma once

#include "drawing/clsGRAFIK.h"

#include <QString>
#include <vector>

namespace vnt {

class Surface;

namespace page1 {

using Liste = clsGRAFIK::Liste;

std::vector<double> toDoubles(const std::vector<float> &v);

// The eleven settings of one axis, in the order they are given to the drawing object.
struct Axis {
    int16_t boMin, boMax, axe, skt;
    Liste min, diff, it, git, zl;
    QString titel, format;
};
void xAxis(clsGRAFIK &g, const Axis &a);
void yAxis(clsGRAFIK &g, const Axis &a);
// The candidate lists of the profile's depth axis; figure 12's time axis takes them too.
struct Candidates {
    Liste min, diff, it, git, zl;
};
const Candidates &depthCandidates();

// A depth axis on figure 11's candidate lists.
Axis depthAxis(const clsGRAFIK *g11, int16_t axe, const QString &titel, const QString &format);

// The figure's bold title at y mm, and the font of its labels.
void drawTitle(clsGRAFIK &g, const QString &text, double y = 1);
void labelFont(clsGRAFIK &g);
void drawLine(clsGRAFIK &g, double x1, double y1, double x2, double y2);
void drawCurve(clsGRAFIK &g, const std::vector<double> &x, const std::vector<double> &y);

// The object's target; error 91 without one.
Surface &surfaceOf(clsGRAFIK &g);
// A level text stays readable where curves and lines cross it: its cell is filled
// with the box's colour before the text is drawn.
void opaqueText(clsGRAFIK &g, double x, double y, const QString &s, int16_t ko, int16_t arx, int16_t ary);

} // namespace page1

} // namespace vnt
