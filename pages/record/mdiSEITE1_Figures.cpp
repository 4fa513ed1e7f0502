// The figures of result page 1 over depth and its legend: drilling time, advance rate with
// crew. Each draws through one drawing object on its picture box or on the sheet; the depth
// figures share the depth scale that the profile (mdiSEITE1_Profile.cpp) found. The cost
// figures are drawn in mdiSEITE1_CostFigures.cpp.
#include "drawing/Markup.h"
#include "drawing/clsGRAFIK.h"
#include "pages/common/FigureDrawing.h"
#include "pages/common/FigureLegend.h"
#include "pages/record/FigureParts.h"
#include "pages/record/LegendSheet.h"
#include "pages/record/mdiSEITE1.h"
#include "platform/NumberFormat.h"
#include "platform/errors.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace vnt {

using namespace page1;

namespace {

const Liste kRateMin{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 18, 20, 25, 30, 40, 50, 75, 100};
const Liste kRateDiff{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 18, 20, 25, 30, 40, 50, 75, 100};
const Liste kRateIT{5, 4, 6, 4, 5, 6, 7, 4, 6, 5, 11, 6, 7, 5, 8, 6, 5, 5, 6, 8, 10, 5, 10};
const Liste kRateZL{5, 4, 3, 4, 5, 3, 1, 4, 3, 5, 1, 3, 2, 5, 4, 3, 5, 5, 3, 4, 5, 5, 5};

const Liste kPersonMin{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 18, 20, 25, 30, 35, 40, 45, 50, 55, 60,
                       65, 70, 75, 100, 150, 300, 500, 750, 1000};
const Liste kPersonDiff{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 18, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65,
                        70, 75, 100, 150, 300, 500, 750, 1000};
const Liste kPersonIT{1, 2, 3, 4, 5, 6, 7, 4, 3, 5, 6, 7, 5, 8, 6, 5, 5, 6, 7, 8, 9, 10, 11, 6, 13, 7, 5, 10, 6,
                      6, 5, 5, 10};
const Liste kPersonZL{1, 2, 3, 4, 5, 6, 7, 4, 3, 5, 3, 7, 5, 4, 3, 5, 5, 3, 1, 4, 1, 5, 1, 3, 1, 1, 5, 4, 3,
                      3, 2, 3, 2};

int16_t bo(bool b) { return b ? -1 : 0; }

// The legend of figure 13, beside the frame it shares with figure 17.
const std::vector<LegendRow> &rateLegend()
{
    static const std::vector<LegendRow> rows{{QStringLiteral("Brutto"), paletteRgb(4)},
                                             {QStringLiteral("Netto"), paletteRgb(1)}};
    return rows;
}

// A key wider than its column is drawn narrower, so that it ends before the next column's text;
// it still begins where its column begins. Glyphs narrowed further than to 60 % are hard to
// read: beyond that the key is set in a smaller size instead, never left out.
void columnText(clsGRAFIK &g, double x, double y, const QString &s, int16_t ko, int16_t ary, double breite)
{
    Surface &t = surfaceOf(g);
    const FontSpec vorher = t.font();
    const QString gemessen = markup::measuringCopy(s);
    const double w = measureTextMm(vorher, gemessen).width();
    const int groesse = int(std::lround(vorher.size));
    int kleiner = groesse;
    double stretch = 1;
    if (w > breite) {
        stretch = std::max(0.6, breite / w);
        FontSpec f = vorher;
        f.stretch = stretch;
        for (; kleiner > 3 && measureTextMm(f, gemessen).width() > breite; f.size = --kleiner) {
        }
    }
    const int16_t fett = vorher.bold ? -1 : 0;
    if (kleiner != groesse)
        g.SCHRIFTEINSTELLUNGEN(QString(), int16_t(kleiner), fett, 0, 0, 0);
    FontSpec f = t.font();
    f.stretch = stretch;
    t.setFont(f);
    g.TEXT(x, y, s, ko, 0, 0, ary);
    if (kleiner != groesse)
        g.SCHRIFTEINSTELLUNGEN(QString(), int16_t(groesse), fett, 0, 0, 0);
    t.setFont(vorher);
}

// The largest label size up to `groesse` points whose text is no taller than `hoehe` mm; 3
// points at the least.
int16_t labelSize(const FontSpec &font, int groesse, double hoehe)
{
    FontSpec f = font;
    for (f.size = groesse; f.size > 3 && measureTextMm(f, QStringLiteral("0,00")).height() > hoehe; f.size -= 1) {
    }
    return int16_t(f.size);
}

} // namespace

// ---- figure 12: drilling time over depth -------------------------------------------------------

void mdiSEITE1::BILD12(int OBJ, float XDL, float YDO)
{
    FigureDrawing fig(*this, 12, QStringLiteral("picBILD12"), OBJ, XDL, YDO);
    if (!fig.begin())
        return;
    clsGRAFIK *g = fig.g;
    const TimeCurves k = timeCurves(D_);
    struct Reihe {
        const std::vector<double> *x;
        int farbe;
        const char *text;
    };
    std::vector<Reihe> reihen;
    if (D_.ZAUF == 1)
        reihen = {{&k.mitAUZ, 12, "AUZ"}, {&k.mitPPZ, 2, "PPZ"}, {&k.mitSTZ, 4, "STZ"}, {&k.netto, 1, "NTZ"}};
    else if (D_.ZAUF == 0)
        reihen = {{&k.netto, 1, "NTZ"}, {&k.brutto, 4, "BRZ"}};
    else
        reihen = {{&k.netto, 1, "NTZ"}};
    std::vector<LegendRow> legende;
    for (const Reihe &r : reihen)
        legende.push_back({QString::fromLatin1(r.text), paletteRgb(r.farbe)});
    if (D_.BONEU
        && !fig.step([&] {
               writeFrame(12, {{"OX", 1}, {"OY", -1}, {"RL", 10}, {"RO", 10}, {"RU", 11}, {"MYMX", 0}, {"MX", 0},
                               {"MY", MY_}, {"XMIN", 0}, {"XMAX", 0}, {"YMIN", 0}, {"YMAX", YMAX_}});
           }))
        return;
    if (!fig.keepRightMargin(legendMargin(legende)) || !fig.bindTarget())
        return;
    if (!fig.draw([&] {
            const Candidates &l = depthCandidates();
            xAxis(*g, {0, bo(D_.BONEU), 1, 0, l.min, l.diff, l.it, l.git, l.zl, QStringLiteral("t [h]"),
                       QStringLiteral("#0")});
            yAxis(*g, depthAxis(GRAFIK(11), 1, QStringLiteral("z [m]"), QStringLiteral("#0")));
            g->setEPTYP(0);
            g->setEABL(0);
            g->setEABLN(0);
        }))
        return;
    if (!fig.draw([&] {
            const std::vector<double> y = toDoubles(D_.Z);
            g->SKALEN(-1, &k.brutto, &y);
        }))
        return;
    if (!fig.draw([&] { drawTitle(*g, QStringLiteral("Vortriebszeit")); }) || !fig.draw([&] { labelFont(*g); }))
        return;
    float xmax = 0;
    if (!fig.draw([&] { xmax = readFrame(12, "XMAX"); }))
        return;
    for (size_t i = 0; i < D_.Z.size(); ++i)
        if (!fig.draw([&] { drawLine(*g, 0, D_.Z[i], xmax, D_.Z[i]); }))
            return;
    for (const Reihe &r : reihen) {
        if (!fig.draw([&] {
                g->LINIENEINSTELLUNGEN(0, 0.3, paletteRgb(r.farbe));
                drawCurve(*g, *r.x, k.tiefe);
            }))
            return;
    }
    drawLegendBeside(*g, legende, 0, fig.guard);
    fig.draw([&] {
        g->SCHRIFTEINSTELLUNGEN(QString(), 0, 0, 0, 0, 0);
        g->LINIENEINSTELLUNGEN(0, 0, 0);
    });
    fig.finish();
}

// ---- figure 13: advance rate, with figure 17 in the same frame ---------------------------------

void mdiSEITE1::BILD13(int OBJ, float XDL, float YDO)
{
    FigureDrawing fig(*this, 13, QStringLiteral("picBILD13"), OBJ, XDL, YDO);
    if (!fig.begin())
        return;
    clsGRAFIK *g = fig.g;
    if (D_.BONEU
        && !fig.step([&] {
               writeFrame(13, {{"OX", 1}, {"OY", -1}, {"RL", 10}, {"RO", 15}, {"RU", 11}, {"MYMX", 0},
                               {"MY", MY_}, {"XMIN", 0}, {"YMIN", 0}, {"YMAX", YMAX_}});
           }))
        return;
    if (!fig.step([&] { writeFrame(13, {{"MX", 0}, {"XMAX", 0}}); }))
        return;
    if (!fig.keepRightMargin(legendMargin(rateLegend())) || !fig.bindTarget())
        return;
    if (!fig.draw([&] {
            xAxis(*g, {0, -1, -1, 0, kRateMin, kRateDiff, kRateIT, Liste(23, 1), kRateZL,
                        QStringLiteral("v [m/h]"), QStringLiteral("#0.0")});
            yAxis(*g, depthAxis(GRAFIK(11), 1, QStringLiteral("z [m]"), QStringLiteral("#0")));
            g->setEABL(0);
            g->setEABLN(0);
        }))
        return;
    const AdvanceRates v = advanceRates(D_);
    if (!fig.draw([&] {
            // A section without net time has a net rate of 0 but a gross one: the axis is fitted
            // to both outlines, not only to the net rates that are otherwise the larger.
            std::vector<double> x = v.netto;
            x.insert(x.end(), v.brutto.begin(), v.brutto.end());
            const std::vector<double> y = toDoubles(D_.Z);
            g->SKALEN(-1, &x, &y);
        }))
        return;
    if (!fig.draw([&] { drawTitle(*g, QStringLiteral("Vortriebsgeschwindigkeit / Personal")); })
        || !fig.draw([&] { labelFont(*g); }))
        return;
    float xmax = 0;
    if (!fig.draw([&] { xmax = readFrame(13, "XMAX"); }))
        return;
    for (size_t i = 0; i < D_.Z.size(); ++i)
        if (!fig.draw([&] { drawLine(*g, 0, D_.Z[i], xmax, D_.Z[i]); }))
            return;
    const std::pair<const std::vector<double> *, int> reihen[] = {{&v.brutto, 4}, {&v.netto, 1}};
    for (const auto &[werte, farbe] : reihen) {
        if (!fig.draw([&] {
                g->LINIENEINSTELLUNGEN(0, 0.3, paletteRgb(farbe));
                g->setEPTYP(5);
                drawCurve(*g, *werte, v.tiefe);
                g->setEPTYP(0);
            }))
            return;
    }
    // The crew shares the frame and its margin, the legend beside both.
    BILD17(OBJ, XDL, YDO);
    drawLegendBeside(*g, rateLegend(), 0, fig.guard);
    fig.draw([&] {
        g->SCHRIFTEINSTELLUNGEN(QString(), 0, 0, 0, 0, 0);
        g->LINIENEINSTELLUNGEN(0, 0, 0);
    });
    fig.finish();
}

void mdiSEITE1::BILD17(int OBJ, float XDL, float YDO)
{
    FigureDrawing fig(*this, 17, QStringLiteral("picBILD13"), OBJ, XDL, YDO);
    if (!fig.begin(false))
        return;
    clsGRAFIK *g = fig.g;
    if (D_.BONEU
        && !fig.step([&] {
               writeFrame(17, {{"OX", 1}, {"OY", -1}, {"RL", 10}, {"RO", 15}, {"RU", 11}, {"MYMX", 0}, {"MX", 0},
                               {"MY", MY_}, {"XMIN", 0}, {"XMAX", 0}, {"YMIN", 0}, {"YMAX", YMAX_}});
           }))
        return;
    if (!fig.keepRightMargin(legendMargin(rateLegend())) || !fig.bindTarget())
        return;
    if (!fig.draw([&] {
            xAxis(*g, {0, bo(D_.BONEU), 1, 0, kPersonMin, kPersonDiff, kPersonIT, Liste(33, 1), kPersonZL,
                        QStringLiteral("Personen [-]"), QStringLiteral("#0")});
            yAxis(*g, depthAxis(GRAFIK(11), 0, QString(), QString()));
            g->setEABL(0);
            g->setEABLN(0);
        }))
        return;
    std::vector<double> tiefe(D_.Z.size() + 1, 0.0), personen(D_.Z.size() + 1, 0.0);
    for (size_t i = 1; i < tiefe.size(); ++i) {
        tiefe[i] = D_.Z[i - 1];
        personen[i] = D_.PER[i - 1];
    }
    if (!fig.draw([&] { g->SKALEN(-1, &personen, &tiefe); }))
        return;
    float xmax = 0;
    if (!fig.draw([&] { xmax = readFrame(17, "XMAX"); }))
        return;
    if (!fig.draw([&] {
            g->LINIENEINSTELLUNGEN(2, 0.5, paletteRgb(2));
            g->setEPTYP(5);
            drawCurve(*g, personen, tiefe);
            g->setEPTYP(0);
        }))
        return;
    if (!fig.draw([&] { drawLine(*g, 0, YMAX_, xmax, YMAX_); }))
        return;
    fig.draw([&] { g->LINIENEINSTELLUNGEN(0, 0, 0); });
    fig.finish();
}

// ---- figure 14: legend -------------------------------------------------------------------------

void mdiSEITE1::BILD14(int OBJ, float XDL, float YDO)
{
    FigureDrawing fig(*this, 14, QStringLiteral("picBILD14"), OBJ, XDL, YDO);
    if (!fig.begin())
        return;
    clsGRAFIK *g = fig.g;
    if (D_.BONEU
        && !fig.step([&] {
               const double breite = fig.box ? fig.box->sizeMm().width() : 0.0;
               writeFrame(14, {{"OX", 1}, {"OY", -1}, {"RL", 0}, {"RR", 5}, {"RO", 0}, {"RU", 0}, {"MYMX", 0},
                                   {"MX", 1}, {"MY", 1}, {"XMIN", 0}, {"XMAX", breite}, {"YMIN", 0}});
           }))
        return;
    if (!fig.bindTarget())
        return;
    // Paper has no scroll bar: the sheet takes the whole legend from its top, whatever part the
    // screen has scrolled into view.
    if (OBJ != 1 && !fig.draw([&] { g->setEYBALKEN(scrollBar(QStringLiteral("vscBILD14"))); }))
        return;
    if (!fig.draw([&] {
            xAxis(*g, {0, 0, 0, 0, {0, 1}, {1}, {1}, {1}, {0}, QString(), QStringLiteral("#")});
            // No candidate lists on the y axis: the legend's height is its rows', not a depth
            // range rounded to the profile's candidates and cut at 100 mm.
            yAxis(*g, {0, 0, 0, 0, {}, {}, {}, {}, {}, QString(), QStringLiteral("#0")});
            g->setEPTYP(0);
            g->setEABL(0);
            g->setEABLN(0);
        }))
        return;
    const LegendList geraete = equipmentLegend(D_), gesteine = rockLegend(D_);
    const int UBK = int(geraete.schluessel.size()) - 1, UBR = int(gesteine.schluessel.size()) - 1;
    if (!fig.step([&] { writeFrame(14, {{"YMAX", 3 * (UBK + UBR) + 50}}); }))
        return;
    const LegendenBlatt blatt = OBJ == 1 && fig.box ? legendenBlatt(fig.box->sizeMm().height(), UBK, UBR)
                                                    : LegendenBlatt{1, UBK, UBR};
    // On the sheet the rows below the title move closer together where the legend is taller
    // than its box, so that every row, the additional costs included, reaches paper.
    const auto zeile = [&](double y) { return 7 + (y - 7) * blatt.faktor; };
    // The working times follow 5 mm below the last row of the lists, as in one column.
    const double B =
        blatt.spalten == 2 ? 3.0 * zweiSpaltenZeilen(blatt.UBK + 1, blatt.UBR + 1) - 8 : 3.0 * (blatt.UBK + blatt.UBR);
    if (!fig.draw([&] { g->SKALEN(0); }))
        return;
    if (!fig.draw([&] { drawTitle(*g, QStringLiteral("Legende")); }) || !fig.draw([&] { labelFont(*g); }))
        return;
    if (blatt.groesse != 7 && !fig.draw([&] { g->SCHRIFTEINSTELLUNGEN(QString(), blatt.groesse, 0, 0, 0, 0); }))
        return;
    const auto text = [&](double x, double y, const QString &s, int16_t arx = 0) {
        return fig.draw([&] { g->TEXT(x, zeile(y), s, 2, 0, arx, 0); });
    };
    const double spalte = fig.box ? (fig.box->sizeMm().width() - 6) / 2 : 37;
    if (blatt.spalten == 2 && !drawTwoColumnLists(fig, *g, geraete, gesteine, blatt, zeile, spalte))
        return;
    if (blatt.spalten == 1 && !drawOneColumnLists(fig, *g, geraete, gesteine, blatt, zeile))
        return;
    const std::pair<double, const char *> zeiten[] = {
        {17, "AUZ: Arbeitsbedingte Unterbrechungszeiten"},
        {20, "PPZ: Planmäßige Pausenzeiten"},
        {23, "STZ: reparatur-, wetter- und organisatorisch"},
        {26, "        bedingte Stillstandszeiten"},
        {29, "NTZ: Nettoarbeitszeiten"},
        {32, "BRZ: Bruttoarbeitszeiten"},
    };
    if (!text(1, B + 17, QStringLiteral("Arbeitszeiten:")))
        return;
    for (const auto &[dy, s] : zeiten)
        if (!text(19, B + dy, QString::fromUtf8(s)))
            return;
    if (!text(1, B + 37, QStringLiteral("Zusatzkosten:")))
        return;
    const std::tuple<double, const char *, float> kosten[] = {
        {37, "Trägergerät: ", D_.SUMZKT},
        {40, "Verrohrung:", D_.SUMZKV},
        {43, "Lösewerkzeug:", D_.SUMZKL},
        {46, "Förderwerkzeug:", D_.SUMZKF},
    };
    for (const auto &[dy, s, wert] : kosten)
        if (!text(19, B + dy, QString::fromUtf8(s))
            || !text(65, B + dy, Format(wert, QStringLiteral("###,###,##0.00")) + QStringLiteral(" [E]"), 2))
            return;
    fig.draw([&] { g->SCHRIFTEINSTELLUNGEN(QString(), 0, 0, 0, 0, 0); });
    fig.finish();
}

} // namespace vnt
