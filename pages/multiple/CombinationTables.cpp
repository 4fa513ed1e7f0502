// The layouts of the combination tables and of the statistics table.
#include "pages/multiple/CombinationTables.h"

namespace vnt {

// Builds the single head row of the combination table: the number, the five key columns and an
// empty seventh column, which combinationTable fills with the mark of combinations that have no
// section.
CellArray combinationTableHead()
{
    return CellArray::fromRows({{Variant("Nr."), Variant("KENG"), Variant("KENT"), Variant("KENV"), Variant("KENL"),
                                 Variant("KENF"), Variant()}});
}

// The body is taken by value so that its seventh column can be marked without changing the
// caller's array; widths, alignments and formats each hold seven entries, one per column.
TextTable combinationTable(int number, const QString &box, const QString &scrollBar, const CellArray &head,
                             CellArray body, const std::vector<bool> &found)
{
    TextTable t;
    t.number = number;
    t.box = box;
    t.scrollBar = scrollBar;
    t.widths = {Variant(5.0f), Variant(13.0f), Variant(13.0f), Variant(13.0f), Variant(13.0f), Variant(13.0f),
                Variant(4.0f)};
    t.rules = {Variant(int16_t(2)), Variant(int16_t(1)), Variant(int16_t(1)), Variant(int16_t(1)),
               Variant(int16_t(1)), Variant(int16_t(2))};
    t.ruleGaps = VariantList(6, Variant(int16_t(0)));
    t.alignments = {Variant(int16_t(1)), Variant(int16_t(0)), Variant(int16_t(0)), Variant(int16_t(0)),
                    Variant(int16_t(0)), Variant(int16_t(0)), Variant(int16_t(1))};
    t.formats = {Variant("#0"), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""), Variant("")};
    t.title = QStringLiteral("Kombinationen");
    t.printedRowsInTitle = true;
    // Columns 1 to 5 are the keys; the number column 0 and the mark column 6 are left out.
    t.keyColumns = {1, 2, 3, 4, 5};
    // Row c is combination c, and the loop stops at whichever of found and the body is shorter.
    // For example, found = {true, false, true} puts "*" in column 6 of row 1 and sets the
    // footnote; when every entry is true, the footnote stays empty.
    for (size_t c = 0; c < found.size() && int(c) < body.rows(); ++c)
        if (!found[c]) {
            body.set(6, int(c), Variant("*"));
            t.footnote = QString::fromUtf8("* Für diese Kombination kein Abschnitt vorhanden");
        }
    t.head = head;
    t.body = body;
    return t;
}

} // namespace vnt

namespace vnt {

namespace {

struct StatisticsGroup {
    const char *title, *unit;
};

// Group 4 counts costs per measure, whose spread can be far larger than its column is wide.
constexpr int kScientificGroup = 4;

// Each group takes three adjacent columns (mean XQ, deviation SX, coefficient VX) after the number
// column.
const StatisticsGroup kStatisticsGroups[6] = {
    {"Vortriebsgeschwindigkeit", "[m/h]"}, {"Bohrkosten", "[E/m]"},
    {"bez. Bohrnebenzeiten", "[h/m]"},     {"bez. Bohrnebenkosten", "[E/m]"},
    {"Kosten pro Zusatzmaßnahme", "[E/n]"}, {"Zusatzkosten pro Meter", "[E/m]"},
};

} // namespace

CellArray statisticsTableHead()
{
    // There are 19 columns: the number plus 6 groups of 3. The 3 rows are the group title, the
    // statistic's name and its unit. For example, group 2 has its title in column 7 and its XQ, SX
    // and VX in columns 7, 8 and 9.
    CellArray head(19, 3);
    // Row 0 of the number column stays empty.
    head.set(0, 1, Variant("Komb."));
    head.set(0, 2, Variant("Nr."));
    for (int g = 0; g < 6; ++g) {
        head.set(3 * g + 1, 0, Variant(QString::fromUtf8(kStatisticsGroups[g].title)));
        const char *const names[3] = {"XQ", "SX", "VX"};
        for (int k = 0; k < 3; ++k) {
            head.set(3 * g + 1 + k, 1, Variant(names[k]));
            head.set(3 * g + 1 + k, 2, Variant(kStatisticsGroups[g].unit));
        }
    }
    return head;
}

TextTable statisticsTable(int number, const QString &box, const QString &scrollBar, const CellArray &head,
                          const CellArray &body, int16_t VZ)
{
    TextTable t;
    t.number = number;
    t.box = box;
    t.scrollBar = scrollBar;
    // This is the number column. The loop appends 18 more entries, so that widths, alignments and
    // formats match the head's 19 columns.
    t.widths = {Variant(10.0f)};
    t.alignments = {Variant(int16_t(1))};
    t.formats = {Variant("#0")};
    for (int g = 0; g < 6; ++g) {
        for (int k = 0; k < 3; ++k) {
            t.widths.append(Variant(12.0f));
            t.alignments.append(Variant(int16_t(2)));
            // In group 4 only SX and VX switch to the scientific format; its mean keeps two
            // decimals.
            t.formats.append(Variant(g == kScientificGroup && k > 0 ? t.scientificFormat : QStringLiteral("#0.00")));
        }
        // A double rule after the number and after each group; the rules inside a group stop
        // below the group's title.
        t.rules << Variant(int16_t(2)) << Variant(int16_t(1)) << Variant(int16_t(1));
        t.ruleGaps << Variant(int16_t(0)) << Variant(int16_t(1)) << Variant(int16_t(1));
    }
    t.head = head;
    t.body = body;
    t.title = QStringLiteral("Mittelwerte, Standardabweichung und Variationskoeffizient");
    t.printedRowsInTitle = true;
    // Any VZ other than 0 or 1 leaves the table without a footnote.
    if (VZ == 0)
        t.footnote = QStringLiteral("Zeiten und Kosten sind Bruttowerte");
    else if (VZ == 1)
        t.footnote = QStringLiteral("Zeiten und Kosten sind Nettowerte");
    t.footnoteSize = 8;
    return t;
}

} // namespace vnt
