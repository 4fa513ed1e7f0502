// The four multiple-evaluation pages of a crowded project: 45 combinations whose five keys are
// 17 characters long, every fourth without a section, their lengths close enough to push the
// strip's labels far down. Their tables on paper name the rows they print, the strip's labels
// stay inside their strip, no key reaches into another column, and every page keeps the look
// of every page.
#include "MSeite1Fixture.h"
#include "common/ExpectedTexts.h"
#include "common/LegendCheck.h"
#include "common/PageLook.h"
#include "common/TableCheck.h"

#include "drawing/clsTABELLE.h"
#include "pages/multiple/mdiMSEITE2.h"
#include "pages/multiple/mdiMSEITE3.h"
#include "pages/multiple/mdiMSEITE4.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollBar>
#include <QSet>

using namespace vnt;
using namespace vnt::test;

namespace {

constexpr int kCombinations = 45;

// Five keys of 17 characters per combination c.
QString keyOf(const char *kind, int c) { return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(c, 2, 10, QLatin1Char('0')); }
const char *const kKinds[5] = {"GESTEINSKLASSE", "TRAEGERGERAETE", "VERROHRUNGSART", "LOESEWERKZEUGE",
                               "FOERDERSCHNECK"};

// One active record "A" with one section per combination that has one: its five keys, a length
// of 4 to 63 m, gross and net hours, interruptions, breaks, standstill and additional costs.
QString crowdedProject(int combinations)
{
    QString sql = QStringLiteral("INSERT INTO E1 (ID, KEN, AKT) VALUES (1, 'A', 1);"
                                 "INSERT INTO M1 (IDM, KOM, VZ) VALUES (1, 'Los 9', 0);"
                                 "INSERT INTO A1 (ID, BONEU) VALUES (0, 1);");
    int section = 0;
    for (int c = 0; c < combinations; ++c) {
        sql += QStringLiteral("INSERT INTO M2 (IDM, I1, KENG, KENT, KENV, KENL, KENF) VALUES (1, %1, '%2', '%3', '%4', "
                              "'%5', '%6');")
                   .arg(c)
                   .arg(keyOf(kKinds[0], c), keyOf(kKinds[1], c), keyOf(kKinds[2], c), keyOf(kKinds[3], c),
                        keyOf(kKinds[4], c));
        if (c % 4 == 3)
            continue;
        const int i = section++;
        const double length = 4 + (c * 37) % 60, net = 2 + c % 7;
        sql += QStringLiteral("INSERT INTO E4 (ID, I2, KENG) VALUES (1, %1, '%2');").arg(i).arg(keyOf(kKinds[0], c));
        sql += QStringLiteral("INSERT INTO E3 (ID, I2, KENT, KENV, KENL, KENF, ZKT, ZKV, ZKL, ZKF, PER) VALUES (1, %1, "
                              "'%2', '%3', '%4', '%5', %6, %7, %8, %9, 3);")
                   .arg(i)
                   .arg(keyOf(kKinds[1], c), keyOf(kKinds[2], c), keyOf(kKinds[3], c), keyOf(kKinds[4], c))
                   .arg(100 * (c % 5))
                   .arg(250 * (c % 3))
                   .arg(c % 2 ? 900 : 0)
                   .arg(40 * c);
        sql += QStringLiteral("INSERT INTO A2 (ID, I2, DEZ, NTZ, AUZ, PPZ, STZ, BRZ, PER) VALUES (1, %1, %2, %3, %4, "
                              "%5, %6, %7, 3);")
                   .arg(i)
                   .arg(length)
                   .arg(net)
                   .arg(c % 3)
                   .arg(1)
                   .arg(c % 4 * 0.5)
                   .arg(net + c % 3 + 1 + c % 4 * 0.5);
    }
    return sql;
}

QString crowdedPresets(int combinations)
{
    QString sql = QStringLiteral("INSERT INTO VANT_V3 (IDK, KENK, EKP, KENKPG, FKG, FKP, FZK) VALUES "
                                 "(1, 'K0', 40, 0, 1, 1, 1);");
    for (int c = 0; c < combinations; ++c)
        sql += QStringLiteral("INSERT INTO VANT_V11 (IDT, KENT, EKT) VALUES (%1, '%2', %3);"
                              "INSERT INTO VANT_V2 (IDG, KENG) VALUES (%1, '%4');")
                   .arg(c + 1)
                   .arg(keyOf(kKinds[1], c))
                   .arg(50 + 10 * (c % 6))
                   .arg(keyOf(kKinds[0], c));
    return sql;
}

// The first page of the crowded project with the three pages it loads after it.
class CrowdedPages : public MultipleTest {
protected:
    void SetUp() override
    {
        MultipleTest::SetUp();
        ctx.projekt = QStringLiteral("P1");
        ctx.bearbeiter = QStringLiteral("Meier");
        cnn->Execute(crowdedProject(combinations_));
        cnnV->Execute(crowdedPresets(combinations_));
        previous_ = mdiMSEITE1::setFollowingPages(
            [](RunContext &c, std::shared_ptr<MultipleRun> r, QWidget *parent) -> MultiplePage * {
                return new mdiMSEITE2(c, std::move(r), parent);
            });
    }
    void TearDown() override { mdiMSEITE1::setFollowingPages(previous_); }

    void load()
    {
        boxes.modal([](QDialog &) { return int(QDialog::Rejected); });
        page1 = std::make_unique<mdiMSEITE1>(ctx);
        pages = {page1.get()};
        for (MultiplePage *p = page1->followingPage(); p; p = p->followingPage())
            pages << p;
        ASSERT_EQ(pages.size(), 4);
    }
    // The page of number 1 to 4, shown at a main window's size.
    ResultPage &shown(int number)
    {
        ResultPage &p = *pages[number - 1];
        p.setWindowState(Qt::WindowNoState);
        p.resize(1400, 990);
        p.show();
        QCoreApplication::processEvents();
        return p;
    }

    std::unique_ptr<mdiMSEITE1> page1;
    QList<ResultPage *> pages;
    int combinations_ = kCombinations;

private:
    mdiMSEITE1::FollowingPages previous_;
};

// The figure procedure of the page's figure `number`, from the page's own list.
std::function<void(int, float, float)> figureOf(ResultPage &page, int number)
{
    for (const PageAccess::Printed &f : PageAccess::figuresOf(page))
        if (f.box == QStringLiteral("picBILD%1").arg(number))
            return f.draw;
    return {};
}

// What figure `number` puts on a sheet of its own, at the offsets 0, 0.
std::shared_ptr<RecordingSurface> printed(ResultPage &page, int number)
{
    auto sheet = std::make_shared<RecordingSurface>();
    sheet->setPrinter(true);
    page.setPrintTarget(sheet);
    figureOf(page, number)(1, 0, 0);
    page.setPrintTarget(nullptr);
    return sheet;
}

struct TableOfPage {
    int page, number;
    const char *title;
};
const TableOfPage kTables[] = {
    {1, 160, "Kombinationen"}, {2, 260, "Kombinationen"}, {3, 360, "Kombinationen"}, {4, 410, texts::kStatisticsTitle}};

} // namespace

// A table longer than its box prints the rows in view, as the screen shows them, and says
// under its title which rows of how many those are; at the end of the list as at its start.
TEST_F(CrowdedPages, TablesOnPaperNameTheRowsTheyPrint)
{
    load();
    for (const TableOfPage &t : kTables) {
        SCOPED_TRACE(t.number);
        ResultPage &page = shown(t.page);
        QScrollBar *bar = page.scrollBar(QStringLiteral("vscBILD%1").arg(t.number));
        ASSERT_TRUE(bar);
        ASSERT_FALSE(bar->isHidden()) << "the table fits its box; the test needs one that does not";
        for (int value : {0, bar->maximum()}) {
            bar->setValue(value);
            QCoreApplication::processEvents();
            const QStringList texts = printed(page, t.number)->texts();
            const clsTABELLE *x = page.TABELLE(t.number);
            ASSERT_TRUE(x);
            const int first = x->EEZ() + 1, last = x->ELZ() + 1;
            EXPECT_TRUE(first > 1 || last < kCombinations) << first << " to " << last;
            EXPECT_TRUE(texts.contains(QStringLiteral("%1 (Zeilen %2 bis %3 von %4)")
                                           .arg(QLatin1String(t.title))
                                           .arg(first)
                                           .arg(last)
                                           .arg(kCombinations)))
                << texts.filter(QLatin1String(t.title)).join(QLatin1String(" | ")).toStdString();
        }
        bar->setValue(0);
        page.hide();
    }
}

// A key longer than its column stays inside it, cut where it must be so that the keys of
// different combinations still read differently; no key reaches into another column.
TEST_F(CrowdedPages, NoKeyReachesIntoAnotherColumn)
{
    load();
    for (const TableOfPage &t : kTables) {
        if (t.number == 410)
            continue;
        SCOPED_TRACE(t.number);
        ResultPage &page = *pages[t.page - 1];
        const auto sheet = printed(page, t.number);
        const clsTABELLE *x = page.TABELLE(t.number);
        ASSERT_TRUE(x);
        const QStringList out = bodyTextsOutOfTheirCells(sheet->strokes(), *x);
        EXPECT_TRUE(out.isEmpty()) << out.join(QLatin1String("; ")).toStdString();
        // The rock keys of the printed rows, one per row, all different.
        const double left = x->EXDL() + x->ERL() + 5, top = x->EYDO() + x->ERO() + x->KOPFHOEHE();
        QStringList rocks;
        for (const Stroke &s : sheet->strokes(Primitive::Text))
            if (s.points[0].x() > left && s.points[0].x() < left + 13 && s.points[0].y() > top)
                rocks << s.text;
        EXPECT_EQ(rocks.size(), x->ELZ() - x->EEZ() + 1);
        EXPECT_EQ(QSet<QString>(rocks.begin(), rocks.end()).size(), rocks.size()) << rocks.join(' ').toStdString();
    }
}

// The labels of the strips of pages 1 to 3, on paper and on screen: each inside its strip,
// between the plot's top and its value axis, clear of every other label, and no line of the
// strip through a number; `all`: every combination with a section has its label.
void expectStripLabelsInsideTheirStrips(const QList<ResultPage *> &pages, const ScreenLogs *screen, bool all)
{
    for (int p = 1; p <= 3; ++p) {
        const int first = 100 * p + 10;
        SCOPED_TRACE(first);
        ResultPage &page = *pages[p - 1];
        PictureBox *box = page.pictureBox(QStringLiteral("picBILD%1").arg(first));
        const QRectF onPaper = page.boxRectMm(box);
        const auto sheet = printed(page, first);   // with the strip in its right margin
        std::vector<std::pair<QRectF, const std::vector<Stroke> *>> views{{onPaper, &sheet->strokes()}};
        std::vector<Stroke> shown;
        if (screen) {
            shown = screen->shown(box);
            views.push_back({QRectF(QPointF(0, 0), box->sizeMm()), &shown});
        }
        for (const auto &[area, strokes] : views) {
            // The strip begins the first figure's right margin; a legend may follow it.
            ASSERT_TRUE(page.GRAFIK(first));
            const double stripLeft = area.right() - page.GRAFIK(first)->RR(), plotBottom = area.bottom() - 11;
            std::vector<QRectF> labels, numbers;
            for (const Stroke &k : *strokes) {
                bool number = false;
                QString(k.text).remove(QLatin1Char('.')).toInt(&number);
                if (k.kind != Primitive::Text || !number)
                    continue;
                (k.points[0].x() >= stripLeft + 2 ? labels : numbers).push_back(strokeBounds(k));
            }
            if (all)
                EXPECT_EQ(int(labels.size()), 14);
            else
                EXPECT_GE(labels.size(), 17u) << "at least every second of the 34";
            for (size_t i = 0; i < labels.size(); ++i) {
                const QRectF &r = labels[i];
                EXPECT_LE(r.bottom(), plotBottom + 0.01) << "label below the value axis";
                EXPECT_TRUE(area.contains(r)) << "label out of its box";
                for (size_t j = i + 1; j < labels.size(); ++j)
                    EXPECT_FALSE(r.adjusted(0.05, 0.05, -0.05, -0.05).intersects(labels[j]))
                        << "labels over each other";
            }
            for (const Stroke &k : *strokes) {
                if (k.kind != Primitive::Line && k.kind != Primitive::Polyline)
                    continue;
                if (std::any_of(k.points.begin(), k.points.end(), [&](QPointF q) { return q.x() < stripLeft - 0.01; }))
                    continue;
                for (const QRectF &n : numbers)
                    for (int q = 1; q < k.points.size(); ++q)
                        EXPECT_FALSE(legend_detail::segmentEnters(k.points[q - 1], k.points[q],
                                                                  n.adjusted(0.15, 0.15, -0.15, -0.15)))
                            << "a line of the strip through a number";
            }
        }
    }
}

// 34 combinations with sections near the end of the depth axis: more labels than the strip
// holds even at their smallest.
TEST_F(CrowdedPages, StripLabelsStayInsideTheirStrip)
{
    ScreenLogs screen;
    load();
    expectStripLabelsInsideTheirStrips(pages, &screen, false);
}

// Fourteen combinations with sections: the labels take all of the strip's height, and each has
// its label.
class FourteenStripLabels : public CrowdedPages {
protected:
    FourteenStripLabels() { combinations_ = 18; }
};

TEST_F(FourteenStripLabels, EachInsideItsStrip)
{
    ScreenLogs screen;
    load();
    expectStripLabelsInsideTheirStrips(pages, &screen, true);
    lookAtPage(*pages[0], screen, QStringLiteral("fourteen-strip-labels"));
}

// The look of every page holds for the crowded project, at the start of its tables and at
// their end.
TEST_F(CrowdedPages, Look)
{
    ScreenLogs screen;
    load();
    for (int p = 1; p <= 4; ++p) {
        SCOPED_TRACE(p);
        ResultPage &page = *pages[p - 1];
        lookAtPage(page, screen, QStringLiteral("crowded-mseite%1").arg(p));
        for (QScrollBar *bar : page.findChildren<QScrollBar *>())
            if (!bar->isHidden())
                bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        expectPageLooksRight(page, screen);
        EXPECT_TRUE(keepShot(shotOf(page), QStringLiteral("crowded-mseite%1-end").arg(p)));
        page.hide();
    }
}
