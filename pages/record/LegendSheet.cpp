// The legend of result page 1 on the printed sheet: rows closer, two columns, first rows.
#include "pages/record/LegendSheet.h"

#include "drawing/Markup.h"
#include "drawing/clsGRAFIK.h"
#include "pages/common/FigureDrawing.h"
#include "pages/record/FigureParts.h"
#include "pages/record/Page1Data.h"

#include <algorithm>
#include <cmath>

namespace vnt::page1 {

namespace {

constexpr double kRow = 3;   // millimetres from row to row at full size
constexpr int16_t kFullSize = 7, kSmallestSize = 5;
constexpr double kReadableStretch = 0.6;

double rowHeight(int16_t size)
{
    FontSpec f;
    f.size = size;
    return measureTextMm(f, QStringLiteral("0,00")).height();
}

// The largest size whose rows fit `abstand` mm apart; 0 where not even the smallest does.
int16_t sizeFor(double abstand)
{
    for (int16_t size = kFullSize; size >= kSmallestSize; --size)
        if (rowHeight(size) <= abstand + 1e-9)
            return size;
    return 0;
}

// Millimetres below the title at full size, down to the last row's lower edge: the lists in
// one column (UBK + 1 and UBR + 1 rows), or in two columns of `zeilen` rows, and the working
// times and additional costs below them.
double oneColumn(int UBK, int UBR) { return kRow * (UBK + UBR) + 42; }
double twoColumns(int zeilen) { return kRow * zeilen + 34; }

// As many rows of each list as two columns of `zeilen` rows hold, the devices first where
// both are long, at least one of each.
std::pair<int, int> firstRows(int geraete, int gesteine, int zeilen)
{
    const int rows = 2 * zeilen - 2;
    int k = std::min(geraete, std::max(rows / 2, rows - gesteine));
    int r = std::min(gesteine, std::max(1, rows - k));
    k = std::max(k, 1);
    while (zweiSpaltenZeilen(k, r) > zeilen && k + r > 2)
        (k >= r && k > 1 ? k : r) -= 1;
    return {k, r};
}

// A comment cut to end within `room` mm in the font, with "..." where it is cut.
QString fittedComment(const FontSpec &font, const QString &s, double room)
{
    const auto width = [&](const QString &t) { return measureTextMm(font, markup::measuringCopy(t)).width(); };
    if (width(s) <= room)
        return s;
    QString kept = s.endsWith(QLatin1String("...")) ? s.chopped(3) : s;
    while (!kept.isEmpty() && width(kept + QStringLiteral("...")) > room)
        kept.chop(1);
    return kept.isEmpty() ? QString() : kept + QStringLiteral("...");
}

}   // namespace

LegendenBlatt legendenBlatt(double hoehe, int UBK, int UBR)
{
    if (kRow * (UBK + UBR) + 50 <= hoehe)
        return {1, UBK, UBR, 1, kFullSize};
    const double raum = hoehe - 7.5;
    const int k = UBK + 1, r = UBR + 1;
    const double eine = raum / oneColumn(UBK, UBR);
    if (const int16_t size = sizeFor(kRow * eine))
        return {eine, UBK, UBR, 1, size};
    const double zwei = std::min(1.0, raum / twoColumns(zweiSpaltenZeilen(k, r)));
    if (const int16_t size = sizeFor(kRow * zwei))
        return {zwei, UBK, UBR, 2, size};
    const double kleinste = rowHeight(kSmallestSize) / kRow;
    const int zeilen = std::max(2, int((raum / kleinste - twoColumns(0)) / kRow));
    const auto [kk, rr] = firstRows(k, r, zeilen);
    const double faktor = std::min(1.0, raum / twoColumns(zweiSpaltenZeilen(kk, rr)));
    return {faktor, kk - 1, rr - 1, 2, std::max(sizeFor(kRow * faktor), kSmallestSize)};
}

int zweiSpaltenBruch(int geraete, int gesteine)
{
    const int entries = geraete + gesteine + 2;
    const int bruch = (entries + 1) / 2;
    // The rocks' heading goes with its rows into the second column.
    return bruch - 1 == geraete + 1 ? geraete + 1 : bruch;
}

int zweiSpaltenZeilen(int geraete, int gesteine)
{
    const int bruch = zweiSpaltenBruch(geraete, gesteine);
    return std::max(bruch, geraete + gesteine + 2 - bruch);
}

void legendKey(clsGRAFIK &g, double x, double y, const QString &key, double breite)
{
    Surface &t = surfaceOf(g);
    const FontSpec vorher = t.font();
    const QString gemessen = markup::measuringCopy(key);
    const int16_t groesse = int16_t(std::lround(vorher.size));
    FontSpec f = vorher;
    f.stretch = 1;
    double w = measureTextMm(f, gemessen).width();
    int16_t kleiner = groesse;
    while (w * kReadableStretch > breite && kleiner > kSmallestSize) {
        f.size = --kleiner;
        w = measureTextMm(f, gemessen).width();
    }
    const int16_t fett = vorher.bold ? -1 : 0;
    if (kleiner != groesse)
        g.SCHRIFTEINSTELLUNGEN(QString(), kleiner, fett, 0, 0, 0);
    FontSpec schmal = t.font();
    schmal.stretch = w > breite && breite > 0 ? breite / w : 1;
    t.setFont(schmal);
    g.TEXT(x, y, key, 2, 0, 0, 0);
    if (kleiner != groesse)
        g.SCHRIFTEINSTELLUNGEN(QString(), groesse, fett, 0, 0, 0);
    t.setFont(vorher);
}

bool drawOneColumnLists(FigureDrawing &fig, clsGRAFIK &g, const LegendList &geraete, const LegendList &gesteine,
                        const LegendenBlatt &blatt, const std::function<double(double)> &zeile)
{
    const auto text = [&](double x, double y, const QString &s) {
        return fig.draw([&] { g.TEXT(x, zeile(y), s, 2, 0, 0, 0); });
    };
    // A key ends before its comment, 14 mm to the right.
    const auto schluessel = [&](double y, const QString &s) {
        return fig.draw([&] { legendKey(g, 19, zeile(y), s, 13.5); });
    };
    // Where not even the closer rows fit, a list shows its first rows and says so below its
    // label.
    const auto auszug = [&](double y, int gezeigt, int alle) {
        return gezeigt == alle || text(1, y + 3, QStringLiteral("(1 bis %1 von %2)").arg(gezeigt).arg(alle));
    };
    const struct {
        const char *titel;
        const LegendList &liste;
        int letzte;
        double oben;
    } listen[] = {{"Geräte:", geraete, blatt.UBK, 7}, {"Gesteine:", gesteine, blatt.UBR, 12 + kRow * blatt.UBK}};
    for (const auto &l : listen)
        for (int n = 0; n <= l.letzte; ++n) {
            const double y = l.oben + kRow * n;
            if ((n == 0 && !text(1, y, QString::fromUtf8(l.titel)))
                || (n == 0 && !auszug(y, l.letzte + 1, int(l.liste.schluessel.size())))
                || !schluessel(y, l.liste.schluessel[size_t(n)])
                || !text(33, y, legendComment(l.liste.kommentar[size_t(n)])))
                return false;
        }
    return true;
}

bool drawTwoColumnLists(FigureDrawing &fig, clsGRAFIK &g, const LegendList &geraete, const LegendList &gesteine,
                        const LegendenBlatt &blatt, const std::function<double(double)> &zeile, double breite)
{
    const int k = blatt.UBK + 1, r = blatt.UBR + 1;
    const int bruch = zweiSpaltenBruch(k, r);
    // The key column of the one-column legend, at the legend's size.
    const double schluessel = 13.5 * blatt.groesse / kFullSize;
    const struct {
        const char *titel;
        const LegendList &liste;
        int gezeigt, erste;
    } listen[] = {{"Geräte:", geraete, k, 0}, {"Gesteine:", gesteine, r, k + 1}};
    for (const auto &l : listen) {
        const int alle = int(l.liste.schluessel.size());
        for (int n = -1; n < l.gezeigt; ++n) {
            const int eintrag = l.erste + n + 1;
            const int spalte = eintrag < bruch ? 0 : 1;
            const double x = 1 + spalte * breite, y = zeile(7 + kRow * (spalte ? eintrag - bruch : eintrag));
            const bool goOn = fig.draw([&] {
                if (n < 0) {
                    // Where a list shows its first rows only, its heading says which.
                    const QString titel = QString::fromUtf8(l.titel);
                    g.TEXT(x, y, titel, 2, 0, 0, 0);
                    if (l.gezeigt < alle)
                        g.TEXT(x + measureTextMm(surfaceOf(g).font(), titel + QStringLiteral(" ")).width(), y,
                               QStringLiteral("(1 bis %1 von %2)").arg(l.gezeigt).arg(alle), 2, 0, 0, 0);
                    return;
                }
                // A key without a comment may take its column's whole width.
                const double links = x + schluessel + 1;
                const QString kommentar = fittedComment(
                    surfaceOf(g).font(), legendComment(l.liste.kommentar[size_t(n)]), x + breite - 1 - links);
                legendKey(g, x, y, l.liste.schluessel[size_t(n)], kommentar.isEmpty() ? breite - 1 : schluessel);
                if (!kommentar.isEmpty())
                    g.TEXT(links, y, kommentar, 2, 0, 0, 0);
            });
            if (!goOn)
                return false;
        }
    }
    return true;
}

}   // namespace vnt::page1
