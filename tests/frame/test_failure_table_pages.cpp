// The failure table's second half: the commands of the result pages, on the demo installation,
// times every kind of failure a file can meet. Page 1 and page 2 load in one command (Berechnen):
// page 1's row fails the working copy, page 2's the presets its tables show. The multiple
// evaluation's row fails the command before its combination editor opens, the editor's row at its
// OK. Print, screen copy and document fail the file they write for the user, or its folder.
#include "FailureTable.h"
#include "StartedDemo.h"
#include "common/OtherUser.h"

#include "pages/multiple/frmMVORGABEN.h"
#include "pages/record/frmKONTEXT1.h"
#include "platform/printer.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace vnt;
using namespace vnt::test;

namespace {

// The demo installation started, its record 1 active (or the three the multiple evaluation
// compares), and with `shown` its pages loaded by the command that shows them.
struct PageSession : StartedDemo {
    PageSession(bool multiple, bool shown)
        : StartedDemo(multiple ? QLatin1String("ID IN (1, 5, 6)") : QLatin1String("ID = 1"))
    {
        if (!run)
            return;
        QDir().mkpath(pictures());
        QDir().mkpath(home.documents());
        if (!shown)
            return;
        RuleBoxes boxes;
        evaluate(boxes, [] {});
        EXPECT_TRUE(boxes.records.empty());
    }

    // Berechnen, or MBerechnen over the combination editor's OK, the fault armed as the editor
    // is about to store (atOK) or before the command.
    void evaluate(RuleBoxes &boxes, const std::function<void()> &arm, bool atOK = false)
    {
        const bool multiple = scalar(working(), QStringLiteral("SELECT count(*) FROM E1 WHERE AKT")) != "1";
        if (!atOK)
            arm();
        boxes.modal = [&](QDialog &d) {
            if (atOK)
                arm();
            static_cast<frmMVORGABEN &>(d).cmdOK()->click();
            return d.result();
        };
        run->menuItem(QLatin1String(multiple ? "mnuMBERECHNEN" : "mnuBERECHNEN"))->trigger();
        settle();
    }

    QString working() const { return run->XMDBPFAD(); }
    QString presets() const { return inst.root + QStringLiteral("/DATEN/VORGABE.mdb"); }
    QString pictures() const { return inst.root + QStringLiteral("/PROJEKTE/Demo/JPG"); }
    // What the databases and the folders the commands write into hold.
    QString state() const
    {
        QStringList s;
        for (const char *table : {"E6", "M1", "M2", "A1", "A2"})
            s << scalar(working(), QStringLiteral("SELECT count(*) || ':' || total(rowid) FROM %1").arg(table));
        s << scalar(working(), QStringLiteral("SELECT group_concat(K || ZAUF || ifnull(KENK, '')) FROM E6"));
        s << scalar(presets(), QStringLiteral("SELECT count(*) FROM VANT_V11"));
        for (const QString &folder : {home.documents(), pictures(), out.path()})
            s << QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ');
        return s.join('|');
    }
};

using PageRow = Row<PageSession>;

QString only(FailureKind k, std::initializer_list<FailureKind> kinds, const QString &file)
{
    return std::find(kinds.begin(), kinds.end(), k) != kinds.end() ? file : QString();
}

constexpr std::initializer_list<FailureKind> kHeldOrFull = {FailureKind::Held, FailureKind::NoRoom};

// The working copy and the presets are opened at the start and held open for the run: who may
// open them and what lies at their names are met there (the first table's start-up row).
const std::function<QString(FailureKind)> kOpenForTheRun = [](FailureKind k) {
    return k == FailureKind::Held || k == FailureKind::NoRoom
               ? QString()
               : QStringLiteral("the databases are opened at the start and held open for the run");
};

// A file the program writes for the user is no database: no other session locks it.
const QString kNoLock = QStringLiteral("no lock is taken on a file written for the user");

void panel(PageSession &s, int number, const std::function<void()> &arm)
{
    arm();
    s.run->stbMAIN_PanelClick(number);
    settle();
}

const std::vector<PageRow> &rows()
{
    static const std::vector<PageRow> table = {
        {"page 1", true, [](const PageSession &s, FailureKind k) { return only(k, kHeldOrFull, s.working()); },
         [](PageSession &s, RuleBoxes &boxes, const std::function<void()> &arm) { s.evaluate(boxes, arm); },
         kOpenForTheRun},
        {"page 1 options OK", true,
         [](const PageSession &s, FailureKind k) { return only(k, kHeldOrFull, s.working()); },
         [](PageSession &s, RuleBoxes &boxes, const std::function<void()> &arm) {
             boxes.modal = [&](QDialog &d) {
                 auto &dlg = static_cast<frmKONTEXT1 &>(d);
                 dlg.cboKENK->setCurrentIndex(dlg.cboKENK->count() - 1);
                 emit dlg.cboKENK->activated(dlg.cboKENK->count() - 1);
                 arm();
                 dlg.cmdOK->click();
                 return d.result();
             };
             QMdiSubWindow *page = s.run->mdiArea()->currentSubWindow();
             ASSERT_TRUE(page && page->widget());
             QWidget *figure = page->widget()->findChild<QWidget *>(QStringLiteral("picBILD12"));
             ASSERT_TRUE(figure);
             QTest::mousePress(figure, Qt::LeftButton);
             settle();
         },
         kOpenForTheRun},
        {"page 2", true, [](const PageSession &s, FailureKind k) { return only(k, {FailureKind::Held}, s.presets()); },
         [](PageSession &s, RuleBoxes &boxes, const std::function<void()> &arm) { s.evaluate(boxes, arm); },
         [](FailureKind k) {
             return k == FailureKind::NoRoom ? QStringLiteral("page 2 only reads the presets") : kOpenForTheRun(k);
         }},
        {"MBerechnen", true,
         [](const PageSession &s, FailureKind k) {
             return only(k, {FailureKind::Held}, s.presets()) + only(k, {FailureKind::NoRoom}, s.working());
         },
         [](PageSession &s, RuleBoxes &boxes, const std::function<void()> &arm) { s.evaluate(boxes, arm); },
         kOpenForTheRun},
        {"combination editor OK", true,
         [](const PageSession &s, FailureKind k) {
             return only(k, {FailureKind::Held}, s.presets()) + only(k, {FailureKind::NoRoom}, s.working());
         },
         [](PageSession &s, RuleBoxes &boxes, const std::function<void()> &arm) { s.evaluate(boxes, arm, true); },
         kOpenForTheRun},
        {"print",
         true,
         [](const PageSession &s, FailureKind k) {
             return k == FailureKind::AccessRefused ? s.out.path()
                                                    : only(k, {FailureKind::NoRoom, FailureKind::NotAFile}, s.pdf());
         },
         [](PageSession &s, RuleBoxes &boxes, const std::function<void()> &arm) {
             boxes.print = [](ui::PrintRequest &) { return true; };
             panel(s, 11, arm);
         },
         [](FailureKind k) {
             return k == FailureKind::Held ? kNoLock
                                           : QStringLiteral("the printout replaces, whole, the file it is told to "
                                                            "write, and reads nothing of it");
         },
         {},
         {},
         Disk::PrintedFile},
        {"screen copy",
         true,
         [](const PageSession &s, FailureKind k) {
             return k == FailureKind::AccessRefused
                        ? s.pictures()
                        : only(k, {FailureKind::NoRoom, FailureKind::NotAFile}, s.pictures() + "/Bild.bmp");
         },
         [](PageSession &s, RuleBoxes &boxes, const std::function<void()> &arm) {
             boxes.input = [](const ui::BoxRecord &) { return QStringLiteral("Bild"); };
             panel(s, 12, arm);
         },
         [](FailureKind k) {
             return k == FailureKind::Held ? kNoLock
                                           : QStringLiteral("the name is the user's: a file of it is replaced "
                                                            "only on the user's Yes, and read by nobody");
         },
         {},
         {},
         Disk::UserFile},
        {"document",
         true,
         [](const PageSession &s, FailureKind k) {
             return only(k, {FailureKind::NoRoom, FailureKind::AccessRefused}, s.home.documents());
         },
         [](PageSession &s, RuleBoxes &, const std::function<void()> &arm) { panel(s, 13, arm); },
         [](FailureKind k) {
             return k == FailureKind::Held ? kNoLock
                                           : QStringLiteral("the document takes a name no file or folder has");
         },
         {},
         {},
         Disk::UserFile},
    };
    return table;
}

void runPageColumn(FailureKind kind)
{
    runColumn<PageSession>(
        rows(), kind,
        [](const PageRow &c) {
            const QLatin1String name(c.name);
            const bool multiple = name == QLatin1String("MBerechnen") || name == QLatin1String("combination editor OK");
            const bool shown = !multiple && name != QLatin1String("page 1") && name != QLatin1String("page 2");
            auto s = std::make_unique<PageSession>(multiple, shown);
            EXPECT_TRUE(s->inst.ok) << s->inst.output.toStdString();
            return s;
        },
        [](PageSession &s, const PageRow &, const QString &before) {
            EXPECT_EQ(s.state(), before) << "nothing half-written";
        });
}

}   // namespace

TEST(FailureTablePages, HeldPastTheWait) { runPageColumn(FailureKind::Held); }
TEST(FailureTablePages, NoRoom) { runPageColumn(FailureKind::NoRoom); }
TEST(FailureTablePages, NotAFile) { runPageColumn(FailureKind::NotAFile); }
TEST(FailureTablePages, NotThisProgramsFile) { runPageColumn(FailureKind::NotOurFile); }
TEST(FailureTablePages, AccessRefused)
{
    if (OtherUser::ranInstead({{QStringLiteral("VANTREL_TEST_LOCALE"), QStringLiteral("de_DE")}}))
        return;
    runPageColumn(FailureKind::AccessRefused);
}
