// Folders whose file system keeps each computer's locks to itself: which they are, and the marks
// that keep a second computer out of one while a run of the first works there.
#include "common/FileCalls.h"
#include "common/OtherUser.h"
#include "common/QStringPrint.h"
#include "common/ShareMount.h"
#include "common/TestSupport.h"
#include "platform/FailureTexts.h"
#include "platform/NotAFile.h"
#include "platform/SharedFolder.h"
#include "platform/errors.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace vnt;
using namespace vnt::test;

namespace {

// The mark with the line of key said anew, or dropped where value is null.
QByteArray with(const QByteArray &mark, const char *key, const QByteArray &value)
{
    QByteArray out;
    for (const QByteArray &line : mark.split('\n')) {
        if (line.isEmpty())
            continue;
        if (!line.startsWith(QByteArray(key) + '='))
            out += line + '\n';
        else if (!value.isNull())
            out += QByteArray(key) + '=' + value + '\n';
    }
    return out;
}

}   // namespace

// The mount's type and options tell where locks stay on each computer; every other file system
// takes the program's locks where all its users meet them.
TEST(SharedFolder, TheMountTellsWhereLocksStayOnEachComputer)
{
    const struct {
        const char *type, *options;
        bool stay;
    } cases[] = {
        {"fuse.sshfs", "rw,user_id=0", true},
        {"fuse.smbnetfs", "rw,allow_other", true},
        {"fuse", "rw", true},
        {"nfs", "rw,vers=3,nolock,addr=10.0.0.1", true},
        {"nfs4", "rw,vers=4.2,local_lock=all", true},
        {"nfs4", "rw,vers=4.2,local_lock=none", false},
        {"nfs", "rw,vers=3,addr=10.0.0.1", false},
        {"cifs", "rw,vers=3.1.1,nobrl", true},
        {"cifs", "rw,vers=3.1.1,cache=strict", false},
        {"9p", "rw,trans=virtio", true},
        {"ext4", "rw", false},
        {"tmpfs", "rw", false},
        {"fuseblk", "rw,user_id=0", false},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.options);
        ShareMount mount(dir.path(), c.type, c.options);
        EXPECT_EQ(locksStayOnComputer(dir.path()), c.stay ? QString::fromLatin1(c.type) : QString());
        SharedFolder shared(dir.path());
        EXPECT_TRUE(shared.joined());
        EXPECT_EQ(marksIn(dir.path()).size(), c.stay ? 1 : 0);
    }
    // A folder mounted inside the share is the inner mount's.
    ShareMount mount(dir.path());
    const QString inner = dir.path() + QStringLiteral("/lokal");
    QDir().mkpath(inner);
    mount.table += "78 77 " + deviceText(inner) + " / " + QFile::encodeName(inner) + " rw - ext4 /dev/sdb1 rw\n";
    EXPECT_EQ(locksStayOnComputer(inner), QString());
    EXPECT_EQ(locksStayOnComputer(dir.path()), QStringLiteral("fuse.sshfs"));
}

// The runs of one computer share its mark, and the last to leave removes it; meanwhile another
// computer is kept out and told which computer works there, and leaves nothing there. Of two
// computers at one instant, the one whose mark the server made first works there. A share that
// refuses a mark that is there as it refuses what it does not allow (sshfs: EPERM) keeps the other
// computer out all the same.
TEST(SharedFolder, OneComputerAtATime)
{
    for (const int refusal : {EEXIST, EPERM}) {
        SCOPED_TRACE(refusal == EPERM ? "EPERM" : "EEXIST");
        QTemporaryDir dir;
        const QString d = dir.path();
        ShareMount mount(d);
        ShareLook look = setShareLook({});
        look.placeMark = [refusal](int folder, const char *from, const char *to) {
            const int rc = ::renameat(folder, from, folder, to);
            if (rc != 0 && (errno == EEXIST || errno == ENOTEMPTY))
                errno = refusal;
            return rc;
        };
        setShareLook(look);
        {
            auto first = std::make_unique<SharedFolder>(d);
            SharedFolder second(d);
            ASSERT_TRUE(first->joined());
            ASSERT_TRUE(second.joined());
            EXPECT_EQ(marksIn(d), QStringList{QStringLiteral(".vnt-computer")});
            EXPECT_TRUE(markIn(d).contains("host=rechner-a\n"));

            mount.computer = kComputerB;
            {
                SharedFolder other(d);
                EXPECT_FALSE(other.joined());
                ASSERT_TRUE(other.other());
                EXPECT_EQ(other.other()->host, QStringLiteral("rechner-a"));
                EXPECT_FALSE(other.other()->thisMachine);
                for (const bool question : {true, false}) {
                    const QString text = other.refusal(question);
                    EXPECT_TRUE(text.contains(d + QStringLiteral(" "))) << text.toStdString();
                    EXPECT_TRUE(text.contains(QStringLiteral("rechner-a"))) << text.toStdString();
                    EXPECT_TRUE(text.contains(QStringLiteral("fuse.sshfs"))) << text.toStdString();
                    EXPECT_TRUE(text.contains(d + QStringLiteral("/.vnt-computer"))) << text.toStdString();
                }
            }
            EXPECT_TRUE(markIn(d).contains("host=rechner-a\n")) << "the refused computer leaves the mark as it was";
            first.reset();
            EXPECT_TRUE(markIn(d).contains("host=rechner-a\n")) << "still held by the second run";
        }
        EXPECT_EQ(marksIn(d), QStringList());
        EXPECT_EQ(QDir(mount.runs.path()).entryList(QDir::Files), QStringList())
            << "the run's lock goes with its last process";
        SharedFolder nowB(d);
        EXPECT_TRUE(nowB.joined());
        EXPECT_TRUE(markIn(d).contains("host=rechner-b\n"));
        mount.computer = kComputerA;
        EXPECT_FALSE(SharedFolder(d).joined());
    }
}

// A mark is taken over without the user only where this computer proves its run gone: its own
// machine id and name, this boot and these namespaces, through another mount of the share, with
// neither the process that made it nor another process of its run going on (a killed run's of
// this very mount is joined). A clone of this computer, an earlier boot, a container, a mount
// gone for a moment, a mark of an earlier version, another machine's and an unreadable one keep
// the folder from this run until the user says they are left over; a mark made anew since the
// user's look stays.
TEST(SharedFolder, MarksLeftByRunsThatEnded)
{
    enum Run { Ended, MakerGoesOn, OtherProcessGoesOn, LockGone };
    const QByteArray elsewhere = "server:/srv/vantrel on /mnt/b";
    const struct {
        const char *what;
        std::vector<std::pair<const char *, QByteArray>> change;   // a null value drops the line
        Run run;
        bool joined, thisMachine;
        bool asFile = false;   // an earlier version's mark
    } cases[] = {
        {"another mount of this computer, its run ended", {{"mount", elsewhere}}, Ended, true, true},
        {"another mount, the process that made it goes on", {{"mount", elsewhere}}, MakerGoesOn, false, true},
        {"another mount, another process of its run goes on", {{"mount", elsewhere}}, OtherProcessGoesOn, false, true},
        {"another mount, its run's lock gone", {{"mount", elsewhere}}, LockGone, false, true},
        {"this machine, an earlier boot", {{"mount", elsewhere}, {"boot", "boot-a0"}}, Ended, false, false},
        {"a clone of this machine's image", {{"mount", elsewhere}, {"host", "rechner-c"}}, Ended, false, false},
        {"a container of this machine", {{"mount", elsewhere}, {"spaces", "mnt:[9] pid:[2]"}}, Ended, false, true},
        {"an earlier version's",
         {{"mount", elsewhere}, {"spaces", {}}, {"pid", {}}, {"start", {}}},
         Ended,
         false,
         true},
        {"another machine",
         {{"host", "rechner-b"}, {"machine", "machine-b"}, {"boot", "boot-b1"}},
         Ended,
         false,
         false},
        {"a mark nobody can read", {{"*", ""}}, Ended, false, false},
        {"this mount, a killed run", {}, Ended, true, true},
        {"this mount, a killed run of an earlier version", {}, Ended, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString d = dir.path();
        ShareMount mount(d);
        mount.table += "79 1 0:98 / /mnt/b rw - fuse.sshfs server:/srv/vantrel rw\n";
        // A mark as this process makes it, and the lock of its run.
        QByteArray left;
        QString runLock;
        {
            SharedFolder made(d);
            left = markIn(d);
            const QStringList locks = QDir(mount.runs.path()).entryList(QDir::Files);
            ASSERT_EQ(locks.size(), 1);
            runLock = mount.runs.path() + QLatin1Char('/') + locks[0];
        }
        ASSERT_EQ(marksIn(d), QStringList());
        ASSERT_FALSE(QFileInfo::exists(runLock)) << "the run's lock goes with its mark";
        if (c.run != MakerGoesOn)
            left = with(left, "start", "1");   // its process id now another process's
        for (const auto &[key, value] : c.change)
            left = QByteArray(key) == "*" ? value : with(left, key, value);
        putMark(d, left, c.asFile);
        if (c.run != LockGone)
            put(runLock, {});
        const int otherProcess = ::open(QFile::encodeName(runLock).constData(), O_RDONLY | O_CLOEXEC);
        if (c.run == OtherProcessGoesOn)
            ASSERT_EQ(::flock(otherProcess, LOCK_SH), 0);

        SharedFolder shared(d);
        EXPECT_EQ(shared.joined(), c.joined);
        EXPECT_EQ(marksIn(d).size(), 1);
        const bool takenOver = c.joined && (!c.change.empty() || c.asFile);
        EXPECT_EQ(markIn(d) == left, !takenOver);
        EXPECT_EQ(QFileInfo::exists(runLock), !takenOver && c.run != LockGone);
        if (!c.joined) {
            ASSERT_TRUE(shared.other());
            EXPECT_EQ(shared.other()->thisMachine, c.thisMachine);
            putMark(d, left + "made=anew\n");
            EXPECT_FALSE(SharedFolder::removeMark(*shared.other()));
            EXPECT_EQ(markIn(d), left + "made=anew\n");
            EXPECT_TRUE(SharedFolder::removeMark(*SharedFolder(d).other()));
            EXPECT_TRUE(SharedFolder(d).joined());
        }
        EXPECT_EQ(marksIn(d).size(), c.joined ? 1 : 0);
        if (otherProcess >= 0)
            ::close(otherProcess);
    }
}

// A mark this user may not read may be another computer's: the run stays out of the folder, and
// the refusal names the mark, its owner and why, never the folder this user can write; so for an
// earlier version's mark, a file, and for a mark's folder. Root reads every file: run as root, the
// test runs again as another user.
TEST(SharedFolder, AMarkTheUserMayNotReadKeepsTheRunOutAndIsNamed)
{
    if (OtherUser::ranInstead())
        return;
    LocaleScope german(QLocale::German);
    const QByteArray b = "host=rechner-b\nmachine=machine-b\nboot=boot-b1\ndevice=0:98\nmount=server:/srv/vantrel on "
                         "/mnt\nspaces=mnt:[1] pid:[2]\npid=1\nstart=1\nmade=b\n";
    for (const bool asFile : {true, false}) {
        SCOPED_TRACE(asFile ? "a file" : "a folder");
        QTemporaryDir dir;
        const QString d = dir.path(), mark = markPath(d);
        ShareMount mount(d);
        putMark(d, b, asFile);
        ASSERT_EQ(::chmod(QFile::encodeName(mark).constData(), 0), 0);
        SharedFolder shared(d);
        EXPECT_FALSE(shared.joined());
        EXPECT_FALSE(shared.other());
        try {
            shared.raiseError();
        } catch (const VbError &e) {
            EXPECT_EQ(e.number, err::PermissionDenied);
            EXPECT_TRUE(e.description.startsWith(
                QString::fromUtf8("Dieser Benutzer darf die Markierung %1 (Eigentümer: %2) "
                                  "nicht lesen.\nSie sagt, welcher Rechner im Ordner %3 arbeitet")
                    .arg(mark, texts::ownerName(::geteuid()), d)))
                << e.description.toStdString();
        }
        ASSERT_EQ(::chmod(QFile::encodeName(mark).constData(), asFile ? 0644 : 0755), 0);
        EXPECT_EQ(markIn(d), b);
        EXPECT_EQ(marksIn(d), QStringList{QStringLiteral(".vnt-computer")});
    }
}

// A run's end removes its computer's mark only while the mark still says what that computer wrote:
// one another computer wrote since stays, in the very file too (a share gives a path's new file the
// old one's inode number), and so does one another computer put in its place the instant the
// removal had emptied it. On a share that renames no open file the run's own mark goes all the same.
TEST(SharedFolder, ARunRemovesOnlyItsOwnMark)
{
    enum Other { None, InTheSameFile, AtTheRemoval };
    const QByteArray b = "host=rechner-b\nmachine=machine-b\nboot=boot-b1\ndevice=0:98\nmount=server:/srv/vantrel on "
                         "/mnt\nspaces=mnt:[1] pid:[2]\npid=1\nstart=1\nmade=b\n";
    for (const bool openFilesStay : {false, true}) {
        for (const Other other : {None, InTheSameFile, AtTheRemoval}) {
            SCOPED_TRACE(testing::Message() << "open files stay " << openFilesStay << ", other computer " << other);
            QTemporaryDir dir;
            const QString d = dir.path();
            ShareMount mount(d);
            OpenFilesStay share;
            FileCallsScope scope(openFilesStay ? share.calls() : FileCalls{});
            ShareLook look = setShareLook({});
            look.markPoint = [&](const char *point) {
                if (other == AtTheRemoval && qstrcmp(point, "emptied") == 0)
                    putMark(d, b);
            };
            setShareLook(look);
            {
                SharedFolder a(d);
                ASSERT_TRUE(a.joined());
                if (other == InTheSameFile)
                    put(markFile(d), b);
            }
            EXPECT_EQ(marksIn(d), other == None ? QStringList() : QStringList{QStringLiteral(".vnt-computer")});
            EXPECT_EQ(markIn(d), other == None ? QByteArray() : b);
            EXPECT_EQ(QDir(mount.runs.path()).entryList(QDir::Files), QStringList());
        }
    }
}
