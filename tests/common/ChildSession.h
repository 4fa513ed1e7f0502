// A session of the program in a process of its own: this test executable once more, running one
// DISABLED_ test of it that reads commands from its input a line at a time and answers each
// with a line starting "@". Several of them, told one start instant, really act at once.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>

namespace vnt::test {

// Waits until a wall-clock instant, so that processes told the same instant start together.
inline void sleepUntil(qint64 epochNs)
{
    const timespec at{time_t(epochNs / 1000000000), long(epochNs % 1000000000)};
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

// The wall-clock instant `ms` from now, in nanoseconds.
inline qint64 epochNsIn(int ms)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec + qint64(ms) * 1000000;
}

class ChildSession {
public:
    // `childTest` is the full name of the DISABLED_ test the process runs; it says "@ready"
    // when it takes commands.
    ChildSession(QString childTest, QProcessEnvironment env) : childTest_(std::move(childTest)), env_(std::move(env)) {}
    ~ChildSession()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    ChildSession(const ChildSession &) = delete;
    ChildSession &operator=(const ChildSession &) = delete;

    bool start()
    {
        p_.setProcessEnvironment(env_);
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p_.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + childTest_});
        return p_.waitForStarted() && report(60000) == QStringLiteral("ready");
    }
    void send(const QString &line)
    {
        p_.write(line.toUtf8() + '\n');
        p_.waitForBytesWritten();
    }
    // The next answer, without its mark; none when the session ends or says nothing in time.
    std::optional<QString> report(int ms)
    {
        const QDeadlineTimer deadline(ms);
        for (;;) {
            while (p_.canReadLine()) {
                const QByteArray line = p_.readLine().trimmed();
                if (line.startsWith('@'))
                    return QString::fromUtf8(line.mid(1));
            }
            if (p_.state() == QProcess::NotRunning || deadline.hasExpired())
                return std::nullopt;
            p_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }
    bool killed(int ms) { return p_.waitForFinished(ms) && p_.exitStatus() == QProcess::CrashExit; }
    // The session's exit code once it has ended; -1 when it did not end in time.
    int quit()
    {
        send(QStringLiteral("quit"));
        return p_.waitForFinished(60000) && p_.exitStatus() == QProcess::NormalExit ? p_.exitCode() : -1;
    }

private:
    QString childTest_;
    QProcessEnvironment env_;
    QProcess p_;
};

} // namespace vnt::test
