// Figure 11 of result page 1, the profile: the bore as a vertical line over depth with every
// boundary's depth, each section's preset keys in five columns, the ground level and the
// groundwater level. Its depth axis is the page's reference for the other depth figures.
// Where its labels stand is worked out in ProfileLayout; this file draws them.
#include "drawing/Markup.h"
#include "drawing/clsGRAFIK.h"
#include "pages/common/FigureDrawing.h"
#include "pages/record/FigureParts.h"
#include "pages/record/ProfileLayout.h"
#include "pages/record/mdiSEITE1.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <optional>

namespace vnt {

using namespace page1;

namespace {

std::vector<SectionKeys> sectionKeys(const Page1Data &D)
{
    const auto at = [](const std::vector<QString> &v, size_t s) { return s < v.size() ? v[s] : QString(); };
    std::vector<SectionKeys> out(D.Z.size());
    for (size_t s = 0; s < out.size(); ++s)
        out[s] = {at(D.KENG, s), at(D.KENT, s), at(D.KENV, s), at(D.KENL, s), at(D.KENF, s)};
    return out;
}

// The figure's top-left corner on its target, in millimetres.
QPointF figureOrigin(clsGRAFIK &g)
{
    double x = 0, y = 0;
    g.KOORDTRANS(g.XMIN(), g.YMIN(), x, y);
    return {x - g.RL(), y - g.RO()};
}

// Where TEXT puts a text in the target's current font (world coordinates with KO 1,
// millimetres from the figure's corner with KO 2), in target millimetres.
QRectF textRect(clsGRAFIK &g, double x, double y, const QString &s, int16_t ko, int16_t arx, int16_t ary)
{
    const QSizeF size = measureTextMm(surfaceOf(g).font(), markup::measuringCopy(s));
    QPointF a = figureOrigin(g) + QPointF(x, y);
    if (ko == 1)
        g.KOORDTRANS(x, y, a.rx(), a.ry());
    const double dx = arx == 2 ? size.width() : arx == 1 ? size.width() / 2 : 0;
    const double dy = ary == 2 ? size.height() : ary == 1 ? size.height() / 2 : 0;
    return QRectF(a - QPointF(dx, dy), size);
}

// The figure's texts as they are drawn, so that the groundwater's label finds a free place.
struct Texts {
    clsGRAFIK &g;
    std::vector<QRectF> belegt;

    void write(double x, double y, const QString &s, int16_t ko, int16_t arx, int16_t ary)
    {
        g.TEXT(x, y, s, ko, 0, arx, ary);
        if (!s.isEmpty())
            belegt.push_back(textRect(g, x, y, s, ko, arx, ary));
    }
    // A key in its column, narrowed or shortened to end inside it.
    void key(double x, double y, const QString &s, double breite)
    {
        Surface &t = surfaceOf(g);
        const FontSpec vorher = t.font();
        const FittedKey k = fitKey(s, breite, vorher);
        FontSpec f = vorher;
        f.stretch = k.stretch;
        t.setFont(f);
        write(x, y, k.text, 1, 0, 2);
        t.setFont(vorher);
    }
    bool free(const QRectF &r) const
    {
        return std::none_of(belegt.begin(), belegt.end(),
                            [&](const QRectF &b) { return r.intersects(b.adjusted(0.05, 0.05, -0.05, -0.05)); });
    }
};

void drawHeadings(Texts &t, const KeyColumns &k)
{
    static const char *const koepfe[] = {"KENG", "KENT", "KENV", "KENL", "KENF"};
    if (k.kopf != 7)
        t.g.SCHRIFTEINSTELLUNGEN(QString(), int16_t(k.kopf), 0, 0, 0, 0);
    for (size_t c = 0; c < 5; ++c)
        t.write(t.g.RL() + k.x[c], 2, QString::fromLatin1(koepfe[c]), 2, 0, 0);
    if (k.kopf != 7)
        labelFont(t.g);
}

// One boundary: its line with the kink to the bore axis, its depth, and the keys standing on it.
void drawRow(Texts &t, const ProfileLayout &L, const KeyColumns &k, size_t i)
{
    clsGRAFIK &g = t.g;
    const ProfileRow &r = L.zeilen[i];
    const double l = r.tiefe, b = r.grenze;
    const QString tiefe = Format(b, QStringLiteral("##0.00"));
    if (!L.lagen || i == 0) {
        drawLine(g, 0, l, 13.5, l);
        drawLine(g, 13.5, l, 15, b);
        drawLine(g, 15, b, 16.5, l);
        drawLine(g, 16.5, l, 65, l);
        t.write(13, l, tiefe, 1, 2, 2);
    } else if (!r.beschriftet) {
        drawLine(g, 14, b, 16, b);
    } else if (!r.rechts) {
        drawLine(g, 0, l, 13.5, l);
        drawLine(g, 13.5, l, 15, b);
        t.write(13, l, tiefe, 1, 2, 2);
    } else {
        // A row of keys runs on under them; any other ends with its depth.
        const double ende = r.gruppe >= 0 ? 65 : 17 + measureTextMm(surfaceOf(g).font(), tiefe).width() + 0.5;
        drawLine(g, 15, b, 16.5, l);
        drawLine(g, 16.5, l, ende, l);
        t.write(17, l, tiefe, 1, 0, 2);
    }
    if (i == 0 || r.gruppe < 0 || size_t(r.gruppe) >= L.gruppen.size())
        return;
    const SectionKeys &keys = L.gruppen[size_t(r.gruppe)];
    for (size_t c = 0; c < 5; ++c)
        t.key(k.x[c], l, keys[c], k.breite[c]);
}

// Where the groundwater's level is shown: inside the drawn depths its line and mark, with its
// depth beside them or, where no place there is free, in a note under the plot; outside them
// only that note, which says where the level lies.
struct Groundwater {
    double d = 0;           // depth below ground
    bool gezeigt = false;   // its line and mark are drawn
    bool beschriftet = false;
    int groesse = 7;   // the label's points, and where its top left corner stands (world)
    double x = 1, oben = 0;
    QString text, note;
};

// What the reader of a crowded profile needs to know: which cells stand for several keys,
// which depths are not written, and where the groundwater lies when the figure cannot show it
// at its depth. Below the plot, where the profile has no axis numbers.
void drawNotes(Texts &t, const ProfileLayout &L, const Groundwater &w)
{
    QStringList notes;
    if (L.gemischt)
        notes << kSeveralKeys + QStringLiteral(" mehrere Schlüssel");
    if (L.jede > 1)
        notes << QStringLiteral("Tiefe an jeder %1. Grenze").arg(L.jede);
    double y = t.g.ELY() - t.g.RU() + 2;
    for (const QString &n : notes) {
        t.write(t.g.RL(), y, n, 2, 0, 0);
        y += measureTextMm(surfaceOf(t.g).font(), n).height() + 0.2;
    }
    if (w.note.isEmpty())
        return;
    // In the groundwater's blue, at the size of the notes above it.
    t.g.SCHRIFTEINSTELLUNGEN(QString(), int16_t(surfaceOf(t.g).font().size), 0, 0, 0, paletteRgb(9));
    t.write(t.g.RL(), y, w.note, 2, 0, 0);
}

// The height of the groundwater's mark in millimetres: 1.5 mm above its line and half that
// below, less where the level lies closer to the plot's top or bottom; 0 where not even a
// small mark fits.
double groundwaterMark(const clsGRAFIK &g, double d, double MY, double unten)
{
    const double hoch = std::min({1.5, (d - g.YMIN()) / MY, 2 * (unten - d) / MY});
    return hoch >= 0.5 ? hoch : 0;
}

// The groundwater's depth 4.5 mm above its line at the left of the plot, as long as no other
// text is there; otherwise the nearest height above the mark or below the line, and smaller,
// where it meets no text and stays inside the plot. False where there is no such place.
bool placeGroundwaterLabel(Texts &t, Groundwater &w, double MY, const QRectF &plot)
{
    clsGRAFIK &g = t.g;
    Surface &target = surfaceOf(g);
    const FontSpec vorher = target.font();
    const QRectF innen = plot.adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
    FontSpec f = vorher;
    bool gefunden = false;
    for (int groesse = 7; groesse >= kSmallestLabel && !gefunden; --groesse) {
        f.size = groesse;
        target.setFont(f);
        const double hoehe = measureTextMm(f, w.text).height();
        // Offsets of the label's top from the line: 4.5 mm above it first, then by the gap
        // between label and line, above the mark's 1.5 mm or below the strokes it has under the line.
        std::vector<std::pair<double, double>> lagen;   // gap, offset
        for (double a = hoehe + 1.6; a <= 10.5 + 1e-9; a += 0.25)
            lagen.emplace_back(a - hoehe, -a);
        for (double b = 1; b <= 6 + 1e-9; b += 0.25)
            lagen.emplace_back(b, b);
        std::sort(lagen.begin(), lagen.end());
        if (4.5 >= hoehe + 1.6)
            lagen.insert(lagen.begin(), {0, -4.5});
        // At x 1, or up to the frame where the depths written left of the axis leave no room.
        for (size_t i = 0; i < lagen.size() * 2 && !gefunden; ++i) {
            const double x = i % 2 ? 0.3 : 1, oben = w.d + lagen[i / 2].second * MY;
            const QRectF r = textRect(g, x, oben, w.text, 1, 0, 0);
            // Some room to each side, or the depth beside it reads as the label's continuation.
            gefunden = innen.contains(r) && t.free(r.adjusted(-0.4, 0, 0.4, 0));
            if (gefunden) {
                w.groesse = groesse;
                w.x = x;
                w.oben = oben;
            }
        }
    }
    target.setFont(vorher);
    return gefunden;
}

// Where the groundwater at depth `d` is shown, with the figure's texts so far.
Groundwater placeGroundwater(Texts &t, double d, double MY, double unten, double bohrende)
{
    clsGRAFIK &g = t.g;
    Groundwater w;
    w.d = d;
    w.text = Format(d, QStringLiteral("##0.00")) + QStringLiteral("m");
    const QString bei = QStringLiteral("Grundwasser bei ") + w.text;
    w.gezeigt = d >= g.YMIN() && d <= unten;
    if (!w.gezeigt) {
        w.note = bei
                 + (d < g.YMIN()   ? QStringLiteral(", über Gelände")
                    : d > bohrende ? QStringLiteral(", unter dem Bohrende")
                                   : QStringLiteral(", unter dem gezeichneten Bereich"));
        return w;
    }
    const QPointF o = figureOrigin(g);
    const QRectF plot(o + QPointF(g.RL(), g.RO()), o + QPointF(g.ELX() - g.RR(), g.ELY() - g.RU()));
    w.beschriftet = placeGroundwaterLabel(t, w, MY, plot);
    if (!w.beschriftet)
        w.note = bei;
    return w;
}

// The stretches of the groundwater's line from x0 to x1 (world) that strike through no text:
// a depth written where the level lies would otherwise read as crossed out.
std::vector<std::pair<double, double>> lineStretches(const Texts &t, double x0, double x1, double d)
{
    double a = 0, b = 0, y = 0;
    t.g.KOORDTRANS(x0, d, a, y);
    t.g.KOORDTRANS(x1, d, b, y);
    std::vector<std::pair<double, double>> frei{{a, b}};
    for (const QRectF &r : t.belegt) {
        if (y < r.top() || y > r.bottom())
            continue;
        std::vector<std::pair<double, double>> rest;
        for (const auto &[von, bis] : frei) {
            if (r.left() - 0.3 > von)
                rest.emplace_back(von, std::min(bis, r.left() - 0.3));
            if (r.right() + 0.3 < bis)
                rest.emplace_back(std::max(von, r.right() + 0.3), bis);
        }
        frei = std::move(rest);
    }
    const auto welt = [&](double mm) { return x0 + (mm - a) * (x1 - x0) / (b - a); };
    std::vector<std::pair<double, double>> out;
    for (const auto &[von, bis] : frei)
        if (bis - von > 0.2)
            out.emplace_back(welt(von), welt(bis));
    return out;
}

// Where along the line the mark of height `hoch` (mm) covers no text: at x 5 where it can, else
// the nearest place within 5 mm of it, short of the bore's axis; none where every place there
// would hide a digit.
std::optional<double> markPlace(const Texts &t, double d, double hoch)
{
    for (int i = 0; i <= 40; ++i) {
        const double x = 5 + (i % 2 ? 1 : -1) * (i + 1) / 2 * 0.25;
        if (x - hoch < 0 || x + hoch > 14.5)
            continue;
        double mx = 0, my = 0;
        t.g.KOORDTRANS(x, d, mx, my);
        if (t.free(QRectF(mx - hoch, my - hoch, 2 * hoch, 1.5 * hoch)))
            return x;
    }
    return std::nullopt;
}

void drawGroundwater(Texts &t, const Groundwater &w, double MY, double unten)
{
    clsGRAFIK &g = t.g;
    g.LINIENEINSTELLUNGEN(0, 0, paletteRgb(9));
    for (const auto &[von, bis] : lineStretches(t, 0, 15, w.d))
        drawLine(g, von, w.d, bis, w.d);
    if (w.beschriftet) {
        // The size through the drawing object: its text runs take their font from there.
        g.SCHRIFTEINSTELLUNGEN(QString(), int16_t(w.groesse), 0, 0, 0, paletteRgb(9));
        opaqueText(g, w.x, w.oben, w.text, 1, 0, 0);
    }
    if (const double hoch = groundwaterMark(g, w.d, MY, unten); hoch > 0)
        if (const std::optional<double> x = markPlace(t, w.d, hoch))
            g.KOTENDREIECK(*x, w.d, hoch * MY, 0, 1, 0);
}

} // namespace

void mdiSEITE1::BILD11(int OBJ, float XDL, float YDO)
{
    FigureDrawing fig(*this, 11, QStringLiteral("picBILD11"), OBJ, XDL, YDO);
    if (!fig.begin())
        return;
    clsGRAFIK *g = fig.g;
    // A new evaluation may have changed the depths: the depth scale is found anew with the
    // depth limit, or the deeper part of every depth figure would run out of its box.
    if (D_.BONEU
        && !fig.step([&] {
               writeFrame(11, {{"OX", 1}, {"OY", -1}, {"RL", 10}, {"RR", 5}, {"RO", 10}, {"RU", 11}, {"MYMX", 0},
                                   {"MX", 1}, {"MY", 0}, {"XMIN", 0}, {"XMAX", 65}, {"YMIN", 0}, {"YMAX", 0}});
           }))
        return;
    if (!fig.bindTarget())
        return;
    if (!fig.draw([&] {
            const Candidates &l = depthCandidates();
            xAxis(*g, {0, 0, 1, 0, {0, 65}, {65}, {1}, {1}, {0}, QString(), QStringLiteral("#")});
            yAxis(*g, {0, int16_t(D_.BONEU ? -1 : 0), 1, 0, l.min, l.diff, l.it, l.git, l.zl, QStringLiteral("z [m]"),
                        QStringLiteral("#0")});
            g->setEPTYP(0);
            g->setEABL(0);
            g->setEABLN(0);
        }))
        return;
    if (!fig.draw([&] {
            const std::vector<double> x{0, 65}, y = toDoubles(D_.Z);
            g->SKALEN(-1, &x, &y);
        }))
        return;
    if (!fig.draw([&] {
            MY_ = readFrame(11, "MY");
            YMAX_ = readFrame(11, "YMAX");
        }))
        return;
    Texts t{*g, {}};
    if (!fig.draw([&] {
            drawTitle(*g, QStringLiteral("Profil"));
            t.belegt.push_back(textRect(*g, 1, 1, QStringLiteral("Profil"), 2, 0, 0));
        })
        || !fig.draw([&] { labelFont(*g); }))
        return;
    // Every boundary is labelled inside the plot, down to the axis' last depth, at a size that
    // prints readably; see ProfileLayout for how crowded labels give way.
    ProfileLayout lage;
    KeyColumns spalten;
    double unten = 0;
    if (!fig.draw([&] {
            const double plotEnde = g->YMIN() + (g->ELY() - g->RO() - g->RU()) * g->MY();
            const FontSpec font = surfaceOf(*g).font();
            unten = std::min(g->YMAX(), plotEnde);
            lage = layoutProfile(D_.Z, sectionKeys(D_), MY_, unten, font);
            spalten = keyColumns(lage.gruppen, lage.groesse, keysFrom(lage, font), font);
        }))
        return;
    if (!fig.draw([&] { drawHeadings(t, spalten); }))
        return;
    if (D_.NN != 0
        && !fig.draw([&] {
               const QString nn = QStringLiteral("NN = ") + Format(D_.NN, QStringLiteral("##0.00")) + QStringLiteral(" m");
               t.write(57.5, 5.5, nn, 2, 0, 0);
               g->KOTENDREIECK(49, 0, 1.5 * MY_, 0, 0, 0);
           }))
        return;
    if (lage.groesse != 7 && !fig.draw([&] { g->SCHRIFTEINSTELLUNGEN(QString(), int16_t(lage.groesse), 0, 0, 0, 0); }))
        return;
    if (!fig.draw([&] { drawLine(*g, 15, 0, 15, D_.SUMDEZ); }))
        return;
    for (size_t i = 0; i < lage.zeilen.size(); ++i)
        if (!fig.draw([&] { drawRow(t, lage, spalten, i); }))
            return;
    // A level outside the drawn depths is named under the plot rather than drawn where the
    // depth axis does not reach; the axis keeps the bore's scale, which the page's other depth
    // figures share.
    Groundwater wasser;
    if (D_.BOZGW && !fig.draw([&] {
            const double bohrende = D_.Z.empty() ? 0.0 : double(*std::max_element(D_.Z.begin(), D_.Z.end()));
            wasser = placeGroundwater(t, double(D_.NN - D_.ZGW), MY_, unten, bohrende);
        }))
        return;
    if (!fig.draw([&] { drawNotes(t, lage, wasser); }) || !fig.draw([&] { labelFont(*g); }))
        return;
    if (wasser.gezeigt && !fig.draw([&] { drawGroundwater(t, wasser, MY_, unten); }))
        return;
    fig.finish();
}

} // namespace vnt
