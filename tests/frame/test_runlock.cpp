// The run's lock and the user's folder at start-up: locks nobody can hold any more, a lock of
// another machine, and a folder that takes no file.
#include "FrameFixture.h"
#include "common/ExpectedTexts.h"
#include "common/OtherUser.h"
#include "common/QStringPrint.h"
#include "frame/FrameRules.h"
#include "platform/FailureTexts.h"
#include "platform/NotAFile.h"
#include "platform/fso.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QLockFile>
#include <QSysInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vnt;
using namespace vnt::test;

namespace {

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
        EXPECT_TRUE(boxes.records()[0].text.startsWith(test::texts::kInterrupted)) << boxes.records()[0].text.toStdString();
        EXPECT_EQ(frm.panel(6)->text(), QStringLiteral("NEU"));
        EXPECT_TRUE(kept.lockContent().startsWith(QByteArray::number(QCoreApplication::applicationPid()) + "\n"));
    }
}

// A lock this user may not read tells nothing of its holder. One that no process of this computer
// holds is named with its owner, never told as another run's; the start goes no further and
// leaves it as it is. One a run holds is still told as that run's. Root reads every file: run as
// root, the test runs again as another user.
TEST(RunLock, ALockTheUserMayNotReadIsNamedUnlessARunHoldsIt)
{
    if (OtherUser::ranInstead({{"VANTREL_TEST_LOCALE", "de_DE"}}))
        return;
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held by a run" : "held by none");
        KeptCopy kept;
        const QByteArray content = QByteArray::number(QCoreApplication::applicationPid()) + "\nVANT\n"
                                   + QSysInfo::machineHostName().toUtf8() + "\n";
        kept.writeLock(content);
        const int holder = ::open(QFile::encodeName(kept.lock).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        if (held)
            ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(kept.lock).constData(), 0), 0);
        Boxes boxes;
        boxes.answer(ui::vbOK);
        frmMAIN frm;
        EXPECT_FALSE(frm.MDIForm_Load(kept.inst.program));
        ::close(holder);
        ASSERT_EQ(boxes.records().size(), 1u);
        const QString told = boxes.records()[0].text;
        if (held) {
            EXPECT_EQ(told, QString::fromUtf8(test::texts::kProjectOpenElsewhere));
        } else {
            EXPECT_TRUE(
                told.startsWith(QString::fromUtf8("Dieser Benutzer darf die Sperre %1 (Eigentümer: %2) nicht lesen.")
                                    .arg(kept.lock, vnt::texts::ownerName(::geteuid()))))
                << told.toStdString();
            EXPECT_FALSE(told.contains(QStringLiteral("bereits"))) << told.toStdString();
        }
        EXPECT_FALSE(frm.isVisible());
        ASSERT_EQ(::chmod(QFile::encodeName(kept.lock).constData(), 0644), 0);
        EXPECT_EQ(kept.lockContent(), content);
        EXPECT_EQ(scalar(kept.inst.working(), QStringLiteral("SELECT KEN FROM E1 WHERE ID=7")), QStringLiteral("NEU"));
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
            EXPECT_TRUE(boxes.records()[1].text.startsWith(test::texts::kInterrupted));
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
    // Where every user may write, each may rename only their own folder.
    ::chmod(QFile::encodeName(root + QStringLiteral("/BENUTZER")).constData(), 01777);
}

// A folder that takes no new file while the object lives. Root writes into any folder
// whatever its mode: run as root, the test does its part as an unprivileged user, over an
// installation opened to every user.
class ReadOnlyFolder {
public:
    ReadOnlyFolder(const QString &root, const QString &folder) : folder_(QFile::encodeName(folder))
    {
        const bool asRoot = ::geteuid() == 0;
        if (asRoot) {
            openToEveryone(root);
            // the user's folder is that user's own, as the run requires
            EXPECT_EQ(::chown(folder_.constData(), OtherUser::kId, OtherUser::kId), 0);
        }
        ::chmod(folder_.constData(), 0555);
        if (asRoot)
            unprivileged_ = ::seteuid(OtherUser::kId) == 0;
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

namespace {

// A small disk of its own under the folder while the object lives, filled up to `room` bytes
// short of full; nothing where the system lets this process mount no disk.
class SmallDisk {
public:
    SmallDisk(const QString &folder, qint64 room) : folder_(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", 0, "size=256k,mode=0755") == 0;
        if (!mounted_)
            return;
        QFile filler(folder + QStringLiteral("/.filler"));
        filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.resize(std::max<qint64>(0, filler.size() - room));
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return mounted_; }

private:
    QByteArray folder_;
    bool mounted_ = false;
};

QString fullDiskMessage(const QString &folder, bool english)
{
    return english ? QStringLiteral("The disk of folder %1 is full!\nThe program keeps the working copy of the project "
                                    "and its lock there: make room there and start the program again.")
                         .arg(folder)
                   : QString::fromUtf8("Der Datenträger mit dem Ordner %1 ist voll!\nDas Programm legt dort die "
                                       "Arbeitskopie des Projekts und ihre Sperre an: schaffen Sie dort Platz, und "
                                       "starten Sie das Programm erneut.")
                         .arg(folder);
}

} // namespace

// The user folder on a disk that is full (the data elsewhere): one message says so and names
// the folder, whether nothing fits there any more or the lock still does and the working copy
// not; the run does not start, and starts once there is room.
TEST(RunLock, AUserFolderOnAFullDiskIsNamedAsFull)
{
    for (const qint64 room : {qint64(0), qint64(16 * 1024)}) {
        for (const bool english : {false, true}) {
            SCOPED_TRACE(std::to_string(room) + " bytes left, " + (english ? "English" : "German"));
            LocaleScope lang(english ? QLocale::English : QLocale::German);
            Installation inst;
            sql(inst.projectDb(),
                QStringLiteral("CREATE TABLE FILL (X BLOB); INSERT INTO FILL SELECT randomblob(200000);"));
            const QString folder = QFileInfo(inst.working()).path();
            const SmallDisk disk(folder, room);
            if (!disk.mounted())
                GTEST_SKIP() << "this process may mount no disk";
            Boxes boxes;
            boxes.answer(ui::vbOK);
            frmMAIN frm;
            EXPECT_FALSE(frm.MDIForm_Load(inst.program));
            ASSERT_EQ(boxes.records().size(), 1u);
            EXPECT_EQ(boxes.records()[0].text.toStdString(), fullDiskMessage(folder, english).toStdString());
            EXPECT_EQ(boxes.records()[0].style, ui::vbOKOnly | ui::vbExclamation);
            EXPECT_FALSE(frm.isVisible());
            // Nothing of the attempt stays there, and once there is room the next start works.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".filler")});
            QFile::remove(folder + QStringLiteral("/.filler"));
            frmMAIN again;
            EXPECT_TRUE(again.MDIForm_Load(inst.program));
            again.endRun(1);
        }
    }
}

// The same through the room the program's check of the folder finds there, on any machine: a
// folder the run has used before (its working copy kept) is named so too, and keeps its copy.
TEST(RunLock, AFullDiskIsToldBeforeTheLockIsWritten)
{
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "German");
        LocaleScope lang(english ? QLocale::English : QLocale::German);
        KeptCopy kept;
        const FolderRoom before = setFolderRoom([](const QString &) { return 0; });
        Boxes boxes;
        boxes.answer(ui::vbOK);
        frmMAIN frm;
        EXPECT_FALSE(frm.MDIForm_Load(kept.inst.program));
        setFolderRoom(before);
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_EQ(boxes.records()[0].text.toStdString(), fullDiskMessage(kept.folder, english).toStdString());
        EXPECT_FALSE(QFile::exists(kept.lock));
        EXPECT_EQ(scalar(kept.inst.working(), QStringLiteral("SELECT KEN FROM E1 WHERE ID=7")), QStringLiteral("NEU"));
    }
}
