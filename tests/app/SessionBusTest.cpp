// The session bus opened at the start of the run: where the system gives no thread (a limit on
// the user's threads), the run goes on without it instead of waiting for the toolkit's connection
// thread that never started. Each opening is a process of its own, the first use of the bus in it.
#include "app/SessionBus.h"
#include "common/OtherUser.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The child's answer: "opened", "closed", or what went wrong: a child that ends other than as any
// run ends (a sanitized build's report of a leak or a memory error among them) went wrong.
// noBus: a display without a session bus, whose address the bus library then asks a program of
// the display's for.
QString openedInChild(bool threadsLimited, bool noBus = false)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTREL_SESSION_BUS_CHILD"),
               threadsLimited ? QStringLiteral("limited") : QStringLiteral("free"));
    QTemporaryDir runtime;
    if (noBus) {
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":9876"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    }
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SessionBus.Child")});
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        return QStringLiteral("hangs");
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const qsizetype at = out.indexOf(QLatin1String("BUS: "));
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || at < 0)
        return QStringLiteral("died: ") + out;
    return out.mid(at + 5).section(QLatin1Char('\n'), 0, 0);
}

}   // namespace

TEST(SessionBus, IsOpenedWhereItsThreadStartsAndLeftClosedWhereNoneCan)
{
    EXPECT_EQ(openedInChild(false).toStdString(), "opened");
    EXPECT_EQ(openedInChild(false, true).toStdString(), "opened");
    const QString limited = openedInChild(true);
    if (limited.startsWith(QLatin1String("skipped")))
        GTEST_SKIP() << limited.toStdString();
    EXPECT_EQ(limited.toStdString(), "closed");
}

// Run by the test above as a process of its own; does nothing when run otherwise.
TEST(SessionBus, Child)
{
    const QByteArray request = qgetenv("VANTREL_SESSION_BUS_CHILD");
    if (request.isEmpty())
        GTEST_SKIP() << "run by IsOpenedWhereItsThreadStartsAndLeftClosedWhereNoneCan";
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NPROC, &before), 0);
    const bool limited = request == "limited";
    if (limited) {
        // The limit binds no process of root's: the process becomes another user's for the
        // opening, keeping the way back to root to end the run as any other.
        if (geteuid() == 0 && setresuid(vnt::test::OtherUser::kId, vnt::test::OtherUser::kId, 0) != 0) {
            std::printf("BUS: skipped, no other user to become\n");
            return;
        }
        // The user has this process at least: no other can start.
        const rlimit none{1, before.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_NPROC, &none), 0);
    }
    const bool opened = vnt::openSessionBus();
    if (limited) {
        setresuid(0, 0, 0);
        setrlimit(RLIMIT_NPROC, &before);
    }
    std::printf("BUS: %s\n", opened ? "opened" : "closed");
    std::fflush(stdout);
}
