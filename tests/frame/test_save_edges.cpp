// Save where the project is not in its plain state: held by another session's Save for longer
// than this one waits, damaged or reshaped by another program, left by a Save that was killed,
// or kept by the user's Nein at the quit. Nothing is replaced unasked, no question is asked that
// is untrue, and no Save is left that can never work.
#include "SaveSupport.h"
#include "common/HeldWrite.h"
#include "frame/frmEXPIMP.h"
#include "platform/db/BusyWait.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/TargetLock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QSet>
#include <QStatusBar>
#include <QTimer>

#include <csignal>

using namespace vnt;
using namespace vnt::test;

namespace {

const char *const kModes[] = {"DELETE", "WAL"};

// The waits of this file's tests for a file another session holds, instead of half a minute.
struct ShortWaits {
    int previous = db::setBusyWaitLimit(2000);
    ~ShortWaits() { db::setBusyWaitLimit(previous); }
};

// What the window shows while a wait goes on: looked at once, after wait in milliseconds.
struct WaitSeen {
    bool pointer = false;
    QString text;
    WaitSeen(frmMAIN &run, int ms)
    {
        QTimer::singleShot(ms, &run, [this, &run] {
            pointer = sys::hourglass();
            text = run.statusBar()->currentMessage();
        });
    }
};

// A user who says Ja to every question, which may or may not come.
class SaysYes : public SinkInFront {
public:
    QStringList asked;
    int msgBox(const QString &prompt, int, const QString &) override
    {
        asked << prompt;
        return ui::vbYes;
    }
};

// Lets the window's events run for a while, as the program's event loop would.
void runEventsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// User A's Save holds the project's lock for longer than B's Save waits for it. B's Save waits
// with the wait pointer and says on the window what it waits for, then tells in one box that
// another session holds the project; it replaces nothing and keeps B's changes. Once A's Save
// is done, B's next Save asks before it replaces A's state, and saves when the user says so.
TEST(SaveEdges, AProjectHeldPastTheWaitIsToldAsHeldAndNothingIsReplaced)
{
    for (const char *mode : kModes) {
        SCOPED_TRACE(mode);
        const ShortWaits waits;
        TwoRuns t(nullptr, mode);
        frmMAIN &b = *t.runB;
        Boxes boxes;
        addRecord(b, 8, QStringLiteral("B8"));
        addRecord(*t.runA, 7, QStringLiteral("A7"));
        {
            HeldWrite a(t.a.working(), t.project(), QByteArray(mode) == "WAL");
            const WaitSeen seen(b, 1500);
            boxes.answer(ui::vbOK);
            EXPECT_FALSE(b.mnuSPEICHERN_Click());
            ASSERT_EQ(boxes.records().size(), 1u);
            const ui::BoxRecord &told = boxes.records()[0];
            EXPECT_TRUE(told.text.contains(QString::fromUtf8("von einer anderen Sitzung oder einem anderen Programm "
                                                             "benutzt")))
                << told.text.toStdString();
            EXPECT_TRUE(told.text.contains(QString::fromUtf8("Ihre Änderungen bleiben in der Arbeitskopie")))
                << told.text.toStdString();
            EXPECT_TRUE(seen.pointer) << "the wait shows the wait pointer";
            EXPECT_TRUE(seen.text.startsWith(QStringLiteral("Warte auf die Datenbank ") + t.project())) << seen.text.toStdString();
            EXPECT_TRUE(b.GEAENDERT());
            EXPECT_EQ(a.release(), db::Overwrite::Written);
        }
        runEventsFor(400);
        EXPECT_EQ(b.statusBar()->currentMessage(), QString()) << "the wait's text goes with the wait";
        EXPECT_FALSE(sys::hourglass()) << "so does its pointer";
        EXPECT_EQ(names(t.project()), QStringLiteral("A7"));
        EXPECT_EQ(names(t.b->working()), QStringLiteral("B8"));

        boxes.answer(ui::vbNo);
        EXPECT_FALSE(b.mnuSPEICHERN_Click());
        ASSERT_EQ(boxes.records().size(), 2u);
        EXPECT_TRUE(boxes.records()[1].text.startsWith(
            QString::fromUtf8("Das Projekt Demo wurde von einer anderen Sitzung geändert")))
            << boxes.records()[1].text.toStdString();
        EXPECT_EQ(names(t.project()), QStringLiteral("A7"));
        boxes.answer(ui::vbYes);
        EXPECT_TRUE(b.mnuSPEICHERN_Click());
        EXPECT_EQ(names(t.project()), QStringLiteral("B8"));
    }
}

// Another user starts while a Save holds the project: the start-up waits once, then says that
// another session holds the project, never that it is damaged; once it is free the start works.
TEST(SaveEdges, AStartWhileASaveHoldsTheProjectIsToldAsHeld)
{
    const ShortWaits waits;
    Installation a;
    fullProject(a.projectDb());
    Boxes boxes;
    Installation b;
    sql(b.archive(), QStringLiteral("UPDATE ADMIN SET PROJEKTSPFAD='%1';").arg(a.projekte));
    {
        HeldWrite held(a.program + QStringLiteral("/VANT.mdb"), a.projectDb(), false);
        boxes.answer(ui::vbOK);
        frmMAIN run;
        QElapsedTimer took;
        took.start();
        EXPECT_FALSE(run.MDIForm_Load(b.program));
        EXPECT_LT(took.elapsed(), 2 * 2000) << "one wait, not one per look at the project";
        ASSERT_EQ(boxes.records().size(), 1u);
        const QString text = boxes.records()[0].text;
        EXPECT_TRUE(text.contains(QString::fromUtf8("benutzt"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromUtf8("beschädigt"))) << text.toStdString();
        EXPECT_EQ(held.release(), db::Overwrite::Written);
    }
    frmMAIN run;
    EXPECT_TRUE(run.MDIForm_Load(b.program));
    run.endRun(1);
}

// A project that is no database and is held by another session at once: the Save waits and says
// it is held, asking nothing; once it is free, it asks whether to replace what cannot be read.
TEST(SaveEdges, AProjectHeldAndDamagedAtOnceIsToldAsHeldFirst)
{
    const ShortWaits waits;
    Installation inst;
    Boxes boxes;
    frmMAIN run;
    ASSERT_TRUE(run.MDIForm_Load(inst.program));
    addRecord(run, 7, QStringLiteral("A7"));
    {
        QFile project(inst.projectDb());
        ASSERT_TRUE(project.open(QIODevice::WriteOnly));
        project.write(QByteArray(8192, 'x'));
    }
    {
        sqlite3 *holder = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(inst.projectDb()).constData(), &holder), SQLITE_OK);
        const db::BusyWait wait{inst.projectDb(), 1000};
        std::optional<db::WholeFileLock> lock(std::in_place, holder, wait);
        lock->exclusive();   // in the midst of its write
        boxes.answer(ui::vbOK);
        EXPECT_FALSE(run.mnuSPEICHERN_Click());
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.contains(QString::fromUtf8("benutzt"))) << boxes.records()[0].text.toStdString();
        lock.reset();
        sqlite3_close(holder);
    }
    boxes.answer(ui::vbYes);
    EXPECT_TRUE(run.mnuSPEICHERN_Click());
    ASSERT_EQ(boxes.records().size(), 2u);
    EXPECT_TRUE(boxes.records()[1].text.startsWith(QString::fromUtf8("Der Stand des Projekts Demo lässt sich nicht lesen")));
    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("A7"));
    run.setGEAENDERT(false);
    run.endRun(1);
}

// Projects another program left in a state a Save cannot read, or reshaped: after the user's Ja
// each is replaced by the working copy, in either journal mode, and the next Save asks nothing.
TEST(SaveEdges, EveryDamagedOrReshapedProjectIsReplacedAfterTheUsersJa)
{
    const auto cut = [](qint64 bytes) {
        return [bytes](const QString &file) {
            QFile f(file);
            ASSERT_TRUE(f.resize(bytes < 0 ? f.size() / 2 : bytes));
        };
    };
    const auto overwrite = [](qint64 at, qint64 bytes) {
        return [at, bytes](const QString &file) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(at < 0 ? f.size() / 2 : at));
            f.write(QByteArray(int(bytes), 'x'));
        };
    };
    const struct {
        const char *what;
        const char *mode;
        std::function<void(const QString &)> damage;
        const char *question;
    } cases[] = {
        {"empty", "DELETE", cut(0), "Der Stand des Projekts Demo lässt sich nicht lesen"},
        {"shorter than its header", "DELETE", cut(50), "Der Stand des Projekts Demo lässt sich nicht lesen"},
        {"a garbage header", "DELETE", overwrite(0, 100), "Der Stand des Projekts Demo lässt sich nicht lesen"},
        {"cut to half", "DELETE", cut(-1), nullptr},
        {"cut to 10,000 bytes", "DELETE", cut(10000), nullptr},
        {"garbage pages", "DELETE", overwrite(-1, 300000), nullptr},
        {"empty", "WAL", cut(0), "Der Stand des Projekts Demo lässt sich nicht lesen"},
        {"garbage pages", "WAL", overwrite(-1, 300000), nullptr},
        {"another page size", "WAL",
         [](const QString &file) {
             sql(file, QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA page_size=8192; VACUUM; "
                                      "PRAGMA journal_mode=WAL;"));
         },
         "Das Projekt Demo wurde von einer anderen Sitzung geändert"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + c.mode);
        Installation inst;
        fullProject(inst.projectDb());
        sql(inst.projectDb(), QStringLiteral("PRAGMA journal_mode=%1; CREATE TABLE PAD (B BLOB);"
                                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)"
                                             " INSERT INTO PAD SELECT randomblob(1000) FROM n;")
                                  .arg(QLatin1String(c.mode)));
        Boxes none;
        frmMAIN run;
        ASSERT_TRUE(run.MDIForm_Load(inst.program));
        addRecord(run, 7, QStringLiteral("A7"));
        c.damage(inst.projectDb());
        // Whether a damaged file reads as a state depends on where the damage lies: a question
        // comes wherever what the project holds cannot be told from what this run stands on.
        SaysYes user;
        EXPECT_TRUE(run.mnuSPEICHERN_Click());
        EXPECT_LE(user.asked.size(), 1);
        if (c.question) {
            ASSERT_EQ(user.asked.size(), 1);
            EXPECT_TRUE(user.asked[0].startsWith(QString::fromUtf8(c.question))) << user.asked[0].toStdString();
        }
        EXPECT_EQ(scalar(inst.projectDb(), QStringLiteral("PRAGMA quick_check")), QStringLiteral("ok"));
        EXPECT_EQ(names(inst.projectDb()), QStringLiteral("A7"));
        const qsizetype asked = user.asked.size();
        addRecord(run, 8, QStringLiteral("A8"));
        EXPECT_TRUE(run.mnuSPEICHERN_Click()) << "a later Save of the same run";
        EXPECT_EQ(user.asked.size(), asked);
        EXPECT_EQ(names(inst.projectDb()), QStringLiteral("A7,A8"));
        run.setGEAENDERT(false);
        run.endRun(1);
    }
}

// A project stamped by one Save of the installation's run, then a Save of it (adding K7) killed
// before the project held its write, or right after (before the working copy recorded that it did).
static void killASave(Installation &inst, const char *mode, const char *at)
{
    fullProject(inst.projectDb());
    sql(inst.projectDb(), QStringLiteral("PRAGMA journal_mode=%1; INSERT INTO E1 (ID, KEN, AKT) VALUES (1,'P1',0);")
                              .arg(QLatin1String(mode)));
    {
        Boxes none;
        frmMAIN first;
        ASSERT_TRUE(first.MDIForm_Load(inst.program));
        addRecord(first, 2, QStringLiteral("P2"));
        ASSERT_TRUE(first.mnuSPEICHERN_Click());
        first.endRun(1);
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTREL_KILLED_SAVE_RUN"), inst.root + QLatin1Char('|') + QLatin1String(at));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=SaveEdges.DISABLED_KilledSaveRun")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    EXPECT_EQ(names(inst.projectDb()), QString::fromLatin1(QByteArray(at) == "before" ? "P1,P2" : "P1,P2,K7"));
}

// A Save killed before the project held its write, or right after: the next start keeps the
// interrupted copy (Ja), and its Save asks nothing, since nobody else saved the project.
TEST(SaveEdges, ASaveKilledOnItsWayIsNotTakenForAnotherSessionsSave)
{
    for (const char *mode : kModes)
        for (const char *at : {"before", "after"}) {
            SCOPED_TRACE(std::string(mode) + ", killed " + at + " the project's commit");
            Installation inst;
            killASave(inst, mode, at);
            if (HasFatalFailure())
                return;

            Boxes boxes;
            boxes.answer(ui::vbYes);   // keep the interrupted run's changes
            frmMAIN again;
            ASSERT_TRUE(again.MDIForm_Load(inst.program));
            EXPECT_TRUE(again.mnuSPEICHERN_Click()) << "nobody else saved";
            EXPECT_EQ(boxes.records().size(), 1u);
            EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1,P2,K7"));
            addRecord(again, 8, QStringLiteral("K8"));
            EXPECT_TRUE(again.mnuSPEICHERN_Click());
            EXPECT_EQ(boxes.records().size(), 1u);
            again.endRun(1);
        }
}

// A Save killed right after the project's commit, before its working copy recorded it, leaves
// the project with that Save's stamp. Another program that changes the project then leaves the
// stamp as it was: the next start keeps the interrupted copy, and its Save asks before it
// replaces that change (Nein keeps it, and the next Save asks again). Nobody else changed it: no
// question, also where the copy was kept once more by a run that ended with changes of its own.
TEST(SaveEdges, AChangeAfterASaveKilledPastItsCommitIsNotOverwrittenUnasked)
{
    for (const char *mode : kModes)
        for (const bool changed : {true, false}) {
            SCOPED_TRACE(std::string(mode) + (changed ? ", another program changed the project" : ", kept twice"));
            Installation inst;
            killASave(inst, mode, "after");
            if (HasFatalFailure())
                return;
            Boxes boxes;
            if (changed) {
                sql(inst.projectDb(), QStringLiteral("UPDATE E1 SET KOM='von Hand' WHERE ID=1;"));
            } else {
                boxes.answer(ui::vbYes);   // keep the interrupted run's changes
                frmMAIN kept;
                ASSERT_TRUE(kept.MDIForm_Load(inst.program));
                addRecord(kept, 8, QStringLiteral("K8"));
                kept.endRun(2);   // the session ends: the changes stay for the next start
            }
            boxes.answer(ui::vbYes);
            frmMAIN again;
            ASSERT_TRUE(again.MDIForm_Load(inst.program));
            const size_t before = boxes.records().size();
            if (changed)
                boxes.answer(ui::vbNo).answer(ui::vbYes);
            EXPECT_EQ(again.mnuSPEICHERN_Click(), !changed);
            if (changed) {
                EXPECT_EQ(boxes.records().size(), before + 1);
                if (boxes.records().size() > before)
                    EXPECT_TRUE(boxes.records()[before].text.startsWith(
                        QString::fromUtf8("Das Projekt Demo wurde von einer anderen Sitzung geändert")))
                        << boxes.records()[before].text.toStdString();
                EXPECT_EQ(scalar(inst.projectDb(), QStringLiteral("SELECT KOM FROM E1 WHERE ID=1")),
                          QStringLiteral("von Hand"));
                EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1,P2,K7"));
                EXPECT_TRUE(again.mnuSPEICHERN_Click()) << "asked again: Ja";
                EXPECT_EQ(boxes.records().size(), before + 2);
                EXPECT_EQ(scalar(inst.projectDb(), QStringLiteral("SELECT count(KOM) FROM E1")), QStringLiteral("0"));
            } else {
                EXPECT_EQ(boxes.records().size(), before);
                EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1,P2,K7,K8"));
            }
            again.endRun(1);
        }
}

// A Save returns, and the user takes it as saved, only once the working copy's record of the
// state it left in the project is on the disk: a power cut right after keeps what the next Save
// compares the project with.
TEST(SaveEdges, ASaveEndsOnlyOnceItsRecordOfTheProjectIsOnTheDisk)
{
    for (const char *mode : kModes) {
        SCOPED_TRACE(mode);
        Installation inst;
        fullProject(inst.projectDb());
        sql(inst.projectDb(), QStringLiteral("PRAGMA journal_mode=%1;").arg(QLatin1String(mode)));
        QByteArray working;
        QSet<QByteArray> unsynced;   // the working copy's files written since their last sync
        const auto isWorking = [&](const char *name) {
            return name && !working.isEmpty() && (name == working || name == working + "-wal");
        };
        // Before the run opens its working copy, so that its writes pass the layer too.
        installHookedFiles({.beforeWrite =
                                [&](const FileWrite &w) {
                                    if (isWorking(w.name))
                                        unsynced.insert(w.name);
                                    return SQLITE_OK;
                                },
                            .beforeSync =
                                [&](const char *name, int) {
                                    if (isWorking(name))
                                        unsynced.remove(name);
                                    return SQLITE_OK;
                                }},
                           true);
        Boxes none;
        frmMAIN run;
        ASSERT_TRUE(run.MDIForm_Load(inst.program));
        working = QFile::encodeName(run.XMDBPFAD());
        addRecord(run, 7, QStringLiteral("A7"));
        ASSERT_TRUE(run.mnuSPEICHERN_Click());
        EXPECT_TRUE(unsynced.isEmpty()) << unsynced.values().join(", ").toStdString();
        run.endRun(1);
        installHookedFiles({}, true);
    }
}

// Run by the test above as a process of its own: a Save of the installation's run killed at its
// first write into the project (before its commit), or at its first write into the working copy
// once the project holds the write (after it).
TEST(SaveEdges, DISABLED_KilledSaveRun)
{
    const QList<QByteArray> parts = qgetenv("VANTREL_KILLED_SAVE_RUN").split('|');
    ASSERT_EQ(parts.size(), 2);
    const QString root = QFile::decodeName(parts[0]);
    const bool before = parts[1] == "before";
    registry::setSettingsFile(root + QStringLiteral("/settings.ini"));
    const QByteArray project = QFile::encodeName(root + QStringLiteral("/PROJEKTE/Demo/VANT.mdb"));
    QByteArray working;
    bool saving = false, projectWritten = false;
    // Before the run opens its working copy, so that its writes pass the layer too.
    installHookedFiles({.beforeWrite = [&](const FileWrite &w) {
                           const QByteArray name = w.name ? QByteArray(w.name) : QByteArray();
                           if (!saving)
                               return SQLITE_OK;
                           if (name.startsWith(project)) {
                               if (before)
                                   ::raise(SIGKILL);
                               projectWritten = true;
                           } else if (projectWritten && name.startsWith(working)) {
                               ::raise(SIGKILL);
                           }
                           return SQLITE_OK;
                       }},
                       true);
    Boxes none;
    frmMAIN run;
    ASSERT_TRUE(run.MDIForm_Load(root + QStringLiteral("/VANT")));
    addRecord(run, 7, QStringLiteral("K7"));
    working = QFile::encodeName(run.XMDBPFAD());
    saving = true;
    run.mnuSPEICHERN_Click();
    std::printf("the Save ended before its kill\n");
}

// The quit's Save meets another session's state and the user keeps it (Nein): the run goes on
// with every change, and the way the question names to bring the records into that state works:
// export them into another project, end without saving, start again and import them.
TEST(SaveEdges, AQuitDeclinedAtTheReplaceQuestionKeepsTheRunAndItsAdviceWorks)
{
    TwoRuns t;
    frmMAIN &a = *t.runA, &b = *t.runB;
    Boxes boxes;
    addRecord(b, 8, QStringLiteral("B8"));
    ASSERT_TRUE(b.mnuSPEICHERN_Click());
    addRecord(a, 7, QStringLiteral("A7"));
    boxes.answer(ui::vbYes).answer(ui::vbNo);   // save at the quit: yes; replace B's state: no
    a.mnuBEENDEN_Click();
    ASSERT_EQ(boxes.records().size(), 2u);
    EXPECT_TRUE(boxes.records()[1].text.contains(QStringLiteral("Export/Import"))) << boxes.records()[1].text.toStdString();
    EXPECT_FALSE(a.ended());
    EXPECT_TRUE(a.GEAENDERT());
    EXPECT_EQ(names(t.project()), QStringLiteral("B8"));
    EXPECT_EQ(names(t.a.working()), QStringLiteral("A7"));

    // The advice, step by step.
    const QString other = t.a.projekte + QStringLiteral("/Ablage");
    fullProject(other + QStringLiteral("/VANT.mdb"));
    const auto expimp = [&](frmMAIN &run, const std::function<void(frmEXPIMP &)> &act) {
        boxes.modal([act](QDialog &d) {
            auto &dlg = dynamic_cast<frmEXPIMP &>(d);
            act(dlg);
            dlg.cmdSCHLIESSEN_Click();
            return d.result();
        });
        run.menuItem(QStringLiteral("mnuEXPIMP"))->trigger();
    };
    expimp(a, [&](frmEXPIMP &dlg) {
        dlg.dirEXP_Change(other);
        dlg.lstIMP()->item(0)->setSelected(true);
        dlg.cmdEXP_Click();
    });
    EXPECT_EQ(names(other + QStringLiteral("/VANT.mdb")), QStringLiteral("A7"));
    boxes.answer(ui::vbNo);   // end without saving
    a.mnuBEENDEN_Click();
    EXPECT_TRUE(a.ended());
    const QString settings = registry::settingsFile();
    registry::setSettingsFile(t.a.root + QStringLiteral("/settings.ini"));
    frmMAIN again;
    ASSERT_TRUE(again.MDIForm_Load(t.a.program));
    registry::setSettingsFile(settings);
    expimp(again, [&](frmEXPIMP &dlg) {
        dlg.dirEXP_Change(other);
        dlg.lstEXP()->item(0)->setSelected(true);
        dlg.cmdIMP_Click();
    });
    EXPECT_TRUE(again.mnuSPEICHERN_Click());
    EXPECT_EQ(names(t.project()), QStringLiteral("B8,A7"));
    again.setGEAENDERT(false);
    again.endRun(1);
}
