// Waiting for a database file that another session or program holds locked: the engine asks
// again and again while the wait lasts; each time the wait is shown to the user, and past its
// limit the engine gives up and the caller tells the file as held.
#pragma once

#include <QString>

struct sqlite3;

namespace vnt::db {

struct BusyWait {
    QString file;          // named to the user while the wait lasts
    int limitMs = 30000;   // how long one wait may last
};

// Lets db wait for a locked file as wait says; wait must stay where it is while db is used.
void waitWhenBusy(sqlite3 *db, const BusyWait *wait);

// The count-th time a wait finds the file still locked: waits a little and returns true, or
// returns false once the wait has lasted its limit. The engine's handler above, and for locks
// taken by hand.
bool waitAgain(const BusyWait &wait, int count);

// The limit of a wait whose own is ownMs: a test's, when it set one (setBusyWaitLimit).
int busyLimit(int ownMs);

} // namespace vnt::db
