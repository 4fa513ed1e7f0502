// The first multiple-evaluation page: its data, its figures on the recording surface, the
// gross/net choice, and the faults of its load that were mended.
#include "MSeite1Fixture.h"
#include "common/ExpectedTexts.h"
#include "common/PageLook.h"
#include "common/TableCheck.h"

#include "common/LegendCheck.h"
#include "common/SyncCounter.h"
#include "common/TriggersFire.h"

#include "drawing/clsKOPFFUSS.h"
#include "drawing/clsTABELLE.h"
#include "pages/multiple/frmKONTEXTM1.h"
#include "pages/multiple/frmMVORGABEN.h"
#include "platform/errors.h"

#include "platform/printer.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

using namespace vnt;
using namespace vnt::test;

namespace {

QString keyCell(const CellArray &a, int col, int row)
{
    const Variant &v = a.at(col, row);
    return v.isEmpty() ? QStringLiteral("<empty>") : v.text();
}

} // namespace

TEST_F(MSeite1Test, LoadShowsTheStoredSumsOfEveryCombination)
{
    auto page = load();
    const multiple::PageSums &D = page->daten();
    ASSERT_EQ(D.NKOMB(), 2);
    EXPECT_EQ(D.found(), std::vector<bool>({true, true, false}));
    EXPECT_EQ(D.depths(), std::vector<double>({40, 60, 60}));
    EXPECT_FLOAT_EQ(D.sums[0].SBRZ, 15);
    EXPECT_FLOAT_EQ(D.sums[0].SNTPH, 26);
    EXPECT_FLOAT_EQ(D.sums[1].SBRKT, 800);
    EXPECT_FLOAT_EQ(D.sums[1].SBRKP, 1200);
    EXPECT_EQ(rows("SELECT I1, BOKOMB+0, SDEZ, SBRZ FROM M3 ORDER BY I1"), "0;1;40;15|1;1;60;20|2;0;60;0");

    EXPECT_EQ(keyCell(D.KOMBTAB, 0, 2), "2");
    EXPECT_EQ(keyCell(D.KOMBTAB, 1, 1), "KI");
    EXPECT_EQ(keyCell(D.KOMBTAB, 2, 1), "<empty>");   // a Null key matches any value
    EXPECT_EQ(page->DSKEN(), QStringList({"A", "B"}));
    EXPECT_EQ(page->KOM(), "Los 3");
    EXPECT_FALSE(page->BONEU);
    // The recalculation mark made the figures write their default frames.
    EXPECT_EQ(rows("SELECT IDOBJEKT, RL, RR, RO, RU FROM G0 WHERE ID=0 AND IDOBJEKT IN (110, 120, 160) ORDER BY IDOBJEKT"),
              "110;10;11;7;11|120;10;5;7;11|160;0;0;0;0");
    EXPECT_EQ(ctx.progressValue, 68);
}

namespace {

// A line stroke between the two points (in either direction), within 0.01 mm.
bool hasLine(const RecordingSurface &s, QPointF a, QPointF b, const QColor *colour = nullptr)
{
    const auto near = [](QPointF p, QPointF q) { return std::abs(p.x() - q.x()) < 0.01 && std::abs(p.y() - q.y()) < 0.01; };
    for (const Stroke &k : s.strokes(Primitive::Line)) {
        if (colour && k.color != *colour)
            continue;
        if ((near(k.points[0], a) && near(k.points[1], b)) || (near(k.points[0], b) && near(k.points[1], a)))
            return true;
    }
    return false;
}

QPointF at(clsGRAFIK &g, double x, double y)
{
    double xp = 0, yp = 0;
    g.KOORDTRANS(x, y, xp, yp);
    return {xp, yp};
}

// Every bar: a vertical stroke at its value across its combination's stretch of depth.
void expectBars(const RecordingSurface &s, clsGRAFIK &g, const std::vector<double> &values,
                const std::vector<double> &depths, const QColor *colour = nullptr)
{
    double top = 0;
    for (size_t c = 0; c < values.size(); ++c) {
        EXPECT_TRUE(hasLine(s, at(g, values[c], top), at(g, values[c], depths[c]), colour))
            << "figure " << g.EIDOBJEKT() << ", combination " << c << ": " << values[c];
        top = depths[c];
    }
}

QStringList drawnAmong(const RecordingSurface &s, const QStringList &wanted)
{
    QStringList out;
    for (const QString &t : s.texts())
        if (wanted.contains(t))
            out << t;
    return out;
}

void drawAll(mdiMSEITE1 &page)
{
    page.BILD110(1, 0, 0);
    page.BILD120(1, 0, 0);
    page.BILD130(1, 0, 0);
    page.BILD140(1, 0, 0);
    page.BILD150(1, 0, 0);
    page.BILD160(1, 0, 0);
}

} // namespace

TEST_F(MSeite1Test, FiguresDrawTheChosenValuesAsBarsOverTheSharedDepthAxis)
{
    struct Case {
        int VZ;
        std::vector<double> hours, rates, personHours, costs, unitCosts;
        const char *note;
    } cases[] = {
        {0, {15, 20}, {40.0 / 15, 1}, {40, 40}, {1200, 2000}, {30, 100}, texts::kGrossValues},
        {1, {10, 10}, {4, 2}, {26, 20}, {800, 1000}, {20, 50}, texts::kNetValues},
    };
    const std::vector<double> depths{40, 60};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.VZ);
        cnn->Execute(QStringLiteral("UPDATE M1 SET VZ=%1").arg(c.VZ));
        auto page = load();
        auto sheet = std::make_shared<RecordingSurface>();
        page->setPrintTarget(sheet);
        drawAll(*page);

        clsGRAFIK &g110 = *page->GRAFIK(110);
        expectBars(*sheet, g110, c.hours, depths);
        expectBars(*sheet, *page->GRAFIK(120), c.rates, depths);
        expectBars(*sheet, *page->GRAFIK(130), c.personHours, depths);
        const QColor total = paletteColor(4);
        expectBars(*sheet, *page->GRAFIK(140), c.costs, depths, &total);
        expectBars(*sheet, *page->GRAFIK(150), c.unitCosts, depths, &total);
        // The later figures stand on figure 110's depth axis.
        for (int f : {115, 120, 130, 140, 150}) {
            EXPECT_FLOAT_EQ(page->GRAFIK(f)->MY(), g110.MY()) << f;
            EXPECT_FLOAT_EQ(page->GRAFIK(f)->YMAX(), g110.YMAX()) << f;
        }
        EXPECT_EQ(g110.ETEXTY(), "z [m]");
        EXPECT_EQ(page->GRAFIK(140)->ETEXTX(), "Kosten [E]");
        EXPECT_EQ(page->GRAFIK(150)->ETEXTX(), "Einheitskosten [E/m]");
        EXPECT_EQ(page->GRAFIK(150)->ELXDIFF(), page->GRAFIK(140)->ELXDIFF());
        // the separator at the end of every combination, also the one without sections
        EXPECT_TRUE(hasLine(*sheet, at(g110, 0, 60), at(g110, g110.XMAX(), 60)));

        const QStringList texts = sheet->texts();
        for (const char *t : {"Bohrzeit", "Vortriebsgeschwindigkeit", "Personenstunden", "Kosten", "Einheitskosten",
                              "Kombinationen", "S", "KI", "GR", "*"})
            EXPECT_TRUE(texts.contains(t)) << t;
        EXPECT_EQ(drawnAmong(*sheet, {"T", "V", "L", "F", "P"}), QStringList({"T", "V", "L", "F", "P", "T", "V", "L", "F", "P"}))
            << "the legends of the cost figures";
        EXPECT_TRUE(texts.contains(c.note));
        EXPECT_TRUE(texts.contains(QString::fromUtf8(texts::kNoSectionForCombination)));

        // The strip, drawn last by figure 110, labels the combinations that have sections.
        sheet->reset();
        page->BILD110(1, 0, 0);
        EXPECT_EQ(sheet->texts().mid(sheet->texts().size() - 2), QStringList({"0", "1"}));
    }
}

// Many combinations draw their band lines close together: none runs under the legends of the
// cost figures.
TEST_F(MSeite1Test, TheCostLegendsReadOverTheBandLines)
{
    cnn->Execute("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
                 " INSERT INTO M2 (IDM, I1, KENG) SELECT 1, i, CASE i % 2 WHEN 0 THEN 'S' ELSE 'KI' END FROM n;");
    auto page = load();
    auto sheet = std::make_shared<RecordingSurface>();
    page->setPrintTarget(sheet);
    page->BILD110(1, 0, 0);
    for (int figure : {140, 150}) {
        SCOPED_TRACE(figure);
        sheet->reset();
        figure == 140 ? page->BILD140(1, 0, 0) : page->BILD150(1, 0, 0);
        int legends = 0;
        EXPECT_TRUE(legendsStandClear(sheet->strokes(), &legends));
        EXPECT_EQ(legends, 1);
    }
}

// Casing and conveying tool are blue and dark blue, cutting tool and staff red and dark red:
// the lighter shade of each pair is dashed, the rest solid, every series in its own colour.
TEST_F(MSeite1Test, CostSeriesInShadesOfOneColourAreToldApartByTheirLine)
{
    const struct {
        const char *label;
        int colour, style;
    } rows[] = {{"T", 2, 0}, {"V", 9, 1}, {"L", 12, 1}, {"F", 1, 0}, {"P", 4, 0}};
    auto page = load();
    auto sheet = std::make_shared<RecordingSurface>();
    page->setPrintTarget(sheet);
    page->BILD110(1, 0, 0);
    for (int figure : {140, 150}) {
        sheet->reset();
        figure == 140 ? page->BILD140(1, 0, 0) : page->BILD150(1, 0, 0);
        for (const auto &r : rows)
            EXPECT_TRUE(seriesDrawnAs(*sheet, r.label, paletteColor(r.colour), r.style)) << figure << " " << r.label;
    }
}

TEST_F(MSeite1Test, TheCombinationTableKeepsALongKeyInsideItsColumn)
{
    cnn->Execute(QStringLiteral("UPDATE M2 SET KENG = 'SANDSTEIN-FEST' WHERE I1 = 2"));
    auto page = load();
    auto sheet = std::make_shared<RecordingSurface>();
    page->setPrintTarget(sheet);
    page->BILD160(1, 0, 0);
    const auto drawn = sheet->strokes(Primitive::Text);
    const auto key = std::find_if(drawn.begin(), drawn.end(), [](const Stroke &k) { return k.text == "SANDSTEIN-FEST"; });
    ASSERT_NE(key, drawn.end());
    EXPECT_LT(key->font.stretch, 1);
    const QStringList out = bodyTextsOutOfTheirCells(sheet->strokes(), *page->TABELLE(160));
    EXPECT_TRUE(out.isEmpty()) << out.join("; ").toStdString();
}

TEST_F(MSeite1Test, TheGrossNetNoteStaysWhenTheTableIsScrolled)
{
    cnn->Execute("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 30)"
                 " INSERT INTO M2 (IDM, I1, KENG) SELECT 1, i, 'S' FROM n;");
    auto page = load();
    auto sheet = std::make_shared<RecordingSurface>();
    page->setPrintTarget(sheet);
    auto *bar = page->findChild<QScrollBar *>("vscBILD160");
    ASSERT_NE(bar, nullptr);
    bar->setValue(bar->maximum());   // redraws the figure on screen
    page->BILD160(1, 0, 0);
    EXPECT_TRUE(sheet->texts().contains(texts::kGrossValues));
    EXPECT_TRUE(sheet->texts().contains("30")) << "the table shows its last rows";
}

TEST_F(MSeite1Test, LongDepthsAreScaledOnceAndRatesStayInMetresPerHour)
{
    cnn->Execute(QStringLiteral("UPDATE A2 SET DEZ = DEZ * 100"));   // 4000 m and 6000 m
    auto page = load();
    auto sheet = std::make_shared<RecordingSurface>();
    page->setPrintTarget(sheet);
    page->BILD110(1, 0, 0);
    page->BILD110(1, 0, 0);
    EXPECT_EQ(page->depthAxis().EXP, 2);
    EXPECT_EQ(page->depthAxis().SDEZ, std::vector<double>({40, 60, 60}));
    EXPECT_EQ(page->GRAFIK(110)->ETEXTY(), "z [10 {h,2}2 m]");
    sheet->reset();
    page->BILD120(1, 0, 0);
    expectBars(*sheet, *page->GRAFIK(120), {4000.0 / 15, 2000.0 / 20}, {40, 60});
}

TEST_F(MSeite1Test, CombinationsWithoutHoursOrLengthHaveNoBarAndNoBox)
{
    // Combination 2 finds a section that has neither length nor hours.
    cnn->Execute(QStringLiteral("INSERT INTO E4 (ID, I2, KENG) VALUES (2, 1, 'GR');"
                                "INSERT INTO A2 (ID, I2, DEZ, BRZ, NTZ, PER) VALUES (2, 1, 0, 0, 0, 1);"));
    auto page = load();   // an unexpected box fails the test
    ASSERT_TRUE(page->daten().found()[2]);
    auto sheet = std::make_shared<RecordingSurface>();
    page->setPrintTarget(sheet);
    drawAll(*page);
    expectBars(*sheet, *page->GRAFIK(120), {40.0 / 15, 1, 0}, {40, 60, 60});
    const QColor total = paletteColor(4);
    expectBars(*sheet, *page->GRAFIK(150), {30, 100, 0}, {40, 60, 60}, &total);
}

TEST_F(MSeite1Test, AFailedDataStepShowsThisRunsSumsOrNoneButNeverTheTablesOldRows)
{
    // The previous run stored other sums; this run's data step fails and the tables keep them.
    letTriggersFire(cnn);
    cnn->Execute(QStringLiteral("INSERT INTO M3 (IDM, I1, BOKOMB, SDEZ, SBRZ) VALUES (1, 0, 1, 7, 99), (1, 1, 0, 7, 0);"));
    struct Case {
        const char *name, *sql;
        std::vector<bool> found;   // empty: no sums at all
        std::vector<double> depths;
    } cases[] = {
        // the sums were computed: the page shows them from memory
        {"write", "CREATE TRIGGER nowrite BEFORE UPDATE ON M4 BEGIN SELECT RAISE(ABORT, 'locked'); END;"
                  "CREATE TRIGGER noinsert BEFORE INSERT ON M4 BEGIN SELECT RAISE(ABORT, 'locked'); END;",
         {true, true, false}, {40, 60, 60}},
        // the sections could not be read: nothing of this run to show
        {"read", "ALTER TABLE E4 RENAME TO E4X;", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cnn->Execute(QString::fromLatin1(c.sql));
        auto page = load([&] { boxes.answer(ui::vbOK); });   // the data-error message
        const multiple::PageSums &D = page->daten();
        EXPECT_EQ(D.found(), c.found);
        EXPECT_EQ(D.depths(), c.depths);
        EXPECT_EQ(D.KOMBTAB.rows(), int(c.found.size()));
        if (!c.found.empty()) {
            EXPECT_FLOAT_EQ(D.sums[0].SBRZ, 15);
            EXPECT_EQ(keyCell(D.KOMBTAB, 1, 1), "KI");
        }
        EXPECT_EQ(rows("SELECT I1, SBRZ FROM M3 ORDER BY I1"), "0;99|1;0");
        // The pages after it show the same, not the tables' rows.
        const multiple::PageSums *kept = page->run().unstoredSums();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->found(), c.found);

        auto sheet = std::make_shared<RecordingSurface>();
        page->setPrintTarget(sheet);
        drawAll(*page);   // no further box
        EXPECT_EQ(sheet->texts().contains("*"), !c.found.empty()) << "the mark of combination 2";
        cnn->Execute(QStringLiteral("DROP TRIGGER IF EXISTS nowrite; DROP TRIGGER IF EXISTS noinsert;"));
    }
}

// Records never evaluated have no sections: the message names them and what they need, once
// in the run, whether no other record had sections or the others were compared without them.
TEST_F(MSeite1Test, SelectedRecordsWithoutResultsAreNamedWithWhatTheyNeed)
{
    struct Case {
        const char *setup, *undo;
        const char *title;   // "": the program's title
        QStringList opening, named;
        double SBRZ0;        // combination 0's gross hours: only the evaluated records count
    } cases[] = {
        {"UPDATE E1 SET AKT = 0; INSERT INTO E1 (ID, KEN, AKT) VALUES (4, 'X-neu', 1), (5, 'Y-neu', 1);",
         "DELETE FROM E1 WHERE ID > 3; UPDATE E1 SET AKT = 1 WHERE ID IN (1, 2);",
         "", {"Achtung! Es wurde", "Diese Datensätze haben"}, {"X-neu, Y-neu"}, 0},
        {"INSERT INTO E1 (ID, KEN, AKT) VALUES (4, 'D-neu', 1);", "DELETE FROM E1 WHERE ID > 3;",
         "HINWEIS!", {"Dieser Datensatz hat"}, {"D-neu"}, 15},
        {"WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 209)"
         " INSERT INTO E1 (ID, KEN, AKT) SELECT i, 'Neu-' || i, 1 FROM n;",
         "DELETE FROM E1 WHERE ID > 3;", "HINWEIS!", {"Diese Datensätze haben"},
         {"Neu-10, Neu-100, ", "... (insgesamt 200)"}, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setup);
        cnn->Execute(QString::fromUtf8(c.setup));
        {
            Boxes boxes;
            boxes.modal([](QDialog &) { return int(QDialog::Rejected); });
            boxes.answer(ui::vbOK);
            mdiMSEITE1 page(ctx);
            ASSERT_EQ(boxes.records().size(), 2u) << "the editor and one message";
            const ui::BoxRecord &box = boxes.records()[1];
            EXPECT_EQ(box.title, *c.title ? QString::fromLatin1(c.title) : ui::programTitle());
            EXPECT_TRUE(box.text.startsWith(c.opening.first())) << box.text.toStdString();
            for (const QString &t : c.opening + c.named)
                EXPECT_TRUE(box.text.contains(t)) << box.text.toStdString();
            EXPECT_TRUE(box.text.contains("Neuberechnen")) << box.text.toStdString();
            EXPECT_LT(box.text.size(), 700) << "a box the screen can show";
            EXPECT_FLOAT_EQ(page.daten().sums[0].SBRZ, c.SBRZ0);
        }
        cnn->Execute(QString::fromUtf8(c.undo));
    }
}

// A record left out of the comparison (never evaluated) is not named in the header of any page
// of the run, on screen or on paper: the reader of a printout takes every record named there as
// compared. A second record of the same name that was evaluated is still named.
TEST_F(MSeite1Test, TheHeaderOfEveryPageNamesOnlyTheRecordsItWasComputedFrom)
{
    mdiMSEITE1::setFollowingPages({});
    letTriggersFire(cnn);
    struct Case {
        const char *setup, *undo;
        const char *recordLine;   // "": no record line at all
    } cases[] = {
        {"INSERT INTO E1 (ID, KEN, AKT) VALUES (4, 'D-neu', 1);", "DELETE FROM E1 WHERE ID > 3;", "Datensätze A, B"},
        {"UPDATE E1 SET AKT = 0 WHERE ID = 2; INSERT INTO E1 (ID, KEN, AKT) VALUES (4, 'D-neu', 1);",
         "DELETE FROM E1 WHERE ID > 3; UPDATE E1 SET AKT = 1 WHERE ID = 2;", "Datensatz A"},
        {"INSERT INTO E1 (ID, KEN, AKT) VALUES (4, 'B', 1);", "DELETE FROM E1 WHERE ID > 3;", "Datensätze A, B"},
        // The sums could not be stored (the one box is the write's): the pages show those computed.
        {"INSERT INTO E1 (ID, KEN, AKT) VALUES (4, 'D-neu', 1); DELETE FROM M4;"
         "CREATE TRIGGER nowrite BEFORE UPDATE ON M4 BEGIN SELECT RAISE(ABORT, 'locked'); END;"
         "CREATE TRIGGER noinsert BEFORE INSERT ON M4 BEGIN SELECT RAISE(ABORT, 'locked'); END;",
         "DELETE FROM E1 WHERE ID > 3; DROP TRIGGER nowrite; DROP TRIGGER noinsert;", "Datensätze A, B"},
        {"UPDATE E1 SET AKT = 0; INSERT INTO E1 (ID, KEN, AKT) VALUES (4, 'X-neu', 1);",
         "DELETE FROM E1 WHERE ID > 3; UPDATE E1 SET AKT = 1 WHERE ID IN (1, 2);", ""},
    };
    const auto recordLines = [](const std::vector<Stroke> &strokes) {
        QStringList out;
        for (const Stroke &s : strokes)
            if (s.kind == Primitive::Text && s.text.startsWith(QString::fromUtf8("Datens")))
                out << s.text;
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setup);
        cnn->Execute(QString::fromUtf8(c.setup));
        {
            ScreenLogs screen;
            const size_t before = boxes.records().size();
            auto page = load([&] { boxes.answer(ui::vbOK); });   // the records left out, once
            ASSERT_EQ(boxes.records().size(), before + 2) << "the editor and one message";
            const QStringList expected = *c.recordLine ? QStringList{QString::fromUtf8(c.recordLine)} : QStringList{};
            int pages = 0;
            for (MultiplePage *p = page.get(); p; p = p->followingPage(), ++pages) {
                SCOPED_TRACE(p->objectName().toStdString());
                EXPECT_EQ(recordLines(screen.shown(p->pageSurface())), expected);
                EXPECT_EQ(recordLines(printedSheet(*p)->strokes()), expected);
                EXPECT_FALSE(p->pageTitle().contains("neu")) << p->pageTitle().toStdString();
            }
            EXPECT_EQ(pages, 4);
        }
        cnn->Execute(QString::fromUtf8(c.undo));
    }
}

TEST_F(MSeite1Test, WithoutReadableCombinationsTheRunSaysSoOnceAndShowsEmptyFigures)
{
    cnn->Execute(QStringLiteral("DROP TABLE M2"));
    boxes.answer(ui::vbOK);   // the editor cannot load the combinations: the run's one message
    boxes.modal([](QDialog &d) {
        auto &editor = dynamic_cast<frmMVORGABEN &>(d);
        EXPECT_FALSE(editor.msgFLX()->Enabled());
        editor.cmdOK()->click();   // closes without storing
        return d.result();
    });
    auto page = std::make_unique<mdiMSEITE1>(ctx);
    EXPECT_EQ(std::count_if(boxes.records().begin(), boxes.records().end(),
                            [](const ui::BoxRecord &r) { return r.kind == "msgbox"; }),
              1);
    EXPECT_EQ(page->daten().NKOMB(), -1);
    ASSERT_TRUE(page->run().unstoredSums()) << "the pages after it show the same and ask no more";
    EXPECT_EQ(page->run().unstoredSums()->NKOMB(), -1);
    auto sheet = std::make_shared<RecordingSurface>();
    page->setPrintTarget(sheet);
    drawAll(*page);   // no further box
    EXPECT_TRUE(sheet->texts().contains("Kombinationen"));
}

// A load is one unit of work on the disk: the stored sums and the figures' frame rows are
// committed once each. Loading unchanged data again commits nothing, also when the figures
// clear their frames and work them out afresh to the same values.
TEST_F(MSeite1Test, ALoadCommitsAtMostTwiceAndNothingWhenNothingChanged)
{
    installSyncCounter();
    ctx.cnn = cnn = db::openDatabase(dir.filePath(QStringLiteral("VANT.mdb")));
    {
        SyncMeter first;
        auto page = load();
        EXPECT_LE(first.counted().database, 2);
        EXPECT_GE(first.counted().database, 1);
    }
    {
        SyncMeter again;
        auto page = load();
        EXPECT_EQ(again.counted().all, 0);
    }
    cnn->Execute(QStringLiteral("UPDATE A1 SET BONEU = 0"));
    SyncMeter unmarked;
    auto page = load();
    EXPECT_EQ(unmarked.counted().all, 0);
    EXPECT_EQ(rows("SELECT I1, BOKOMB+0, SDEZ, SBRZ FROM M3 ORDER BY I1"), "0;1;40;15|1;1;60;20|2;0;60;0");
}

TEST_F(MSeite1Test, DrawingsAfterTheLoadKeepTheStoredFramesButFollowTheData)
{
    auto page = load();
    cnn->Execute(QStringLiteral("UPDATE G0 SET RL = 20 WHERE ID = 0 AND IDOBJEKT IN (120, 160)"));
    page->BILD120(0, 0, 0);
    page->BILD160(0, 0, 0);
    EXPECT_EQ(rows("SELECT IDOBJEKT, RL, MX > 0 FROM G0 WHERE ID=0 AND IDOBJEKT IN (120, 160) ORDER BY IDOBJEKT"),
              "120;20;1|160;20;1");
    EXPECT_FLOAT_EQ(page->GRAFIK(120)->RL(), 20);
}

namespace {

// Stands in for the pages after page 1: what they hear of the run.
class FollowingPage : public MultiplePage {
public:
    FollowingPage(RunContext &ctx, std::shared_ptr<MultipleRun> run, QWidget *parent, bool findsNoSection)
        : MultiplePage(ctx, std::move(run), parent)
    {
        setObjectName("mdiMSEITE2");
        if (findsNoSection)
            this->run().noSectionFound();
    }
    QList<int16_t> choices;
    void grossNetChanged(int16_t VZ) override { choices << VZ; }

protected:
    QList<Figure> figures() override { return {}; }
    QString printErrorTitle() const override { return {}; }
};

struct FollowingScope {
    QPointer<FollowingPage> made;
    mdiMSEITE1::FollowingPages previous;
    explicit FollowingScope(bool findsNoSection)
    {
        previous = mdiMSEITE1::setFollowingPages([this, findsNoSection](RunContext &ctx, std::shared_ptr<MultipleRun> run,
                                                                         QWidget *parent) -> MultiplePage * {
            return made = new FollowingPage(ctx, std::move(run), parent, findsNoSection);
        });
    }
    ~FollowingScope() { mdiMSEITE1::setFollowingPages(previous); }
};

void press(QWidget *box)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &e);
}

} // namespace

TEST_F(MSeite1Test, TheChainHearsOfTheRunOnceAndOfEveryGrossNetChoice)
{
    cnn->Execute(QStringLiteral("UPDATE M2 SET KENG='XX'"));   // no section anywhere
    FollowingScope following(true);
    auto page = load([&] { boxes.answer(ui::vbOK); });   // "no section": once, although page 2 finds it too
    ASSERT_TRUE(following.made);
    EXPECT_EQ(page->followingPage(), following.made.data());
    EXPECT_EQ(boxes.records().back().text.left(8), "Achtung!");

    // A press on a figure: the dialog starts from the stored choice; net values, OK.
    boxes.modal([](QDialog &d) {
        auto &dlg = static_cast<frmKONTEXTM1 &>(d);
        EXPECT_TRUE(dlg.optVZ[0]->isChecked());
        dlg.optVZ[1]->click();
        dlg.cmdOK->click();
        return d.result();
    });
    auto sheet = std::make_shared<RecordingSurface>();
    page->setPrintTarget(sheet);
    press(page->pictureBox("picBILD120"));
    EXPECT_EQ(rows("SELECT VZ FROM M1"), "1");
    EXPECT_EQ(page->VZ(), 1);
    EXPECT_EQ(following.made->choices, QList<int16_t>({1}));

    // Abbrechen stores nothing; the pages are redrawn with the stored choice all the same.
    boxes.modal([](QDialog &d) {
        auto &dlg = static_cast<frmKONTEXTM1 &>(d);
        dlg.optVZ[0]->click();
        dlg.cmdABBRECHEN->click();
        return d.result();
    });
    press(page->pictureBox("picBILD150"));
    EXPECT_EQ(page->VZ(), 1);
    EXPECT_EQ(following.made->choices, QList<int16_t>({1, 1}));
    press(page->pictureBox("picBILD160"));   // the table opens nothing
}

TEST_F(MSeite1Test, TheQuitKeyInTheEditorGivesTheLoadUpBeforeTheQuit)
{
    boxes.modal([&](QDialog &d) {
        auto &editor = static_cast<frmMVORGABEN &>(d);
        QKeyEvent k(QEvent::KeyPress, Qt::Key_Q, Qt::AltModifier);
        ctx.quitAnswer = false;   // Abbrechen in the quit's question: the editor stays
        QCoreApplication::sendEvent(editor.msgFLX(), &k);
        EXPECT_FALSE(editor.quitRequested());
        EXPECT_EQ(ctx.quits, 0);
        ctx.quitAnswer = true;
        QCoreApplication::sendEvent(editor.msgFLX(), &k);
        return d.result();
    });
    try {
        mdiMSEITE1 page(ctx);
        ADD_FAILURE() << "the load went on";
    } catch (const VbError &e) {
        EXPECT_EQ(e.number, err::DialogCancelled);
    }
    EXPECT_EQ(ctx.quits, 1);
    EXPECT_EQ(ctx.quitQuestions, 2);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM M3"), "0") << "nothing was aggregated";
}

// With the program's own chain the bar runs through page 1 to 68 after its six figures, then
// through the pages it loads, from 70 on, and stands where the statistics page leaves it.
TEST_F(MSeite1Test, TheProgressBarRunsThroughPageOneAndThenThroughTheChain)
{
    mdiMSEITE1::setFollowingPages({});
    auto page = load();
    const QList<int> v = ctx.progressValues;
    const qsizetype at68 = v.indexOf(68);
    ASSERT_GE(at68, 6);
    EXPECT_EQ(v.mid(at68 - 6, 7), QList<int>({60, 63, 64, 65, 66, 67, 68}));
    ASSERT_GT(v.size(), at68 + 1);
    EXPECT_EQ(v[at68 + 1], 70) << "page 2 begins";
    EXPECT_EQ(v.last(), 94) << "the statistics page ends the chain";
    EXPECT_TRUE(std::all_of(v.begin(), v.begin() + at68, [](int x) { return x <= 68; }));
}

// Six compared records whose names do not all fit the header's line: on paper and on screen
// the line keeps the names that fit and says how many records the page compares.
TEST_F(MSeite1Test, AHeaderThatCutsTheNamesSaysHowManyRecordsThePageCompares)
{
    cnn->Execute("UPDATE E1 SET KEN = 'Vortrieb Nordabschnitt Baulos ' || KEN WHERE ID IN (1, 2);"
                 "INSERT INTO E1 (ID, KEN, AKT) SELECT 10 + i, 'Vortrieb Nordabschnitt Baulos ' || char(66 + i), 1"
                 " FROM (SELECT 1 AS i UNION SELECT 2 UNION SELECT 3 UNION SELECT 4);"
                 "INSERT INTO A2 (ID, I2, DEZ, BRZ, NTZ, PER) SELECT ID, 0, 5, 1, 1, 1 FROM E1 WHERE ID > 10;");
    ScreenLogs screen;
    auto page = load();
    const auto recordLine = [](const std::vector<Stroke> &strokes) {
        for (const Stroke &s : strokes)
            if (s.kind == Primitive::Text && s.text.startsWith(QString::fromUtf8("Datensätze ")))
                return s;
        return Stroke{};
    };
    const Stroke paper = recordLine(printedSheet(*page)->strokes());
    const Stroke onScreen = recordLine(screen.shown(page->pageSurface()));
    for (const Stroke *line : {&paper, &onScreen}) {
        EXPECT_TRUE(line->text.startsWith(QString::fromUtf8("Datensätze Vortrieb Nordabschnitt Baulos A, ")))
            << line->text.toStdString();
        EXPECT_TRUE(line->text.endsWith(", ... (insgesamt 6)")) << line->text.toStdString();
        EXPECT_LE(line->points[0].x() + measureTextMm(line->font, line->text).width(), 297 - 15) << line->text.toStdString();
    }
}

// The page as the user sees it, with more combinations than the table's box shows and close
// ones that push the strip's labels: every figure inside its box on screen and paper.
TEST_F(MSeite1Test, Look)
{
    // More combinations than the table's box shows (numbers of three digits at its end), close
    // ones that push the strip's labels, and keys wider than their column.
    cnn->Execute("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 120)"
                 " INSERT INTO M2 (IDM, I1, KENG, KENT) SELECT 1, i, CASE i % 2 WHEN 0 THEN 'S' ELSE 'KI' END,"
                 " CASE i % 3 WHEN 0 THEN 'T1' ELSE NULL END FROM n;"
                 "UPDATE M2 SET KENG = 'SANDSTEIN-FEST' WHERE I1 IN (2, 119);"
                 "UPDATE M2 SET KENT = 'T-GROSSGERAET' WHERE I1 IN (3, 120);");
    ScreenLogs screen;
    auto page = load();
    lookAtPage(*page, screen, "mseite1");
    // The table's last rows.
    auto *bar = page->findChild<QScrollBar *>("vscBILD160");
    ASSERT_NE(bar, nullptr);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    expectPageLooksRight(*page, screen);
    EXPECT_TRUE(keepShot(shotOf(*page), "mseite1-end"));
}

