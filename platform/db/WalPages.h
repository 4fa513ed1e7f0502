// The pages of a database in WAL mode as the engine reads them: a page comes from the log where
// the log holds a committed newer state of it, else from the file. Only the database layer
// reads them this way; everything else goes through the engine.
#pragma once

#include <QString>
#include <QtGlobal>

struct sqlite3;

namespace vnt::db {

// Reads every page of the database open on db, which is in WAL mode and holds a read
// transaction, and returns the version of its contents (see contentVersion): a hash of its
// pages, the same for a copy of them. out, when not -1, is a descriptor the pages are written
// to as well, each at its place, the file ending after the last; a write that fails stops the
// reading and returns -1 with the system's error number in writeError. A megabyte of pages at
// a time is read (on a few threads), so that what is held does not grow with the file. Raises
// DatabaseError when the pages cannot be read, or kept changing while they were read.
qint64 readWalPages(sqlite3 *db, const QString &path, int out = -1, int *writeError = nullptr);

} // namespace vnt::db
