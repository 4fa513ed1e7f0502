// The files a command met held past the wait, and the one failure each was.
#include "HeldFiles.h"

#include "errors.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

namespace vnt {

namespace {

struct Held {
    QString path;
    std::shared_ptr<Failure> failure;   // what it was raised as; null until then
};

// Waits run on the window's thread and, for checks spread over the cores, on threads of their
// own: the notes are shared under a lock.
struct Notes {
    std::mutex lock;
    int marks = 0;
    std::vector<Held> held;
    std::size_t noSecondWaitFrom = std::numeric_limits<std::size_t>::max();
};

Notes &notes()
{
    static Notes n;
    return n;
}

// The latest note of path, or null.
Held *latest(Notes &n, const QString &path)
{
    for (std::size_t i = n.held.size(); i > 0; --i)
        if (n.held[i - 1].path == path)
            return &n.held[i - 1];
    return nullptr;
}

// The latest note of path where no second wait is made for it, or null.
Held *heldAgain(Notes &n, const QString &path)
{
    for (std::size_t i = n.held.size(); i > n.noSecondWaitFrom && i > 0; --i)
        if (n.held[i - 1].path == path)
            return &n.held[i - 1];
    return nullptr;
}

}   // namespace

HeldSince::HeldSince()
{
    Notes &n = notes();
    const std::lock_guard<std::mutex> hold(n.lock);
    ++n.marks;
    from_ = n.held.size();
}

HeldSince::~HeldSince()
{
    Notes &n = notes();
    const std::lock_guard<std::mutex> hold(n.lock);
    if (--n.marks == 0)
        n.held.clear();
}

NoSecondWait::NoSecondWait(const HeldSince &since)
{
    Notes &n = notes();
    const std::lock_guard<std::mutex> hold(n.lock);
    before_ = n.noSecondWaitFrom;
    n.noSecondWaitFrom = std::min(before_, since.from_);
}

NoSecondWait::~NoSecondWait()
{
    Notes &n = notes();
    const std::lock_guard<std::mutex> hold(n.lock);
    n.noSecondWaitFrom = before_;
}

namespace held {

bool noSecondWait(const QString &path)
{
    Notes &n = notes();
    const std::lock_guard<std::mutex> hold(n.lock);
    return heldAgain(n, path) != nullptr;
}

void waitedToTheLimit(const QString &path)
{
    Notes &n = notes();
    const std::lock_guard<std::mutex> hold(n.lock);
    if (n.marks > 0)
        n.held.push_back({path, nullptr});
}

std::shared_ptr<Failure> failureOf(const QString &path, const QString &title, const QString &description)
{
    Notes &n = notes();
    const std::lock_guard<std::mutex> hold(n.lock);
    if (const Held *again = heldAgain(n, path); again && again->failure)
        return again->failure;
    auto failure = std::make_shared<Failure>();
    failure->kind = FailureKind::Held;
    failure->number = err::DatabaseHeld;
    failure->title = title;
    failure->description = description;
    // What the wait that just gave up is raised as; a file told held without a wait of the
    // program's own is not noted.
    if (Held *last = latest(n, path); last && !last->failure)
        last->failure = failure;
    return failure;
}

}   // namespace held

}   // namespace vnt
