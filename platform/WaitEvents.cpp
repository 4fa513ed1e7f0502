// The window system's events during a wait for a locked file: the window repaints and answers
// the desktop's pings, while nothing the user does, no timer and no posted call runs inside the
// wait. The toolkit's loop runs them all at once; where it runs on GLib's loop (the toolkit's
// own build on Linux), its source of posted calls is kept back for the span of the wait: it is
// put below a source of ours that is always ready, which GLib's loop, dispatching only the most
// urgent of the ready sources, then serves instead. The window system's sources stay above both.
// GLib is reached through the symbols the toolkit has already loaded; without them a wait runs
// no events at all, as it did before.
#include "system.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <dlfcn.h>

#include <cstring>
#include <utility>
#include <vector>

namespace vnt::sys {

namespace {

// ---------------------------------------------------------------- GLib, as loaded by the toolkit

struct GSource;
struct GMainContext;
using GSourceFunc = int (*)(void *);
struct GSourceFuncs {
    int (*prepare)(GSource *, int *timeout);
    int (*check)(GSource *);
    int (*dispatch)(GSource *, GSourceFunc, void *);
    void (*finalize)(GSource *);
    GSourceFunc closureCallback;
    void (*closureMarshal)();
};

struct Glib {
    GSource *(*findById)(GMainContext *, unsigned) = nullptr;
    const char *(*name)(GSource *) = nullptr;
    int (*priority)(GSource *) = nullptr;
    void (*setPriority)(GSource *, int) = nullptr;
    GSource *(*newSource)(GSourceFuncs *, unsigned) = nullptr;
    unsigned (*attach)(GSource *, GMainContext *) = nullptr;
    void (*destroy)(GSource *) = nullptr;
    GSource *(*ref)(GSource *) = nullptr;
    void (*unref)(GSource *) = nullptr;
    GSource *posted = nullptr;   // the toolkit's source of posted events on this thread's loop

    template <class F>
    static bool find(F &f, const char *symbol)
    {
        f = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, symbol));
        return f != nullptr;
    }

    Glib()
    {
        const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib"))
            return;
        if (!find(findById, "g_main_context_find_source_by_id") || !find(name, "g_source_get_name")
            || !find(priority, "g_source_get_priority") || !find(setPriority, "g_source_set_priority")
            || !find(newSource, "g_source_new") || !find(attach, "g_source_attach") || !find(destroy, "g_source_destroy")
            || !find(ref, "g_source_ref") || !find(unref, "g_source_unref"))
            return;
        // The application's thread runs the default context; its sources are made as it starts.
        for (unsigned id = 1; id < 100000 && !posted; ++id)
            if (GSource *s = findById(nullptr, id); s && name(s) && std::strcmp(name(s), "[Qt] GPostEventSource") == 0)
                posted = ref(s);
    }
};

Glib &glib()
{
    static Glib g;
    return g;
}

int alwaysReady(GSource *, int *timeout)
{
    *timeout = 0;
    return 1;
}
int ready(GSource *) { return 1; }
int nothing(GSource *, GSourceFunc, void *) { return 1; }
GSourceFuncs g_screen = {alwaysReady, ready, nothing, nullptr, nullptr, nullptr};

// Keeps the posted calls back while it lives; false where it cannot.
class PostedCallsKept {
public:
    PostedCallsKept()
    {
        Glib &g = glib();
        if (!g.posted)
            return;
        before_ = g.priority(g.posted);
        // GLib's default priority is 0, the window system's sources' and the posted calls'.
        screen_ = g.newSource(&g_screen, 512);
        g.setPriority(screen_, before_ + 100);
        g.attach(screen_, nullptr);
        g.setPriority(g.posted, before_ + 200);
    }
    ~PostedCallsKept()
    {
        if (!screen_)
            return;
        Glib &g = glib();
        g.setPriority(g.posted, before_);
        g.destroy(screen_);
        g.unref(screen_);
    }
    PostedCallsKept(const PostedCallsKept &) = delete;
    PostedCallsKept &operator=(const PostedCallsKept &) = delete;
    explicit operator bool() const { return screen_ != nullptr; }

private:
    GSource *screen_ = nullptr;
    int before_ = 0;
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
