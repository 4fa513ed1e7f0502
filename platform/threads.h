// Threads the program starts beside its own: where the system gives none (no room for another
// stack near the process's memory limit, a limit on threads), the work is done without it.
#pragma once

#include <functional>
#include <thread>

namespace vnt::sys {

// Starts f on a thread of its own into t; false, with t left without a thread, where none can
// be started. The caller then does f's work itself, or without it.
bool startThread(std::thread &t, std::function<void()> f);

// A thread started with startThread and joined when the object goes, however the scope is
// left: an exception that passes a joinable thread by would end the process.
class JoinedThread {
public:
    JoinedThread() = default;
    ~JoinedThread() { join(); }
    JoinedThread(const JoinedThread &) = delete;
    JoinedThread &operator=(const JoinedThread &) = delete;

    // Starts f on the thread; false where the system gives none.
    bool start(std::function<void()> f) { return startThread(t_, std::move(f)); }
    void join()
    {
        if (t_.joinable())
            t_.join();
    }

private:
    std::thread t_;
};

// Starts the threads the drawing shares out its larger fills and scalings to, and keeps them for
// the whole run. The toolkit would start them when it first needs them, and a thread it cannot
// start then (near the process's memory limit, as while a large project is opened) takes its
// share of the drawing with it: the drawing waits for it for good. Started at once, while there
// is room for them, as many as the system gives.
void keepDrawingThreads();

// For tests: the next `count` starts are refused as the system refuses a thread it has no
// room for.
void refuseThreadStarts(int count);

} // namespace vnt::sys
