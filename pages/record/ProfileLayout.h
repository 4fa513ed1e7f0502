// Where the profile's depth labels and preset keys stand, apart from any target: plain
// arithmetic on the boundary depths, the keys and the sizes of the texts at a point size, so
// that the figure draws from it and tests check it without drawing.
#pragma once

#include "drawing/Surface.h"

#include <QString>
#include <array>
#include <limits>
#include <vector>

namespace vnt::page1 {

// The smallest point size a label of the profile is printed at.
constexpr int kSmallestLabel = 5;

// The five keys of a section in the order of the profile's columns: rock, carrier rig, casing,
// cutting tool, conveying tool.
using SectionKeys = std::array<QString, 5>;
// A key cell standing for several keys of the sections its row covers.
inline const QString kSeveralKeys = QStringLiteral("*");

// One boundary of the bore: row 0 is the ground surface, row i the lower end of section i - 1.
struct ProfileRow {
    double grenze = 0;         // the boundary's depth
    double tiefe = 0;          // the depth its label stands at (on a line drawn there)
    bool rechts = false;       // its depth is written right of the bore axis
    bool beschriftet = true;   // its depth is written at all
    int gruppe = -1;           // the key group whose keys stand on its line; -1 none
};

// The profile's rows. As long as one row a section fits into the plot at a readable size,
// every section's keys stand on its own row and every depth label left of the bore axis
// (`lagen` false). Otherwise the rows become layers: the keys of a run of sections stand once,
// on the run's lowest boundary, and the depth labels take turns on both sides of the axis.
// Where even the layers do not fit, neighbouring runs share one row (a key that differs
// within it shows as kSeveralKeys, `gemischt`), and as the last resort only every `jede`-th
// depth is written.
struct ProfileLayout {
    int groesse = 7;   // points of depth labels and keys
    bool lagen = false;
    std::vector<ProfileRow> zeilen;
    std::vector<SectionKeys> gruppen;
    bool gemischt = false;
    int jede = 1;
};

// `Z` the sections' lower ends, `keys` each section's keys, `MY` depth units a millimetre,
// `unten` the depth no label may stand below (the plot's end); `font` the labels' face.
ProfileLayout layoutProfile(const std::vector<float> &Z, std::vector<SectionKeys> keys, float MY, double unten,
                            const FontSpec &font);

// Where the key columns may start: at x 17 as the profile's columns always did, and in layers
// right of the depths written beside the bore axis.
double keysFrom(const ProfileLayout &L, const FontSpec &font);

// The key columns of the profile, in world x (millimetres right of the plot's left edge): where
// each starts, how wide its texts may be, and the size of the headings above them.
struct KeyColumns {
    std::array<double, 5> x{}, breite{};
    int kopf = 7;
};
// The columns 10 mm apart from x 17 as long as every key fits into its own at no less than 60 %
// of its width (the last ending before the plot's right edge at 65); otherwise, or with
// `from` past 17, columns as wide as their keys and headings need, shared out between `from`
// and the plot's right edge; where that is too little, every column keeps its heading's width
// and the keys share what is left.
KeyColumns keyColumns(const std::vector<SectionKeys> &shown, int groesse, double from, const FontSpec &font);

// A key as it is drawn into a column `breite` wide at the font's size: narrowed down to 60 % of
// its width, beyond that shortened in its middle, so that it never reaches the next column.
struct FittedKey {
    QString text;
    double stretch = 1;
};
FittedKey fitKey(const QString &key, double breite, const FontSpec &font);

} // namespace vnt::page1
