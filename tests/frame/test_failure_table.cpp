// One table: every command that reads or writes a file, times every kind of failure a file can
// meet (held past the wait, no room, access refused, something else than a file at its name, a
// file that is no database of the program's). Each cell asserts what the user must see: one box,
// of the kind's title, naming the file or folder, none of the engine's or the system's words; and
// that nothing is half-written: the project and the working copy as they were. A cell that cannot
// arise is left out with its reason in the table, never silently.
#include "FailureTable.h"
#include "common/OtherUser.h"
#include "frame/FrameRules.h"
#include "frame/frmEXPIMP.h"
#include "input/frmVVORGABEN.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <memory>

using namespace vnt;
using namespace vnt::test;

namespace {

// An installation whose project and presets hold every table, with another project beside it for
// export and import, and a run of it with one record typed that the project lacks.
struct Session {
    DefaultLayerBack layerBack;   // ends last, after the run closed its databases
    Installation inst;
    QString external;
    std::optional<frmMAIN> run;

    explicit Session(bool start = true)
    {
        FullDisk::install();   // before the program opens its databases
        fullProject(inst.projectDb());
        sql(inst.projectDb(), QStringLiteral("INSERT INTO E1 (ID, KEN, AKT) VALUES (1, 'P1', 1);"));
        external = inst.projekte + QStringLiteral("/EXP/VANT.mdb");
        fullProject(external);
        sql(external, QStringLiteral("INSERT INTO E1 (ID, KEN, AKT) VALUES (1, 'X1', 0);"));
        withPresetTables(inst);
        sql(presets(), QStringLiteral("INSERT INTO VANT_V11 (IDT, KENT) VALUES (0, 'LB 20');"));
        if (start)
            begin();
    }
    ~Session()
    {
        if (!run || run->ended())
            return;
        RuleBoxes quiet;
        quiet.answer = [](const ui::BoxRecord &) { return int(ui::vbNo); };
        run->setGEAENDERT(false);
        run->endRun(1);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // quietly: no box expected; otherwise the boxes the test installed answer them.
    bool begin(bool quietly = true)
    {
        run.emplace();
        std::optional<Boxes> none;
        if (quietly)
            none.emplace();
        if (!run->MDIForm_Load(inst.program))
            return false;
        addRecord(*run, 7, QStringLiteral("A7"));
        return true;
    }
    QString presets() const { return inst.daten + QStringLiteral("/VORGABE.mdb"); }
    QString userFolder() const { return QFileInfo(inst.working()).path(); }
    // What the databases hold, to show that a command left them whole.
    QString state(bool withWorkingCopy = true) const
    {
        QString s = names(inst.projectDb()) + QLatin1Char('|') + names(external) + QLatin1Char('|')
                    + scalar(presets(), QStringLiteral("SELECT group_concat(KENT) FROM VANT_V11"));
        if (withWorkingCopy && QFileInfo(inst.working()).isFile())
            s += QLatin1Char('|') + names(inst.working());
        return s;
    }
};

// The export and import dialog with the other project chosen and its first record marked: on the
// left (the working copy's records, for an export) or on the right (the other project's, for an
// import).
void copyOne(Session &s, bool export_, const std::function<void()> &arm)
{
    frmEXPIMP dlg(*s.run);
    dlg.show();
    dlg.dirEXP_Change(QFileInfo(s.external).path());
    arm();
    QListWidget *list = export_ ? dlg.lstIMP() : dlg.lstEXP();
    if (list->count() > 0)
        list->item(0)->setSelected(true);
    (export_ ? dlg.cmdEXP() : dlg.cmdIMP())->click();
}

// The preset editor's OK over a change typed in it, the fault armed after the editor read what it
// shows (atOK), or before the editor opens.
void presets(Session &s, RuleBoxes &boxes, bool atOK, const std::function<void()> &arm)
{
    if (!atOK)
        arm();
    boxes.modal = [&](QDialog &d) {
        auto &editor = dynamic_cast<frmVVORGABEN &>(d);
        editor.msgFLX(0)->setTextMatrix(1, 1, QStringLiteral("LB 22"));
        if (atOK)
            arm();
        editor.cmdOK()->click();
        return d.result();
    };
    s.run->menuItem(QStringLiteral("mnuVVORGABEN"))->trigger();
}

// The presets are opened once, at the start, and stay open for the run: who may open the file and
// what lies at its name are met there. A command later meets only the lock and the disk.
const std::function<QString(FailureKind)> kPresetsOpenAtTheStart = [](FailureKind k) {
    return k == FailureKind::Held || k == FailureKind::NoRoom
               ? QString()
               : QStringLiteral("the presets are opened at the start and kept open for the run");
};

// The copy runs on the connections the choosing opened: who may open the other project, what lies
// at its name and its contents are met as it is chosen (row above).
const std::function<QString(FailureKind)> kChosenBefore = [](FailureKind k) {
    return k == FailureKind::Held || k == FailureKind::NoRoom ? QString()
                                                              : QStringLiteral("met as the other project is chosen");
};

// A file replaced under a connection is met only where the connection stays open across the
// user's action: a command that opens its file anew reads whatever lies at the name then.
const std::function<QString(FailureKind)> kOpenedAnew = [](FailureKind k) {
    return k == FailureKind::Moved ? QStringLiteral("the command opens its file anew") : QString();
};

std::function<QString(const Session &, FailureKind)> heldOrFullOnly(std::function<QString(const Session &)> file)
{
    return [file](const Session &s, FailureKind k) {
        return k == FailureKind::Held || k == FailureKind::NoRoom || k == FailureKind::Moved ? file(s) : QString();
    };
}

using Command = Row<Session>;

const std::vector<Command> &commands()
{
    static const std::vector<Command> table = {
        {"start-up", false,
         [](const Session &s, FailureKind k) {
             // The working copy is where the start-up writes: the disk without room is its.
             return k == FailureKind::Moved    ? QString()
                    : k == FailureKind::NoRoom ? s.inst.working()
                                               : s.inst.projectDb();
         },
         [](Session &s, RuleBoxes &, const std::function<void()> &arm) {
             arm();
             EXPECT_FALSE(s.begin(false));
         },
         kOpenedAnew,
         [](const Session &s, FailureKind k, const QString &target) {
             // The start-up looks for room in the user's folder before it copies anything there.
             return k == FailureKind::NoRoom ? s.userFolder() : target;
         }},
        {"Save", true,
         [](const Session &s, FailureKind k) { return k == FailureKind::Moved ? QString() : s.inst.projectDb(); },
         [](Session &s, RuleBoxes &, const std::function<void()> &arm) {
             arm();
             EXPECT_FALSE(s.run->mnuSPEICHERN_Click());
         },
         kOpenedAnew},
        {"compaction", true,
         [](const Session &s, FailureKind k) {
             switch (k) {
             case FailureKind::Held: return s.inst.working();
             case FailureKind::NoRoom: return compactionFilePath(s.inst.working());
             case FailureKind::AccessRefused: return s.userFolder();
             case FailureKind::NotAFile: return compactionFilePath(s.inst.working());
             default: return QString();
             }
         },
         [](Session &s, RuleBoxes &, const std::function<void()> &arm) {
             arm();
             s.run->mnuKOMPRIMIEREN_Click();
         },
         [](FailureKind k) {
             return k == FailureKind::NotOurFile
                        ? QStringLiteral("the compaction reads only the working copy, which the run holds open; "
                                         "what lies at its new file's name is its own scratch and replaced")
                        : kOpenedAnew(k);
         }},
        {"presets (editor opened)", true, heldOrFullOnly([](const Session &s) { return s.presets(); }),
         [](Session &s, RuleBoxes &boxes, const std::function<void()> &arm) { presets(s, boxes, false, arm); },
         kPresetsOpenAtTheStart},
        {"presets OK", true, heldOrFullOnly([](const Session &s) { return s.presets(); }),
         [](Session &s, RuleBoxes &boxes, const std::function<void()> &arm) { presets(s, boxes, true, arm); },
         kPresetsOpenAtTheStart},
        {"other project chosen", true,
         [](const Session &s, FailureKind k) {
             return k == FailureKind::Held || k == FailureKind::NoRoom || k == FailureKind::Moved ? QString()
                                                                                                  : s.external;
         },
         [](Session &s, RuleBoxes &, const std::function<void()> &arm) {
             arm();
             frmEXPIMP dlg(*s.run);
             dlg.show();
             dlg.dirEXP_Change(QFileInfo(s.external).path());
         },
         [](FailureKind) {
             return QStringLiteral("choosing a project only reads it, and opens it anew: a lock is waited for by "
                                   "the copy (export, import), and no room arises only where it writes");
         }},
        {"export", true, heldOrFullOnly([](const Session &s) { return s.external; }),
         [](Session &s, RuleBoxes &, const std::function<void()> &arm) { copyOne(s, true, arm); }, kChosenBefore},
        {"import", true, heldOrFullOnly([](const Session &s) { return s.inst.working(); }),
         [](Session &s, RuleBoxes &, const std::function<void()> &arm) { copyOne(s, false, arm); }, kChosenBefore},
        {"quit", true,
         [](const Session &s, FailureKind k) { return k == FailureKind::Moved ? QString() : s.inst.projectDb(); },
         [](Session &s, RuleBoxes &, const std::function<void()> &arm) {
             arm();
             s.run->setGEAENDERT(true);
             s.run->mnuBEENDEN_Click();
         },
         kOpenedAnew},
    };
    return table;
}

void runColumn(FailureKind kind)
{
    vnt::test::runColumn<Session>(
        commands(), kind,
        [](const Command &c) {
            auto s = std::make_unique<Session>(c.started);
            if (c.started)
                EXPECT_TRUE(s->run && s->run->cnnX());
            return s;
        },
        [](Session &s, const Command &c, const QString &before) {
            if (c.started) {
                EXPECT_EQ(s.state(), before) << "nothing half-written";
                return;
            }
            // What a start-up left is no working copy: the next one, with the failure gone, asks
            // nothing and works on the project as it is.
            EXPECT_EQ(s.state(false), before);
            ASSERT_TRUE(s.begin());
            EXPECT_EQ(names(s.inst.working()), QStringLiteral("P1,A7"));
        });
}

}   // namespace

TEST(FailureTable, HeldPastTheWait) { runColumn(FailureKind::Held); }
TEST(FailureTable, NoRoom) { runColumn(FailureKind::NoRoom); }
TEST(FailureTable, NotAFile) { runColumn(FailureKind::NotAFile); }
TEST(FailureTable, NotThisProgramsFile) { runColumn(FailureKind::NotOurFile); }
TEST(FailureTable, MovedWhileOpen) { runColumn(FailureKind::Moved); }
TEST(FailureTable, AccessRefused)
{
    if (OtherUser::ranInstead({{QStringLiteral("VANTREL_TEST_LOCALE"), QStringLiteral("de_DE")}}))
        return;
    runColumn(FailureKind::AccessRefused);
}
