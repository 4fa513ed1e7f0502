// The engine's structure check of a whole database file, spread over the processor's cores: a
// large project's check is processor work that would otherwise be the longest part of the
// start-up.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

struct sqlite3;

namespace vnt::db {

// The defects the engine's quick check finds in the database open on db (the first few, and how
// many more), or "" when it finds none. db holds a read transaction for the whole call (begun
// here when it holds none), and every connection the check opens beside it begins its own read
// before `begun` is called; `mapped` maps the file whole on them, as on db. In rollback mode db's
// read keeps every writer out, so that they all read db's state. In WAL mode a writer may commit
// beside db's read, and a read begun after that commit reads it: there the check is spread only
// where the caller keeps every writer from committing from before db's read until `begun` (which
// it then gives); without it a file in WAL mode goes through the single check.
//
// Each table is checked with its indexes on a connection of its own, several at a time, and
// every page of the file is accounted for once: in a table's or index's tree, or in the free
// list. That is what the single check of the whole file does; a file the split check cannot
// take apart (pointer-map pages of an auto-vacuum file, a schema that cannot be read), or that
// a connection beside db cannot begin to read at once (a writer waiting for the file keeps new
// readers out), goes through the single check on db.
// A file smaller than some megabytes goes through the single check, which costs it less. A
// defect the split check finds is told as the single check tells it: the first few defects it
// lists and the count of the rest, the same for a file checked whole or split.
QString structureDefect(sqlite3 *db, bool mapped, const std::function<void()> &begun = {});

// Lets db read its main file through a mapping of the whole file: pages the system holds in
// memory already are read where they are instead of being copied once more.
void mapWholeFile(sqlite3 *db);

// Whether the check of a file of that many bytes is spread over several connections.
bool checkIsSplit(qint64 bytes);

// For tests: the file size from which the check is split; returns the size it replaces.
qint64 setSplitCheckFrom(qint64 bytes);

} // namespace vnt::db
