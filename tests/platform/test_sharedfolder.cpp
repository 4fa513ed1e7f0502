// Folders whose file system keeps each computer's locks to itself: which they are, and the marks
// that keep a second computer out of one while a run of the first works there.
#include "common/QStringPrint.h"
#include "common/ShareMount.h"
#include "common/TestSupport.h"
#include "platform/SharedFolder.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace vnt;
using namespace vnt::test;

namespace {

QStringList marksIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".vnt-computer*")}, QDir::Files | QDir::Hidden);
}

QByteArray markIn(const QString &folder)
{
    QFile f(folder + QStringLiteral("/.vnt-computer"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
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
        look.makeMark = [refusal](const char *path) {
            const int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST)
                errno = refusal;
            return fd;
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
        SharedFolder nowB(d);
        EXPECT_TRUE(nowB.joined());
        EXPECT_TRUE(markIn(d).contains("host=rechner-b\n"));
        mount.computer = kComputerA;
        EXPECT_FALSE(SharedFolder(d).joined());
    }
}

// A mark no run that still goes on can hold: one of this machine's earlier boot, or of a mount of
// it that is gone, is removed; a killed run's of this very mount is joined. Another machine's, an
// unreadable one, and that of another mount of the share on this machine that is still there keep
// the folder from this run until the user says they are left over; a mark made anew since the
// user's look stays.
TEST(SharedFolder, MarksLeftByRunsThatEnded)
{
    const struct {
        const char *what;
        QByteArray mark;   // machine, boot, device, mount; null: this mount's, left by a killed run
        bool joined;
    } cases[] = {
        {"this machine, an earlier boot",
         "machine=machine-a\nboot=boot-a0\ndevice=0:99\nmount=server:/srv/vantrel on /mnt\n", true},
        {"this machine, a mount that is gone",
         "machine=machine-a\nboot=boot-a1\ndevice=0:99\nmount=server:/srv/vantrel on /mnt\n", true},
        {"this machine, another mount still there",
         "machine=machine-a\nboot=boot-a1\ndevice=0:98\nmount=server:/srv/vantrel on /mnt/b\n", false},
        {"another machine",
         "host=rechner-b\nmachine=machine-b\nboot=boot-b1\ndevice=0:98\nmount=server:/srv/vantrel on /mnt\n", false},
        {"a mark nobody can read", "", false},
        {"this mount, a killed run", {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString d = dir.path(), mark = d + QStringLiteral("/.vnt-computer");
        ShareMount mount(d);
        mount.table += "79 1 0:98 / /mnt/b rw - fuse.sshfs server:/srv/vantrel rw\n";
        QByteArray left = c.mark;
        if (left.isNull()) {
            SharedFolder killed(d);
            left = markIn(d);
        }
        put(mark, left);
        SharedFolder shared(d);
        EXPECT_EQ(shared.joined(), c.joined);
        EXPECT_EQ(marksIn(d).size(), 1);
        if (!c.joined) {
            ASSERT_TRUE(shared.other());
            EXPECT_EQ(shared.other()->thisMachine, QByteArray(c.mark).contains("machine-a"));
            put(mark, left + "made=anew\n");
            EXPECT_FALSE(SharedFolder::removeMark(*shared.other()));
            EXPECT_EQ(markIn(d), left + "made=anew\n");
            EXPECT_TRUE(SharedFolder::removeMark(*SharedFolder(d).other()));
            EXPECT_TRUE(SharedFolder(d).joined());
        }
        EXPECT_EQ(marksIn(d).size(), c.joined ? 1 : 0);
    }
}
