// The engine's busy handler of every connection of the program: the waits grow from a
// millisecond to a tenth of a second, as the engine's own, so that a lock held for an instant
// costs an instant and a long one costs no processor time; from the first fifth of a second on,
// the wait is shown.
#include "BusyWait.h"
#include "Database.h"
#include "../system.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <numeric>
#include <thread>

namespace vnt::db {

namespace {

constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
constexpr int kShownFromMs = 200;

std::atomic<int> &testLimit()
{
    static std::atomic<int> ms{-1};
    return ms;
}

// How long the waits before the count-th have lasted.
int waitedBefore(int count)
{
    constexpr int n = int(std::size(kDelays));
    const int steps = std::min(count, n);
    return std::accumulate(kDelays, kDelays + steps, 0) + std::max(0, count - n) * kDelays[n - 1];
}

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

bool waitAgain(const BusyWait &wait, int count)
{
    const int limit = busyLimit(wait.limitMs);
    const int waited = waitedBefore(count);
    if (waited >= limit)
        return false;
    const int delay = std::min(kDelays[std::min<size_t>(size_t(count), std::size(kDelays) - 1)], limit - waited);
    if (waited >= kShownFromMs)
        sys::tellWait(wait.file, waited, limit);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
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
