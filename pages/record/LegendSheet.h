// The legend of result page 1 as the printed sheet holds it. A legend taller than its box
// draws its rows closer, down to where its texts would have to be set smaller than 5 pt; then
// it sets the device and rock rows in two columns side by side; only where even that does not
// fit does it show the first rows of each list, and says which.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace vnt {

class clsGRAFIK;
class FigureDrawing;
struct LegendList;

namespace page1 {

struct LegendenBlatt {
    double faktor = 1;      // the rows below the title move closer by this
    int UBK = 0, UBR = 0;   // the last device and rock rows shown
    int spalten = 1;        // device and rock rows in one column, or in two side by side
    int16_t groesse = 7;    // the size of the texts below the title
};

// The legend's layout on a sheet whose box is `hoehe` mm high, for UBK + 1 devices and
// UBR + 1 rocks.
LegendenBlatt legendenBlatt(double hoehe, int UBK, int UBR);

// Two columns hold, one after the other, the devices' heading, the devices, the rocks'
// heading and the rocks: the first entry of the second column, which a heading never ends,
// and the rows of the longer column.
int zweiSpaltenBruch(int geraete, int gesteine);
int zweiSpaltenZeilen(int geraete, int gesteine);

// A key that begins at x and should end within `breite` mm: narrower down to 60 %, then
// smaller down to 5 pt, then narrower still; never cut, never over the text beside it.
void legendKey(clsGRAFIK &g, double x, double y, const QString &key, double breite);

// The device and rock rows of a one-column legend, the devices from 7 mm below the figure's
// top and the rocks 5 mm below them, at the heights `zeile` gives; false once the figure was
// left.
bool drawOneColumnLists(FigureDrawing &fig, clsGRAFIK &g, const LegendList &geraete, const LegendList &gesteine,
                        const LegendenBlatt &blatt, const std::function<double(double)> &zeile);

// The device and rock rows of a two-column legend, each column `breite` mm wide, the rows at
// the heights `zeile` gives for the one-column layout's y; false once the figure was left.
bool drawTwoColumnLists(FigureDrawing &fig, clsGRAFIK &g, const LegendList &geraete, const LegendList &gesteine,
                        const LegendenBlatt &blatt, const std::function<double(double)> &zeile, double breite);

}   // namespace page1

}   // namespace vnt
