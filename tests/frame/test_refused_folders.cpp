// A folder of the installation that this user may not enter, before the start or during the run:
// each command that meets it says so in one box of its kind, naming that folder, never that a
// file or folder is missing, nor the engine's words; nothing is half-written. Root enters every
// folder: run as root, each test runs again as another user.
#include "SaveSupport.h"
#include "common/DiskFullRuns.h"
#include "common/OtherUser.h"
#include "frame/frmEXPIMP.h"

#include <QListWidget>
#include <QPushButton>

#include <sys/stat.h>

using namespace vnt;
using namespace vnt::test;

namespace {

const QMap<QString, QString> kGerman = {{QStringLiteral("VANTREL_TEST_LOCALE"), QStringLiteral("de_DE")}};

// A folder or file of the installation closed to everyone but root while the object lives.
class Closed {
public:
    explicit Closed(QString path) : path_(std::move(path))
    {
        EXPECT_EQ(::chmod(QFile::encodeName(path_).constData(), 0), 0) << path_.toStdString();
    }
    ~Closed() { ::chmod(QFile::encodeName(path_).constData(), QFileInfo(path_).isDir() ? 0755 : 0644); }
    Closed(const Closed &) = delete;
    Closed &operator=(const Closed &) = delete;

private:
    QString path_;
};

// The one box a command showed: of the kind "no access", naming `closed`, with none of the words
// of a missing file or of the engine.
void expectOneAccessBox(const RuleBoxes &boxes, const QString &closed)
{
    ASSERT_EQ(boxes.records.size(), 1u);
    const ui::BoxRecord &box = boxes.records[0];
    EXPECT_EQ(box.title, QStringLiteral("Kein Zugriff")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(closed)) << box.text.toStdString();
    for (const char *untrue : {"existiert nicht", "kein Projekt", "unable to open", "File not found", "VB-Error"})
        EXPECT_FALSE(box.text.contains(QString::fromUtf8(untrue))) << box.text.toStdString();
}

RuleBoxes &answeringOK(RuleBoxes &boxes)
{
    boxes.answer = [](const ui::BoxRecord &) { return int(ui::vbOK); };
    return boxes;
}

}   // namespace

TEST(RefusedFolders, AFolderClosedBeforeTheStartIsNamedInOneBox)
{
    if (OtherUser::ranInstead(kGerman))
        return;
    for (const char *closed : {"DATEN", "VANT", "PROJEKTE", "VANT/VANT.mdb"}) {
        SCOPED_TRACE(closed);
        Installation inst;
        const QString path = inst.root + QLatin1Char('/') + QLatin1String(closed);
        RuleBoxes boxes;
        {
            const Closed shut(path);
            frmMAIN run;
            answeringOK(boxes);
            EXPECT_FALSE(run.MDIForm_Load(inst.program));
        }
        expectOneAccessBox(boxes, path);
        EXPECT_FALSE(QFile::exists(inst.working()));
    }
}

// The installation's root, the folder of all users' folders or the user's own closed during the
// run: Save and the compaction each say so once; the project and the working copy stay as they
// were, and once the folder opens again, both work.
TEST(RefusedFolders, AFolderClosedDuringTheRunIsNamedOnceBySaveAndCompaction)
{
    if (OtherUser::ranInstead(kGerman))
        return;
    for (const char *closed : {"", "BENUTZER", "BENUTZER/USER"}) {
        SCOPED_TRACE(closed);
        Installation inst;
        frmMAIN run;
        {
            RuleBoxes none;
            ASSERT_TRUE(run.MDIForm_Load(inst.program));
        }
        addRecord(run, 7, QStringLiteral("A7"));
        const QString path = QString(inst.root + QLatin1Char('/') + QLatin1String(closed))
                                 .replace(QStringLiteral("/USER"), QLatin1Char('/') + inst.user);
        const QString folder = QDir::cleanPath(path);
        for (const bool save : {true, false}) {
            SCOPED_TRACE(save ? "Save" : "compaction");
            RuleBoxes boxes;
            {
                const Closed shut(folder);
                answeringOK(boxes);
                if (save)
                    EXPECT_FALSE(run.mnuSPEICHERN_Click());
                else
                    run.mnuKOMPRIMIEREN_Click();
            }
            expectOneAccessBox(boxes, folder);
            EXPECT_TRUE(run.cnnX()->isOpen());
        }
        EXPECT_EQ(names(inst.projectDb()), QString());
        EXPECT_EQ(names(inst.working()), QStringLiteral("A7"));
        EXPECT_TRUE(run.mnuSPEICHERN_Click());
        EXPECT_EQ(names(inst.projectDb()), QStringLiteral("A7"));
        run.endRun(1);
    }
}

// The folder of the projects closed while an external project in it is open: an export says that
// folder cannot be entered, not that no project lies there, and writes nothing there.
TEST(RefusedFolders, AnExportBehindAClosedFolderNamesItNotAMissingProject)
{
    if (OtherUser::ranInstead(kGerman))
        return;
    Installation inst;
    fullProject(inst.projectDb());
    const QString external = inst.projekte + QStringLiteral("/EXP/VANT.mdb");
    fullProject(external);
    frmMAIN run;
    {
        RuleBoxes none;
        ASSERT_TRUE(run.MDIForm_Load(inst.program));
    }
    addRecord(run, 5, QStringLiteral("X5"));
    frmEXPIMP dlg(run);
    dlg.show();
    dlg.dirEXP_Change(QFileInfo(external).path());
    RuleBoxes boxes;
    {
        const Closed shut(inst.projekte);
        dlg.lstIMP()->item(0)->setSelected(true);
        answeringOK(boxes);
        dlg.cmdEXP()->click();
    }
    expectOneAccessBox(boxes, inst.projekte);
    EXPECT_EQ(names(external), QString());
    run.setGEAENDERT(false);
    run.endRun(1);
}
