// A database in WAL mode whose shared memory lies where the file system may refuse a page written
// there its room (db::sharedMemoryRoomUnsure): the engine gets that shared memory for reading only,
// and what writes such a database holds it alone, the log's index in the engine's own memory, or
// takes it out of WAL mode where only this run writes it.
#pragma once

#include <QString>

struct sqlite3;

namespace vnt::db {

// Whether a write into the database at path has to hold it alone: it is in WAL mode (its header
// says so, or a log lies beside it) where its shared memory could not be given its room for sure.
bool writesAlone(const QString &path);
// Has db, opened and not read yet, hold its file alone from its first read to its close, without
// shared memory: no other session or program may have the file open meanwhile.
void holdAlone(sqlite3 *db);
// Raises the database at path held by another session or program for the whole wait (waited
// seconds) of a write that needed it alone, and what to do.
[[noreturn]] void raiseHeldForWriteAlone(const QString &path, int waitedSeconds);

}   // namespace vnt::db
