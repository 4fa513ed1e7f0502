// The engine's removal of a database's journal and log, through the program's own call for it
// (removeFile, platform/ScratchFile.h), so that a share that still holds a file for a moment after
// its last close does not fail the commit that removes the journal.
#pragma once

struct sqlite3_vfs;

namespace vnt::db {

// Puts the program's removal in place of the system layer's: done once, before any connection is
// opened, since the engine reads its table of system calls without a lock.
void routeEngineUnlink(sqlite3_vfs *systemLayer);

}   // namespace vnt::db
