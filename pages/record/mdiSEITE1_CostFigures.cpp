// Figures 15 and 16 of result page 1: the costs and the unit costs per metre over depth, in
// the breakdown the page's options choose, scaled by a power of ten.
#include "drawing/clsGRAFIK.h"
#include "pages/common/FigureDrawing.h"
#include "pages/common/FigureLegend.h"
#include "pages/common/PowerOfTen.h"
#include "pages/record/FigureParts.h"
#include "pages/record/mdiSEITE1.h"
#include "platform/errors.h"
#include "platform/ui.h"

namespace vnt {

using namespace page1;

namespace {

// The x-axis candidates of figure 15: kCostMin holds 14 entries and each other list 13, the count
// of the Liste(13, 1) passed beside them below.
const Liste kCostMin{0, 50, 100, 200, 300, 400, 500, 750, 1000, 2000, 4000, 6000, 8000, 9000};
const Liste kCostDiff{50, 100, 200, 300, 400, 500, 750, 1000, 2000, 4000, 6000, 8000, 9000};
const Liste kCostIT{5, 10, 8, 9, 8, 10, 3, 10, 8, 8, 6, 8, 9};
const Liste kCostZL{5, 5, 4, 3, 4, 5, 3, 5, 4, 4, 3, 4, 3};

} // namespace

// ---- figures 15 and 16: costs and unit costs ---------------------------------------------------

void mdiSEITE1::staffCostNote()
{
    // With a staff-cost mark of 1, every breakdown from 1 to 3 falls back to 0 after the note. For
    // example, K = 2 and KENKPG = 1 shows the box and leaves K = 0.
    if (D_.K >= 1 && D_.K <= 3 && D_.KENKPG == 1) {
        ui::MsgBox(QStringLiteral("HInweis die Personalkosten sind in den Gerätekosten inkludiert,\n"
                                  "und können daher nicht explizit angezeigt werden!"),
                   ui::vbOKOnly, QStringLiteral("HINWEIS!"));
        D_.K = 0;
    }
}

// Both cost figures share one routine; only figure 16 draws per metre.
void mdiSEITE1::BILD15(int OBJ, float XDL, float YDO) { costFigure(15, QStringLiteral("picBILD15"), OBJ, XDL, YDO); }
void mdiSEITE1::BILD16(int OBJ, float XDL, float YDO) { costFigure(16, QStringLiteral("picBILD16"), OBJ, XDL, YDO); }

void mdiSEITE1::costFigure(int figure, const QString &boxName, int OBJ, float XDL, float YDO)
{
    // Per metre changes the x-axis source, the curves, the point type and the unit in the title.
    const bool jeMeter = figure == 16;
    FigureDrawing fig(*this, figure, boxName, OBJ, XDL, YDO);
    if (!fig.begin())
        return;
    clsGRAFIK *g = fig.g;
    // The full default frame is written only after an evaluation.
    if (D_.BONEU
        && !fig.step([&] {
               writeFrame(figure, {{"OX", 1}, {"OY", -1}, {"RL", 10}, {"RO", 10}, {"RU", 11}, {"MYMX", 0},
                                   {"MY", MY_}, {"XMIN", 0}, {"YMIN", 0}, {"YMAX", YMAX_}});
           }))
        return;
    // MX and XMAX are zeroed on every draw, so the XMAX read back after SKALEN is the one SKALEN
    // left in the frame.
    if (!fig.step([&] { writeFrame(figure, {{"MX", 0}, {"XMAX", 0}}); }))
        return;
    if (!fig.bindTarget())
        return;
    if (!fig.draw([&] {
            if (jeMeter) {
                // Figure 16 takes its x-axis candidates from figure 15's drawing object, so figure
                // 15 must be drawn first; without it the draw fails with error 91.
                const clsGRAFIK *g15 = GRAFIK(15);
                if (!g15)
                    vnt::raise(91);
                xAxis(*g, {0, -1, 1, 0, g15->ELXMIN(), g15->ELXDIFF(), g15->ELXIT(), g15->ELXGIT(), g15->ELXZL(),
                            QString(), g15->ESKZX()});
            } else {
                xAxis(*g, {0, -1, 1, 0, kCostMin, kCostDiff, kCostIT, Liste(13, 1), kCostZL, QString(),
                            QStringLiteral("#,##0")});
            }
            yAxis(*g, depthAxis(GRAFIK(11), 1, QStringLiteral("z [m]"), QStringLiteral("#0")));
            g->setEPTYP(0);
            g->setEABL(0);
            g->setEABLN(0);
        }))
        return;
    // The note runs before the curves are built, so a K it resets to 0 is the breakdown that the
    // next line draws.
    if (!fig.draw([&] { staffCostNote(); }))
        return;
    CostCurves k = jeMeter ? unitCostCurves(D_, D_.K) : costCurves(D_, D_.K);
    std::vector<LegendRow> legende;
    for (const CostCurve &r : k.kurven)
        legende.push_back({r.legende, paletteRgb(r.farbe)});
    // The legend's width is reserved as the right margin before anything more is drawn.
    if (!fig.keepRightMargin(legendMargin(legende)))
        return;
    if (!k.titel.isEmpty() && !fig.draw([&] { g->setETEXTX(k.titel); }))
        return;
    int16_t n = 0;
    if (!fig.draw([&] {
            // The power n comes from the sums with 9000 as the bound, and the title names it with
            // the unit E or E/m.
            EXPONENT(k.summe, n, 9000);
            g->setETEXTX(g->ETEXTX() + potenzTitel(n, jeMeter ? QStringLiteral("E/m") : QStringLiteral("E")));
        }))
        return;
    if (!fig.draw([&] {
            // The axes are fitted to the sums over the layer depths.
            const std::vector<double> y = toDoubles(D_.Z);
            g->SKALEN(-1, &k.summe, &y);
        }))
        return;
    if (!fig.draw([&] {
            if (jeMeter) {
                drawTitle(*g, QStringLiteral("Einheitskosten"));
                return;
            }
            static const char *const zeilen[4][2] = {
                {"Geräte und Personalkosten", nullptr},
                {"Nach Arbeitszeitanteilen", "aufgeschlüsselte Personalkosten"},
                {"Nach Arbeitszeitanteilen", "aufgeschlüsselte. Gerätekosten"},
                {"Nach Gerätetypen", "aufgeschlüsselte Gerätekosten"},
            };
            // A K outside 0 to 3 draws no title lines.
            if (D_.K < 0 || D_.K > 3)
                return;
            drawTitle(*g, QString::fromUtf8(zeilen[D_.K][0]));
            if (zeilen[D_.K][1])
                drawTitle(*g, QString::fromUtf8(zeilen[D_.K][1]), 4.5);
        }))
        return;
    if (!fig.draw([&] { labelFont(*g); }))
        return;
    float xm = 0;
    if (!fig.draw([&] { xm = readFrame(figure, "XMAX"); }))
        return;
    // One horizontal line at each layer depth spans from 0 to the frame's XMAX.
    for (size_t i = 0; i < D_.Z.size(); ++i)
        if (!fig.draw([&] { drawLine(*g, 0, D_.Z[i], xm, D_.Z[i]); }))
            return;
    for (CostCurve &r : k.kurven) {
        if (!fig.draw([&] {
                g->LINIENEINSTELLUNGEN(0, 0.3, paletteRgb(r.farbe));
                // Each curve goes through EXPONENT with the n found for the sums.
                EXPONENT(r.werte, n, 0);
                g->setEPTYP(jeMeter ? 5 : 0);
                drawCurve(*g, r.werte, k.tiefe);
                g->setEPTYP(0);
            }))
            return;
    }
    drawLegendBeside(*g, legende, 0, fig.guard);
    // Font and line settings are reset after the legend; finish follows whether or not this draw
    // succeeds.
    fig.draw([&] {
        g->SCHRIFTEINSTELLUNGEN(QString(), 0, 0, 0, 0, 0);
        g->LINIENEINSTELLUNGEN(0, 0, 0);
    });
    fig.finish();
}

} // namespace vnt
