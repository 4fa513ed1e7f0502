// A computer's mark on a share under kills, three computers at one instant, and what another user
// can put in its place or in the place of a run's lock.
#include "common/FileCalls.h"
#include "common/OtherUser.h"
#include "common/QStringPrint.h"
#include "common/ShareMount.h"
#include "common/TestSupport.h"
#include "platform/SharedFolder.h"
#include "platform/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace vnt;
using namespace vnt::test;

namespace {

const char *const kKilledRun = "VANTREL_KILLED_MARK";   // folder|runs' folder|kill point

// Everything of a mark and of runs' locks in the folders given.
QStringList leftIn(const QString &folder, const QString &runs)
{
    return marksIn(folder) + QDir(runs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
}

// Copies the file, or the folder with its files, at from to to.
void copyEntry(const QString &from, const QString &to)
{
    if (!QFileInfo(from).isDir()) {
        ASSERT_TRUE(QFile::copy(from, to));
        return;
    }
    ASSERT_TRUE(QDir().mkdir(to));
    for (const QString &name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name));
}

// The shares' steps at each point of a mark's making, joining or removal, while the object lives.
class MarkPoints {
public:
    explicit MarkPoints(std::function<void(const char *)> step)
    {
        ShareLook look = setShareLook({});
        previous_ = look.markPoint;
        look.markPoint = std::move(step);
        setShareLook(look);
    }
    ~MarkPoints()
    {
        ShareLook look = setShareLook({});
        look.markPoint = previous_;
        setShareLook(look);
    }
    MarkPoints(const MarkPoints &) = delete;
    MarkPoints &operator=(const MarkPoints &) = delete;

private:
    std::function<void(const char *)> previous_;
};

}   // namespace

// A run killed at any point of making its mark or of removing it at its end leaves the folder so
// that the next start of the same computer and mount joins without a question (no empty mark it
// would tell as another computer's), and once that run has ended nothing of either mark is left:
// no scratch, no mark taken aside (an earlier version's stopped removal left one too), no lock.
TEST(SharedMarks, AMarkAppearsWholeOrNotAtAll)
{
    bool killed = true;
    for (int point = 0; killed; ++point) {
        SCOPED_TRACE(testing::Message() << "killed at point " << point);
        QTemporaryDir dir;
        const QString d = dir.path();
        ShareMount mount(d);
        put(d + QStringLiteral("/.vnt-computer.gone-1f"), "host=rechner-b\nmade=1f\n");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kKilledRun),
                   d + QLatin1Char('|') + mount.runs.path() + QLatin1Char('|') + QString::number(point));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=SharedMarks.DISABLED_KilledRun")});
        ASSERT_TRUE(child.waitForFinished(60000));
        killed = child.exitStatus() == QProcess::CrashExit;
        ASSERT_TRUE(killed || child.exitCode() == 0);
        {
            SharedFolder next(d);
            EXPECT_TRUE(next.joined());
            EXPECT_FALSE(next.other());
        }
        EXPECT_EQ(leftIn(d, mount.runs.path()), QStringList());
        ASSERT_LT(point, 20) << "the run was never left unkilled";
    }
}

// Run by the test above: a run of this computer's that makes its mark and leaves, killed at the
// point it is told.
TEST(SharedMarks, DISABLED_KilledRun)
{
    const QStringList told = qEnvironmentVariable(kKilledRun).split(QLatin1Char('|'));
    ASSERT_EQ(told.size(), 3);
    ShareMount mount(told[0]);
    ShareLook look = setShareLook({});
    look.runs = told[1];
    int points = 0;
    look.markPoint = [&, killAt = told[2].toInt()](const char *) {
        if (points++ == killAt)
            ::raise(SIGKILL);
    };
    setShareLook(look);
    SharedFolder run(told[0]);
    ASSERT_TRUE(run.joined());
}

// Three computers at one instant on a share that refuses RENAME_NOREPLACE and says EPERM for a
// mark that is there (sshfs): computer A's run ends while a user of computer B, told A's mark,
// says the program has ended there, and computer C starts; B then starts anew. Wherever in A's
// removal that happens, at most one computer works in the folder, each that works keeps its mark,
// and once all have ended no mark is left and nothing beside it.
TEST(SharedMarks, ThreeComputersAtOneInstant)
{
    const ThisComputer computerC{QStringLiteral("rechner-c"), "machine-c", "boot-c1", "mnt:[1] pid:[2]"};
    for (int at = 0; at < 4; ++at) {
        SCOPED_TRACE(testing::Message() << "at A's point " << at);
        QTemporaryDir dir;
        const QString d = dir.path();
        ShareMount mount(d);
        ShareLook look = setShareLook({});
        look.placeMark = [](int folder, const char *from, const char *to) {
            const int rc = ::renameat(folder, from, folder, to);
            if (rc != 0 && (errno == EEXIST || errno == ENOTEMPTY))
                errno = EPERM;
            return rc;
        };
        setShareLook(look);
        FileCallsScope sshfs({.rename = [](const char *from, const char *to, unsigned flags) {
            if (flags != 0) {
                errno = EINVAL;
                return -1;
            }
            return ::rename(from, to);
        }});
        auto a = std::make_unique<SharedFolder>(d);
        ASSERT_TRUE(a->joined());
        mount.computer = kComputerB;
        const std::optional<OtherComputer> told = SharedFolder(d).other();
        ASSERT_TRUE(told);
        std::vector<std::unique_ptr<SharedFolder>> others;
        const auto start = [&](const ThisComputer &computer) {
            mount.computer = computer;
            others.push_back(std::make_unique<SharedFolder>(d));
        };
        int points = 0;
        bool busy = false;
        {
            MarkPoints steps([&](const char *) {
                if (busy)
                    return;
                busy = true;
                if (points == at) {
                    SharedFolder::removeMark(*told);
                    start(computerC);
                } else if (points == at + 1) {
                    start(kComputerB);
                }
                ++points;
                busy = false;
            });
            a.reset();
        }
        if (points <= at) {
            SharedFolder::removeMark(*told);
            start(computerC);
        }
        if (points <= at + 1)
            start(kComputerB);
        int working = 0;
        for (const auto &run : others) {
            EXPECT_TRUE(!run->joined() || run->stillMarked()) << "a mark set aside";
            working += run->joined();
        }
        EXPECT_EQ(working, 1);
        others.clear();
        EXPECT_EQ(leftIn(d, mount.runs.path()), QStringList());
    }
}

// Two runs that make their marks at one instant: the one whose mark the share put in place first
// keeps it. A run of the same computer joins it, and the last of them to end removes it; a run of
// another computer, which cleared the first one's mark under way as one a killed run left (its
// lock lies on the other computer), stays out, told which computer works there.
TEST(SharedMarks, TwoRunsAtOneInstant)
{
    for (const bool sameComputer : {true, false}) {
        SCOPED_TRACE(sameComputer ? "the same computer" : "another computer");
        QTemporaryDir dir, runsOfB;
        const QString d = dir.path();
        ShareMount mount(d);
        const auto on = [&](const ThisComputer &computer) {
            mount.computer = computer;
            ShareLook look = setShareLook({});
            look.runs = computer.machine == kComputerA.machine ? mount.runs.path() : runsOfB.path();
            setShareLook(look);
        };
        std::unique_ptr<SharedFolder> second;
        std::unique_ptr<SharedFolder> first;
        {
            bool started = false;
            MarkPoints steps([&](const char *point) {
                if (!started && qstrcmp(point, "written") == 0) {
                    started = true;
                    on(sameComputer ? kComputerA : kComputerB);
                    second = std::make_unique<SharedFolder>(d);
                    on(kComputerA);
                }
            });
            first = std::make_unique<SharedFolder>(d);
        }
        ASSERT_TRUE(second);
        EXPECT_EQ(first->joined(), sameComputer);
        EXPECT_TRUE(second->joined());
        EXPECT_TRUE(second->stillMarked());
        EXPECT_EQ(marksIn(d), QStringList{QStringLiteral(".vnt-computer")});
        if (!sameComputer) {
            ASSERT_TRUE(first->other());
            EXPECT_EQ(first->other()->host, QStringLiteral("rechner-b"));
        }
        on(sameComputer ? kComputerA : kComputerB);
        second.reset();
        on(kComputerA);
        EXPECT_EQ(marksIn(d).isEmpty(), !sameComputer) << "left to the run that goes on";
        first.reset();
        EXPECT_EQ(leftIn(d, mount.runs.path()) + leftIn(d, runsOfB.path()), QStringList());
    }
}

// Another user writes this computer's own mark back once its run has ended, and holds the lock of
// the run it names alone, or puts what is no lock in its place (a pipe, a link, a folder). No
// process of that run goes on: the start makes a mark of its own at once, without waiting on what
// another user holds, following a link or opening what may block, and leaves that user's file as
// it is.
TEST(SharedMarks, AForgedMarkOfThisComputerKeepsNoStartWaiting)
{
    enum Forgery { HeldAlone, Pipe, Link, Folder };
    for (const Forgery forgery : {HeldAlone, Pipe, Link, Folder}) {
        SCOPED_TRACE(testing::Message() << "forgery " << forgery);
        QTemporaryDir dir, elsewhere;
        const QString d = dir.path();
        ShareMount mount(d);
        QByteArray mark;
        {
            SharedFolder run(d);
            ASSERT_TRUE(run.joined());
            mark = markIn(d);
            copyEntry(markPath(d), elsewhere.filePath("mark"));
        }
        copyEntry(elsewhere.filePath("mark"), markPath(d));
        const QByteArray lock = QFile::encodeName(mount.runs.path()) + "/vantrel-run-" + markField(mark, "made");
        const QByteArray held = forgery == Link ? QFile::encodeName(elsewhere.filePath("held")) : lock;
        int holder = -1;
        if (forgery == HeldAlone || forgery == Link) {
            holder = ::open(held.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0444);
            ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        }
        if (forgery == Pipe)
            ASSERT_EQ(::mkfifo(lock.constData(), 0644), 0);
        if (forgery == Link)
            ASSERT_EQ(::symlink(held.constData(), lock.constData()), 0);
        if (forgery == Folder)
            ASSERT_EQ(::mkdir(lock.constData(), 0755), 0);
        if (::geteuid() == 0)
            ::lchown(lock.constData(), OtherUser::kId, OtherUser::kId);
        struct stat before {};
        ASSERT_EQ(::lstat(lock.constData(), &before), 0);
        {
            SharedFolder again(d);
            EXPECT_TRUE(again.joined());
            EXPECT_NE(markField(markIn(d), "made"), markField(mark, "made")) << "a mark of its own";
        }
        EXPECT_EQ(marksIn(d), QStringList());
        struct stat after {};
        ASSERT_EQ(::lstat(lock.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (holder >= 0)
            ::close(holder);
    }
}

// A mark that is another at every look (another program or user makes and removes it without end)
// keeps the run out of the folder with a text that says so and names it, never a bare error.
TEST(SharedMarks, AMarkThatChangesAtEveryLookIsNamed)
{
    LocaleScope german(QLocale::German);
    QTemporaryDir dir;
    const QString d = dir.path();
    ShareMount mount(d);
    ShareLook look = setShareLook({});
    look.placeMark = [](int, const char *, const char *) {
        errno = EEXIST;
        return -1;
    };
    setShareLook(look);
    SharedFolder shared(d);
    ASSERT_FALSE(shared.joined());
    try {
        shared.raiseError();
        FAIL() << "no error raised";
    } catch (const VbError &e) {
        EXPECT_TRUE(e.description.startsWith(QStringLiteral("Die Markierung %1, die sagt, welcher Rechner im Ordner %2 "
                                                            "arbeitet, war bei jedem Blick eine andere")
                                                 .arg(markPath(d), d)))
            << e.description.toStdString();
    }
    EXPECT_EQ(leftIn(d, mount.runs.path()), QStringList());
}

// The end of a run removes the locks of this user's runs that did not end cleanly, those no
// process holds; a lock a process holds, another user's file, a pipe, a link and its file stay,
// and nothing there is opened that may block.
TEST(SharedMarks, TheLocksOfRunsThatDidNotEndCleanlyGo)
{
    QTemporaryDir dir, elsewhere;
    const QString d = dir.path();
    ShareMount mount(d);
    const QString runs = mount.runs.path();
    const auto lock = [&](const char *token) { return QFile::encodeName(runs) + "/vantrel-run-" + token; };
    ASSERT_TRUE(put(QFile::decodeName(lock("a1")), {}));
    ASSERT_TRUE(put(QFile::decodeName(lock("a2")), {}));
    const int holder = ::open(lock("a2").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);
    ASSERT_EQ(::mkfifo(lock("a4").constData(), 0644), 0);
    ASSERT_TRUE(put(elsewhere.filePath("target"), {}));
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.filePath("target")).constData(), lock("a5").constData()), 0);
    ASSERT_TRUE(put(runs + QStringLiteral("/kein-lauf"), {}));
    QStringList stay{QStringLiteral("kein-lauf"), QStringLiteral("vantrel-run-a2"), QStringLiteral("vantrel-run-a4"),
                     QStringLiteral("vantrel-run-a5")};
    if (::geteuid() == 0) {
        ASSERT_TRUE(put(QFile::decodeName(lock("a3")), {}));
        ASSERT_EQ(::chown(lock("a3").constData(), OtherUser::kId, OtherUser::kId), 0);
        stay << QStringLiteral("vantrel-run-a3");
    }
    stay.sort();
    {
        SharedFolder run(d);
        ASSERT_TRUE(run.joined());
    }
    EXPECT_EQ(QDir(runs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), stay);
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath("target")));
    ::close(holder);
}
