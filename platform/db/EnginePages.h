// The pages of a database exactly as a connection's read transaction holds them, copied and
// fingerprinted through the engine's own backup: the engine alone decides which state that is
// (in WAL mode, which of the log's commits belong to it), never a reader of the file of ours.
#pragma once

#include <QString>
#include <QtGlobal>

struct sqlite3;

namespace vnt::db {

// Copies every page of the main database open on source, which holds a read transaction, into
// the empty file at scratch, a few pages at a time, and returns the version of their contents
// (see contentVersion): a hash of the pages, the same for any copy of them, and the same for the
// database this copy is later written into through the engine. The file is not flushed. A write
// that fails returns -1 with the system's error number in writeError; pages that cannot be read
// raise DatabaseError.
qint64 copyEnginePages(sqlite3 *source, const QString &scratch, int *writeError);

// The version of those pages alone; nothing is written anywhere.
qint64 enginePagesVersion(sqlite3 *source);

} // namespace vnt::db
