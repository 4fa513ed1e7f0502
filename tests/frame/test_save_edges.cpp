// Save where the project is not in its plain state: held by another session's Save for longer
// than this one waits, damaged or reshaped by another program, left by a Save that was killed,
// or kept by the user's Nein at the quit. Nothing is replaced unasked, no question is asked that
// is untrue, and no Save is left that can never work.
#include "SaveSupport.h"
#include "common/ExpectedTexts.h"
#include "common/KilledSave.h"
#include "common/PlantedFifo.h"
#include "common/FullDisk.h"
#include "common/HeldWrite.h"
#include "frame/frmEXPIMP.h"
#include "platform/db/BusyWait.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/dbfiles/TargetLock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <optional>

using namespace vnt;
using namespace vnt::test;

namespace {

const char *const kModes[] = {"DELETE", "WAL"};

// What the program shows while a wait goes on, as each turn of the wait finds it: nothing else of
// the program runs meanwhile, a test's timer neither.
class WaitSeen : public QObject {
public:
    bool pointer = false;
    QString text;             // the first text, as the main window's status bar or a window of its own shows it
    bool painted = false;     // the text painted within the wait
    bool ownWindow = false;   // the first text in a window of its own, the main window not shown
    QList<int> seconds;       // the count of each text in turn
    explicit WaitSeen(frmMAIN &run) : run_(run)
    {
        shown_ = sys::setWaitNotice([this](const QString &t) {
            const int paintsBefore = paints_;
            shown_(t);
            if (t.isEmpty())
                return;
            static const QRegularExpression count(QStringLiteral("\\((\\d+) von"));
            seconds << count.match(t).captured(1).toInt();
            if (!text.isEmpty())
                return;
            pointer = sys::hourglass();
            painted = paints_ > paintsBefore;
            text = run_.statusBar()->currentMessage();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != &run_ && w->isVisible() && !w->findChildren<QLabel *>().isEmpty()
                    && w->findChildren<QLabel *>().constFirst()->text() == t && !run_.isVisible()) {
                    ownWindow = true;
                    text = t;
                }
        });
        qApp->installEventFilter(this);
    }
    ~WaitSeen() override
    {
        qApp->removeEventFilter(this);
        sys::setWaitNotice(std::move(shown_));
    }
    // The count went up from one wait's first second to its last, and never started again.
    bool oneWait() const { return !seconds.isEmpty() && std::is_sorted(seconds.begin(), seconds.end()); }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints_;
        return false;
    }

private:
    frmMAIN &run_;
    sys::WaitNotice shown_;
    int paints_ = 0;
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

QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void copyBytes(const QString &from, const QString &to)
{
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to));
}

// A database beside the project, of other rows and more pages, whose writer is killed amid a
// transaction in rollback mode (its journal hot) or with commits in its log (WAL): what that
// writer leaves is put beside the project, as a copy another program restored or a stray file of
// the same name.
void leftByAnotherWriter(const QString &project, const char *mode, const char *suffix)
{
    const QString other = QFileInfo(project).path() + QStringLiteral("/ANDERE.mdb");
    sql(other, QStringLiteral("PRAGMA journal_mode=%1; CREATE TABLE T (B BLOB);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                              " INSERT INTO T SELECT randomblob(900) FROM n;")
                   .arg(QLatin1String(mode)));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &db), SQLITE_OK);
    // A small cache spills the transaction's pages into the file, after the journal is synced.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=5; BEGIN; UPDATE T SET B=randomblob(900);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    if (QByteArray(mode) == "WAL")
        ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    copyBytes(other + QLatin1String(suffix), project + QLatin1String(suffix));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile::remove(project + QStringLiteral("-shm"));
}

void journalOfAnotherDatabase(const QString &project) { leftByAnotherWriter(project, "DELETE", "-journal"); }
void logOfAnotherDatabase(const QString &project) { leftByAnotherWriter(project, "WAL", "-wal"); }

// A journal that no open plays back (its header zeroed, as a writer that keeps its journal
// leaves it), put beside the project.
void coldJournal(const QString &project)
{
    const QString other = QFileInfo(project).path() + QStringLiteral("/ANDERE.mdb");
    sql(other,
        QStringLiteral("PRAGMA journal_mode=PERSIST; CREATE TABLE T (B BLOB); INSERT INTO T VALUES (randomblob(5000));"
                       "UPDATE T SET B=randomblob(5000);"));
    copyBytes(other + QStringLiteral("-journal"), project + QStringLiteral("-journal"));
}

// The project's own writer killed with commits in its log, and garbage written over the file's
// header.
void damagedBesideKilledWritersLog(const QString &project)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(project).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0; UPDATE PAD SET B=randomblob(1000) WHERE rowid % 7 = 0;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QString kept = project + QStringLiteral(".kept-wal");
    copyBytes(project + QStringLiteral("-wal"), kept);
    sqlite3_close(db);
    QFile f(project);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(QByteArray(100, 'x'));
    f.close();
    copyBytes(kept, project + QStringLiteral("-wal"));
    QFile::remove(kept);
    QFile::remove(project + QStringLiteral("-shm"));
}

// Another user of another installation starts on a's project and is refused: the one box it
// showed ("" where it showed another number of boxes). No working copy is made.
QString anotherUsersStartRefused(const Installation &a, Boxes &boxes)
{
    Installation b;
    sql(b.archive(), QStringLiteral("UPDATE ADMIN SET PROJEKTSPFAD='%1';").arg(a.projekte));
    boxes.answer(ui::vbOK);
    const size_t before = boxes.records().size();
    frmMAIN other;
    EXPECT_FALSE(other.MDIForm_Load(b.program));
    EXPECT_FALSE(QFile::exists(b.working()));
    EXPECT_EQ(boxes.records().size(), before + 1);
    return boxes.records().size() == before + 1 ? boxes.records().back().text : QString();
}

// A user who says Ja to every question, and keeps what the project's file held when the first
// came.
class JaToEveryQuestion : public SinkInFront {
public:
    QStringList asked;
    QByteArray found;
    explicit JaToEveryQuestion(const QString &project) : found(readAll(project)), project_(project) {}
    int msgBox(const QString &prompt, int, const QString &) override
    {
        if (asked.isEmpty())
            found = readAll(project_);
        asked << prompt;
        // A Save that asks again and again is told Nein, so that the test sees it end.
        return asked.size() <= 3 ? ui::vbYes : ui::vbNo;
    }

private:
    QString project_;
};

} // namespace

// User A's Save holds the project's lock for longer than B's Save waits for it. B's Save waits
// with the wait pointer and says on the window what it waits for, then tells in one box that
// another session holds the project; it replaces nothing and keeps B's changes. Once A's Save
// is done, B's next Save asks before it replaces A's state, and saves when the user says so.
TEST(SaveEdges, AProjectHeldPastTheWaitIsToldAsHeldAndNothingIsReplaced)
{
    for (const char *mode : kModes) {
        SCOPED_TRACE(mode);
        const ShortWaits waits(2500);   // a count that goes past its first second
        TwoRuns t(nullptr, mode);
        frmMAIN &b = *t.runB;
        Boxes boxes;
        addRecord(b, 8, QStringLiteral("B8"));
        addRecord(*t.runA, 7, QStringLiteral("A7"));
        {
            HeldWrite a(t.a.working(), t.project(), QByteArray(mode) == "WAL");
            runEventsFor(50);   // the window shown, as the program's loop shows it
            const WaitSeen seen(b);
            boxes.answer(ui::vbOK);
            QElapsedTimer took;
            took.start();
            EXPECT_FALSE(b.mnuSPEICHERN_Click());
            EXPECT_LT(took.elapsed(), 2 * 2500) << "one wait of the Save, not one per look at the project";
            EXPECT_TRUE(seen.oneWait()) << QDebug::toString(seen.seconds).toStdString();
            ASSERT_EQ(boxes.records().size(), 1u);
            const ui::BoxRecord &told = boxes.records()[0];
            EXPECT_TRUE(told.text.contains(QString::fromUtf8("von einer anderen Sitzung oder einem anderen Programm "
                                                             "benutzt")))
                << told.text.toStdString();
            EXPECT_TRUE(told.text.contains(QString::fromUtf8(texts::kChangesStayInWorkingCopy)))
                << told.text.toStdString();
            EXPECT_TRUE(seen.pointer) << "the wait shows the wait pointer";
            EXPECT_TRUE(seen.text.startsWith(texts::waitingFor(t.project()))) << seen.text.toStdString();
            EXPECT_TRUE(seen.painted) << "and paints its text while it waits";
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
        EXPECT_TRUE(boxes.records()[1].text.startsWith(QString::fromUtf8(texts::kChangedByAnotherSession)))
            << boxes.records()[1].text.toStdString();
        EXPECT_EQ(names(t.project()), QStringLiteral("A7"));
        boxes.answer(ui::vbYes);
        EXPECT_TRUE(b.mnuSPEICHERN_Click());
        EXPECT_EQ(names(t.project()), QStringLiteral("B8"));
    }
}

namespace {

// Who came while a command ran, and who after it: boxes in front of the scripted ones, keys that
// reach the window, and whatever the test notes.
class Arrivals : public SinkInFront {
public:
    bool inCommand = false;
    QStringList inside, after;
    explicit Arrivals(QWidget &window) : keys_(*this) { window.installEventFilter(&keys_); }
    void note(const QString &what) { (inCommand ? inside : after) << what; }
    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        note(QStringLiteral("box: ") + prompt.left(40));
        return SinkInFront::msgBox(prompt, style, title);
    }

private:
    struct Keys : QObject {
        Arrivals &arrivals;
        explicit Keys(Arrivals &a) : arrivals(a) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() != QEvent::KeyPress)
                return false;
            arrivals.note(QStringLiteral("key"));
            return true;
        }
    } keys_;
};

}   // namespace

// The user closes the window while a Save waits for a project another session holds, a timer of
// the program runs out, another part of it posts a call, a key arrives: none of them runs inside
// the Save, which shows its wait, tells that the project is held and keeps the changes. After it
// each comes in turn, and the close asks its question once.
TEST(SaveEdges, NothingElseRunsWhileASaveWaits)
{
    for (const char *mode : kModes) {
        SCOPED_TRACE(mode);
        const ShortWaits waits(1300);
        TwoRuns t(nullptr, mode);
        frmMAIN &b = *t.runB;
        addRecord(b, 8, QStringLiteral("B8"));
        Boxes boxes;
        {
            HeldWrite a(t.a.working(), t.project(), QByteArray(mode) == "WAL");
            runEventsFor(50);   // the window shown, as the program's loop shows it
            Arrivals arrivals(b);
            const WaitSeen seen(b);
            QTimer::singleShot(0, &b, [&] { arrivals.note(QStringLiteral("timer")); });
            QMetaObject::invokeMethod(
                &b, [&] { arrivals.note(QStringLiteral("posted call")); }, Qt::QueuedConnection);
            QCoreApplication::postEvent(b.windowHandle(), new QCloseEvent);
            QCoreApplication::postEvent(&b, new QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier));
            boxes.answer(ui::vbOK).answer(ui::vbCancel);   // held; then the quit's question: go on
            arrivals.inCommand = true;
            EXPECT_FALSE(b.mnuSPEICHERN_Click());
            arrivals.inCommand = false;
            EXPECT_EQ(a.release(), db::Overwrite::Written);
            runEventsFor(300);
            EXPECT_EQ(arrivals.inside.size(), 1) << arrivals.inside.join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(arrivals.inside.value(0).startsWith(QStringLiteral("box: Die Datenbank")));
            QStringList after = arrivals.after;
            after.sort();
            EXPECT_EQ(after.join(QStringLiteral(" | ")),
                      QStringLiteral("box: Sollen die Änderungen in Projekt Demo ge | key | posted call | timer"));
            EXPECT_TRUE(seen.pointer && seen.painted && seen.text.startsWith(QStringLiteral("Warte auf die Datenbank")))
                << seen.text.toStdString();
        }
        EXPECT_FALSE(b.ended());
        EXPECT_TRUE(b.GEAENDERT());
        EXPECT_FALSE(names(t.project()).contains(QStringLiteral("B8")));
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
        const WaitSeen seen(run);
        QElapsedTimer took;
        took.start();
        EXPECT_FALSE(run.MDIForm_Load(b.program));
        EXPECT_LT(took.elapsed(), 2 * 2000) << "one wait, not one per look at the project";
        // The main window is not shown before the working copy is made: the wait has one of its own.
        EXPECT_TRUE(seen.ownWindow) << seen.text.toStdString();
        EXPECT_TRUE(seen.text.startsWith(texts::waitingFor(a.projectDb()))) << seen.text.toStdString();
        EXPECT_EQ(seen.seconds.value(0), 1) << "from the wait's first second";
        EXPECT_TRUE(seen.painted && seen.pointer);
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
    EXPECT_TRUE(boxes.records()[1].text.startsWith(QString::fromUtf8(texts::kStateUnreadable)));
    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("A7"));
    run.setGEAENDERT(false);
    run.endRun(1);
}

// Projects another program left in a state a Save cannot read, or reshaped, beside what killed
// writers or other databases left there: after the user's Ja each is replaced by the working
// copy, in either journal mode, and the next Save asks nothing. A first Ja that meets a full disk
// on the way leaves the damaged file as the question found it, byte for byte, and says the disk
// is full; the Ja after that replaces it.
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
    const auto unreadable = texts::kStateUnreadable;
    const struct {
        const char *what;
        const char *mode;
        std::function<void(const QString &)> damage;
        const char *question;
    } cases[] = {
        {"empty", "DELETE", cut(0), unreadable},
        {"shorter than its header", "DELETE", cut(50), unreadable},
        {"a garbage header", "DELETE", overwrite(0, 100), unreadable},
        {"cut to half", "DELETE", cut(-1), nullptr},
        {"cut to 10,000 bytes", "DELETE", cut(10000), nullptr},
        {"garbage pages", "DELETE", overwrite(-1, 300000), nullptr},
        {"a journal of another database beside it", "DELETE", journalOfAnotherDatabase, nullptr},
        {"a log of another database beside it", "DELETE", logOfAnotherDatabase, nullptr},
        {"empty", "WAL", cut(0), unreadable},
        {"shorter than its header", "WAL", cut(50), unreadable},
        {"a garbage header", "WAL", overwrite(0, 100), unreadable},
        {"cut to half", "WAL", cut(-1), nullptr},
        {"cut to 10,000 bytes", "WAL", cut(10000), nullptr},
        {"garbage pages", "WAL", overwrite(-1, 300000), nullptr},
        {"a journal of another database beside it", "WAL", journalOfAnotherDatabase, nullptr},
        {"a log of another database beside it", "WAL", logOfAnotherDatabase, nullptr},
        {"a garbage header beside a killed writer's log", "WAL", damagedBesideKilledWritersLog, unreadable},
        {"another page size", "WAL",
         [](const QString &file) {
             sql(file, QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA page_size=8192; VACUUM; "
                                      "PRAGMA journal_mode=WAL;"));
         },
         texts::kChangedByAnotherSession},
    };
    const DefaultLayerBack layerBack;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + c.mode);
        Installation inst;
        const QString project = inst.projectDb();
        fullProject(project);
        sql(project, QStringLiteral("PRAGMA journal_mode=%1; CREATE TABLE PAD (B BLOB);"
                                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)"
                                    " INSERT INTO PAD SELECT randomblob(1000) FROM n;")
                         .arg(QLatin1String(c.mode)));
        Boxes none;
        frmMAIN run;
        ASSERT_TRUE(run.MDIForm_Load(inst.program));
        addRecord(run, 7, QStringLiteral("A7"));
        c.damage(project);
        {
            // The project's disk is full: every write that needs room there fails.
            const FullDisk full(project, FullDisk::kFullAlready);
            JaToEveryQuestion user(project);
            EXPECT_FALSE(run.mnuSPEICHERN_Click());
            ASSERT_FALSE(user.asked.isEmpty());
            const QString &told = user.asked.last();
            EXPECT_TRUE(
                (told.contains(QStringLiteral("Disk full")) || told.contains(QStringLiteral("Datenträger ist voll")))
                && told.contains(project))
                << told.toStdString();
            EXPECT_LE(user.asked.size(), 2) << "the question, and the full disk";
            EXPECT_TRUE(readAll(project) == user.found) << "a failed replace leaves the file as it was";
            EXPECT_TRUE(run.GEAENDERT());
        }
        // Whether a damaged file reads as a state depends on where the damage lies: a question
        // comes wherever what the project holds cannot be told from what this run stands on.
        JaToEveryQuestion user(project);
        EXPECT_TRUE(run.mnuSPEICHERN_Click());
        EXPECT_LE(user.asked.size(), 1) << user.asked.join(QStringLiteral(" | ")).toStdString();
        if (c.question) {
            ASSERT_EQ(user.asked.size(), 1);
            EXPECT_TRUE(user.asked[0].startsWith(QString::fromUtf8(c.question))) << user.asked[0].toStdString();
        }
        EXPECT_EQ(scalar(project, QStringLiteral("PRAGMA quick_check")), QStringLiteral("ok"));
        EXPECT_EQ(names(project), QStringLiteral("A7"));
        const qsizetype asked = user.asked.size();
        addRecord(run, 8, QStringLiteral("A8"));
        EXPECT_TRUE(run.mnuSPEICHERN_Click()) << "a later Save of the same run";
        EXPECT_EQ(user.asked.size(), asked);
        EXPECT_EQ(names(project), QStringLiteral("A7,A8"));
        EXPECT_TRUE(
            QDir(inst.projectFolder).entryList({QStringLiteral("*.vnt-*")}, QDir::Files | QDir::Hidden).isEmpty());
        run.setGEAENDERT(false);
        run.endRun(1);
    }
}

// A project another program emptied or cut, beside a journal (a killed writer's, another
// database's, one no open plays back): no start-up writes into it, neither another user's, which
// refuses it, nor its own user's, who kept the interrupted run's changes and whose Save then asks
// the question that is true, that the project cannot be read.
TEST(SaveEdges, AStartUpBesideAnEmptyOrCutProjectAndAJournalWritesNothingIntoIt)
{
    const struct {
        const char *what;
        qint64 size;
        void (*journal)(const QString &);
    } cases[] = {
        {"empty, a journal of another database", 0, journalOfAnotherDatabase},
        {"empty, a journal no open plays back", 0, coldJournal},
        {"cut to 10,000 bytes, a journal no open plays back", 10000, coldJournal},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Installation a;
        const QString project = a.projectDb();
        fullProject(project);
        Boxes boxes;
        {
            frmMAIN run;
            ASSERT_TRUE(run.MDIForm_Load(a.program));
            addRecord(run, 7, QStringLiteral("A7"));
            ASSERT_TRUE(run.mnuSPEICHERN_Click());
            addRecord(run, 8, QStringLiteral("A8"));
            run.endRun(2);   // the run ends without a Save: its changes stay for the next start
        }
        {
            QFile f(project);
            ASSERT_TRUE(f.resize(c.size));
        }
        c.journal(project);
        const QByteArray left = readAll(project);
        {
            // Another user of another installation starts on the project: it is refused as it is.
            const QString told = anotherUsersStartRefused(a, boxes);
            EXPECT_TRUE(told.startsWith(QStringLiteral("Die Datenbank ") + project)) << told.toStdString();
        }
        EXPECT_TRUE(readAll(project) == left) << "another user's start-up wrote into the project";
        // The user whose run ended starts again and keeps its changes.
        boxes.answer(ui::vbYes);
        frmMAIN again;
        ASSERT_TRUE(again.MDIForm_Load(a.program));
        EXPECT_TRUE(readAll(project) == left) << "the user's own start-up wrote into the project";
        boxes.answer(ui::vbNo);
        EXPECT_FALSE(again.mnuSPEICHERN_Click());
        ASSERT_EQ(boxes.records().size(), 3u);
        EXPECT_TRUE(boxes.records()[2].text.startsWith(QString::fromUtf8(texts::kStateUnreadable)))
            << boxes.records()[2].text.toStdString();
        EXPECT_TRUE(readAll(project) == left);
        EXPECT_EQ(names(a.working()), QStringLiteral("A7,A8"));
        again.setGEAENDERT(false);
        again.endRun(1);
    }
}

// Another database's log beside a project whose header keeps no log: a start-up refuses the
// project in one box that names both files, a Save the user declines leaves both, and neither puts
// the log into the project. Ja to the Save replaces the project whole, and the log goes with it.
TEST(SaveEdges, AnotherDatabasesLogBesideTheProjectIsNeverPutIntoIt)
{
    Installation inst;
    const QString project = inst.projectDb(), log = project + QStringLiteral("-wal");
    fullProject(project);
    Boxes boxes;
    frmMAIN run;
    ASSERT_TRUE(run.MDIForm_Load(inst.program));
    addRecord(run, 7, QStringLiteral("A7"));
    logOfAnotherDatabase(project);
    const QByteArray projectBefore = readAll(project), logBefore = readAll(log);
    const QString told = anotherUsersStartRefused(inst, boxes);
    EXPECT_TRUE(told.startsWith(QStringLiteral("Neben der Datenbank ") + project) && told.contains(log))
        << told.toStdString();
    EXPECT_TRUE(readAll(project) == projectBefore && readAll(log) == logBefore) << "a start-up wrote the log in";
    boxes.answer(ui::vbNo);
    EXPECT_FALSE(run.mnuSPEICHERN_Click());
    ASSERT_EQ(boxes.records().size(), 2u);
    EXPECT_TRUE(readAll(project) == projectBefore && readAll(log) == logBefore) << "a declined Save wrote the log in";
    EXPECT_TRUE(run.GEAENDERT());
    boxes.answer(ui::vbYes);
    EXPECT_TRUE(run.mnuSPEICHERN_Click());
    EXPECT_EQ(names(project), QStringLiteral("A7"));
    EXPECT_FALSE(QFile::exists(log));
    run.setGEAENDERT(false);
    run.endRun(1);
}

// A project stamped by one Save of the installation's run, then a Save of it (adding K7) killed
// before the project held its write, or right after (before the working copy recorded that it did).
static void killASave(Installation &inst, const char *mode, const char *at)
{
    test::killASave(inst, mode, "VANTREL_KILLED_SAVE_RUN", QLatin1String(at), "SaveEdges.DISABLED_KilledSaveRun",
                    QString::fromLatin1(QByteArray(at) == "before" ? "P1,P2" : "P1,P2,K7"));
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

// A named pipe another user put at the project's name while a Save's run was killed: the next
// start takes up the kept copy (Ja) without waiting on the pipe, and the Save names the pipe.
TEST(SaveEdges, APipeAtTheProjectHoldsNoStartThatTakesUpAKilledSave)
{
    Installation inst;
    killASave(inst, "delete", "after");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QFile::remove(inst.projectDb()));
    PlantedFifo fifo(inst.projectDb());
    ASSERT_TRUE(fifo.made());
    Boxes boxes;
    boxes.answer(ui::vbYes);   // keep the interrupted run's changes
    frmMAIN again;
    const bool started = again.MDIForm_Load(inst.program);
    EXPECT_FALSE(fifo.stop()) << "the start-up waited on the pipe";
    ASSERT_TRUE(started);
    boxes.answer(ui::vbOK);
    EXPECT_FALSE(again.mnuSPEICHERN_Click());
    ASSERT_EQ(boxes.records().size(), 2u);
    EXPECT_TRUE(boxes.records()[1].text.contains(texts::namedPipe(inst.projectDb())))
        << boxes.records()[1].text.toStdString();
    again.setGEAENDERT(false);
    again.endRun(2);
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
                // A copy in WAL mode cannot prove that nothing wrote it since that Save: the
                // question then says what is known.
                if (boxes.records().size() > before)
                    EXPECT_TRUE(boxes.records()[before].text.startsWith(QString::fromUtf8(
                        std::string(mode) == "WAL" ? "Das Projekt Demo trägt den Stand, den diese Arbeitskopie"
                                                   : texts::kChangedByAnotherSession)))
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
    runKilledSave(QFile::decodeName(parts[0]), parts[1] == "before");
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
