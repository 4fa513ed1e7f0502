// The preset editor: loading the six tables, editing, and saving them whole or not at all.
#include "common/DbDump.h"
#include "common/DiskFullRuns.h"
#include "common/ExpectedTexts.h"
#include "common/HeldKey.h"
#include "common/SchemaDb.h"
#include "common/Shots.h"
#include "common/TestSupport.h"
#include "input/frmVVORGABEN.h"
#include "platform/RunContext.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>

#include <functional>
#include <sqlite3.h>
#include <utility>

using namespace vnt;
using namespace vnt::test;

namespace {

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

class Presets {
public:
    Presets()
    {
        ctx.cnnV = makePresetDatabase(dir.path() + "/VORGABE.mdb");
        ctx.cnnV->Execute(
            "INSERT INTO VANT_V11 VALUES (0,'LB 20','Drehbohrgerät',120.5),(1,'LB 28',NULL,150),(2,'BG 40','groß',210);"
            "INSERT INTO VANT_V2 VALUES (0,'GR','Granit',150,100,200,30,20,40,4.5,4,5);"
            "INSERT INTO VANT_V3 VALUES (0,'K1','Standard',45,0,1,1.1,1.2);");
        ctx.cnn = makeEmptyDatabase(dir.path() + "/VANT.mdb");
        ctx.cnn->Execute("CREATE TABLE E1 (ID INTEGER, KEN TEXT, KOM TEXT, AKT BOOLEAN)");
        ctx.programpfad = dir.path() + "/VANT";
    }

    // The rows of a query on the preset database.
    QString dump(const QString &sql) const { return vnt::test::dump(ctx.cnnV, sql); }
    QString table(int n) const
    {
        return dump("SELECT * FROM [" + frmVVORGABEN::tableName(n) + "] ORDER BY [" + frmVVORGABEN::columns(n)[0] + "]");
    }
    QStringList allTables() const
    {
        QStringList l;
        for (int n = 0; n < frmVVORGABEN::kTabs; ++n)
            l << table(n);
        return l;
    }

    QTemporaryDir dir;
    SimpleRunContext ctx;
};

// Another user of the same preset database: a run of its own with a connection of its own.
struct OtherUser {
    explicit OtherUser(const Presets &p)
    {
        ctx.cnnV = db::openDatabase(p.ctx.cnnV->path());
        ctx.cnn = makeEmptyDatabase(dir.path() + "/VANT.mdb");
        ctx.cnn->Execute("CREATE TABLE E1 (ID INTEGER, KEN TEXT, KOM TEXT, AKT BOOLEAN)");
        ctx.programpfad = p.ctx.programpfad;
    }
    QTemporaryDir dir;
    SimpleRunContext ctx;
};

// Scripted boxes that change the file while the first of them is open, as another user may.
struct BoxesMeanwhile : Boxes {
    std::function<void()> meanwhile;
    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        if (meanwhile)
            std::exchange(meanwhile, nullptr)();
        return Boxes::msgBox(prompt, style, title);
    }
};

// An open editor, shown offscreen.
struct Editor {
    explicit Editor(Presets &p) : Editor(p.ctx) {}
    explicit Editor(SimpleRunContext &ctx) : dlg(ctx) { dlg.show(); }
    QString cell(int n, int r, int c) const { return dlg.msgFLX(n)->TextMatrix(r, c); }
    void key(QWidget *w, Qt::Key key, const QString &text, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w, &e);
    }
    frmVVORGABEN dlg;
};

} // namespace

TEST(Presets, LoadShowsEveryTableAndDisablesEmptyOnes)
{
    Presets p;
    Editor e(p);
    EXPECT_EQ(e.dlg.windowTitle(), "Vorgabewerte");
    ASSERT_EQ(e.dlg.SSTab()->count(), 6);
    EXPECT_EQ(e.dlg.SSTab()->tabText(4), "Gesteinsbezeichnungen");
    EXPECT_EQ(e.dlg.msgFLX(0)->Rows(), 4);
    EXPECT_EQ(e.cell(0, 2, 1), "LB 28");
    EXPECT_EQ(e.cell(0, 2, 2), "");
    EXPECT_EQ(e.dlg.msgFLX(4)->Cols(), 12);
    EXPECT_EQ(e.cell(4, 1, 11), "5");
    EXPECT_TRUE(e.dlg.msgFLX(0)->isEnabled());
    EXPECT_FALSE(e.dlg.msgFLX(1)->isEnabled());   // an empty table
    EXPECT_EQ(e.dlg.msgFLX(1)->Rows(), 2);
}

TEST(Presets, RoundTripAndRowCounts)
{
    Presets p;
    {
        Editor e(p);
        // Remove the middle carrier rig: the rest are renumbered and the highest number goes.
        e.dlg.msgFLX(0)->setRow(2);
        e.dlg.cmdW_Click(0);
        e.dlg.msgFLX(0)->setTextMatrix(2, 3, " 99,5 ");
        // Enable the empty casings table with one row and fill it.
        e.dlg.cmdH_Click(1);
        EXPECT_TRUE(e.dlg.msgFLX(1)->isEnabled());
        EXPECT_EQ(e.cell(1, 1, 0), "0");
        e.dlg.msgFLX(1)->setTextMatrix(1, 1, "V1");
        // Remove the only unit-cost set: its grid is disabled and its table emptied.
        e.dlg.cmdW_Click(5);
        EXPECT_FALSE(e.dlg.msgFLX(5)->isEnabled());
        e.dlg.msgFLX(4)->setTextMatrix(1, 4, "");   // an empty rock value stays empty
        Boxes none;
        e.dlg.cmdOK()->click();
        EXPECT_EQ(e.dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(p.ctx.tag, "OK");
    EXPECT_EQ(p.table(0), "0;LB 20;Drehbohrgerät;120,5|1;BG 40;groß;99,5");
    EXPECT_EQ(p.table(1), "0;V1;Null;Null");
    EXPECT_EQ(p.table(4), "0;GR;Granit;150;Null;200;30;20;40;4,5;4;5");
    EXPECT_EQ(p.table(5), "");

    // Reopened, the editor shows what was saved.
    Editor again(p);
    EXPECT_EQ(again.dlg.msgFLX(0)->Rows(), 3);
    EXPECT_EQ(again.cell(0, 2, 1), "BG 40");
    EXPECT_EQ(again.cell(0, 2, 3), "99,5");
    EXPECT_EQ(again.cell(1, 1, 1), "V1");
    EXPECT_FALSE(again.dlg.msgFLX(5)->isEnabled());
}

TEST(Presets, CancelAndEscWriteNothing)
{
    Presets p;
    const QStringList before = p.allTables();
    Editor e(p);
    e.dlg.msgFLX(0)->setTextMatrix(1, 1, "geändert");
    e.dlg.msgFLX(0)->setFocus();
    e.key(e.dlg.msgFLX(0), Qt::Key_Escape, {});
    EXPECT_EQ(p.ctx.panelClicks, QList<int>({9}));
    EXPECT_TRUE(e.dlg.isVisible());   // Esc leaves the editor open
    int quits = 0, helps = 0;
    e.dlg.onQuit = [&] { ++quits; };
    e.dlg.onHelp = [&] { ++helps; };
    e.key(e.dlg.msgFLX(0), Qt::Key_Q, "q", Qt::AltModifier);
    e.key(e.dlg.cmdOK(), Qt::Key_F1, {});
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(helps, 1);
    EXPECT_EQ(e.cell(0, 1, 1), "geändert");   // neither key reached the grid
    e.dlg.cmdABBRECHEN()->click();
    EXPECT_EQ(e.dlg.result(), QDialog::Rejected);
    EXPECT_EQ(p.allTables(), before);
    EXPECT_EQ(p.ctx.tag, "");
}

TEST(Presets, OpenCellEditorIsSavedAndKeypadTypesTheDecimalSign)
{
    Presets p;
    Editor e(p);
    GridControl *grid = e.dlg.msgFLX(0);
    grid->setRow(1);
    grid->setCol(3);
    grid->setFocus();
    e.key(grid, Qt::Key_1, "1");
    e.key(e.dlg.txtFLX(0), Qt::Key_Period, ".", Qt::KeypadModifier);
    e.key(e.dlg.txtFLX(0), Qt::Key_5, "5");
    EXPECT_EQ(e.dlg.txtFLX(0)->text(), "1,5");
    EXPECT_TRUE(e.dlg.txtFLX(0)->isVisible());   // still open when OK is pressed
    Boxes none;
    e.dlg.cmdOK()->click();
    EXPECT_EQ(p.dump("SELECT EKT FROM VANT_V11 WHERE IDT=0"), "1,5");   // 1.5, shown under the German locale

    // Under a locale with a decimal point the key stays a point.
    Presets q;
    q.ctx.dezimalpunkt = ".";
    Editor f(q);
    f.dlg.msgFLX(0)->setFocus();
    f.key(f.dlg.msgFLX(0), Qt::Key_Comma, ",", Qt::KeypadModifier);
    EXPECT_EQ(f.dlg.txtFLX(0)->text(), ".");
}

TEST(Presets, AFailedValueLeavesEveryTableAsItWas)
{
    Presets p;
    const QStringList before = p.allTables();
    Editor e(p);
    e.dlg.msgFLX(0)->setTextMatrix(1, 1, "neu");        // would be written first
    e.dlg.msgFLX(4)->setTextMatrix(1, 3, "hart");      // no number for SICQ
    e.dlg.msgFLX(5)->setTextMatrix(1, 1, "K2");        // would be written after the failure
    Boxes boxes;
    boxes.answer(ui::vbOK).answer(ui::vbOK);
    e.dlg.cmdOK()->click();
    ASSERT_EQ(boxes.records().size(), 2u);
    EXPECT_EQ(boxes.records()[0].title, "Datenfehler");
    EXPECT_EQ(boxes.records()[1].text, "Die Vorgabewerte wurden nicht gespeichert; keine Tabelle wurde geändert.");
    EXPECT_EQ(p.allTables(), before);
    EXPECT_TRUE(e.dlg.isVisible());
    EXPECT_EQ(e.dlg.result(), 0);
    EXPECT_EQ(e.cell(4, 1, 3), "hart");   // the user can mend the value and save again

    e.dlg.msgFLX(4)->setTextMatrix(1, 3, "160");
    e.dlg.cmdOK()->click();
    EXPECT_EQ(p.dump("SELECT KENT FROM VANT_V11 WHERE IDT=0"), "neu");
    EXPECT_EQ(p.dump("SELECT SICQ, KENK FROM VANT_V2, VANT_V3"), "160;K2");
}

// A disk that fills at any write of the save leaves every table as it was, with one box that
// names the preset database and none more; the edits stay in the editor for another OK.
TEST(Presets, AFullDiskLeavesEveryTableAsItWas)
{
    DefaultLayerBack layerBack;
    FullDisk::install();
    Presets p;
    const QStringList before = p.allTables();
    Editor e(p);
    e.dlg.msgFLX(0)->setTextMatrix(1, 1, "neu");
    e.dlg.msgFLX(4)->setTextMatrix(1, 3, "160");
    e.dlg.msgFLX(5)->setTextMatrix(1, 1, "K2");
    const long writes = failEveryWrite({p.ctx.cnnV->path(), DiskFault::Full,
                                        [&](RuleBoxes &) {
                                            e.dlg.cmdOK()->click();
                                            return e.dlg.result() == QDialog::Accepted;
                                        },
                                        [&](long) {
                                            EXPECT_EQ(p.allTables(), before);
                                            EXPECT_EQ(e.cell(4, 1, 3), "160");
                                        }});
    EXPECT_GT(writes, 5);
    EXPECT_EQ(p.dump("SELECT KENT FROM VANT_V11 WHERE IDT=0"), "neu");
    EXPECT_EQ(p.dump("SELECT SICQ, KENK FROM VANT_V2, VANT_V3"), "160;K2");
}

// Two users with the editor open on one preset database, each changing a table of their own:
// the later OK writes its table and leaves the earlier one's as that user saved it.
TEST(Presets, TwoUsersEachKeepTheTableTheyChanged)
{
    for (const bool wal : {false, true}) {
        SCOPED_TRACE(wal ? "WAL" : "rollback");
        Presets p;
        if (wal)
            p.ctx.cnnV->Execute("PRAGMA journal_mode=WAL");
        OtherUser other(p);
        Editor a(p), b(other.ctx);
        a.dlg.msgFLX(0)->setTextMatrix(1, 1, "LB 21");
        b.dlg.msgFLX(4)->setTextMatrix(1, 2, "Granit, verwittert");
        Boxes none;
        a.dlg.cmdOK()->click();
        b.dlg.cmdOK()->click();
        EXPECT_EQ(a.dlg.result(), QDialog::Accepted);
        EXPECT_EQ(b.dlg.result(), QDialog::Accepted);
        EXPECT_EQ(p.dump("SELECT KENT FROM VANT_V11 ORDER BY IDT"), "LB 21|LB 28|BG 40");
        EXPECT_EQ(p.dump("SELECT KOMG FROM VANT_V2"), "Granit, verwittert");
    }
}

// Both users changed one table: the later OK names it and asks before it replaces it. No writes
// nothing and keeps the editor with its input; a change landing while the question is open is
// asked about again; Yes writes this user's tables, and a table only the other user changed stays
// as that user saved it. In German over a file in rollback mode, in English over one in WAL mode.
TEST(Presets, ATableChangedMeanwhileIsAskedAboutBeforeItIsReplaced)
{
    const struct {
        int sprache;
        const char *words;
        bool wal;
    } languages[] = {{3, "seit dem Öffnen dieses Fensters", false}, {1, "since this window was opened", true}};
    for (const auto &language : languages) {
        SCOPED_TRACE(language.sprache);
        Presets p;
        if (language.wal)
            p.ctx.cnnV->Execute("PRAGMA journal_mode=WAL");
        OtherUser other(p);
        other.ctx.sprache = language.sprache;
        Editor a(p), b(other.ctx);
        a.dlg.msgFLX(0)->setTextMatrix(1, 1, "LB 21");      // rigs, first row
        a.dlg.msgFLX(4)->setTextMatrix(1, 2, "Granit A");   // rocks: only the first user
        b.dlg.msgFLX(0)->setTextMatrix(3, 3, "230");        // rigs, third row
        b.dlg.msgFLX(5)->setTextMatrix(1, 2, "Sonder");     // unit costs: only the second user
        {
            Boxes none;
            a.dlg.cmdOK()->click();
        }
        const QStringList afterFirst = p.allTables();
        {
            Boxes boxes;
            boxes.answer(ui::vbNo);
            b.dlg.cmdOK()->click();
            ASSERT_EQ(boxes.records().size(), 1u);
            const ui::BoxRecord &asked = boxes.records()[0];
            EXPECT_EQ(asked.title, "Vorgabewerte");
            EXPECT_EQ(asked.style, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2);
            EXPECT_TRUE(asked.text.contains(QString::fromUtf8(language.words))) << asked.text.toStdString();
            EXPECT_TRUE(asked.text.contains("Trägergeräte")) << asked.text.toStdString();
            EXPECT_TRUE(asked.text.contains(p.ctx.cnnV->path())) << asked.text.toStdString();
            EXPECT_FALSE(asked.text.contains("Einheitskosten")) << asked.text.toStdString();
            EXPECT_FALSE(asked.text.contains("Gesteinsbezeichnungen")) << asked.text.toStdString();
        }
        EXPECT_EQ(b.dlg.result(), 0);
        EXPECT_TRUE(b.dlg.isVisible());
        EXPECT_EQ(b.cell(0, 3, 3), "230");
        EXPECT_EQ(b.cell(5, 1, 2), "Sonder");
        EXPECT_EQ(p.allTables(), afterFirst);

        BoxesMeanwhile boxes;
        boxes.meanwhile = [&] { p.ctx.cnnV->Execute("UPDATE VANT_V11 SET KOMT='neu' WHERE IDT=1"); };
        boxes.answer(ui::vbYes).answer(ui::vbYes);
        b.dlg.cmdOK()->click();
        EXPECT_EQ(boxes.records().size(), 2u);
        EXPECT_EQ(b.dlg.result(), QDialog::Accepted);
        EXPECT_EQ(p.dump("SELECT KENT, KOMT FROM VANT_V11 ORDER BY IDT"), "LB 20;Drehbohrgerät|LB 28;Null|BG 40;groß");
        EXPECT_EQ(p.dump("SELECT EKT FROM VANT_V11 WHERE IDT=2"), "230");
        EXPECT_EQ(p.dump("SELECT KOMG FROM VANT_V2"), "Granit A");
        EXPECT_EQ(p.dump("SELECT KOMK FROM VANT_V3"), "Sonder");
    }
}

// The grids are wider than their window: whichever column the user scrolls to, it is seen
// whole beside the running number and the key of its row, also with a vertical scroll bar.
TEST(Presets, EveryColumnCanBeSeenWithItsKey)
{
    Presets p;
    Editor e(p);
    for (int n = 0; n < frmVVORGABEN::kTabs; ++n) {
        SCOPED_TRACE(frmVVORGABEN::tableName(n).toStdString());
        e.dlg.SSTab()->setCurrentIndex(n);
        GridControl *g = e.dlg.msgFLX(n);
        g->setRows(40);
        QApplication::processEvents();
        auto whole = [&](int c) {
            const int x = g->columnViewportPosition(c);
            return !g->isColumnHidden(c) && x >= 0 && x + g->columnWidth(c) <= g->viewport()->width();
        };
        QSet<int> seen;
        for (int left = 0; left < g->Cols(); ++left) {
            g->setLeftCol(left);
            QApplication::processEvents();
            ASSERT_TRUE(whole(0) && whole(1)) << "scrolled to " << left;
            for (int c = 2; c < g->Cols(); ++c)
                if (whole(c))
                    seen.insert(c);
        }
        for (int c = 2; c < g->Cols(); ++c)
            EXPECT_TRUE(seen.contains(c)) << frmVVORGABEN::columns(n)[c].toStdString();
        // the key stays a cell the user can make current and edit
        g->setLeftCol(g->Cols() - 1);
        g->setRow(1);
        g->setCol(1);
        EXPECT_EQ(g->Col(), 1);
    }
}

// The editor as the user sees it; VANTREL_SCREENSHOTS names a folder to keep the picture in.
TEST(Presets, RendersOffscreen)
{
    Presets p;
    Editor e(p);
    // Each grid lies wholly on its page, or its lower edge and scroll bar would be cut off.
    for (int n = 0; n < frmVVORGABEN::kTabs; ++n) {
        e.dlg.SSTab()->setCurrentIndex(n);
        QApplication::processEvents();
        QWidget *grid = e.dlg.msgFLX(n), *page = e.dlg.SSTab()->widget(n);
        EXPECT_TRUE(page->rect().contains(QRect(grid->mapTo(page, QPoint(0, 0)), grid->size()))) << n;
    }
    // The rock page: the value typed, both lines of its column's header, and the scroll bar of
    // a grid wider than its page are drawn.
    e.dlg.SSTab()->setCurrentIndex(4);
    GridControl &rocks = *e.dlg.msgFLX(4);
    rocks.setTextMatrix(1, 3, "150,000");
    QApplication::processEvents();   // the scroll bars are laid out by the event loop
    const QImage shot = shotOf(e.dlg);
    EXPECT_TRUE(keepShot(shot, "presets-rocks-shot"));
    auto cell = [&](int row, int col) { return inWindow(e.dlg, rocks, rocks.cellRect(row, col).adjusted(2, 2, -2, -2)); };
    EXPECT_GT(inkIn(shot, cell(1, 3)), 20);
    const QRect header = cell(0, 3);
    EXPECT_GT(inkIn(shot, header.adjusted(0, 0, 0, -header.height() / 2)), 10);
    EXPECT_GT(inkIn(shot, header.adjusted(0, header.height() / 2, 0, 0)), 10);
    const QScrollBar *bar = nullptr;
    for (const QScrollBar *b : rocks.findChildren<QScrollBar *>())
        if (b->orientation() == Qt::Horizontal && b->isVisible())
            bar = b;
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(inkIn(shot, inWindow(e.dlg, *bar, bar->rect())), 20);
    e.dlg.SSTab()->setCurrentIndex(0);
    EXPECT_TRUE(keepShot(shotOf(e.dlg), "presets-shot"));
}

// Return on a focused button presses it, as Space does; Return in the grid stays the grid's
// and presses no button.
TEST(Presets, ReturnPressesTheFocusedButtonButNotFromTheGrid)
{
    Presets p;
    frmVVORGABEN dlg(p.ctx);
    Boxes boxes;
    boxes.modal([&](QDialog &d) {
        auto ret = [](QWidget *w) { test::typeKey(w, Qt::Key_Return); };
        GridControl *grid = dlg.msgFLX(0);
        grid->setRow(1);
        grid->setCol(1);
        ret(grid);
        EXPECT_EQ(d.result(), 0);
        EXPECT_EQ(grid->Rows(), 4);
        ret(dlg.cmdH(0));
        EXPECT_EQ(grid->Rows(), 5);
        ret(dlg.cmdW(0));
        EXPECT_EQ(grid->Rows(), 4);
        ret(dlg.cmdOK());
        return d.result();
    });
    ui::showModal(dlg);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(p.ctx.tag, "OK");
}

// Another run holds the preset database longer than an OK waits for it (a slow disk): the OK
// says so in one box and keeps the input; once the file is free, OK saves.
TEST(Presets, AFileHeldLongerThanTheWaitIsToldAndNothingWritten)
{
    Presets p;
    const QStringList before = p.allTables();
    Editor e(p);
    e.dlg.msgFLX(0)->setTextMatrix(1, 1, "LB 21");
    sqlite3_busy_timeout(p.ctx.cnnV->handle(), 50);
    db::ConnectionPtr holder = db::openDatabase(p.ctx.cnnV->path());
    holder->Execute("BEGIN IMMEDIATE");
    {
        Boxes boxes;
        boxes.answer(ui::vbOK);
        e.dlg.cmdOK()->click();
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.contains(QString::fromUtf8("von einer anderen Sitzung oder einem anderen "
                                                                       "Programm benutzt")))
            << boxes.records()[0].text.toStdString();
    }
    EXPECT_EQ(e.dlg.result(), 0);
    EXPECT_EQ(e.cell(0, 1, 1), "LB 21");
    holder->Execute("ROLLBACK");
    EXPECT_EQ(p.allTables(), before);
    Boxes none;
    e.dlg.cmdOK()->click();
    EXPECT_EQ(e.dlg.result(), QDialog::Accepted);
    EXPECT_EQ(p.dump("SELECT KENT FROM VANT_V11 WHERE IDT=0"), "LB 21");
}

namespace {

// Another program's write that holds the preset file in rollback mode, where nobody may read it
// meanwhile; every wait for it lasts limitMs at most.
struct HeldPresets {
    HeldPresets(const Presets &p, int limitMs)
        : previousLimit(db::setBusyWaitLimit(limitMs)), holder(db::openDatabase(p.ctx.cnnV->path()))
    {
        holder->Execute("BEGIN EXCLUSIVE");
    }
    ~HeldPresets()
    {
        release();
        db::setBusyWaitLimit(previousLimit);
        if (noticeReplaced)
            sys::setWaitNotice(std::move(shown));
    }
    void release()
    {
        if (std::exchange(held, false))
            holder->Execute("ROLLBACK");
    }
    // Releases the file once a wait for it is told: nothing else of the program runs meanwhile,
    // so the release rides on the wait's own notice.
    void releaseDuringTheWait()
    {
        noticeReplaced = true;
        shown = sys::setWaitNotice([this](const QString &text) {
            if (!text.isEmpty())
                release();
        });
    }

    int previousLimit;
    db::ConnectionPtr holder;
    bool held = true;
    sys::WaitNotice shown;
    bool noticeReplaced = false;
};

}   // namespace

// The presets are held while the window loads them, and freed right after the user is told: the
// window read nothing, says so once, and is not to be opened; a user who typed into it anyway
// and pressed OK would change nothing in the file. A second attempt, with the file free, loads
// every table and saves. A hold that ends during the load's wait lets it read every table.
TEST(Presets, AFileHeldDuringTheLoadIsToldOnceAndNothingOfItWritten)
{
    Presets p;
    const QStringList before = p.allTables();
    {
        HeldPresets held(p, 100);
        BoxesMeanwhile boxes;
        boxes.meanwhile = [&] { held.release(); };
        boxes.answer(ui::vbOK);
        Editor e(p);
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_EQ(boxes.records()[0].title, "Vorgabewerte");
        EXPECT_EQ(boxes.records()[0].text,
                  texts::heldPastTheWait(p.ctx.cnnV->path(), 1)
                      + " Versuchen Sie es noch einmal, sobald sie sie freigegeben hat.\n\nDie Vorgabewerte werden nicht geöffnet; es wurde nichts geändert.");
        EXPECT_FALSE(e.dlg.presetsRead());
        EXPECT_FALSE(e.dlg.msgFLX(0)->isEnabled());
        EXPECT_FALSE(e.dlg.cmdH(0)->isEnabled());
        e.dlg.msgFLX(0)->setTextMatrix(1, 1, "LB 21");
        e.dlg.cmdOK()->click();
        EXPECT_EQ(p.allTables(), before);
    }
    Editor again(p);
    EXPECT_TRUE(again.dlg.presetsRead());
    EXPECT_EQ(again.cell(0, 3, 1), "BG 40");
    again.dlg.msgFLX(0)->setTextMatrix(1, 1, "LB 21");
    {
        Boxes none;
        again.dlg.cmdOK()->click();
    }
    EXPECT_EQ(again.dlg.result(), QDialog::Accepted);
    EXPECT_EQ(p.table(0), "0;LB 21;Drehbohrgerät;120,5|1;LB 28;Null;150|2;BG 40;groß;210");

    HeldPresets held(p, 10000);
    held.releaseDuringTheWait();
    Boxes none;
    Editor freed(p);
    EXPECT_FALSE(held.held);
    EXPECT_TRUE(freed.dlg.presetsRead());
    EXPECT_EQ(freed.cell(0, 3, 1), "BG 40");
    EXPECT_EQ(freed.cell(0, 3, 0), "2");
}

// A column the load cannot read (a table of an older file that lacks it): that table is shown as
// far as it came, takes no input and is not written; the others are saved.
TEST(Presets, ATableNotReadWholeIsNeverWritten)
{
    Presets p;
    p.ctx.cnnV->Execute("ALTER TABLE VANT_V11 DROP COLUMN KOMT");
    const QString rigs = p.table(0);
    Boxes boxes;
    boxes.answer(ui::vbOK);
    Editor e(p);
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].title, "Datenfehler");
    EXPECT_TRUE(e.dlg.presetsRead());
    EXPECT_FALSE(e.dlg.msgFLX(0)->isEnabled());
    EXPECT_FALSE(e.dlg.cmdW(0)->isEnabled());
    EXPECT_TRUE(e.dlg.msgFLX(4)->isEnabled());
    e.dlg.msgFLX(0)->setTextMatrix(1, 1, "LB 21");
    e.dlg.msgFLX(4)->setTextMatrix(1, 2, "Gneis");
    e.dlg.cmdOK()->click();
    EXPECT_EQ(e.dlg.result(), QDialog::Accepted);
    EXPECT_EQ(p.table(0), rigs);
    EXPECT_EQ(p.dump("SELECT KOMG FROM VANT_V2"), "Gneis");
}
