// The run's lock and the user's folder at start-up: locks nobody can hold any more, a lock of
// another machine, and a folder that takes no file.
#include "FrameFixture.h"
#include "common/QStringPrint.h"
#include "frame/FrameRules.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QLockFile>
#include <QSysInfo>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vnt;
using namespace vnt::test;

namespace {

const QString kInterrupted = QString::fromUtf8("Programm wurde während der Ausführung unterbrochen!");

// An installation whose user folder holds the working copy of an interrupted run.
struct KeptCopy {
    Installation inst;
    QString folder, lock;
    KeptCopy()
    {
        folder = QFileInfo(inst.working()).path();
        QDir().mkpath(folder);
        sql(inst.working(), Installation::kProjectSchema + QStringLiteral("INSERT INTO E1 VALUES (7,'NEU',NULL,1);"));
        lock = runLockPath(inst.working());
    }
    void writeLock(const QByteArray &content) const
    {
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray lockContent() const
    {
        QFile f(lock);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
};

// The id of a process of this machine that has ended.
qint64 goneProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

} // namespace

// A lock whose holder cannot be read, or names a process of this machine that is gone, was
// left by no run that still goes on: the start takes it over and asks the interrupted-run
// question, and the lock is then this run's.
TEST(RunLock, ALockNoRunCanHoldIsTakenOver)
{
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const struct { const char *what; QByteArray content; } cases[] = {
        {"empty", ""},
        {"garbage", "\x01\x02 keine Sperre\n\n"},
        {"negative pid", "-42\nVANT\n" + host + "\n"},
        {"gone process of this machine", QByteArray::number(goneProcess()) + "\nVANT\n" + host + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        KeptCopy kept;
        kept.writeLock(c.content);
        Boxes boxes;
        boxes.answer(ui::vbYes);
        frmMAIN frm;
        ASSERT_TRUE(frm.MDIForm_Load(kept.inst.program));
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_TRUE(boxes.records()[0].text.startsWith(kInterrupted)) << boxes.records()[0].text.toStdString();
        EXPECT_EQ(frm.panel(6)->text(), QStringLiteral("NEU"));
        EXPECT_TRUE(kept.lockContent().startsWith(QByteArray::number(QCoreApplication::applicationPid()) + "\n"));
    }
}

// A run on another machine cannot be checked from here: one question names that machine and
// offers to remove its lock. Nein leaves lock and working copy as they are; Ja goes on as
// after an interrupted run.
TEST(RunLock, ALockOfAnotherMachineNamesItAndOffersTheWayOut)
{
    for (const int answer : {ui::vbNo, ui::vbYes}) {
        SCOPED_TRACE(answer);
        KeptCopy kept;
        const QByteArray foreign = "4711\nVANT\nbohrplatz-7\n";
        kept.writeLock(foreign);
        Boxes boxes;
        boxes.answer(answer);
        if (answer == ui::vbYes)
            boxes.answer(ui::vbYes);
        frmMAIN frm;
        EXPECT_EQ(frm.MDIForm_Load(kept.inst.program), answer == ui::vbYes);
        ASSERT_EQ(boxes.records().size(), answer == ui::vbYes ? 2u : 1u);
        const QString text = boxes.records()[0].text;
        EXPECT_TRUE(text.contains(QStringLiteral("auf dem Rechner bohrplatz-7"))) << text.toStdString();
        EXPECT_TRUE(text.contains(kept.lock)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("in einem anderen Programmlauf"))) << text.toStdString();
        EXPECT_EQ(boxes.records()[0].style, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2);
        if (answer == ui::vbNo) {
            EXPECT_EQ(kept.lockContent(), foreign);
            EXPECT_FALSE(frm.isVisible());
        } else {
            EXPECT_TRUE(boxes.records()[1].text.startsWith(kInterrupted));
            EXPECT_EQ(frm.panel(6)->text(), QStringLiteral("NEU"));
        }
        EXPECT_EQ(scalar(kept.inst.working(), QStringLiteral("SELECT KEN FROM E1 WHERE ID=7")), QStringLiteral("NEU"));
    }
}

namespace {

// Opens every folder and file under root to every user.
void openToEveryone(const QString &root)
{
    ::chmod(QFile::encodeName(root).constData(), 0777);
    for (QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QFileInfo f(it.next());
        ::chmod(QFile::encodeName(f.filePath()).constData(), f.isDir() ? 0777 : 0666);
    }
}

// A folder that takes no new file while the object lives. Root writes into any folder
// whatever its mode: run as root, the test does its part as an unprivileged user, over an
// installation opened to every user.
class ReadOnlyFolder {
public:
    ReadOnlyFolder(const QString &root, const QString &folder) : folder_(QFile::encodeName(folder))
    {
        const bool asRoot = ::geteuid() == 0;
        if (asRoot)
            openToEveryone(root);
        ::chmod(folder_.constData(), 0555);
        if (asRoot)
            unprivileged_ = ::seteuid(65534) == 0;
        EXPECT_TRUE(!asRoot || unprivileged_);
    }
    ~ReadOnlyFolder()
    {
        if (unprivileged_)
            EXPECT_EQ(::seteuid(0), 0);
        ::chmod(folder_.constData(), 0777);
    }

private:
    QByteArray folder_;
    bool unprivileged_ = false;
};

} // namespace

// A user folder that takes no file gets one message naming it, whatever it holds; the run
// never goes on without its lock, nor asks about a working copy it could not keep.
TEST(RunLock, AReadOnlyUserFolderIsNamedAndTheRunDoesNotStart)
{
    const struct { const char *what; bool keptCopy; QByteArray lock; } cases[] = {
        {"empty folder", false, {}},
        {"kept working copy", true, {}},
        {"kept working copy and a stale lock", true, "-1\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        KeptCopy kept;
        if (!c.keptCopy)
            QFile::remove(kept.inst.working());
        if (!c.lock.isNull())
            kept.writeLock(c.lock);
        Boxes boxes;
        boxes.answer(ui::vbOK);
        frmMAIN frm;
        {
            ReadOnlyFolder readOnly(kept.inst.root, kept.folder);
            EXPECT_FALSE(frm.MDIForm_Load(kept.inst.program));
        }
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_EQ(boxes.records()[0].text,
                  QString::fromUtf8("In den Ordner %1 kann nicht geschrieben werden!\nDas Programm legt dort die Arbeitskopie "
                                    "des Projekts und ihre Sperre an: der Ordner muss beschreibbar sein.").arg(kept.folder));
        EXPECT_EQ(boxes.records()[0].style, ui::vbOKOnly | ui::vbExclamation);
        EXPECT_FALSE(frm.isVisible());
        EXPECT_FALSE(frm.cnnX());
        if (c.keptCopy)
            EXPECT_EQ(scalar(kept.inst.working(), QStringLiteral("SELECT KEN FROM E1 WHERE ID=7")), QStringLiteral("NEU"));
    }
}
