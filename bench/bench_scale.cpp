// The daily commands on projects of 1,000, 10,000 and 50,000 records, through the real main
// window: the demo's records copied with new ids (3 to 12 sections each, all evaluated, all
// active), made once per size straight with SQLite into an installation of their own. Each
// step beside its plain opponent:
//
//   start-up        the start-up's part in the project database (the checked working copy and
//                   its open) against `cp` + fdatasync of the project file, each starting with
//                   nothing dirty; the main window's whole load beside them (aim 1.5 on a project
//                   of about 300 MB: VANTREL_SCALE_SIZES=140000)
//   MBerechnen      the multiple evaluation with its four pages shown, against the plain reads
//                   of what its data step reads
//   Datei > Auswahl the dialog opened, Ctrl+A, OK, from no record active, against a plain read of
//                   the listed columns in name order and the plain writes of the marks that
//                   changed in one transaction; OK alone is shown for its growth
//   Berechnen, Neuberechnen, saving under a new name
//                   the only active record's row is the last of E1; their aim is a cost that
//                   does not grow with the project, so the opponent is the same step on the
//                   smallest project
//
// Each (step, size) runs in a process of its own, three rounds taken in turn; a ratio is the
// median of its rounds' ratios, the peak memory that of the process that ran the step (its
// start-up included). VANTREL_SCALE_SIZES (e.g. "1000,10000") runs other sizes;
// VANTREL_SCALE_ROOT names a folder that keeps the installations for the next run (a profiler
// can then run one step: VANTREL_BENCH_KEEP=<file> bench_scale --benchmark_filter=...).
#include "../app/demo/DemoInstall.h"
#include "BenchFiles.h"
#include "BenchRun.h"
#include "PlainSteps.h"
#include "frame/EvaluateCommands.h"
#include "frame/RecordCommands.h"
#include "frame/frmAUSWAHL.h"
#include "frame/frmMAIN.h"
#include "input/mdiEINGABE.h"
#include "pages/multiple/frmMVORGABEN.h"
#include "platform/db/Database.h"
#include "platform/dbfiles/DatabaseFiles.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/ui.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace vnt;

namespace {

constexpr const char *kRootVariable = "VANTREL_SCALE_ROOT";
constexpr int kRounds = 3;

std::vector<int> sizes()
{
    std::vector<int> out;
    const char *env = std::getenv("VANTREL_SCALE_SIZES");
    for (const QString &part : QString::fromLatin1(env ? env : "1000,10000,50000").split(QLatin1Char(',')))
        if (const int n = part.trimmed().toInt(); n > 0)
            out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
}

QString installation(int records)
{
    return QString::fromLocal8Bit(qgetenv(kRootVariable)) + QStringLiteral("/s%1").arg(records);
}
QString projectFile(int records) { return installation(records) + QStringLiteral("/PROJEKTE/Demo/VANT.mdb"); }
QString workingCopy(int records)
{
    return installation(records) + QStringLiteral("/BENUTZER/") + sys::userName().toUpper() + QStringLiteral("/VANT.mdb");
}

// ---------------------------------------------------------------- the projects

void exec(sqlite3 *db, const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n  in %s\n", message ? message : "?", qPrintable(sql.left(200)));
        std::exit(2);
    }
}

QStringList columnsOf(sqlite3 *db, const char *table)
{
    QStringList out;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, (std::string("SELECT name FROM pragma_table_info('") + table + "')").c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// The demo's records, copied in turn with the ids 1 to `records` and their copy number in the
// name, each with its first 3 to 12 sections (by its id) and their stored results; each table's
// rows in the order of id, as a project that grew by saving would hold them.
void grow(const QString &file, int records)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    exec(db, QStringLiteral("BEGIN;"
                            "CREATE TEMP TABLE demo AS SELECT ID AS id, ROW_NUMBER() OVER (ORDER BY ID) - 1 AS k FROM E1 WHERE ID > 0;"
                            "CREATE TEMP TABLE copies AS WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                            " SELECT demo.id AS old, n.i + 1 AS new FROM n JOIN demo ON demo.k = n.i % (SELECT COUNT(*) FROM demo);")
                 .arg(records - 1));
    for (const char *table : {"E1", "E2", "E3", "E4", "E5", "E6", "A1", "A2"}) {
        QStringList from;
        const QStringList columns = columnsOf(db, table);
        for (const QString &c : columns)
            from << (c == QLatin1String("ID") ? QStringLiteral("c.new")
                     : c == QLatin1String("KEN") ? QStringLiteral("s.KEN || '-' || c.new")
                     : c == QLatin1String("AKT") ? QStringLiteral("1")
                                                 : QStringLiteral("s.") + c);
        const QString sections = columns.contains(QStringLiteral("I2")) ? QStringLiteral(" AND s.I2 < 3 + c.new % 10") : QString();
        exec(db, QStringLiteral("CREATE TEMP TABLE s AS SELECT rowid AS rid, * FROM %1 WHERE ID > 0;"
                                "DELETE FROM %1 WHERE ID > 0;"
                                "INSERT INTO %1 (%2) SELECT %3 FROM copies c JOIN s ON s.ID = c.old%4 ORDER BY c.new, s.rid;"
                                "DROP TABLE s;")
                     .arg(QString::fromLatin1(table), columns.join(QLatin1Char(',')), from.join(QLatin1Char(',')), sections));
    }
    exec(db, QStringLiteral("COMMIT; VACUUM;"));
    sqlite3_close(db);
}

void makeInstallations()
{
    for (const int n : sizes()) {
        const QString root = installation(n);
        const bool made = QFileInfo::exists(projectFile(n));
        registry::setSettingsFile(root + QStringLiteral("/settings.ini"));
        demo::InstallOptions o;
        o.root = root;
        o.schemaDir = bench::schemaFolder();
        bench::orCannotRun("laying out the demo installation", [&] { demo::install(o); });
        if (!made)
            grow(projectFile(n), n);
        std::printf("project of %d records: %.1f MB\n", n, double(QFileInfo(projectFile(n)).size()) / 1e6);
        std::fflush(stdout);
    }
}

// ---------------------------------------------------------------- the program

// What a user answers: the evaluation's comment, OK in the combination editor, and in the record
// dialog whatever the step asks; a message box is a fault of the run and is reported.
class Answers : public ui::BoxSink {
public:
    Answers() { ui::setSink(this); }
    ~Answers() override { ui::setSink(nullptr); }
    std::function<int(frmAUSWAHL &)> selection = [](frmAUSWAHL &d) {
        d.cmdOK->click();
        return d.result();
    };
    int boxes = 0;

    int msgBox(const QString &prompt, int, const QString &) override
    {
        ++boxes;
        std::fprintf(stderr, "box: %s\n", qPrintable(prompt));
        return ui::vbOK;
    }
    QString inputBox(const QString &, const QString &, const QString &) override { return QStringLiteral("Vergleich"); }
    int showModal(QDialog &d) override
    {
        if (auto *editor = qobject_cast<frmMVORGABEN *>(&d))
            editor->cmdOK()->click();
        else if (auto *dialog = qobject_cast<frmAUSWAHL *>(&d))
            return selection(*dialog);
        return d.result();
    }
    bool printDialog(ui::PrintRequest &, const QString &) override { return false; }
    bool colorDialog(QColor &, const QString &) override { return false; }
    bool folderDialog(QString &, const QString &) override { return false; }
};

// Lets the window system show and draw what a command left queued.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct Program {
    int records;
    std::unique_ptr<frmMAIN> frm;

    explicit Program(int n) : records(n)
    {
        registry::setSettingsFile(installation(n) + QStringLiteral("/settings.ini"));
        QFile::remove(workingCopy(n));
    }
    ~Program() { end(); }
    bool start()
    {
        frm = std::make_unique<frmMAIN>();
        const bool started = frm->MDIForm_Load(installation(records) + QStringLiteral("/VANT"));
        settle();
        return started;
    }
    void end()
    {
        if (!frm)
            return;
        closePages();
        frm->setGEAENDERT(false);
        frm.reset();
        settle();
        QFile::remove(workingCopy(records));
    }
    void closePages()
    {
        frm->stbMAIN_PanelClick(15);
        settle();
    }
    // Which records are active, as the record dialog would leave them; the evaluate menu follows.
    void activate(const QString &condition)
    {
        frm->cnnX()->Execute(QStringLiteral("UPDATE E1 SET AKT = (%1) WHERE ID > 0").arg(condition));
        frm->mnuAUSWERTEN_Click();
    }
    void trigger(const char *item)
    {
        frm->menuItem(QString::fromLatin1(item))->trigger();
        settle();
    }
};

const QString kLastRow = QStringLiteral("rowid = (SELECT MAX(rowid) FROM E1)");

void keepPeak(benchmark::State &state)
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    state.counters["peak_MB"] = double(use.ru_maxrss) * 1024.0 / 1e6;
}

// A step on the started program: the loop in `steps`, then a message box shown fails the step.
void onProgram(benchmark::State &state, const std::function<void(Program &, Answers &)> &steps)
{
    Answers answers;
    Program p(int(state.range(0)));
    if (!p.start())
        return state.SkipWithError("the program did not start");
    steps(p, answers);
    if (answers.boxes)
        state.SkipWithError("a message box");
    keepPeak(state);
}

void BM_Startup(benchmark::State &state)
{
    Answers answers;
    for (auto _ : state) {
        state.PauseTiming();
        Program p(int(state.range(0)));
        ::sync();
        state.ResumeTiming();
        if (!p.start())
            state.SkipWithError("the program did not start");
        state.PauseTiming();
        p.end();
        state.ResumeTiming();
    }
    keepPeak(state);
}

// The start-up's part in the project database: the checked working copy and its open.
void BM_StartupCopy(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QString model = installation(n) + QStringLiteral("/VANT/VANT.mdb");
    QDir().mkpath(QFileInfo(workingCopy(n)).path());
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(workingCopy(n));
        ::sync();
        state.ResumeTiming();
        if (!db::copyCheckedDatabase(projectFile(n), workingCopy(n), model).isEmpty())
            state.SkipWithError("the project fails its check");
        db::openDatabase(workingCopy(n))->Close();
    }
    QFile::remove(workingCopy(n));
    keepPeak(state);
}

void BM_CpFdatasync(benchmark::State &state)
{
    const std::string source = projectFile(int(state.range(0))).toStdString();
    const std::string target = source + ".cp";
    bench::timeCopyAndFlush(state, source, target);
    std::filesystem::remove(target);
    keepPeak(state);
}

void BM_MBerechnen(benchmark::State &state)
{
    onProgram(state, [&](Program &p, Answers &) {
        p.activate(QStringLiteral("1"));
        for (auto _ : state) {
            p.trigger("mnuMBERECHNEN");
            state.PauseTiming();
            p.closePages();
            state.ResumeTiming();
        }
    });
}

sqlite3 *openPlain(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    return db;
}

void BM_PlainMultipleReads(benchmark::State &state)
{
    sqlite3 *db = openPlain(projectFile(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::readActiveSections(db));
    sqlite3_close(db);
    keepPeak(state);
}

// Ctrl+A in the list, as the user selects every record.
void selectEveryRecord(frmAUSWAHL &d)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::sendEvent(d.lstKEN, &press);
}

// From no active record: the dialog, Ctrl+A, OK; with `okAlone` only OK is timed.
void selectEveryRecordInTheDialog(benchmark::State &state, bool okAlone)
{
    onProgram(state, [&](Program &p, Answers &answers) {
        answers.selection = [&](frmAUSWAHL &d) {
            selectEveryRecord(d);
            if (okAlone)
                state.ResumeTiming();
            d.cmdOK->click();
            if (okAlone)
                state.PauseTiming();
            return d.result();
        };
        for (auto _ : state) {
            state.PauseTiming();
            p.activate(QStringLiteral("0"));
            if (!okAlone)
                state.ResumeTiming();
            p.trigger("mnuAUSWAHL");
            if (okAlone)
                state.ResumeTiming();
        }
    });
}

void BM_Auswahl(benchmark::State &state) { selectEveryRecordInTheDialog(state, false); }
void BM_AuswahlOK(benchmark::State &state) { selectEveryRecordInTheDialog(state, true); }

void BM_PlainAuswahl(benchmark::State &state)
{
    const QString copy = projectFile(int(state.range(0))) + QStringLiteral(".plain");
    QFile::remove(copy);
    QFile::copy(projectFile(int(state.range(0))), copy);
    sqlite3 *db = openPlain(copy);
    sqlite3_stmt *read = nullptr, *write = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid,ID,KEN,KOM,AKT FROM E1 WHERE ID > 0 ORDER BY KEN", -1, &read, nullptr);
    sqlite3_prepare_v2(db, "UPDATE E1 SET AKT = 1 WHERE rowid = ?", -1, &write, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(db, "UPDATE E1 SET AKT = 0", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        std::vector<sqlite3_int64> changed;
        sqlite3_reset(read);
        while (sqlite3_step(read) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int(read, 1));
            benchmark::DoNotOptimize(sqlite3_column_text(read, 2));
            benchmark::DoNotOptimize(sqlite3_column_text(read, 3));
            if (sqlite3_column_int(read, 4) != 1)
                changed.push_back(sqlite3_column_int64(read, 0));
        }
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const sqlite3_int64 rowid : changed) {
            sqlite3_reset(write);
            sqlite3_bind_int64(write, 1, rowid);
            sqlite3_step(write);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    sqlite3_close(db);
    QFile::remove(copy);
    keepPeak(state);
}

// Berechnen or Neuberechnen of the record whose row is the last of E1.
void evaluateLastRow(benchmark::State &state, const char *item)
{
    onProgram(state, [&](Program &p, Answers &) {
        p.activate(kLastRow);
        for (auto _ : state) {
            p.trigger(item);
            state.PauseTiming();
            p.closePages();
            state.ResumeTiming();
        }
    });
}

void BM_Berechnen(benchmark::State &state) { evaluateLastRow(state, "mnuBERECHNEN"); }
void BM_Neuberechnen(benchmark::State &state) { evaluateLastRow(state, "mnuNEUBERECHNEN"); }

// The record of the last row opened, renamed, and saved with panel 8.
void BM_SaveNewName(benchmark::State &state)
{
    onProgram(state, [&](Program &p, Answers &) {
        int saved = 0;
        for (auto _ : state) {
            state.PauseTiming();
            p.activate(kLastRow);
            p.trigger("mnuOEFFNEN");
            mdiEINGABE *w = inputWindow(p.frm->mdiArea());
            if (!w)
                return state.SkipWithError("no input window");
            w->txtKEN->setText(QStringLiteral("NEU-%1").arg(++saved));
            state.ResumeTiming();
            p.frm->stbMAIN_PanelClick(8);
            settle();
        }
        if (inputWindow(p.frm->mdiArea()))
            state.SkipWithError("the record was not saved");
    });
}

struct Step {
    const char *name;
    void (*fn)(benchmark::State &);
    int iterations;   // 0: as the library decides
};

const Step kSteps[] = {
    {"BM_Startup", BM_Startup, 3},          {"BM_StartupCopy", BM_StartupCopy, 3},
    {"BM_CpFdatasync", BM_CpFdatasync, 3},
    {"BM_MBerechnen", BM_MBerechnen, 1},    {"BM_PlainMultipleReads", BM_PlainMultipleReads, 0},
    {"BM_Auswahl", BM_Auswahl, 2},          {"BM_AuswahlOK", BM_AuswahlOK, 2},
    {"BM_PlainAuswahl", BM_PlainAuswahl, 2}, {"BM_Berechnen", BM_Berechnen, 3},
    {"BM_Neuberechnen", BM_Neuberechnen, 3}, {"BM_SaveNewName", BM_SaveNewName, 3},
};

void registerSteps()
{
    for (const Step &s : kSteps)
        for (const int n : sizes()) {
            auto *b = benchmark::RegisterBenchmark(s.name, s.fn)->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime();
            if (s.iterations > 0)
                b->Iterations(s.iterations);
        }
}

// The name the library gives a registered step.
std::string nameOf(const char *step, int n)
{
    for (const Step &s : kSteps)
        if (std::string(s.name) == step)
            return std::string(step) + '/' + std::to_string(n)
                 + (s.iterations > 0 ? "/iterations:" + std::to_string(s.iterations) : std::string()) + "/real_time";
    return step;
}

class Report {
public:
    Report(const std::vector<bench::Results> &rounds, std::vector<int> sizes) : rounds_(rounds), sizes_(std::move(sizes)) {}

    void ratio(const char *line, const char *step, const char *plain, const char *plainName, double aim) const
    {
        for (const int n : sizes_) {
            const auto r = bench::medianPair(rounds_, nameOf(step, n), nameOf(plain, n));
            if (r.ratio > 0 && aim > 0)
                std::printf("%s_%d: %.0f ms vs %.0f ms %s, ratio %.2f (aim %.1f)\n", line, n, r.program, r.plain,
                            plainName, r.ratio, aim);
            else if (r.ratio > 0)
                std::printf("%s_%d: %.0f ms vs %.0f ms %s, ratio %.2f (aim none)\n", line, n, r.program, r.plain,
                            plainName, r.ratio);
        }
    }
    // From the second largest size to the largest, against the growth of the work.
    void growth(const char *line, const char *step) const
    {
        if (sizes_.size() < 2)
            return;
        const int from = sizes_[sizes_.size() - 2], to = sizes_.back();
        const auto r = bench::medianPair(rounds_, nameOf(step, to), nameOf(step, from));
        const double work = double(to) / from;
        if (r.ratio > 0)
            std::printf("%s_growth_%d_%d: %.0f ms vs %.0f ms, x%.2f for work x%.2f (aim at most x%.2f: linear)\n", line,
                        from, to, r.program, r.plain, r.ratio, work, 1.2 * work);
    }
    // What the records between the two largest sizes add, against what they add to the plain
    // opponent: on a small project a step can be mostly the part that does not grow with it.
    void added(const char *line, const char *step, const char *plain) const
    {
        if (sizes_.size() < 2)
            return;
        const int from = sizes_[sizes_.size() - 2], to = sizes_.back();
        const auto a = bench::medianPair(rounds_, nameOf(step, from), nameOf(plain, from));
        const auto b = bench::medianPair(rounds_, nameOf(step, to), nameOf(plain, to));
        if (a.ratio <= 0 || b.ratio <= 0 || b.plain <= a.plain)
            return;
        std::printf("%s_added_%d_%d: %.0f ms vs %.0f ms for the %d records between, ratio %.2f (aim none: what "
                    "grows with the records)\n",
                    line, from, to, b.program - a.program, b.plain - a.plain, to - from,
                    (b.program - a.program) / (b.plain - a.plain));
    }
    // Against the same step on the smallest project.
    void flat(const char *line, const char *step, double aim) const
    {
        for (const int n : sizes_) {
            if (n == sizes_.front())
                continue;
            const auto r = bench::medianPair(rounds_, nameOf(step, n), nameOf(step, sizes_.front()));
            if (r.ratio > 0)
                std::printf("%s_%d: %.0f ms vs %.0f ms at %d records, ratio %.2f (aim %.1f)\n", line, n, r.program,
                            r.plain, sizes_.front(), r.ratio, aim);
        }
    }
    void peaks(std::initializer_list<const char *> steps) const
    {
        for (const char *step : steps)
            for (const int n : sizes_) {
                std::vector<double> p;
                for (const bench::Results &round : rounds_)
                    if (const double mb = round[nameOf(step, n)].peakMB; mb > 0)
                        p.push_back(mb);
                if (p.empty())
                    continue;
                std::sort(p.begin(), p.end());
                std::printf("peak_%s_%d: %.0f MB\n", step + 3, n, p[p.size() / 2]);
            }
    }

private:
    const std::vector<bench::Results> &rounds_;
    std::vector<int> sizes_;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sys::setInstantSleep(true);
    std::unique_ptr<QTemporaryDir> folder;
    if (!bench::isRoundChild()) {
        folder = bench::folderNamedBy(kRootVariable);
        makeInstallations();
    }
    registerSteps();
    std::vector<std::string> groups;
    for (const Step &s : kSteps)
        for (const int n : sizes())
            groups.push_back(std::string("^") + s.name + '/' + std::to_string(n) + '/');
    const auto rounds = bench::runBenchmarkRounds(argc, argv, groups, kRounds);
    Report report(rounds, sizes());
    report.ratio("startup", "BM_StartupCopy", "BM_CpFdatasync", "cp + fdatasync", 2.0);
    report.ratio("startup_whole_window", "BM_Startup", "BM_CpFdatasync", "cp + fdatasync", 1.5);
    report.ratio("mberechnen", "BM_MBerechnen", "BM_PlainMultipleReads", "plain reads", 6.0);
    report.growth("mberechnen", "BM_MBerechnen");
    report.added("mberechnen", "BM_MBerechnen", "BM_PlainMultipleReads");
    report.ratio("auswahl", "BM_Auswahl", "BM_PlainAuswahl", "plain reads and writes", 2.5);
    report.growth("auswahl_ok", "BM_AuswahlOK");
    report.flat("berechnen", "BM_Berechnen", 1.3);
    report.flat("neuberechnen", "BM_Neuberechnen", 1.3);
    report.flat("save_new_name", "BM_SaveNewName", 1.5);
    report.peaks({"BM_StartupCopy", "BM_Startup", "BM_MBerechnen", "BM_Auswahl", "BM_Berechnen", "BM_Neuberechnen", "BM_SaveNewName"});
    for (const int n : sizes())
        std::printf("(project of %d records: %.1f MB; start-up peak aim: file + 40 MB)\n", n,
                    double(QFileInfo(projectFile(n)).size()) / 1e6);
    return 0;
}
