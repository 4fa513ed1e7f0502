// A unit of work on a database that other sessions write unit after unit at the same time (two
// users exporting records into one project). The engine's own wait for the write lock gives up
// after the connection's timeout, even while the others never stopped: one unit after the other,
// each took the lock again in the instant it was free. This wait goes on as long as the others go
// on committing, and gives up only when the file stayed locked with nothing committed there for
// the whole timeout: then another session or program holds it, and the caller says so plainly.
#pragma once

#include "../db/Database.h"

#include <functional>
#include <optional>

namespace vnt::db {

// Begins unit on cnn with the write lock (TransactionScope::Lock::AtBegin) once it is this
// session's turn. waiting is told true when a wait for another writer begins, so that the window
// can say so, and false when it ends. False, with no unit, when the file stayed locked for the
// connection's timeout with nothing committed; any other failure raises as the unit's beginning does.
bool beginInTurn(std::optional<TransactionScope> &unit, Connection &cnn,
                 const std::function<void(bool waiting)> &waiting = {});
// What the user is told when it gave up: the file, held by another, and for how long.
QString stayedLockedText(const Connection &cnn, bool english);

}   // namespace vnt::db
