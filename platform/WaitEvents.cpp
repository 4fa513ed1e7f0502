// The window system's events during a wait for a locked file: the window repaints and answers
// the desktop's pings, while nothing the user does, no timer and no posted call runs inside the
// wait. The toolkit's loop runs them all at once; where it runs on GLib's loop (the toolkit's
// own build on Linux), its source of posted calls is kept back for the span of the wait: it is
// still asked whether anything woke the loop, which the window system's sources go by, but never
// found ready, so that GLib never runs it. That source is found by what it does, not by any name:
// a call posted as the application starts records the source GLib is running when the call
// runs. GLib is reached through the symbols the toolkit has already loaded; where there is no
// such loop, or the source was not found, a wait runs no events at all, and the test of the
// wait fails.
#include "system.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <dlfcn.h>

#include <utility>
#include <vector>

namespace vnt::sys {

namespace {

// ---------------------------------------------------------------- GLib, as loaded by the toolkit

struct GSource;
using GSourceFunc = int (*)(void *);
struct GSourceFuncs {
    int (*prepare)(GSource *, int *timeout);
    int (*check)(GSource *);
    int (*dispatch)(GSource *, GSourceFunc, void *);
    void (*finalize)(GSource *);
    GSourceFunc closureCallback;
    void (*closureMarshal)();
};
// The first members of GLib's GSource, as its header declares them.
struct GSourceHead {
    void *callbackData;
    void *callbackFuncs;
    GSourceFuncs *funcs;
};

struct Glib {
    GSource *(*current)() = nullptr;
    GSource *(*ref)(GSource *) = nullptr;
    GSource *candidate = nullptr;   // the source a first posted call ran from, until a second confirms it
    GSource *posted = nullptr;      // the toolkit's source of posted calls on the application's thread
    GSourceFuncs *postedFuncs = nullptr;
    GSourceFuncs kept{};   // the same, never ready
    int probes = 0;

    // Where the toolkit runs another loop, no source is running as a posted call runs, and none
    // is found.
    Glib()
    {
        current = reinterpret_cast<GSource *(*)()>(dlsym(RTLD_DEFAULT, "g_main_current_source"));
        ref = reinterpret_cast<GSource *(*)(GSource *)>(dlsym(RTLD_DEFAULT, "g_source_ref"));
        if (!ref)
            current = nullptr;
    }
};

Glib &glib()
{
    static Glib g;
    return g;
}

// Asked in its turn, the source tells the toolkit's window system sources that the loop was woken,
// as always; it only never runs.
int keptPrepare(GSource *s, int *timeout)
{
    glib().postedFuncs->prepare(s, timeout);
    return 0;
}
int keptCheck(GSource *s)
{
    glib().postedFuncs->check(s);
    return 0;
}

constexpr int kProbes = 8;

// Runs as a posted call: the source GLib runs it from is the toolkit's source of posted calls,
// once a second call confirms it. A call the toolkit ran outside GLib's loop (sent by hand) tells
// nothing, and another is posted.
void probePostedCalls()
{
    Glib &g = glib();
    if (g.posted || !g.current || ++g.probes > kProbes)
        return;
    GSource *now = g.current();
    if (now && now == g.candidate) {
        g.posted = g.ref(now);
        g.postedFuncs = reinterpret_cast<GSourceHead *>(now)->funcs;
        g.kept = *g.postedFuncs;
        g.kept.prepare = keptPrepare;
        g.kept.check = keptCheck;
        return;
    }
    g.candidate = now;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &probePostedCalls, Qt::QueuedConnection);
}

void postProbe()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &probePostedCalls, Qt::QueuedConnection);
}

// Keeps the posted calls back while it lives; false where it cannot.
class PostedCallsKept {
public:
    PostedCallsKept()
    {
        Glib &g = glib();
        if (!g.posted)
            return;
        reinterpret_cast<GSourceHead *>(g.posted)->funcs = &g.kept;
        kept_ = true;
    }
    ~PostedCallsKept()
    {
        if (kept_)
            reinterpret_cast<GSourceHead *>(glib().posted)->funcs = glib().postedFuncs;
    }
    PostedCallsKept(const PostedCallsKept &) = delete;
    PostedCallsKept &operator=(const PostedCallsKept &) = delete;
    explicit operator bool() const { return kept_; }

private:
    bool kept_ = false;
};

// ---------------------------------------------------------------- what the wait lets through

constexpr int kCloseRetryMs = 50;

struct PendingClose {
    QPointer<QWidget> window;
    int loopLevel = 0;   // the level of event loops the wait ran in: its command's own
};

std::vector<PendingClose> &pendingCloses()
{
    static std::vector<PendingClose> closes;
    return closes;
}

bool g_inside = false;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::ShortcutOverride: case QEvent::Shortcut:
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: case QEvent::Wheel: case QEvent::ContextMenu: case QEvent::InputMethod:
    case QEvent::NonClientAreaMouseButtonPress: case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick: case QEvent::NonClientAreaMouseMove:
    case QEvent::TouchBegin: case QEvent::TouchUpdate: case QEvent::TouchEnd: case QEvent::TouchCancel:
    case QEvent::TabletPress: case QEvent::TabletRelease: case QEvent::TabletMove:
    case QEvent::DragEnter: case QEvent::DragMove: case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The window of the program a close is aimed at: the window system's close comes to its window
// handle, another one to the widget itself.
QWidget *closedWindow(QObject *receiver)
{
    if (auto *w = qobject_cast<QWidget *>(receiver))
        return w->isWindow() ? w : nullptr;
    if (auto *handle = qobject_cast<QWindow *>(receiver))
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowHandle() == handle)
                return w;
    return nullptr;
}

void closeWhenBack();

void armCloseRetry() { QTimer::singleShot(kCloseRetryMs, QCoreApplication::instance(), &closeWhenBack); }

// A close asked for during a wait is made once the command that waited has returned, also when
// that command ended in a box: inside the box's loop the level is deeper than the command's.
void closeWhenBack()
{
    auto &closes = pendingCloses();
    if (closes.empty())
        return;
    if (g_inside || QThread::currentThread()->loopLevel() > closes.front().loopLevel) {
        armCloseRetry();
        return;
    }
    const std::vector<PendingClose> now = std::exchange(closes, {});
    for (const PendingClose &c : now)
        if (c.window)
            c.window->close();
}

class DuringWait : public QObject {
protected:
    bool eventFilter(QObject *receiver, QEvent *e) override
    {
        // Typed or clicked into a window the command may have changed or closed by its end.
        if (isUserInput(e->type()))
            return true;
        if (e->type() != QEvent::Close)
            return false;
        if (QWidget *w = closedWindow(receiver)) {
            auto &closes = pendingCloses();
            const bool first = closes.empty();
            bool known = false;
            for (const PendingClose &c : closes)
                known = known || c.window == w;
            if (!known)
                closes.push_back({w, QThread::currentThread()->loopLevel()});
            if (first)
                armCloseRetry();
        }
        return true;
    }
};

} // namespace

Q_COREAPP_STARTUP_FUNCTION(postProbe)

void prepareWaits()
{
    for (int pass = 0; pass <= kProbes && glib().current && !glib().posted; ++pass)
        QCoreApplication::processEvents();
}

WindowSystemDuringWait::WindowSystemDuringWait()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || g_inside || QThread::currentThread() != app->thread())
        return;
    filter_ = new DuringWait;
    app->installEventFilter(filter_);
    g_inside = true;
}

WindowSystemDuringWait::~WindowSystemDuringWait()
{
    if (!filter_)
        return;
    QCoreApplication::instance()->removeEventFilter(filter_);
    delete filter_;
    g_inside = false;
}

void WindowSystemDuringWait::run()
{
    if (!filter_)
        return;
    const PostedCallsKept kept;
    if (kept)
        QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers | QEventLoop::ExcludeSocketNotifiers);
}

} // namespace vnt::sys
