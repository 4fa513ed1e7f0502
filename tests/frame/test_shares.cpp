// An installation on a network share: one that renames and removes no file while it is open, nor
// for a moment after its last close (SMB through FUSE).
#include "SaveSupport.h"
#include "common/FileBytes.h"
#include "common/FileCalls.h"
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
