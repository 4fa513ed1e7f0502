// Waiting for a database file that another session or program holds locked: the engine asks
// again and again while the wait lasts; each time the wait is shown to the user, and past its
// limit the engine gives up and the caller tells the file as held.
#pragma once

#include <QString>

#include <functional>

struct sqlite3;

namespace vnt::db {

struct BusyWait {
    QString file;          // named to the user while the wait lasts
    int limitMs = 30000;   // how long one wait may last, by the clock
    int lookMs = 0;        // how often the file is looked at again; 0: soon at first, then more seldom
    bool ownLimit = false;   // true: limitMs, whatever limit a test set (setBusyWaitLimit)
    // The wait under way, by waitClock(): when it began, and when it was last shown.
    mutable qint64 began = 0;
    mutable qint64 shownAt = -1;
};

// Lets db wait for a locked file as wait says; wait must stay where it is while db is used.
void waitWhenBusy(sqlite3 *db, const BusyWait *wait);

// The count-th time a wait finds the file still locked (0 begins the wait): waits a little and
// returns true, or returns false once the limit has passed since the wait began. What counts is
// the time that passed, not the sleeps asked for: on a loaded machine each look takes longer.
// The engine's handler above, and for locks taken by hand.
bool waitAgain(const BusyWait &wait, int count);

// The limit of a wait whose own is ownMs: a test's, when it set one (setBusyWaitLimit).
int busyLimit(int ownMs);

// The clock every wait counts by, in milliseconds: the system's steady clock, or a test's
// (setWaitClock in Database.h).
qint64 waitClock();

} // namespace vnt::db
