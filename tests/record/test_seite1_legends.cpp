// The legends of result page 1 over records as users type them: random but plausible records
// (a seeded sequence, the same on every run) of 1 to 24 sections in layers of rock, with the
// devices, times, crew and additional costs such a bore has, each breakdown of times and costs.
// No legend of their figures covers a curve, a section line or a number, on screen or on paper.
#include "common/PageLook.h"
#include "common/SchemaDb.h"
#include "common/TestSupport.h"
#include "input/Evaluation.h"
#include "pages/record/mdiSEITE1.h"
#include "platform/printer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <random>

using namespace vnt;

namespace {

// Rocks with the net advance rate a rig makes in them (m/h), and the devices of the presets.
const struct {
    const char *key;
    double rate;
} kRocks[] = {{"S", 3.5}, {"KI", 2.8}, {"U", 2.0}, {"MG", 1.3}, {"TS", 0.9}, {"SST", 0.45}, {"KST", 0.6}, {"GR", 0.22}};
const char *const kRigs[] = {"DBG-12", "DBG-20", "DBG-28", "VRM-15", "KBA-08"};
const char *const kCasings[] = {"VR-620", "VR-880", "VR-1500", "SUSP"};
const char *const kCutting[] = {"SCHN-FZ", "SCHN-RS", "KR-RS", "KR-RM", "BE-FZ", "FM-3T"};
const char *const kConveying[] = {"SCHN", "BE", "GR-10", "KR", "LH"};

// The same numbers on every platform: the engine's output, scaled here.
class Dice {
public:
    explicit Dice(unsigned seed) : e_(seed) {}
    double real(double lo, double hi) { return lo + (hi - lo) * double(e_()) / 4294967296.0; }
    int below(int n) { return int(e_() % unsigned(n)); }
    bool chance(double p) { return real(0, 1) < p; }

private:
    std::mt19937 e_;
};

double hundredths(double v) { return std::round(v * 100) / 100; }

class RandomRecords {
public:
    QTemporaryDir dir;
    SimpleRunContext ctx;

    RandomRecords()
    {
        ctx.cnn = test::makeProjectDatabase(dir.filePath(QStringLiteral("VANT.mdb")));
        ctx.cnnV = test::makePresetDatabase(dir.filePath(QStringLiteral("VORGABE.mdb")));
        ctx.projekt = QStringLiteral("P1");
        ctx.bearbeiter = QStringLiteral("Meier");
        QString sql;
        const auto devices = [&sql](const char *table, const auto &keys, double cost) {
            int id = 0;
            for (const char *key : keys)
                sql += QStringLiteral("INSERT INTO %1 VALUES (%2, '%3', 'Gerät %3', %4);")
                           .arg(QLatin1String(table))
                           .arg(id++)
                           .arg(QLatin1String(key))
                           .arg(cost + 12.5 * id);
        };
        devices("VANT_V11", kRigs, 100);
        devices("VANT_V12", kCasings, 5);
        devices("VANT_V13", kCutting, 8);
        devices("VANT_V14", kConveying, 3);
        int id = 0;
        for (const auto &r : kRocks)
            sql += QStringLiteral("INSERT INTO VANT_V2 (IDG, KENG, KOMG) VALUES (%1, '%2', 'Gestein %2');")
                       .arg(id++)
                       .arg(QLatin1String(r.key));
        sql += QStringLiteral("INSERT INTO VANT_V3 VALUES (0, 'EK', 'getrennt', 62.5, 0, 1, 1.2, 1.1);"
                              "INSERT INTO VANT_V3 VALUES (1, 'PAUSCH', 'pauschal', 0, 1, 1.35, 1, 1.1);");
        ctx.cnnV->Execute(sql);
    }

    // Page 1 of the active record as shown and printed: it looks right, and each of its four curve
    // figures has its legend, clear of what else the figure draws; `then` looks further.
    void show(const std::function<void(mdiSEITE1 &, QWidget &)> &then = {})
    {
        test::ScreenLogs screen;
        test::ShownPage<mdiSEITE1> shown(ctx);
        mdiSEITE1 &page = shown.page();
        test::expectPageLooksRight(page, screen);
        const auto [onScreen, onPaper] = test::expectLegendsStandClear(page, screen);
        EXPECT_EQ(onScreen, 4);
        EXPECT_EQ(onPaper, 4);
        if (then)
            then(page, shown.host());
    }

    // Record `id`, evaluated as the program evaluates one whose times are given per section.
    void add(int id, unsigned seed)
    {
        Dice d(seed);
        const int sections = 1 + d.below(24);
        EvaluationInput in;
        in.resize(sections);
        QString sql;
        double depth = 0;
        int layerLeft = 0, rock = 0, rig = d.below(5), casing = d.below(4), cutting = 0, conveying = 0;
        const int crew = 2 + d.below(4);
        for (int i = 0; i < sections; ++i) {
            if (layerLeft-- <= 0) {
                layerLeft = d.below(6);
                rock = d.below(8);
                cutting = d.below(6);
                conveying = d.below(5);
            }
            depth = hundredths(depth + d.real(0.25, 3.0));
            const double dez = i == 0 ? depth : depth - double(in.Z[size_t(i - 1)]);
            const double ntz = hundredths(std::max(0.05, dez / kRocks[rock].rate * d.real(0.7, 1.4)));
            const double auz = hundredths(ntz * d.real(0.05, 0.35)), ppz = hundredths(d.real(0, 0.5));
            const double stz = d.chance(0.12) ? hundredths(d.real(1, 6)) : 0;
            const int per = crew + (kRocks[rock].rate < 1 ? 1 : 0);
            in.Z[size_t(i)] = float(depth);
            in.BRZ[size_t(i)] = float(ntz + auz + ppz + stz);
            in.NTZ[size_t(i)] = float(ntz);
            in.AUZ[size_t(i)] = float(auz);
            in.PPZ[size_t(i)] = float(ppz);
            in.STZ[size_t(i)] = float(stz);
            in.PER[size_t(i)] = int16_t(per);
            double extra[4] = {0, 0, 0, 0};
            if (d.chance(0.15))
                extra[d.below(4)] = std::round(d.real(50, 2500));
            sql += QStringLiteral("INSERT INTO E2 VALUES (%1, %2, %3);").arg(id).arg(i).arg(depth);
            sql += QStringLiteral("INSERT INTO E3 VALUES (%1, %2, 0.88, '%3', '%4', '%5', '%6', %7, %8, %9, %10, %11);")
                       .arg(id)
                       .arg(i)
                       .arg(QLatin1String(kRigs[rig]), QLatin1String(kCasings[casing]),
                            QLatin1String(kCutting[cutting]), QLatin1String(kConveying[conveying]))
                       .arg(extra[0])
                       .arg(extra[1])
                       .arg(extra[2])
                       .arg(extra[3])
                       .arg(per);
            sql += QStringLiteral("INSERT INTO E4 VALUES (%1, %2, '%3');")
                       .arg(id)
                       .arg(i)
                       .arg(QLatin1String(kRocks[rock].key));
        }
        const EvaluationResult r = evaluateRecord(in);
        ASSERT_TRUE(r.ok()) << seed;
        for (int i = 0; i < sections; ++i) {
            const size_t s = size_t(i);
            sql += QStringLiteral("INSERT INTO A2 VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9);")
                       .arg(id)
                       .arg(i)
                       .arg(r.DEZ[s])
                       .arg(r.NTZ[s])
                       .arg(r.AUZ[s])
                       .arg(r.PPZ[s])
                       .arg(r.STZ[s])
                       .arg(r.BRZ[s])
                       .arg(r.PER[s]);
        }
        // Staff costs broken down need a cost set that keeps them apart.
        const int K = d.below(4), ZAUF = d.below(3);
        const bool pausch = K == 0 && d.chance(0.3);
        sql +=
            QStringLiteral("INSERT INTO E1 (ID, KEN, KOM, AKT, NN, ZGW) VALUES (%1, 'R-%1', 'Zufall %2', 0, %3, %4);")
                .arg(id)
                .arg(seed)
                .arg(hundredths(d.real(100, 130)))
                .arg(d.chance(0.5) ? QStringLiteral("NULL") : QString::number(105));
        sql += QStringLiteral("INSERT INTO E6 VALUES (%1, '%2', %3, %4);")
                   .arg(id)
                   .arg(pausch ? QStringLiteral("PAUSCH") : QStringLiteral("EK"))
                   .arg(K)
                   .arg(ZAUF);
        sql += QStringLiteral("INSERT INTO A1 VALUES (%1, 1);").arg(id);
        ctx.cnn->Execute(sql);
    }
};

} // namespace

// Forty random records: page 1 of each, its four curve figures' legends (times, rates, costs,
// unit costs) clear of everything else those figures draw, and every figure inside its box.
TEST(Seite1Legends, NoLegendCoversWhatItsFigureDrawsOnRandomPlausibleRecords)
{
    test::Boxes none;
    RandomRecords records;
    test::LookFolder look;   // each page's picture and print, where VANTREL_KEEP_LOOK asks for them
    for (int id = 1; id <= 40; ++id) {
        records.add(id, unsigned(4800 + id));
        records.ctx.cnn->Execute(QStringLiteral("UPDATE E1 SET AKT = (ID = %1)").arg(id));
        SCOPED_TRACE(QStringLiteral("record R-%1").arg(id).toStdString());
        records.show([&](mdiSEITE1 &page, QWidget &host) {
            if (!qEnvironmentVariableIsSet("VANTREL_KEEP_LOOK"))
                return;
            EXPECT_TRUE(host.grab().save(look.file(QStringLiteral("R-%1.png").arg(id))));
            Printer::instance().setPdfFile(look.file(QStringLiteral("R-%1.pdf").arg(id)));
            page.DRUCKEN();
            Printer::instance().setPdfFile(QString());
            Printer::instance().reset();
        });
    }
}

// A record drawn before its legends stood beside the plots keeps frames whose right margin has
// no room for them: 5 mm, and the scale worked out for that. Shown again without a new
// evaluation, its figures take the room their legends need, on screen and on paper.
TEST(Seite1Legends, FramesStoredWithTheOldMarginMakeRoomForTheLegend)
{
    test::Boxes none;
    RandomRecords records;
    records.add(1, 4801);
    records.ctx.cnn->Execute(QStringLiteral("UPDATE E1 SET AKT = 1"));
    records.show();
    records.ctx.cnn->Execute(QStringLiteral(
        "UPDATE G0 SET MX = MX * (80 - 10 - RR) / (80 - 10 - 5), RR = 5 WHERE IDOBJEKT IN (12, 13, 15, 16, 17);"
        "UPDATE A1 SET BONEU = 0;"));
    records.show();
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT COUNT(*) FROM G0 WHERE IDOBJEKT IN (12, 13, 15, 16, 17) AND RR > 10"),
            records.ctx.cnn);
    EXPECT_EQ(rs.Fields(0).toDouble(), 5);
}
