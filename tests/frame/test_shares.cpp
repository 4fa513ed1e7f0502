// An installation on a network share: one that renames and removes no file while it is open, nor
// for a moment after its last close (SMB through FUSE).
#include "SaveSupport.h"
#include "common/FileCalls.h"
#include "common/QStringPrint.h"

#include <QDirIterator>
#include <fcntl.h>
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
