// The start-up's part in a project database: its check, the working copy and the open of the
// copy, of one project in rollback mode and of the same project in WAL mode. The start-up of a
// project in WAL mode must cost little more than that of the same project in rollback mode: both
// go through the engine and hold the same pages. A plain file copy of the project flushed to disk
// (`cp` followed by fdatasync) is the least any program pays for the same bytes in another file
// and on the disk; it is printed beside them, with the copy alone and the former sequence (check
// the project, then copy it). Each side starts with nothing dirty in the system's caches (sync
// before every run).
//
// The databases are generated in the benchmark's temporary folder; VANTREL_BENCH_MB sets their
// size in megabytes (default 30; the figures of a large project need 300); VANTREL_BENCH_ROUNDS
// the rounds (default 5).
#include "BenchRun.h"
#include "PlainSteps.h"
#include "platform/db/Database.h"
#include "platform/dbfiles/DatabaseFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace vnt;

namespace {

constexpr const char *kRootVariable = "VANTREL_STARTUP_ROOT";

QString folder() { return QString::fromLocal8Bit(qgetenv(kRootVariable)); }

long megabytes()
{
    const char *env = std::getenv("VANTREL_BENCH_MB");
    const long mb = env ? std::atol(env) : 0;
    return mb > 0 ? mb : 30;
}

QString projectFile(const char *mode) { return folder() + QStringLiteral("/PROJEKT-%1.mdb").arg(QLatin1String(mode)); }

// A project database of about the wanted size in the journal mode given: records of
// incompressible bytes, an index, written in one transaction.
void makeProject(const char *mode)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(projectFile(mode)).constData(), &db);
    const long rows = megabytes() * 1000000 / 1100;
    const std::string fill = std::string("PRAGMA journal_mode=") + mode
                             + ";"
                               "CREATE TABLE [E1] ([ID] INTEGER, [KEN] TEXT COLLATE NOCASE, [KOM] BLOB);"
                               "CREATE INDEX E1KEN ON E1 (KEN);"
                               "BEGIN;"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                             + std::to_string(rows)
                             + ") INSERT INTO E1 SELECT i, 'P' || i, randomblob(1000) FROM n;"
                               "COMMIT;";
    if (sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(2);
    }
    sqlite3_close(db);
}

// What the start-up does: the checked copy, then the open of the working copy.
void wholeStartup(benchmark::State &state, const char *mode)
{
    const QString source = projectFile(mode);
    const QString target = folder() + QStringLiteral("/ARBEIT-%1.mdb").arg(QLatin1String(mode));
    for (auto _ : state) {
        state.PauseTiming();
        ::sync();
        state.ResumeTiming();
        if (!db::copyCheckedDatabase(source, target, {}).isEmpty())
            state.SkipWithError("the generated database fails its check");
        db::openDatabase(target)->Close();
    }
}

void BM_StartupRollback(benchmark::State &state) { wholeStartup(state, "DELETE"); }
void BM_StartupWal(benchmark::State &state) { wholeStartup(state, "WAL"); }

// The start-up as it was: the check of the project, then its copy, then the open.
void BM_CheckThenCopy(benchmark::State &state)
{
    const QString source = projectFile("DELETE");
    const QString target = folder() + QStringLiteral("/ARBEIT.mdb");
    for (auto _ : state) {
        state.PauseTiming();
        ::sync();
        state.ResumeTiming();
        if (!db::databaseDefect(source).isEmpty())
            state.SkipWithError("the generated database fails its check");
        db::copyDatabase(source, target);
        db::openDatabase(target)->Close();
    }
}

void BM_StartupCopy(benchmark::State &state)
{
    const QString source = projectFile("DELETE");
    const QString target = folder() + QStringLiteral("/KOPIE.mdb");
    for (auto _ : state) {
        state.PauseTiming();
        ::sync();
        state.ResumeTiming();
        db::copyDatabase(source, target);
    }
}

// cp, then fdatasync of the copy.
void BM_CpFdatasync(benchmark::State &state)
{
    bench::timeCopyAndFlush(state, projectFile("DELETE").toStdString(),
                            (folder() + QStringLiteral("/CP.mdb")).toStdString());
}

BENCHMARK(BM_StartupRollback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_StartupWal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CpFdatasync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CheckThenCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_StartupCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto made = bench::isRoundChild() ? nullptr : bench::folderNamedBy(kRootVariable);
    if (!bench::isRoundChild())
        for (const char *mode : {"DELETE", "WAL"})
            makeProject(mode);
    const int roundCount = bench::roundCount(5);
    const auto rounds = bench::runBenchmarkRounds(
        argc, argv,
        {"^BM_StartupWal/", "^BM_StartupRollback/", "^BM_CpFdatasync/", "^BM_CheckThenCopy/", "^BM_StartupCopy/"},
        roundCount);
    const std::string each = "/iterations:3/real_time";
    const auto line = [&](const char *name, const char *bench, const char *opponent, const char *aim) {
        bench::printPair(rounds, name, bench + each, opponent + each, aim);
    };
    line("startup_wal vs startup_rollback", "BM_StartupWal", "BM_StartupRollback", "1.3");
    line("startup_rollback vs cp + fdatasync", "BM_StartupRollback", "BM_CpFdatasync", "1.5");
    line("startup_wal vs cp + fdatasync", "BM_StartupWal", "BM_CpFdatasync", "none: information");
    line("startup_check_then_copy vs cp + fdatasync", "BM_CheckThenCopy", "BM_CpFdatasync",
         "none: the former sequence");
    line("startup_copy vs cp + fdatasync", "BM_StartupCopy", "BM_CpFdatasync", "none: the copy alone");
    std::printf("(%ld MB, median of %d interleaved rounds)\n", megabytes(), roundCount);
    return 0;
}
