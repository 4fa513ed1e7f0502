// Save through the real main window, of a project another tool left in WAL mode and of the same
// project in rollback mode, against the sqlite3 command-line program's own `.backup` of a copy
// of the working copy into the same existing project. That is the floor of this design: Save
// writes the working copy into the project through the engine's backup, as one transaction of the
// project's own, so that whoever has the project open goes on with the new contents; `.backup`
// does exactly that write and nothing more. Save does more: the question whether somebody else
// wrote the project reads the version of its contents, the working copy gets a stamp, and the
// write compares the project's version under its lock and tells the version it leaves. A plain
// copy of the file flushed to disk (`cp` + fdatasync) is printed beside them as information
// only: no write under the engine's journal or log can come near it, since the engine writes
// every page twice. Each side starts with nothing dirty in the system's caches (sync before
// every run); a record is added before each Save and each `.backup`.
//
// The project is generated in a temporary folder; VANTREL_BENCH_MB sets its size in megabytes
// (default 30; a large project's figures need 300); VANTREL_BENCH_ROUNDS the rounds (default 5).
// VANTREL_BENCH_SAVES=<n> starts the program on the WAL project, saves n times without any
// timing or sync of its own and ends: that is the run to give `strace -f -c` (n = 0 and n = 1
// tell what one Save costs in system calls).
#include "../app/demo/DemoInstall.h"
#include "BenchFiles.h"
#include "BenchRun.h"
#include "PlainSteps.h"
#include "frame/frmMAIN.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/ui.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace vnt;

namespace {

constexpr const char *kRootVariable = "VANTREL_SAVE_ROOT";

long megabytes()
{
    const char *env = std::getenv("VANTREL_BENCH_MB");
    const long mb = env ? std::atol(env) : 0;
    return mb > 0 ? mb : 30;
}

QString installation(const char *mode)
{
    return QString::fromLocal8Bit(qgetenv(kRootVariable)) + QLatin1Char('/') + QLatin1String(mode);
}
QString projectFile(const char *mode) { return installation(mode) + QStringLiteral("/PROJEKTE/Demo/VANT.mdb"); }
// The copy of the project that `.backup` writes into it, as the working copy is Save's.
QString backupSource(const char *mode) { return installation(mode) + QStringLiteral("/BACKUP.mdb"); }
QString workingCopy(const char *mode)
{
    return installation(mode) + QStringLiteral("/BENUTZER/") + sys::userName().toUpper() + QStringLiteral("/VANT.mdb");
}

// The demo installation with its project grown by records of incompressible bytes, in the
// journal mode given.
void makeInstallation(const char *mode)
{
    registry::setSettingsFile(installation(mode) + QStringLiteral("/settings.ini"));
    demo::InstallOptions o;
    o.root = installation(mode);
    o.schemaDir = bench::schemaFolder();
    bench::orCannotRun("laying out the demo installation", [&] { demo::install(o); });
    sqlite3 *db = nullptr;
    sqlite3_open(projectFile(mode).toUtf8().constData(), &db);
    const std::string fill = std::string("PRAGMA journal_mode=") + mode
                             + ";"
                               "CREATE TABLE IF NOT EXISTS FILL (X BLOB);"
                               "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                             + std::to_string(megabytes() * 1000)
                             + ") INSERT INTO FILL SELECT randomblob(1000) FROM n;"
                               "COMMIT;";
    if (sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(2);
    }
    sqlite3_close(db);
    QFile::copy(projectFile(mode), backupSource(mode));
}

// No to the compaction offer; any other box is a fault of the run.
class Answers : public ui::BoxSink {
public:
    Answers() { ui::setSink(this); }
    ~Answers() override { ui::setSink(nullptr); }
    int others = 0;

    int msgBox(const QString &prompt, int, const QString &) override
    {
        if (prompt.contains(QStringLiteral("komprimiert")) || prompt.contains(QStringLiteral("compact")))
            return ui::vbNo;
        ++others;
        std::fprintf(stderr, "box: %s\n", qPrintable(prompt));
        return ui::vbOK;
    }
    QString inputBox(const QString &, const QString &, const QString &) override { return {}; }
    int showModal(QDialog &d) override { return d.result(); }
    bool printDialog(ui::PrintRequest &, const QString &) override { return false; }
    bool colorDialog(QColor &, const QString &) override { return false; }
    bool folderDialog(QString &, const QString &) override { return false; }
};

// The program started on the installation of the mode given, with a fresh working copy.
struct Program {
    const char *mode;
    Answers answers;
    std::unique_ptr<frmMAIN> frm;

    explicit Program(const char *m) : mode(m)
    {
        registry::setSettingsFile(installation(mode) + QStringLiteral("/settings.ini"));
        QFile::remove(workingCopy(mode));
        frm = std::make_unique<frmMAIN>();
        if (!frm->MDIForm_Load(installation(mode) + QStringLiteral("/VANT")))
            frm.reset();
    }
    ~Program()
    {
        if (frm) {
            frm->setGEAENDERT(false);
            frm->endRun(1);
        }
    }
    void change()
    {
        frm->cnnX()->Execute(QStringLiteral("INSERT INTO E1 (ID, KEN, AKT) SELECT MAX(ID) + 1, 'NEU', 0 FROM E1"));
        frm->setGEAENDERT(true);
    }
};

void save(benchmark::State &state, const char *mode)
{
    Program p(mode);
    if (!p.frm)
        return state.SkipWithError("the program did not start");
    for (auto _ : state) {
        state.PauseTiming();
        p.change();
        ::sync();
        state.ResumeTiming();
        if (!p.frm->mnuSPEICHERN_Click())
            state.SkipWithError("Save did not copy");
    }
    if (p.answers.others)
        state.SkipWithError("a message box");
}

void BM_SaveWal(benchmark::State &state) { save(state, "WAL"); }
void BM_SaveRollback(benchmark::State &state) { save(state, "DELETE"); }

// The sqlite3 command-line program writes a copy of the working copy, with a record added, into
// the existing project: `sqlite3 copy ".backup project"`.
void backup(benchmark::State &state, const char *mode)
{
    const QByteArray source = QFile::encodeName(backupSource(mode));
    const std::string command = ".backup '" + projectFile(mode).toStdString() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3 *db = nullptr;
        sqlite3_open(source.constData(), &db);
        sqlite3_exec(db, "INSERT INTO E1 (ID, KEN, AKT) SELECT MAX(ID) + 1, 'NEU', 0 FROM E1", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
        ::sync();
        state.ResumeTiming();
        char *args[] = {const_cast<char *>("sqlite3"), const_cast<char *>(source.constData()),
                        const_cast<char *>(command.c_str()), nullptr};
        pid_t child = 0;
        int status = 0;
        if (posix_spawnp(&child, "sqlite3", nullptr, nullptr, args, environ) != 0 || waitpid(child, &status, 0) != child
            || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return state.SkipWithError(
                "the sqlite3 command-line program did not run (.ci/install-packages installs it)");
    }
}

void BM_BackupWal(benchmark::State &state) { backup(state, "WAL"); }
void BM_BackupRollback(benchmark::State &state) { backup(state, "DELETE"); }

// cp of the project (which the working copy is a copy of) over a file beside it, then
// fdatasync of it.
void BM_CpFdatasync(benchmark::State &state)
{
    const std::string target = (projectFile("WAL") + QStringLiteral(".cp")).toStdString();
    bench::timeCopyAndFlush(state, projectFile("WAL").toStdString(), target);
    std::remove(target.c_str());
}

BENCHMARK(BM_CpFdatasync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveWal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BackupWal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveRollback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BackupRollback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto folder = bench::isRoundChild() ? nullptr : bench::folderNamedBy(kRootVariable);
    for (const char *mode : {"WAL", "DELETE"})
        if (!bench::isRoundChild() && !QFileInfo::exists(projectFile(mode)))
            makeInstallation(mode);
    if (const char *saves = std::getenv("VANTREL_BENCH_SAVES")) {
        Program p("WAL");
        for (int i = 0; p.frm && i < std::atoi(saves); ++i) {
            p.change();
            p.frm->mnuSPEICHERN_Click();
        }
        return p.frm && !p.answers.others ? 0 : 1;
    }
    const int roundCount = bench::roundCount(5);
    // Each side in a process of its own, the sides in turn round by round.
    const auto rounds = bench::runBenchmarkRounds(
        argc, argv, {"^BM_SaveWal/", "^BM_BackupWal/", "^BM_SaveRollback/", "^BM_BackupRollback/", "^BM_CpFdatasync/"},
        roundCount);
    const std::string each = "/iterations:3/real_time";
    const auto line = [&](const char *name, const char *bench, const char *opponent, const char *aim) {
        bench::printPair(rounds, name, bench + each, opponent + each, aim);
    };
    line("save_wal vs .backup", "BM_SaveWal", "BM_BackupWal", "1.15");
    line("save_rollback vs .backup", "BM_SaveRollback", "BM_BackupRollback", "1.10");
    line("save_wal vs cp + fdatasync", "BM_SaveWal", "BM_CpFdatasync", "none: information");
    line("save_rollback vs cp + fdatasync", "BM_SaveRollback", "BM_CpFdatasync", "none: information");
    std::printf("(%ld MB of records, median of %d interleaved rounds; `.backup` is the sqlite3 command's, of a copy "
                "of the working copy into the same existing project)\n",
                megabytes(), roundCount);
    return 0;
}
