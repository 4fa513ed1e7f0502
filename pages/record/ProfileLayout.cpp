// Where the profile's depth labels and keys stand.
#include "pages/record/ProfileLayout.h"

#include "drawing/Markup.h"
#include "pages/record/Page1Data.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace vnt::page1 {

namespace {

double textHeight(const FontSpec &font, int groesse)
{
    FontSpec f = font;
    f.size = groesse;
    return measureTextMm(f, QStringLiteral("0,00")).height();
}

double textWidth(const FontSpec &font, const QString &s)
{
    return measureTextMm(font, markup::measuringCopy(s)).width();
}

// A run of sections, first to last, that share one row of keys.
struct Lauf {
    size_t von, bis;
};

// Consecutive sections with equal keys in all five columns form one run; each section is compared
// with the run's last one, so keys A, A, B, A give the runs 0–1, 2 and 3, and no sections give no
// runs.
std::vector<Lauf> runsOf(const std::vector<SectionKeys> &keys)
{
    std::vector<Lauf> out;
    for (size_t s = 0; s < keys.size(); ++s) {
        if (!out.empty() && keys[s] == keys[out.back().bis])
            out.back().bis = s;
        else
            out.push_back({s, s});
    }
    return out;
}

// Starts from the run's first section and turns every column in which any later section of the run
// differs into kSeveralKeys.
SectionKeys keysOf(const Lauf &l, const std::vector<SectionKeys> &keys)
{
    SectionKeys k = keys[l.von];
    for (size_t s = l.von + 1; s <= l.bis; ++s)
        for (size_t c = 0; c < k.size(); ++c)
            if (keys[s][c] != k[c])
                k[c] = kSeveralKeys;
    return k;
}

// Joins the two neighbouring runs that span the least depth together: the rows the reader
// loses least of.
void mergeSmallest(std::vector<Lauf> &l, const std::vector<float> &Z)
{
    // A run's top is the lower end of the section before it, or depth 0 for the first run.
    const auto oben = [&](const Lauf &r) { return r.von == 0 ? 0.0 : double(Z[r.von - 1]); };
    size_t best = 0;
    double kleinste = std::numeric_limits<double>::infinity();
    // The span of a pair reaches from the top of the first run to the bottom of the second. With Z
    // = {2, 5, 6, 10} and runs 0, 1, 2–3, the spans are 5 − 0 = 5 and 10 − 2 = 8, so runs 0 and 1
    // are joined. The only caller merges only while more than one run is left.
    for (size_t k = 0; k + 1 < l.size(); ++k) {
        const double spanne = double(Z[l[k + 1].bis]) - oben(l[k]);
        if (spanne < kleinste) {
            kleinste = spanne;
            best = k;
        }
    }
    l[best].bis = l[best + 1].bis;
    l.erase(l.begin() + std::ptrdiff_t(best) + 1);
}

std::vector<ProfileRow> layerRows(const std::vector<float> &Z, const std::vector<Lauf> &laeufe, int jede)
{
    // Row 0 is the ground surface at depth 0, and row i is the boundary Z[i − 1], so there is one
    // row more than sections.
    std::vector<ProfileRow> z(Z.size() + 1);
    for (size_t i = 1; i < z.size(); ++i)
        z[i].grenze = Z[i - 1];
    // A run's keys go on the row of its last section's lower end, row bis + 1.
    for (size_t g = 0; g < laeufe.size(); ++g)
        z[laeufe[g].bis + 1].gruppe = int(g);
    // A row keeps its depth label if it carries keys or its index is a multiple of `jede`. Row 0
    // is not touched and keeps the default.
    for (size_t i = 1; i < z.size(); ++i)
        z[i].beschriftet = z[i].gruppe >= 0 || i % size_t(jede) == 0;
    return z;
}

// Places the written rows `p` apart and two rows on one side 2p apart, below their
// boundaries where there is room and above them where the plot ends; a row with keys goes
// right of the axis, so that its line runs on under its keys, any other to the side where it
// stands highest. False where the rows do not fit above `unten`.
bool placeLayers(std::vector<ProfileRow> &z, double p, double unten)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The first pass goes downward and pushes each written row at least p below the row before it
    // and 2p below the last row on its side. A row on the right also stays at least 2p deep.
    double vorige = 0, links = 0, rechts = -inf;
    for (size_t i = 1; i < z.size(); ++i) {
        ProfileRow &r = z[i];
        r.tiefe = r.grenze;
        if (!r.beschriftet)
            continue;
        const double frei = std::max(r.grenze, vorige + p);
        // Take p = 1 and a boundary at 0.5 without keys: frei = 1, l = 2 and rr = 2. Since rr is
        // not below l, the row goes left at depth 2.
        const double l = std::max(frei, links + 2 * p), rr = std::max({frei, rechts + 2 * p, 2 * p});
        r.rechts = r.gruppe >= 0 || rr < l;
        r.tiefe = r.rechts ? rr : l;
        (r.rechts ? rechts : links) = r.tiefe;
        vorige = r.tiefe;
    }
    // The second pass goes upward and pulls each row up to `unten`, p above the next written row
    // and 2p above the next row on its side. This can lift labels above their own boundaries.
    double naechste = inf, naechsteL = inf, naechsteR = inf;
    for (size_t i = z.size() - 1; i >= 1; --i) {
        ProfileRow &r = z[i];
        if (!r.beschriftet)
            continue;
        double &seite = r.rechts ? naechsteR : naechsteL;
        r.tiefe = std::min({r.tiefe, unten, naechste - p, seite - 2 * p});
        naechste = seite = r.tiefe;
    }
    // The tolerance scales with `unten`, so that the clamped doubles are not rejected for rounding
    // alone.
    const double eps = 1e-9 * (std::isfinite(unten) ? std::max(1.0, unten) : 1.0);
    vorige = 0, links = 0, rechts = -inf;
    // The third pass checks again the spacing that the upward pull may have broken.
    for (size_t i = 1; i < z.size(); ++i) {
        const ProfileRow &r = z[i];
        if (!r.beschriftet)
            continue;
        double &seite = r.rechts ? rechts : links;
        if (r.tiefe < vorige + p - eps || r.tiefe < seite + 2 * p - eps || (r.rechts && r.tiefe < 2 * p - eps))
            return false;
        vorige = seite = r.tiefe;
    }
    return true;
}

// Each value of `jede` first merges runs until the rows fit or one run is left. If they still do
// not fit, the next `jede` starts again from the unmerged runs. Past Z.size(), the last attempt is
// kept even if it does not fit.
ProfileLayout layers(const std::vector<float> &Z, const std::vector<SectionKeys> &keys, double p, double unten)
{
    ProfileLayout L;
    L.lagen = true;
    L.groesse = kSmallestLabel;
    const std::vector<Lauf> laeufe = runsOf(keys);
    for (int jede = 1;; ++jede) {
        std::vector<Lauf> g = laeufe;
        bool passt = false;
        for (;;) {
            L.zeilen = layerRows(Z, g, jede);
            L.jede = jede;
            L.gruppen.clear();
            for (const Lauf &l : g)
                L.gruppen.push_back(keysOf(l, keys));
            passt = placeLayers(L.zeilen, p, unten);
            if (passt || g.size() <= 1)
                break;
            mergeSmallest(g, Z);
        }
        if (passt || jede > int(Z.size()))
            break;
    }
    L.gemischt = std::any_of(L.gruppen.begin(), L.gruppen.end(), [](const SectionKeys &k) {
        return std::find(k.begin(), k.end(), kSeveralKeys) != k.end();
    });
    return L;
}

} // namespace

ProfileLayout layoutProfile(const std::vector<float> &Z, std::vector<SectionKeys> keys, float MY, double unten,
                            const FontSpec &font)
{
    // The key array is padded with empty entries or cut back to one entry per section.
    keys.resize(Z.size());
    const ProfileDepths t = profileDepths(Z, MY, unten);
    // The label size drops from 7 until its height in mm is within the depth spacing divided by
    // MY.
    int groesse = 7;
    if (MY > 0)
        while (groesse > kSmallestLabel && textHeight(font, groesse) > t.abstand / double(MY))
            --groesse;
    const bool passt = !(MY > 0) || textHeight(font, groesse) <= t.abstand / double(MY) + 1e-9;
    // In the one-row-per-section layout, row i carries the keys of section i − 1, so row 0 carries
    // none. An empty Z also takes this path.
    if (passt || Z.empty()) {
        ProfileLayout L;
        L.groesse = groesse;
        L.zeilen.resize(t.grenze.size());
        for (size_t i = 0; i < t.grenze.size(); ++i) {
            L.zeilen[i].grenze = t.grenze[i];
            L.zeilen[i].tiefe = t.beschriftung[i];
            L.zeilen[i].gruppe = int(i) - 1;
        }
        L.gruppen.assign(keys.begin(), keys.end());
        return L;
    }
    const bool begrenzt = std::isfinite(unten) && unten > 0;
    // p is half the smallest label's height, converted to depth units.
    return layers(Z, keys, textHeight(font, kSmallestLabel) / 2 * double(MY),
                  begrenzt ? unten : std::numeric_limits<double>::infinity());
}

double keysFrom(const ProfileLayout &L, const FontSpec &font)
{
    // In layers, the keys start 1 mm right of the widest depth written right of the axis, measured
    // unstretched at the layout's size.
    if (!L.lagen)
        return 17;
    FontSpec f = font;
    f.size = L.groesse;
    f.stretch = 1;
    double breiteste = 0;
    for (const ProfileRow &r : L.zeilen)
        if (r.rechts && r.beschriftet)
            breiteste = std::max(breiteste, textWidth(f, Format(r.grenze, QStringLiteral("##0.00"))));
    return 17 + breiteste + 1;
}

FittedKey fitKey(const QString &key, double breite, const FontSpec &font)
{
    constexpr double schmalste = 0.6;
    const double w = textWidth(font, key);
    // Take breite 6: a key 8 wide is drawn at stretch 0.75, while one 12 wide must be shortened.
    if (w <= breite)
        return {key, 1};
    if (w * schmalste <= breite)
        return {key, breite / w};
    // Both ends stay: keys of one family differ at their end as often as at their start.
    const QString ellipse(QChar(0x2026));
    // The kept characters are split with the extra one at the front. For "ABCDEFG" with bleibt 6,
    // this gives "ABC…DEF". The loop keeps one character fewer each time until the text fits at 60
    // %.
    for (qsizetype bleibt = key.size() - 1; bleibt >= 1; --bleibt) {
        const qsizetype vorn = (bleibt + 1) / 2;
        const QString s = key.left(vorn) + ellipse + key.right(bleibt - vorn);
        const double sw = textWidth(font, s);
        if (sw * schmalste <= breite)
            return {s, std::min(1.0, breite / sw)};
    }
    return {ellipse, 1};
}

KeyColumns keyColumns(const std::vector<SectionKeys> &shown, int groesse, double from, const FontSpec &font)
{
    constexpr double plotEnde = 65, luft = 0.5, zwischen = 1;
    static const char *const namen[5] = {"KENG", "KENT", "KENV", "KENL", "KENF"};
    FontSpec f = font;
    f.size = groesse;
    f.stretch = 1;
    std::array<double, 5> noetig{};
    for (const SectionKeys &k : shown)
        for (size_t c = 0; c < 5; ++c)
            noetig[c] = std::max(noetig[c], textWidth(f, k[c]));
    KeyColumns k;
    // The fixed columns start at 17, 27, 37, 47 and 57. The first four are 9.5 wide; the last is
    // 65 − 0.5 − 57 = 7.5.
    if (from <= 17) {
        bool passen = true;
        for (size_t c = 0; c < 5; ++c) {
            k.x[c] = 17 + 10 * double(c);
            k.breite[c] = c < 4 ? 10 - luft : plotEnde - luft - k.x[c];
            passen = passen && noetig[c] * 0.6 <= k.breite[c];
        }
        if (passen)
            return k;
        from = 17;
    }
    // The room for the columns runs from `from` to 64.5, less four 1 mm gaps.
    const double raum = plotEnde - luft - from - 4 * zwischen;
    std::array<double, 5> natuerlich{}, kopf{};
    double summe = 0, koepfe = 0;
    // The heading size drops from 7 until the columns' natural widths fit or kSmallestLabel is
    // reached.
    for (k.kopf = 7;; --k.kopf) {
        FontSpec h = font;
        h.size = k.kopf;
        summe = koepfe = 0;
        for (size_t c = 0; c < 5; ++c) {
            kopf[c] = textWidth(h, QString::fromLatin1(namen[c]));
            natuerlich[c] = std::max(noetig[c], kopf[c]);
            summe += natuerlich[c];
            koepfe += kopf[c];
        }
        if (summe <= raum || k.kopf <= kSmallestLabel)
            break;
    }
    // Where the keys need more than there is, they give up room, not the headings: a key is
    // narrowed or shortened to its column, a heading would run into the next one.
    const double extra = summe <= raum ? (raum - summe) / 5 : 0;
    const bool koepfeZuerst = summe > raum && koepfe < raum;
    // Take raum 40, headings 20 and natural widths 50: faktor = 20 / 30. A column with heading 4
    // and natural width 10 then gets 4 + 6 · 2/3 = 8.
    const double faktor = summe <= raum ? 1 : koepfeZuerst ? (raum - koepfe) / (summe - koepfe) : raum / summe;
    double x = from;
    for (size_t c = 0; c < 5; ++c) {
        k.x[c] = x;
        k.breite[c] = koepfeZuerst ? kopf[c] + (natuerlich[c] - kopf[c]) * faktor : natuerlich[c] * faktor + extra;
        x += k.breite[c] + zwischen;
    }
    return k;
}

} // namespace vnt::page1
