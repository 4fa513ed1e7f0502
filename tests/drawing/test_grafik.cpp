// The drawing object: binding, settings, transforms, the clipped segment and the axis math.
#include "test_grafik_support.h"
#include "TestSupport.h"

#include "drawing/GrafikMath.h"
#include "platform/errors.h"

#include <QRandomGenerator>

using namespace vnt;
using namespace vnt::grafik;

namespace {

struct Grafik : ::testing::Test {
    SimpleRunContext ctx;
    RecordingSurface surface{QSizeF(170, 100)};
    // Members are built in declaration order, so ctx and surface already exist when g is
    // constructed from ctx; moving g above them would hand it an unbuilt context.
    clsGRAFIK g{ctx};
    // Each test starts bound to the 170 by 100 surface, so the sizes and list defaults below come
    // from that binding.
    void SetUp() override { g.setEOBJEKT(&surface); }
};

} // namespace

TEST_F(Grafik, BindingResetsSizeListsAndFont) {
    EXPECT_EQ(g.EID(), 0);
    EXPECT_EQ(g.EIDOBJEKT(), 11);
    EXPECT_DOUBLE_EQ(g.ELX(), 170);
    EXPECT_DOUBLE_EQ(g.ELY(), 100);
    EXPECT_EQ(g.ELXMIN(), Liste({0, 170}));
    EXPECT_EQ(g.ELYDIFF(), Liste({100}));
    EXPECT_EQ(g.ELXIT(), Liste({1}));
    EXPECT_EQ(g.ELYGIT(), Liste({0}));
    EXPECT_EQ(g.ELYZL(), Liste({0}));
    EXPECT_EQ(surface.font().name, QStringLiteral("Arial"));
    EXPECT_EQ(surface.font().size, 8);
    EXPECT_EQ(surface.foreColor(), QColor(Qt::black));

    // Changes the width, the x grid list and the font, then binds the same surface again:
    // rebinding must throw all of them away and restore the values checked above.
    g.setELX(50);
    g.setELXGIT({5, 10});
    g.SCHRIFTEINSTELLUNGEN(QStringLiteral("Times New Roman"), 12, -1, 0, 0, 255);
    g.setEOBJEKT(&surface);
    EXPECT_DOUBLE_EQ(g.ELX(), 170);
    EXPECT_EQ(g.ELXGIT(), Liste({0}));
    EXPECT_EQ(surface.font().name, QStringLiteral("Arial"));
}

TEST_F(Grafik, GridListAlsoSetsNumberingList) {
    // Setting a grid list also overwrites the matching numbering list, so the numbering list has
    // to be set after it; the y pair below sets them the other way round and the numbering ends up
    // as the grid values.
    g.setELXGIT({5, 10});
    g.setELXZL({1, 2});
    EXPECT_EQ(g.ELXGIT(), Liste({5, 10}));
    EXPECT_EQ(g.ELXZL(), Liste({1, 2}));
    g.setELYZL({1, 2});
    g.setELYGIT({5, 10});
    EXPECT_EQ(g.ELYZL(), Liste({5, 10}));
}

TEST_F(Grafik, RecordIdsAbove32767AreOrdinary) {
    // 40000 lies beyond the 16-bit signed range and must come back unchanged, not wrapped.
    g.setEID(40000);
    EXPECT_EQ(g.EID(), 40000);

    test::FigurDb db;
    // The object built from the database takes the row with ID 40001; that row has both the larger
    // ID and AKT 1, so this case does not tell which of the two picks it.
    db.exec(QStringLiteral("INSERT INTO E1 (ID, KEN, AKT) VALUES (3, 'a', 0), (40001, 'b', 1)"));
    clsGRAFIK fromDb(db.ctx);
    EXPECT_EQ(fromDb.EID(), 40001);
}

TEST_F(Grafik, BindingNoTargetOrEmptyTargetFailsAndKeepsTheOld) {
    RecordingSurface empty(QSizeF(0, 10));
    // A surface of width 0 is rejected like a null one, and neither failure replaces the binding
    // or the width taken from it.
    EXPECT_THROW(g.setEOBJEKT(&empty), VbError);
    EXPECT_THROW(g.setEOBJEKT(nullptr), VbError);
    EXPECT_EQ(g.EOBJEKT(), &surface);
    EXPECT_DOUBLE_EQ(g.ELX(), 170);
}

TEST_F(Grafik, LineSettingsConvertMillimetresToPixels) {
    // The second argument is the surface's pixels per millimetre; the line width is given in
    // millimetres.
    RecordingSurface s(QSizeF(100, 100), 3.78);
    g.setEOBJEKT(&s);
    // A width of 0 still draws 1 pixel wide, and the returned width equals the width set on the
    // surface.
    EXPECT_DOUBLE_EQ(g.LINIENEINSTELLUNGEN(0, 0, 0), 1);
    EXPECT_EQ(s.drawWidth(), 1);
    EXPECT_EQ(s.drawStyle(), 0);
    EXPECT_EQ(s.drawMode(), 13);
    EXPECT_EQ(s.foreColor(), QColor(Qt::black));
    // 0.3 mm times 3.78 pixels per mm gives 1.134 pixels; palette entry 12 shows as pure red.
    EXPECT_NEAR(g.LINIENEINSTELLUNGEN(2, 0.3, paletteRgb(12)), 1.134, 1e-9);
    EXPECT_NEAR(s.drawWidth(), 1.134, 1e-9);
    EXPECT_EQ(s.drawStyle(), 2);
    EXPECT_EQ(s.foreColor(), QColor(255, 0, 0));
}

TEST_F(Grafik, FontSettingsBuildTheDerivedFonts) {
    // An empty name and size 0 still give a size 7 for font set 4, the same as the small-set size
    // for 8 in the table below.
    g.SCHRIFTEINSTELLUNGEN(QString(), 0, 0, 0, 0, 0);
    EXPECT_EQ(g.SCHRIFTSATZ(4).size, 7);
    EXPECT_EQ(g.SCHRIFTSATZ(5).name, QStringLiteral("Symbol"));

    // The flags -1, 0, -1 give a bold, italic, not underlined font, and the colour 255 shows as
    // pure red.
    g.SCHRIFTEINSTELLUNGEN(QStringLiteral("Times New Roman"), 12, -1, 0, -1, 255);
    const FontSpec &t = surface.font();
    EXPECT_EQ(t.name, QStringLiteral("Times New Roman"));
    EXPECT_TRUE(t.bold && t.italic && !t.underline);
    EXPECT_EQ(surface.foreColor(), QColor(255, 0, 0));
    EXPECT_EQ(g.SCHRIFTSATZ(1), t);
    EXPECT_EQ(g.SCHRIFTSATZ(2), t);
    EXPECT_EQ(g.SCHRIFTSATZ(3).name, QStringLiteral("Symbol"));
    EXPECT_TRUE(g.SCHRIFTSATZ(3).bold && g.SCHRIFTSATZ(3).italic);
    EXPECT_EQ(g.SCHRIFTSATZ(4).size, 10);
    EXPECT_EQ(g.SCHRIFTSATZ(5).size, 10);

    // Pairs of main size and the size of font set 4; 12 gives 10, which matches sets 4 and 5
    // above.
    const std::pair<int, int> small[] = {{7, 6}, {8, 7}, {9, 8}, {10, 9}, {12, 10}, {16, 14}};
    for (auto [size, expected] : small) {
        // The colour -5 leaves the text black.
        g.SCHRIFTEINSTELLUNGEN(QString(), int16_t(size), 0, 0, 0, -5);
        EXPECT_EQ(g.SCHRIFTSATZ(4).size, expected) << size;
        EXPECT_EQ(surface.foreColor(), QColor(Qt::black));
    }
}

TEST_F(Grafik, SettingsWithoutTargetShowOneBoxPerStep) {
    clsGRAFIK loose(ctx);
    test::Boxes boxes;
    // The answers are queued before the call: the line settings on an unbound object raise one box
    // per step, four in all, each answered OK.
    for (int i = 0; i < 4; ++i) boxes.answer(ui::vbOK);
    loose.LINIENEINSTELLUNGEN(0, 0, 0);
    ASSERT_EQ(boxes.records().size(), 4u);
    EXPECT_EQ(boxes.records()[0].title, QStringLiteral("Linieneinstellungen"));
    // This box writes a space after the colon; the font settings box below does not.
    EXPECT_TRUE(boxes.records()[0].text.startsWith(QStringLiteral("VB-Fehler: 91\n")));
    boxes.answer(ui::vbCancel);
    loose.SCHRIFTEINSTELLUNGEN(QString(), 0, 0, 0, 0, 0);
    EXPECT_EQ(boxes.records().back().title, QStringLiteral("Schrifteinstellungen"));
    EXPECT_TRUE(boxes.records().back().text.startsWith(QStringLiteral("VB-Fehler:91\n")));
}

TEST_F(Grafik, TransformsAndTheirInverse) {
    struct Case {
        int ox, oy;
        double X, Y, XP, YP;
    };
    // EXDL 10, EYDO 5, RL 15, RO 4, XMIN 0, XMAX 100, YMIN -20, YMAX 30, MX 2, MY 0.5
    const Case cases[] = {
        {1, 1, 40, 30, 45, 9},      // x to the right, y upwards
        {0, 1, 40, -20, 55, 109},   // x mirrored
        {1, 0, 0, -20, 25, 9},      // depth axis: y downwards
        {-1, -1, 100, 10, 25, 69},
    };
    // EXDL and EYDO are kept across setFrame, which sets the margins, limits and scales of each
    // case.
    g.setEXDL(10);
    g.setEYDO(5);
    for (const Case &c : cases) {
        // Worked example for the first case: XP = 10 + 15 + (40 - 0) / 2 = 45, and with y upwards
        // YP = 5 + 4 + (30 - 30) / 0.5 = 9. Mirrored x counts back from 25 + 100 / 2 = 75, so 40
        // gives 55. With y downwards, -20 sits at the top, 9. In the -1, -1 case the results equal
        // those of 0, 0.
        g.setFrame(int16_t(c.ox), int16_t(c.oy), 15, 5, 4, 6, 0, 100, -20, 30, 2, 0.5);
        double xp = 0, yp = 0;
        g.KOORDTRANS(c.X, c.Y, xp, yp);
        EXPECT_DOUBLE_EQ(xp, c.XP) << c.ox << c.oy;
        EXPECT_DOUBLE_EQ(yp, c.YP) << c.ox << c.oy;
        double x = 0, y = 0;
        // The last two arguments mark each axis as logarithmic; 0, 0 inverts the linear transform
        // exactly.
        g.KOORDTRANSINV(xp, yp, x, y, 0, 0);
        EXPECT_NEAR(x, c.X, 1e-9);
        EXPECT_NEAR(y, c.Y, 1e-9);
    }
    // The shift is added to the pixel result, 45 - 7 = 38 and 9 - 20 = -11, and the inverse takes
    // it off again.
    g.setVerschiebung(-7, -20);
    g.setFrame(1, 1, 15, 5, 4, 6, 0, 100, -20, 30, 2, 0.5);
    double xp = 0, yp = 0, x = 0, y = 0;
    g.KOORDTRANS(40, 30, xp, yp);
    EXPECT_DOUBLE_EQ(xp, 38);
    EXPECT_DOUBLE_EQ(yp, -11);
    g.KOORDTRANSINV(xp, yp, x, y, 0, 0);
    EXPECT_NEAR(x, 40, 1e-9);
    // A log axis from 10^0: the left plot edge is 1.
    g.setVerschiebung(0, 0);
    // With log axes the limits are exponents: x from 0 to 3 and y from 0 to 2. Pixel (25, 9) is
    // the left and upper edge, so it maps back to 10^0 = 1 and 10^2 = 100.
    g.setFrame(1, 1, 15, 5, 4, 6, 0, 3, 0, 2, 0.1, 0.1);
    g.KOORDTRANSINV(25, 9, x, y, 1, 1);
    EXPECT_NEAR(x, 1, 1e-9);
    EXPECT_NEAR(y, 100, 1e-9);
}

TEST_F(Grafik, TransformWithZeroScaleShowsItsBox) {
    // An x scale of 0 cannot be divided by, while the y scale 1 still works: YP = 0 + 0 + (10 - 5)
    // / 1 = 5.
    g.setFrame(1, 1, 0, 0, 0, 0, 0, 10, 0, 10, 0, 1);
    test::Boxes boxes;
    boxes.answer(ui::vbOK);
    double xp = -1, yp = -1;
    g.KOORDTRANS(5, 5, xp, yp);
    EXPECT_EQ(xp, -1);       // not computed: keeps its value
    EXPECT_DOUBLE_EQ(yp, 5); // the other coordinate still is
    EXPECT_EQ(boxes.records()[0].title, QStringLiteral("Koordinatentransformation"));
    EXPECT_TRUE(boxes.records()[0].text.startsWith(QStringLiteral("VB-Fehler: 11\n")));
}

TEST_F(Grafik, LinieClipsToTheFigureRectangle) {
    g.setEXDL(10);
    g.setEYDO(20);
    g.setELX(100);
    // A cleared surface before each case means each case sees only its own strokes.
    g.setELY(50);   // left 10, right 110, upper 20, lower 70
    struct Case {
        QPointF a, b;
        const char *drawn;   // "" = nothing
    };
    // Worked examples: (0,30)-(20,50) rises 1 per 1, so it enters at x 10 with y 40.
    // (120,60)-(100,80) meets the rectangle only at the corner (110,70) and is drawn as a single
    // point. The diagonal from (0,0) is inside from 20 to 70. A NaN or infinite end draws nothing.
    const Case cases[] = {
        {{20, 30}, {50, 60}, "(20.000,30.000)-(50.000,60.000)"},
        {{10, 20}, {110, 70}, "(10.000,20.000)-(110.000,70.000)"},   // corners count as inside
        {{5, 30}, {15, 30}, "(10.000,30.000)-(15.000,30.000)"},
        {{5, 30}, {5, 60}, ""},
        {{0, 30}, {20, 50}, "(10.000,40.000)-(20.000,50.000)"},
        {{20, 75}, {60, 90}, ""},
        {{50, 0}, {50, 100}, "(50.000,20.000)-(50.000,70.000)"},
        {{120, 60}, {100, 80}, "(110.000,70.000)-(110.000,70.000)"},
        {{0, 0}, {200, 200}, "(20.000,20.000)-(70.000,70.000)"},
        {{qQNaN(), 30}, {50, 30}, ""},
        {{20, 30}, {qInf(), 30}, ""},
    };
    for (const Case &c : cases) {
        surface.reset();
        g.LINIE(c.a.x(), c.a.y(), c.b.x(), c.b.y());
        EXPECT_EQ(test::segments(surface).join(' '), QString::fromLatin1(c.drawn)) << c.a.x() << "," << c.a.y();
    }
    surface.setForeColor(Qt::green);
    surface.reset();
    // A colour passed to LINIE applies to that stroke only; the surface's fore colour is green
    // again afterwards.
    g.LINIE(20, 30, 40, 30, paletteRgb(12));
    EXPECT_EQ(surface.strokes()[0].color, QColor(255, 0, 0));
    EXPECT_EQ(surface.foreColor(), QColor(Qt::green));
}

TEST_F(Grafik, LinieBoxHasItsOwnWording) {
    clsGRAFIK loose(ctx);
    test::Boxes boxes;
    boxes.answer(ui::vbOK);
    // Unbound, LINIE shows one box with a title and text of its own instead of the error shared by
    // the settings methods.
    loose.LINIE(0, 0, 1, 1);
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].title, QStringLiteral("Liniengrenzen"));
    EXPECT_TRUE(boxes.records()[0].text.startsWith(QStringLiteral("VB-Fehler: \nFehlerNr. 91\n")));
}

TEST_F(Grafik, NoClippedStrokeLeavesTheRectangleAndNothingVisibleIsLost) {
    g.setEXDL(10);
    g.setEYDO(20);
    g.setELX(100);
    g.setELY(50);
    const QRectF r(10, 20, 100, 50);
    // A fixed seed keeps the 2000 segments the same on every run, so a failure can be repeated
    // with its index.
    QRandomGenerator rng(7);
    for (int i = 0; i < 2000; ++i) {
        // Ends range over x from -40 to 160 and y from -10 to 110, so segments start inside,
        // outside and across each edge of the rectangle.
        const QPointF a(rng.bounded(200.0) - 40, rng.bounded(120.0) - 10), b(rng.bounded(200.0) - 40, rng.bounded(120.0) - 10);
        surface.reset();
        g.LINIE(a.x(), a.y(), b.x(), b.y());
        // Sample the original segment: points inside must lie on the drawn part.
        bool anyInside = false;
        for (int k = 0; k <= 50; ++k) {
            const QPointF p = a + (b - a) * (k / 50.0);
            // The rectangle is shrunk by 0.001 so a segment that only touches an edge or corner
            // does not demand a stroke.
            if (r.adjusted(1e-3, 1e-3, -1e-3, -1e-3).contains(p)) anyInside = true;
        }
        const auto drawn = surface.strokes(Primitive::Line);
        // Any segment with a sampled point strictly inside must yield exactly one clipped stroke.
        if (anyInside) ASSERT_EQ(drawn.size(), 1u);
        for (const Stroke &s : drawn) {
            ASSERT_TRUE(test::inside(s.points[0], r)) << i;
            ASSERT_TRUE(test::inside(s.points[1], r)) << i;
            // The drawn part lies on the original segment.
            const QPointF d = b - a;
            for (const QPointF &p : s.points) {
                // The cross product divided by the segment's length is the distance of p from the
                // line through a and b, so both drawn ends must stay within 1e-4 of that line.
                const double cross = d.x() * (p.y() - a.y()) - d.y() * (p.x() - a.x());
                ASSERT_NEAR(cross / std::hypot(d.x(), d.y()), 0, 1e-4);
            }
        }
    }
}

TEST(GrafikMath, AutomaticLinearAxis) {
    // The arguments are the record number, the flags for the lower and upper limit, the log flag,
    // the data, the axis and then the limit, range, interval, grid and numbering lists; entry i of
    // the count lists belongs to range LDIFF[i].
    const Liste LMIN{0, 10, 20, 30, 40, 50}, LDIFF{10, 20, 50, 100}, LIT{2, 4, 5, 10}, LGIT{2, 4, 5, 10}, LZL{1, 2, 5, 5};
    struct Case {
        int nr, bomin, bomax;
        std::vector<double> data;
        double min0, max0;
        double min, max;
        int it;
    };
    const double nan = qQNaN(), inf = qInf();
    // First case traced: the data span 12 to 37, the minimum snaps down to 10, the span 27 takes
    // the range 50, and the count 5 at that index. MAX is 10 + 50 = 60. Data from -5 to 8 clamp
    // the minimum to the first entry 0, then take the range 10 with 2 intervals. Stored limits 5
    // and 45 under record -2 join the data: 5 snaps to 0, and 45 takes the range 50.
    const Case cases[] = {
        {-1, -1, -1, {12, 37, 20}, 0, 0, 10, 60, 5},
        {1, -1, -1, {12, 37}, 0, 0, 10, 40, 5},            // NR 1 keeps the snapped maximum
        {-1, -1, -1, {-5, 8}, 0, 0, 0, 10, 2},
        {-1, 0, 0, {1}, 0, 500, 0, 100, 10},               // range above the largest: the largest
        {-1, 0, 0, {500}, 3, 7, 3, 13, 2},                 // stored limits: not snapped, MAX = MIN + D
        {-2, -1, -1, {12, 37}, 5, 45, 0, 50, 5},           // other NR: stored limits take part
        {-1, -1, -1, {nan, 12, inf, 37, -inf}, 0, 0, 10, 60, 5},   // non-finite data is left out
        {-1, -1, -1, {nan}, 0, 0, 0, 10, 2},
    };
    for (const Case &c : cases) {
        Achse a;
        a.MIN = c.min0;
        a.MAX = c.max0;
        SKALENAUTOMATIK(c.nr, c.bomin, c.bomax, 0, c.data, a, LMIN, LDIFF, LIT, LGIT, LZL);
        EXPECT_DOUBLE_EQ(a.MIN, c.min) << c.nr << " " << c.data.size();
        EXPECT_DOUBLE_EQ(a.MAX, c.max) << c.nr << " " << c.data.size();
        EXPECT_EQ(a.IT, c.it);
        // There is one tick more than there are intervals, starting at MIN.
        ASSERT_EQ(a.TICKS.size(), size_t(c.it) + 1);
        EXPECT_DOUBLE_EQ(a.TICKS.front(), c.min);
    }
    Achse a;
    SKALENAUTOMATIK(-1, -1, -1, 0, {12, 37}, a, LMIN, LDIFF, LIT, LGIT, LZL);
    // The grid and numbering counts come from the same index as the interval count, here the range
    // 50.
    EXPECT_EQ(a.TICKS, std::vector<double>({10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(a.GIT, 5);
    EXPECT_EQ(a.ZL, 5);

    // The defaults of a fresh object: one interval over the figure, no grid, no numbers.
    Achse d;
    d.MIN = 5;
    // These are the lists a fresh binding to a 170-wide surface holds: MIN 5 plus the single range
    // 170 gives 175, in 1 interval with no grid.
    SKALENAUTOMATIK(-1, 0, 0, 0, {0}, d, {0, 170}, {170}, {1}, {0}, {0});
    EXPECT_DOUBLE_EQ(d.MAX, 175);
    EXPECT_EQ(d.IT, 1);
    EXPECT_EQ(d.GIT, 0);

    Achse z;
    try {
        // An interval count of 0 is rejected with error number 11 rather than producing an empty
        // axis.
        SKALENAUTOMATIK(-1, -1, -1, 0, {1}, z, {0, 10}, {10}, {0}, {0}, {0});
        ADD_FAILURE() << "no error for an interval count of 0";
    } catch (const VbError &e) {
        EXPECT_EQ(e.number, 11);
    }
}

// Data beyond the last candidate: the lists go on in the steps of their last decade, ten times
// larger, so the axis holds the data; data inside the lists keep the axis they had.
TEST(GrafikMath, AutomaticAxisReachesDataBeyondTheLastCandidate) {
    // The depth and time lists of a record's first page.
    const Liste LMIN{0, 1, 2, 3, 4, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 60, 70, 80, 90, 100};
    const Liste LDIFF{1, 2, 3, 4, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 60, 70, 80, 90, 100};
    const Liste LIT{1, 2, 3, 4, 5, 5, 3, 4, 5, 6, 7, 4, 3, 5, 3, 7, 4, 6, 5};
    // 19 grid counts of 1, one for each range.
    const Liste LGIT(19, 1);
    // Costs scaled below 9000: the last decade is 1000, 2000, 4000, 6000, 8000, 9000.
    const Liste CMIN{0, 50, 100, 200, 300, 400, 500, 750, 1000, 2000, 4000, 6000, 8000, 9000};
    const Liste CDIFF{50, 100, 200, 300, 400, 500, 750, 1000, 2000, 4000, 6000, 8000, 9000};
    const Liste CIT{5, 10, 8, 9, 8, 10, 3, 10, 8, 8, 6, 8, 9};
    struct Case {
        const char *what;
        bool costs;
        int bomax;
        std::vector<double> data;
        double max0;
        double max;
        int it;
    };
    // Traced: 1184 passes 1000, the ten-fold last range list, so the ranges 1000 and 1500 are
    // added; 1500 keeps the count 3 that the range 15 has. 25000 in costs passes 9000 and 20000
    // and lands on 40000, whose count is that of 4000, 8.
    const Case cases[] = {
        {"inside the lists", false, -1, {0, 18}, 0, 20, 4},
        {"at the last candidate", false, -1, {0, 100}, 0, 100, 5},
        {"every time x6", false, -1, {0, 21.5 * 6}, 0, 150, 3},
        {"ten times as deep", false, -1, {0, 180}, 0, 200, 4},
        {"the stress record's hours", false, -1, {0, 1184}, 0, 1500, 3},
        {"two decades on", false, -1, {0, 23456}, 0, 25000, 5},
        {"a stored limit beyond 100 with data there", false, 0, {0, 180}, 200, 200, 4},
        {"a stored range without data there stays capped", false, 0, {0, 1}, 500, 100, 5},
        {"costs past 9000", true, -1, {0, 25000}, 0, 40000, 8},
        {"costs inside", true, -1, {0, 8500}, 0, 9000, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Achse a;
        a.MAX = c.max0;
        if (c.costs)
            SKALENAUTOMATIK(-1, 0, c.bomax, 0, c.data, a, CMIN, CDIFF, CIT, Liste(13, 1), CIT);
        else
            SKALENAUTOMATIK(-1, 0, c.bomax, 0, c.data, a, LMIN, LDIFF, LIT, LGIT, LIT);
        EXPECT_DOUBLE_EQ(a.MIN, 0);
        EXPECT_DOUBLE_EQ(a.MAX, c.max);
        EXPECT_EQ(a.IT, c.it);
        ASSERT_EQ(a.TICKS.size(), size_t(c.it) + 1);
        EXPECT_DOUBLE_EQ(a.TICKS.back(), c.max);
    }

    // The continued lists themselves: the last decade again, its counts with it.
    Liste min{0, 50, 100, 150, 300}, diff{100, 150, 300}, it{5, 3, 6}, git{1, 1, 2}, zl{5, 3, 2};
    // 50 to 300 times ten gives 500 to 3000, which already passes 2000, so one round is enough;
    // each added range repeats the count of the range it was scaled from.
    continueLists(min, diff, it, git, zl, 2000, 0);
    EXPECT_EQ(min, (Liste{0, 50, 100, 150, 300, 500, 1000, 1500, 3000}));
    EXPECT_EQ(diff, (Liste{100, 150, 300, 1000, 1500, 3000}));
    EXPECT_EQ(it, (Liste{5, 3, 6, 5, 3, 6}));
    EXPECT_EQ(git, (Liste{1, 1, 2, 1, 1, 2}));
    EXPECT_EQ(zl, (Liste{5, 3, 2, 5, 3, 2}));
    // A list that ends at 0 cannot go on; a count list shorter than its ranges is left short.
    Liste zero{0}, d{0}, shortIt{}, g{}, z{};
    continueLists(zero, d, shortIt, g, z, 50, 0);
    EXPECT_EQ(zero, Liste{0});
    Liste m2{0, 10}, d2{10}, i2{}, g2{1}, z2{1};
    // The empty interval list stays empty, while the grid list, as long as its ranges, gains a
    // count for the new range 100.
    continueLists(m2, d2, i2, g2, z2, 50, 0);
    EXPECT_EQ(d2, (Liste{10, 100}));
    EXPECT_TRUE(i2.empty());
    EXPECT_EQ(g2, (Liste{1, 1}));
}

// Numbers every IT/ZL-th tick, rounded; where that leaves more than one tick between the last
// number and a value the axis draws, the axis' end is numbered too. The ticks always reach it.
TEST(GrafikMath, AutomaticAxisNumbersItsTicksUpToItsData)
{
    struct Lists {
        Liste min, diff, it, zl;
    };
    // Part of the advance rate's lists (14 m/h: 7 ticks numbered every 3.5th), and a range of 50
    // in 5 ticks numbered every 2.5th.
    const Lists rate{{0, 10, 12, 14}, {10, 12, 14}, {5, 6, 7}, {5, 3, 2}};
    // With a range of 50 in 5 ticks the numbers fall on 0, 20 and 40; data at 48 lie within the
    // last tick, so 50 is not numbered.
    const Lists fifty{{0, 40, 45, 50}, {40, 45, 50}, {4, 3, 5}, {4, 3, 2}};
    const Lists unnumbered{{0, 10, 12, 14}, {10, 12, 14}, {5, 6, 7}, {0, 0, 0}};
    struct Case {
        const char *what;
        const Lists &l;
        int bomax;
        double max0;
        std::vector<double> data;
        std::vector<double> numbers;
    };
    // Traced with rate: the range 14 has 7 ticks of 2, numbered at 0 and 8. Data past 10, the tick
    // after 8, also number the end 14; with a stored end, data at 10 do not, and data at 10.5 do.
    const Case cases[] = {
        {"every tick numbered", rate, -1, 0, {0, 9}, {0, 2, 4, 6, 8, 10}},
        {"data between the candidates 12 and 14", rate, -1, 0, {3, 13.2, 1}, {0, 8, 14}},
        {"data past the last candidate", rate, -1, 0, {130}, {0, 80, 140}},
        {"a stored axis with data up to the tick after the last number", rate, 0, 14, {9.5, 10}, {0, 8}},
        {"a stored axis with data just past that tick", rate, 0, 14, {10.5}, {0, 8, 14}},
        {"a stored axis with data beyond its end", rate, 0, 14, {20}, {0, 8, 14}},
        {"50 numbered to 40 with data inside the last tick", fifty, -1, 0, {48}, {0, 20, 40}},
        {"an axis without numbers", unnumbered, -1, 0, {13.2}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Achse a;
        a.MAX = c.max0;
        // The grid counts are all 1, one per interval count, so only the numbering lists differ
        // between cases.
        SKALENAUTOMATIK(-1, 0, c.bomax, 0, c.data, a, c.l.min, c.l.diff, c.l.it, Liste(c.l.it.size(), 1), c.l.zl);
        ASSERT_FALSE(a.TICKS.empty());
        EXPECT_DOUBLE_EQ(a.TICKS.back(), a.MAX);
        std::vector<double> numbers;
        // ZAHLEN holds tick indices, read through at() so an index past the ticks fails the test
        // instead of reading out of range.
        for (int k : a.ZAHLEN)
            numbers.push_back(a.TICKS.at(size_t(k)));
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST(GrafikMath, AutomaticLogarithmicAxis) {
    const Liste L{1, 10, 100, 1000};
    Achse a;
    // Log ticks are exponents: 1 to 100 gives 0, 1, 2 and then the maximum 2 again, four ticks for
    // three intervals.
    SKALENAUTOMATIK(-1, -1, -1, 1, {1, 100}, a, L, {1}, {1}, {1}, {1});
    EXPECT_EQ(a.IT, 3);
    EXPECT_EQ(a.TICKS, std::vector<double>({0, 1, 2, 2}));
    EXPECT_EQ(a.GITTER, a.TICKS);

    Achse b;
    // An interval count of 10 adds ticks at the multiples 2 to 9 of each decade; the decade 10
    // appears twice in a row, while the grid keeps only the decades.
    SKALENAUTOMATIK(-1, -1, -1, 1, {1, 100}, b, L, {1}, {10}, {1}, {1});
    EXPECT_EQ(b.IT, 19);
    ASSERT_GE(b.TICKS.size(), 20u);
    EXPECT_NEAR(b.TICKS[1], std::log10(2), 1e-9);
    EXPECT_NEAR(b.TICKS[8], std::log10(9), 1e-9);
    EXPECT_DOUBLE_EQ(b.TICKS[9], 1);
    EXPECT_DOUBLE_EQ(b.TICKS[10], 1);
    EXPECT_NEAR(b.TICKS[11], 1 + std::log10(2), 1e-9);
    EXPECT_DOUBLE_EQ(b.TICKS[19], 2);
    EXPECT_EQ(b.GITTER, std::vector<double>({0, 1, 2, 2}));
    EXPECT_EQ(b.GITTERANZAHL, 3);

    // Both limits in one decade: only the multiples between them.
    Achse c;
    c.MIN = 2, c.MAX = 5;
    // From 2 to 5 within one decade the ticks are the exponents of 2, 3, 4 and 5.
    SKALENAUTOMATIK(-1, 0, 0, 1, {0}, c, {1, 2, 5, 1000}, {1}, {10}, {10}, {10});
    ASSERT_EQ(c.TICKS.size(), 4u);
    EXPECT_NEAR(c.TICKS[1], std::log10(3), 1e-9);
    EXPECT_NEAR(c.TICKS[3], std::log10(5), 1e-9);

    // An automatic maximum beyond the list is clamped; a stored minimum outside stays.
    Achse d;
    d.MIN = 0.5;
    // A stored lower limit of 0.5 is kept even though it lies below the list's first entry 1,
    // while the upper limit follows the data at 5000 and is cut back to the list's last entry
    // 1000.
    SKALENAUTOMATIK(-1, 0, -1, 1, {5000}, d, L, {1}, {1}, {1}, {1});
    EXPECT_DOUBLE_EQ(d.MAX, 1000);
    EXPECT_DOUBLE_EQ(d.MIN, 0.5);

    // Non-finite data never reaches the decade search.
    Achse e;
    // Only 3 and 50 count, and they widen to the enclosing decades 1 and 100.
    SKALENAUTOMATIK(-1, -1, -1, 1, {qInf(), 3, qQNaN(), 50}, e, L, {1}, {1}, {1}, {1});
    EXPECT_DOUBLE_EQ(e.MIN, 1);
    EXPECT_DOUBLE_EQ(e.MAX, 100);

    // Stored limits that are not numbers start from the list instead of searching forever.
    Achse f;
    f.MIN = qQNaN();
    f.MAX = qInf();
    // A NaN minimum and an infinite maximum are replaced by the list's ends 1 and 1000.
    SKALENAUTOMATIK(-1, 0, 0, 1, {0}, f, L, {1}, {10}, {10}, {10});
    EXPECT_DOUBLE_EQ(f.MIN, 1);
    EXPECT_DOUBLE_EQ(f.MAX, 1000);
    EXPECT_EQ(f.IT, int(f.TICKS.size()) - 1);

    EXPECT_DOUBLE_EQ(LOG10(1000), 3);
    // LOG10 returns 0 for zero, negative and infinite input instead of NaN or infinity.
    EXPECT_EQ(LOG10(0), 0);
    EXPECT_EQ(LOG10(-5), 0);
    EXPECT_EQ(LOG10(qInf()), 0);
}

// A decade tick for every power of ten above the minimum up to the maximum, however many
// decades the axis spans, within the exponents -10 to 10 the search covers.
TEST(GrafikMath, LogarithmicAxisTicksEveryDecadeInRange) {
    const auto range = [](int from, int to) {
        std::vector<double> v;
        for (int e = from; e <= to; ++e) v.push_back(e);
        return v;
    };
    struct Case {
        double min, max;
        std::vector<double> decades;
    };
    const Case cases[] = {
        {1e-4, 1e8, range(-3, 8)},
        {1, 1e10, range(1, 10)},
        {1e-12, 1e12, range(-10, 10)},
        {0.5, 2e9, range(0, 9)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << " to " << c.max);
        // Expected ticks: the exponent of the minimum, each decade above it, then the exponent of
        // the maximum; for 1 to 1e10 the last decade 10 and the maximum 10 both appear.
        std::vector<double> want{std::log10(c.min)};
        want.insert(want.end(), c.decades.begin(), c.decades.end());
        want.push_back(std::log10(c.max));
        Achse a;
        a.MIN = c.min, a.MAX = c.max;
        // The limit list holds just the two limits, so the decade ticks come from the search
        // alone; 1e-12 to 1e12 is cut to the exponents -10 to 10.
        SKALENAUTOMATIK(-1, 0, 0, 1, {0}, a, {c.min, c.max}, {1}, {1}, {1}, {1});
        ASSERT_EQ(a.TICKS.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(a.TICKS[i], want[i], 1e-9) << i;
        EXPECT_EQ(a.IT, int(want.size()) - 1);

        // Ticks at the multiples and a grid at the decades.
        Achse b;
        b.MIN = c.min, b.MAX = c.max;
        SKALENAUTOMATIK(-1, 0, 0, 1, {0}, b, {c.min, c.max}, {1}, {10}, {1}, {1});
        ASSERT_EQ(b.GITTER.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(b.GITTER[i], want[i], 1e-9) << i;
    }
}

TEST(GrafikMath, ScaleFactors) {
    double mx = 0, my = 0.5;
    // Mode 0 derives only the x factor: 100 units over 125 pixels, 150 less 15 and 10, gives 0.8;
    // the y factor stays 0.5.
    MASSSTAB(0, 100, 0, 10, 150, 100, 15, 10, 0, 0, 0, mx, my);
    EXPECT_DOUBLE_EQ(mx, 0.8);
    EXPECT_DOUBLE_EQ(my, 0.5);
    mx = 0, my = 0.5;
    // Mode 1 sets the y factor to the x value, 0.8.
    MASSSTAB(0, 100, 0, 10, 150, 100, 15, 10, 0, 0, 1, mx, my);
    EXPECT_DOUBLE_EQ(my, 0.8);
    mx = 0.2, my = 0.5;
    MASSSTAB(0, 100, 0, 10, 150, 100, 15, 10, 0, 0, 2, mx, my);
    EXPECT_DOUBLE_EQ(mx, 0.25);
    mx = 0, my = 0;
    // A width of 25 leaves 25 less 15 and 10, 0 pixels for the plot, which is rejected.
    EXPECT_THROW(MASSSTAB(0, 100, 0, 10, 25, 100, 15, 10, 0, 0, 0, mx, my), VbError);
}

TEST(GrafikMath, DirectionAngles) {
    const std::tuple<double, double, double> cases[] = {
        {1, 1, 45}, {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315}, {0, -2, 270}, {-3, 0, 180}, {0, 0, 0}, {0, 5, 90}, {4, 0, 0}};
    // Angles are in degrees counted anticlockwise from the positive x axis, from 0 up to 360; a
    // zero vector gives 0.
    for (auto [dx, dy, w] : cases) EXPECT_NEAR(RICHTUNGSWINKEL(0, 0, dx, dy), w, 1e-4) << dx << "," << dy;
}

TEST(GrafikMath, PointSelections) {
    // Traced: 0 picks nothing, -1 the first point, 1 the last, 2 both ends, with no duplicate when
    // there is one point. Other negative codes pick every point. Codes from 3 up spread that many
    // points in whole steps: 10 points give steps of 4, so 0, 4 and 8; 11 points give steps of 5.
    // A code above the point count picks all.
    const std::tuple<int, int, std::vector<int>> cases[] = {
        {0, 5, {}},           {-1, 5, {0}},         {1, 5, {4}},          {2, 5, {0, 4}},
        {2, 1, {0}},          {-2, 3, {0, 1, 2}},   {3, 10, {0, 4, 8}},   {3, 11, {0, 5, 10}},
        {20, 3, {0, 1, 2}},   {-7, 2, {0, 1}},
    };
    for (const auto &[code, n, want] : cases) EXPECT_EQ(auswahl(code, n), want) << code << " " << n;
}
