#include "threads.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

namespace vnt::sys {

namespace {
std::atomic<int> refused{0};
}

void refuseThreadStarts(int count) { refused = count; }

bool startThread(std::thread &t, std::function<void()> f)
{
    for (int left = refused.load(); left > 0;)
        if (refused.compare_exchange_weak(left, left - 1))
            return false;
    try {
        t = std::thread(std::move(f));
        return true;
    } catch (const std::system_error &) {
    } catch (const std::bad_alloc &) {
    }
    return false;
}

void keepDrawingThreads()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    constexpr int kMost = 4;
    const int wanted = std::clamp(pool->maxThreadCount(), 1, kMost);
    // How many threads the system gives is found with threads of our own: one the pool cannot
    // start would keep its task for good, and the pool would wait for it when the run ends.
    int given = 0;
    {
        std::mutex m;
        std::condition_variable cv;
        bool go = false;
        std::thread probes[kMost];
        for (; given < wanted; ++given)
            if (!startThread(probes[given], [&] {
                    std::unique_lock<std::mutex> hold(m);
                    cv.wait(hold, [&] { return go; });
                }))
                break;
        {
            const std::lock_guard<std::mutex> hold(m);
            go = true;
        }
        cv.notify_all();
        for (int i = 0; i < given; ++i)
            probes[i].join();
    }
    if (given == 0)
        return;
    pool->setMaxThreadCount(given);
    pool->setExpiryTimeout(-1);
    // Their work is filling and scaling spans of pixels, which needs little stack: the address
    // space a full stack each would hold is left to the rest of the run.
    pool->setStackSize(1 << 20);
    // Each task holds its thread until all have one, so that each gets a thread of its own.
    const auto started = std::make_shared<QSemaphore>();
    const auto release = std::make_shared<QSemaphore>();
    for (int i = 0; i < given; ++i)
        pool->start([started, release] {
            started->release();
            release->acquire();
        });
    started->tryAcquire(given, 10000);
    release->release(given);
}

} // namespace vnt::sys
