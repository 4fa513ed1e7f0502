#include "app/SessionBus.h"

#include "platform/threads.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <atomic>

namespace vnt {

namespace {

std::atomic<bool> g_threadRefused{false};
QtMessageHandler g_previous = nullptr;

// The toolkit says so when it could not start a thread of its own, and goes on without it.
void watchThreadStarts(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("QThread::start")))
        g_threadRefused = true;
    if (g_previous)
        g_previous(type, context, message);
}

bool busThreadStarted()
{
    // Where no thread of ours starts now, the toolkit's would not either.
    std::thread probe;
    if (!sys::startThread(probe, [] {}))
        return false;
    probe.join();
    // A connection asked for by a name nobody opened makes the toolkit start its thread and
    // waits for nothing; whether the thread started is said while it is started.
    g_threadRefused = false;
    g_previous = qInstallMessageHandler(watchThreadStarts);
    {
        const QDBusConnection none(QStringLiteral("vnt-no-connection"));
    }
    qInstallMessageHandler(g_previous);
    return !g_threadRefused;
}

}   // namespace

bool openSessionBus()
{
    if (!busThreadStarted()) {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
        return false;
    }
    QDBusConnection::sessionBus();
    return true;
}

}   // namespace vnt
