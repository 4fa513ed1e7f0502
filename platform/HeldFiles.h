// A database another session or program held past the wait, as the one failure it is: told
// once, and not waited for again where a command goes on by itself after the step that met it
// (a page's redraw after its dialog, a list read again after a copy, the pages after an
// evaluation).
#pragma once

#include <QString>

#include <cstddef>
#include <memory>

namespace vnt {

struct Failure;

// While one lives (nested ones count as the outermost), every file a wait gave up on is noted
// with the failure it was raised as: what the command met from here on.
class HeldSince {
public:
    HeldSince();
    ~HeldSince();
    HeldSince(const HeldSince &) = delete;
    HeldSince &operator=(const HeldSince &) = delete;

private:
    friend class NoSecondWait;
    std::size_t from_;
};

// While one lives: a file a wait gave up on since `since` was made is looked at once more
// without waiting, and, still held, refused at once as that same failure, which guards, the
// column accessor and beginWholeRead tell only where its step kept quiet about it.
class NoSecondWait {
public:
    explicit NoSecondWait(const HeldSince &since);
    ~NoSecondWait();
    NoSecondWait(const NoSecondWait &) = delete;
    NoSecondWait &operator=(const NoSecondWait &) = delete;

private:
    std::size_t before_;
};

// Both for a piece of work that asks the user nothing on its way (a window's load, a command
// that loads pages): each file it finds held past the wait is waited for once.
class OneWaitPerFile {
public:
    OneWaitPerFile() : once_(since_) {}

private:
    HeldSince since_;
    NoSecondWait once_;
};

namespace held {

// For the wait: whether a wait for path gives up at once (a NoSecondWait says so), and that a
// wait for it ran to its limit.
bool noSecondWait(const QString &path);
void waitedToTheLimit(const QString &path);

// The failure a held path is raised as (number err::DatabaseHeld): the one it was raised as
// before where no second wait is made for it, else a new one with this title and text.
std::shared_ptr<Failure> failureOf(const QString &path, const QString &title, const QString &description);

}   // namespace held

}   // namespace vnt
