// One table: every command that reads or writes a file, times every kind of failure a file can
// meet (held past the wait, no room, access refused, something else than a file at its name, a
// file that is no database of the program's). Each cell asserts what the user must see: one box,
// of the kind's title, naming the file or folder, none of the engine's or the system's words; and
// that nothing is half-written: the project and the working copy as they were. A cell that cannot
// arise is left out with its reason in the table, never silently.
#include "SaveSupport.h"
#include "common/DiskFullRuns.h"
#include "common/HeldFile.h"
#include "common/OtherUser.h"
#include "frame/FrameRules.h"
#include "frame/frmEXPIMP.h"
#include "input/frmVVORGABEN.h"
#include "platform/FailureTexts.h"
#include "platform/db/FileLayer.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>

#include <cerrno>
#include <functional>
#include <iostream>
#include <optional>
#include <sys/stat.h>

using namespace vnt;
using namespace vnt::test;

namespace {

// The words the user must never see: the engine's and the system's own, and English ones in the
// German program.
constexpr const char *kRawTexts[] = {"VB-Error",  "VB-Fehler",      "disk I/O error", "unable to open",
                                     "Disk full", "File not found", "not an error",   "database is locked"};

// A failure of that kind put on one file or folder while the object lives, and taken away again.
class Fault {
public:
    Fault(FailureKind kind, QString path) : kind_(kind), path_(std::move(path))
    {
        const QByteArray name = QFile::encodeName(path_);
        switch (kind_) {
        case FailureKind::Held: held_.emplace(path_); break;
        case FailureKind::NoRoom:
            // A file the command makes: the disk refuses it its room as the program's file layer
            // syncs it. One it has: every write that needs room fails.
            if (QFileInfo::exists(path_))
                full_.emplace(path_, FullDisk::kFullAlready);
            else
                syncFault_ = db::setSyncFault([prefix = QFile::encodeName(path_)](const char *file) {
                    return QByteArray(file).startsWith(prefix) ? ENOSPC : 0;
                });
            break;
        case FailureKind::AccessRefused:
            mode_ = QFileInfo(path_).isDir() ? 0755 : 0644;
            EXPECT_EQ(::chmod(name.constData(), 0), 0) << path_.toStdString();
            break;
        case FailureKind::NotAFile:
        case FailureKind::NotOurFile:
            // The file the program wrote is kept aside and put back; something else lies at its name.
            kept_ = QFile::exists(path_);
            if (kept_)
                EXPECT_TRUE(QFile::rename(path_, aside()));
            if (kind_ == FailureKind::NotAFile) {
                EXPECT_TRUE(QDir().mkpath(path_));
            } else {
                QFile junk(path_);
                EXPECT_TRUE(junk.open(QIODevice::WriteOnly));
                junk.write(QByteArray(8192, 'x'));
            }
            break;
        case FailureKind::Moved:
            // The file the program holds open is renamed away and a copy of it put at its name.
            EXPECT_TRUE(QFile::rename(path_, aside()));
            EXPECT_TRUE(QFile::copy(aside(), path_));
            kept_ = true;
            break;
        default: ADD_FAILURE() << "no such fault";
        }
    }
    ~Fault()
    {
        const QByteArray name = QFile::encodeName(path_);
        if (syncFault_)
            db::setSyncFault(*syncFault_);
        if (kind_ == FailureKind::AccessRefused)
            ::chmod(name.constData(), mode_);
        if (kind_ == FailureKind::NotAFile)
            QDir(path_).removeRecursively();
        if (kind_ == FailureKind::NotOurFile || kind_ == FailureKind::Moved)
            QFile::remove(path_);
        if (kept_)
            QFile::rename(aside(), path_);
    }
    Fault(const Fault &) = delete;
    Fault &operator=(const Fault &) = delete;

private:
    QString aside() const { return path_ + QStringLiteral(".kept"); }

    FailureKind kind_;
    QString path_;
    std::optional<HeldFile> held_;
    std::optional<FullDisk> full_;
    std::optional<db::SyncFault> syncFault_;
    mode_t mode_ = 0644;
    bool kept_ = false;
};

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

// One command, the file or folder it is made to fail on for each kind, and what it does.
struct Command {
    const char *name;
    bool started;   // the command runs in a started run (not: it is the start-up)
    // The file or folder the kind is put on; empty: the cell cannot arise, `why` says so.
    std::function<QString(const Session &, FailureKind)> target;
    // arm: puts the fault in place, at the instant the command's work begins.
    std::function<void(Session &, RuleBoxes &, const std::function<void()> &arm)> act;
    std::function<QString(FailureKind)> why = [](FailureKind) { return QString(); };
    // The one box names this instead of the target (a database whose folder is closed, say).
    std::function<QString(const Session &, FailureKind, const QString &)> named =
        [](const Session &, FailureKind, const QString &target) { return target; };
    // A cell whose fault is known and not mended yet: what it shows. Skipped, and said so.
    std::function<QString(FailureKind)> open = [](FailureKind) { return QString(); };
};

QString kindName(FailureKind k)
{
    switch (k) {
    case FailureKind::Held: return QStringLiteral("held past the wait");
    case FailureKind::NoRoom: return QStringLiteral("no room");
    case FailureKind::AccessRefused: return QStringLiteral("access refused");
    case FailureKind::NotAFile: return QStringLiteral("not a file");
    case FailureKind::NotOurFile: return QStringLiteral("not this program's file");
    case FailureKind::Moved: return QStringLiteral("moved while open");
    default: return QStringLiteral("?");
    }
}

bool isQuestion(const ui::BoxRecord &b)
{
    const int buttons = b.style & 7;
    return buttons == ui::vbYesNo || buttons == ui::vbYesNoCancel;
}

// What tells a box of the kind where the command's title heads it: the kind's own words.
bool toldAsItsKind(const ui::BoxRecord &b, FailureKind kind)
{
    if (b.title == vnt::texts::title(kind))
        return true;
    const char *words[] = {"gesperrt", "voll", "darf", "ist keine Datei", "beschädigt"};
    const char *withAnother[] = {"", "", "Kein Zugriff", "", "keine Datenbank, die das Programm"};
    const int i = int(kind) < 5 ? int(kind) : 0;
    return b.text.contains(QString::fromUtf8(words[i]))
           || (*withAnother[i] && b.text.contains(QString::fromUtf8(withAnother[i])));
}

// The boxes a command showed: exactly one besides the command's own questions (a question about
// the failed file counts), told as its kind, naming `named`; no box with the engine's or the
// system's words.
void expectOneBoxOfItsKind(const RuleBoxes &boxes, FailureKind kind, const QString &named)
{
    std::vector<ui::BoxRecord> told;
    for (const ui::BoxRecord &b : boxes.records) {
        for (const char *raw : kRawTexts)
            EXPECT_FALSE(b.text.contains(QLatin1String(raw)) || b.title.contains(QLatin1String(raw)))
                << b.title.toStdString() << ": " << b.text.toStdString();
        if (b.kind == QLatin1String("msgbox") && (!isQuestion(b) || b.text.contains(named)))
            told.push_back(b);
    }
    std::string all;
    for (const ui::BoxRecord &b : boxes.records)
        all += "\n[" + b.title.toStdString() + "] " + b.text.toStdString();
    ASSERT_EQ(told.size(), 1u) << all;
    EXPECT_TRUE(toldAsItsKind(told[0], kind)) << all;
    EXPECT_TRUE(told[0].text.contains(named)) << named.toStdString() << " not in: " << told[0].text.toStdString();
}

// Answers the command's own questions so that it goes on (Ja), a question about the failed file
// with Nein (nothing is replaced unasked), and every other box with OK.
void goingOn(RuleBoxes &boxes, const QString &target)
{
    boxes.answer = [target](const ui::BoxRecord &r) {
        if (!isQuestion(r))
            return int(ui::vbOK);
        return r.text.contains(target) ? int(ui::vbNo) : int(ui::vbYes);
    };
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
    const ShortWaits shortWaits(100);
    for (const Command &c : commands()) {
        SCOPED_TRACE(std::string(c.name) + ", " + kindName(kind).toStdString());
        Session s(c.started);
        const QString target = c.target(s, kind);
        if (const QString open = c.open(kind); !open.isEmpty()) {
            std::cout << "[ OPEN     ] " << c.name << ", " << kindName(kind).toStdString() << ": " << open.toStdString()
                      << '\n';
            continue;
        }
        if (target.isEmpty()) {
            EXPECT_FALSE(c.why(kind).isEmpty()) << "a cell left out says why";
            continue;
        }
        if (c.started)
            ASSERT_TRUE(s.run && s.run->cnnX());
        const QString before = s.state();
        RuleBoxes boxes;
        goingOn(boxes, target);
        {
            std::unique_ptr<Fault> fault;
            c.act(s, boxes, [&] { fault = std::make_unique<Fault>(kind, target); });
        }
        expectOneBoxOfItsKind(boxes, kind, c.named(s, kind, target));
        if (c.started) {
            EXPECT_EQ(s.state(), before) << "nothing half-written";
        } else {
            // What a start-up left is no working copy: the next one, with the failure gone, asks
            // nothing and works on the project as it is.
            EXPECT_EQ(s.state(false), before);
            ASSERT_TRUE(s.begin());
            EXPECT_EQ(names(s.inst.working()), QStringLiteral("P1,A7"));
        }
    }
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
