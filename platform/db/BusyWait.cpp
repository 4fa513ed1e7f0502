// The engine's busy handler of every connection of the program: the waits grow from a
// millisecond to a tenth of a second, as the engine's own, so that a lock held for an instant
// costs an instant and a long one costs no processor time; from the first fifth of a second on,
// the wait is shown.
#include "BusyWait.h"
#include "../HeldFiles.h"
#include "../system.h"
#include "Database.h"

#include <sqlite3.h>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <utility>

namespace vnt::db {

namespace {

constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
constexpr int kShownFromMs = 200;
// A wait that looks often is shown no more often than this: each showing lets the window
// system's events run.
constexpr int kShownEveryMs = 50;

std::atomic<int> &testLimit()
{
    static std::atomic<int> ms{-1};
    return ms;
}

struct TestClock {
    std::mutex lock;
    WaitClock clock;
};

TestClock &testClock()
{
    static TestClock c;
    return c;
}

std::atomic<bool> g_testClock{false};

// Called by the engine, through which nothing may be thrown: a wait that cannot be shown for
// want of memory ends, and the statement fails as busy.
int onBusy(void *arg, int count) noexcept
{
    try {
        return waitAgain(*static_cast<const BusyWait *>(arg), count) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace

qint64 waitClock()
{
    if (g_testClock.load()) {
        TestClock &t = testClock();
        const std::lock_guard<std::mutex> hold(t.lock);
        if (t.clock)
            return t.clock();
    }
    static const QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return since.elapsed();
}

WaitClock setWaitClock(WaitClock clock)
{
    TestClock &t = testClock();
    const std::lock_guard<std::mutex> hold(t.lock);
    g_testClock.store(bool(clock));
    return std::exchange(t.clock, std::move(clock));
}

bool waitAgain(const BusyWait &wait, int count)
{
    // A file the command found held past a wait already is looked at once more, not waited for.
    if (count == 0 && held::noSecondWait(wait.file))
        return false;
    const qint64 now = waitClock();
    if (count == 0) {
        wait.began = now;
        wait.shownAt = -1;
    }
    const int limit = wait.ownLimit ? wait.limitMs : busyLimit(wait.limitMs);
    const qint64 waited = now - wait.began;
    if (waited >= limit) {
        held::waitedToTheLimit(wait.file);
        return false;
    }
    const int step = wait.lookMs > 0 ? wait.lookMs : kDelays[std::min<size_t>(size_t(count), std::size(kDelays) - 1)];
    if (waited >= kShownFromMs && (wait.shownAt < 0 || waited - wait.shownAt >= kShownEveryMs)) {
        wait.shownAt = waited;
        sys::tellWait(wait.file, int(waited), limit);
    }
    sys::Sleep(int(std::min<qint64>(step, limit - waited)));
    return true;
}

void waitWhenBusy(sqlite3 *db, const BusyWait *wait)
{
    sqlite3_busy_handler(db, onBusy, const_cast<BusyWait *>(wait));
}

int busyLimit(int ownMs)
{
    const int test = testLimit().load();
    return test >= 0 ? test : ownMs;
}

int setBusyWaitLimit(int ms) { return testLimit().exchange(ms); }

} // namespace vnt::db
