// An installation on a network share: one that renames and removes no file while it is open, nor
// for a moment after its last close (SMB through FUSE); one whose locks stay on each computer,
// worked on from two; one mounted anew under a running session.
#include "SaveSupport.h"
#include "common/FileBytes.h"
#include "common/FileCalls.h"
#include "common/HookedFiles.h"
#include "common/QStringPrint.h"
#include "common/ShareMount.h"

#include <QDirIterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vnt;
using namespace vnt::test;

namespace {

// What lies in folder besides the names given.
QStringList filesBeside(const QString &folder, const QStringList &expected)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (!expected.contains(name))
            out << name;
    }
    return out;
}

}   // namespace

// Where the share lets a file go once it is closed, the program works there: the start-up's copy
// is put in place, a Save and its journal go through, and the end of the run leaves nothing of the
// working copy.
TEST(OpenFilesStay, TheRunWorksWhereAFileGoesOnceClosed)
{
    Installation inst;
    fullProject(inst.projectDb());
    OpenFilesStay share{.afterClose = 2};
    FileCallsScope calls(share.calls());
    Boxes boxes;
    frmMAIN frm;
    ASSERT_TRUE(frm.MDIForm_Load(inst.program));
    const QString folder = QFileInfo(inst.working()).path();
    EXPECT_EQ(filesBeside(folder, {QStringLiteral("VANT.mdb"), QStringLiteral(".VANT.lock")}), QStringList());
    addRecord(frm, 1, QStringLiteral("P1"));
    EXPECT_TRUE(frm.mnuSPEICHERN_Click());
    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1"));
    frm.mnuBEENDEN_Click();
    EXPECT_TRUE(frm.ended());
    EXPECT_EQ(filesBeside(folder, {}), QStringList());
    EXPECT_EQ(filesBeside(inst.projectFolder, {QStringLiteral("VANT.mdb")}), QStringList());
    EXPECT_GT(share.refused, 0);
}

// Where a file stays open (another program holds the working copy), the start is refused once,
// naming the folder and that cause rather than a permission nobody lacks, and no scratch file
// stays beside it.
TEST(OpenFilesStay, AFileThatStaysOpenIsNamedWithItsCause)
{
    Installation inst;
    fullProject(inst.projectDb());
    const QString folder = QFileInfo(inst.working()).path();
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(inst.projectDb(), inst.working()));
    const int other = ::open(QFile::encodeName(inst.working()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    OpenFilesStay share;
    {
        FileCallsScope calls(share.calls());
        Boxes boxes;
        boxes.answer(ui::vbNo);   // the interrupted run's changes are not kept
        boxes.answer(ui::vbOK);
        frmMAIN frm;
        EXPECT_FALSE(frm.MDIForm_Load(inst.program));
        ASSERT_EQ(boxes.records().size(), 2u);
        const QString refusal = boxes.records()[1].text;
        EXPECT_TRUE(refusal.contains(inst.working())) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("geöffnet"))) << refusal.toStdString();
        EXPECT_FALSE(refusal.contains(QStringLiteral("Permission denied"))) << refusal.toStdString();
    }
    ::close(other);
    EXPECT_EQ(filesBeside(folder, {QStringLiteral("VANT.mdb")}), QStringList());
}

// Two computers on one installation over a share that keeps each computer's locks to itself
// (sshfs mounted on each): the second is asked about the first's mark before it writes anything
// there, and No ends its start; Yes (the program has ended there) removes the marks of that
// computer and the start goes on. Runs of one computer share the folders as before. A computer
// set up from the first one's image, with its machine id, is asked all the same.
TEST(ComputersOnAShare, ASecondComputerIsAskedBeforeItWritesAnything)
{
    const ThisComputer clone{QStringLiteral("rechner-a"), kComputerA.machine, "boot-c1", kComputerA.spaces};
    for (const ThisComputer &secondComputer : {kComputerB, clone}) {
        SCOPED_TRACE(secondComputer.boot.toStdString());
        Installation a;
        fullProject(a.projectDb());
        ShareMount share(a.root);
        // Other users, each with an installation of his own, work on the project on the share.
        const auto otherInstallation = [&] {
            auto inst = std::make_unique<Installation>();
            sql(inst->archive(), QStringLiteral("UPDATE ADMIN SET PROJEKTSPFAD='%1';").arg(a.projekte));
            return inst;
        };
        Boxes boxes;
        frmMAIN first;
        ASSERT_TRUE(first.MDIForm_Load(a.program));
        const auto b = otherInstallation();
        frmMAIN sameComputer;
        ASSERT_TRUE(sameComputer.MDIForm_Load(b->program));
        const QByteArray archive = contents(a.archive()), project = contents(a.projectDb());

        share.computer = secondComputer;
        const auto c = otherInstallation();
        for (const int answer : {ui::vbNo, ui::vbYes}) {
            SCOPED_TRACE(answer == ui::vbYes ? "Yes" : "No");
            // The same user on the other computer meets the mark in the database folder first;
            // another user there, in the project's folder.
            const Installation &installation = answer == ui::vbNo ? a : *c;
            const QString folder = answer == ui::vbNo ? a.daten : a.projectFolder;
            boxes.answer(answer);
            registry::setSettingsFile(installation.root + QStringLiteral("/settings.ini"));
            frmMAIN second;
            EXPECT_EQ(second.MDIForm_Load(installation.program), answer == ui::vbYes);
            ASSERT_EQ(boxes.records().size(), answer == ui::vbNo ? 1u : 2u);
            const QString asked = boxes.records().back().text;
            EXPECT_TRUE(asked.contains(folder + QStringLiteral(" "))) << asked.toStdString();
            EXPECT_TRUE(asked.contains(QStringLiteral("rechner-a"))) << asked.toStdString();
            EXPECT_TRUE(asked.contains(QStringLiteral("fuse.sshfs"))) << asked.toStdString();
            EXPECT_EQ(contents(a.archive()), archive);
            EXPECT_EQ(contents(a.projectDb()), project);
            if (answer == ui::vbYes)
                second.endRun(1);
        }
        share.computer = kComputerA;
        sameComputer.endRun(1);
        first.endRun(1);
    }
}

// A user of computer B said the program had ended on computer A while A's run still went on, and
// B works in the project's folder now: A's Save writes nothing there and says which computer has
// the folder and that the changes stay, whether it comes before B's Save or after it, and B's
// record, told saved, is the one in the project.
TEST(ComputersOnAShare, ASaveFindsTheFolderTakenByAnotherComputer)
{
    for (const bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "A saves first" : "B saves first");
        Installation a;
        fullProject(a.projectDb());
        ShareMount share(a.root);
        Boxes boxes;
        frmMAIN onA;
        ASSERT_TRUE(onA.MDIForm_Load(a.program));
        addRecord(onA, 1, QStringLiteral("A1"));
        share.computer = kComputerB;
        Installation b;   // another user's on computer B, working on A's project
        sql(b.archive(), QStringLiteral("UPDATE ADMIN SET PROJEKTSPFAD='%1';").arg(a.projekte));
        boxes.answer(ui::vbYes);
        frmMAIN onB;
        ASSERT_TRUE(onB.MDIForm_Load(b.program));
        addRecord(onB, 2, QStringLiteral("B2"));
        const auto saveOnA = [&] {
            share.computer = kComputerA;
            boxes.answer(ui::vbOK);
            EXPECT_FALSE(onA.mnuSPEICHERN_Click());
            const QString told = boxes.records().back().text;
            for (const QString &part : {a.projectFolder + QStringLiteral(" "), QStringLiteral("rechner-b"),
                                        QStringLiteral("nicht gespeichert"), QStringLiteral("Arbeitskopie")})
                EXPECT_TRUE(told.contains(part)) << told.toStdString();
            share.computer = kComputerB;
        };
        if (aFirst)
            saveOnA();
        EXPECT_TRUE(onB.mnuSPEICHERN_Click());
        if (!aFirst)
            saveOnA();
        EXPECT_EQ(names(a.projectDb()), QStringLiteral("B2"));
        onB.endRun(1);
        onA.endRun(2);
        EXPECT_TRUE(QFileInfo::exists(a.working())) << "A's changes stay for its next start";
    }
}

// The share mounted anew under a running session: nothing the run opened there reaches it. A Save
// says so, that the changes stay in the working copy and that the next start offers them, and
// gives no advice this run cannot follow; the quit asks nothing it cannot do, tells it once with
// no text of the engine, and the working copy stays.
TEST(ComputersOnAShare, AShareMountedAnewUnderTheRunIsTold)
{
    Installation inst;
    fullProject(inst.projectDb());
    ShareMount share(inst.root);
    bool gone = false;
    const QByteArray root = QFile::encodeName(inst.root);
    const auto lost = [&](const char *name) {
        return gone && name && QByteArray(name).startsWith(root) ? SQLITE_IOERR : SQLITE_OK;
    };
    installHookedFiles({.beforeWrite = [&](const FileWrite &w) { return lost(w.name); },
                        .beforeSync = [&](const char *name, int) { return lost(name); },
                        .beforeRead = [&](const char *name, int, sqlite3_int64) { return lost(name); }},
                       true);
    Boxes boxes;
    frmMAIN run;
    ASSERT_TRUE(run.MDIForm_Load(inst.program));
    addRecord(run, 1, QStringLiteral("P1"));
    share.remount();
    gone = true;
    boxes.answer(ui::vbOK);
    EXPECT_FALSE(run.mnuSPEICHERN_Click());
    boxes.answer(ui::vbOK);
    run.mnuBEENDEN_Click();
    EXPECT_TRUE(run.ended());
    ASSERT_EQ(boxes.records().size(), 2u);
    for (const auto &box : boxes.records()) {
        for (const QString &part : {QStringLiteral("neu eingebunden"), inst.working(), QStringLiteral("nächste Start")})
            EXPECT_TRUE(box.text.contains(part)) << box.text.toStdString();
        for (const QString &part : {QStringLiteral("sobald sie sich dort schreiben lässt"), QStringLiteral("I/O")})
            EXPECT_FALSE(box.text.contains(part)) << box.text.toStdString();
    }
    installHookedFiles({}, true);
    EXPECT_TRUE(QFileInfo::exists(inst.working()));
}

// The README's sshfs: one mount of all users of the computer, with allow_other, where every file
// shows the server's account as its owner, whoever made it. The user's folder made there shows
// that account too: the run takes it for the user's own, as far as anything there can tell, and
// starts, saves and ends.
TEST(SshfsShare, TheRunWorksWhereEveryFileShowsTheServersAccount)
{
    QTemporaryDir dir;
    const SshfsShare share(dir.path());
    if (!share.why().isEmpty())
        GTEST_SKIP() << share.why().toStdString();
    Installation inst(QStringLiteral("VANT"), share.path());
    Boxes none;
    frmMAIN frm;
    ASSERT_TRUE(frm.MDIForm_Load(inst.program));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(inst.working()).path()).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, SshfsShare::kServerAccount);
    addRecord(frm, 7, QStringLiteral("A7"));
    EXPECT_TRUE(frm.mnuSPEICHERN_Click());
    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("A7"));
    frm.endRun(1);
    EXPECT_FALSE(QFile::exists(inst.working()));
}
