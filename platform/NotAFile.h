// Names that other users may fill: where the program wants a file of its own (a database, its
// journal or log, the run's lock), another user of a shared folder can put a named pipe, a
// folder, a link or a device instead. Whatever is no regular file there is refused, never opened
// in a way that could wait, and named in the one box the user sees, with what it is and whose.
#pragma once

#include <QString>
#include <sys/types.h>

namespace vnt {

// The text that names path as no regular file, with what lies there (a named pipe, a folder, a
// symbolic link, a socket, a device) and whose it is, or "" where path is a regular file or
// nothing at all. A link is looked at itself, or (followLink) at what it leads to: a link to a
// regular file or to nothing is "" then.
QString notAFileText(const QString &path, bool followLink);

// Raises err::PathFileAccessError with that text, as a failure of its kind, where path is something else than a regular
// file (a link followed); returns where it is one, or where nothing is there.
void raiseIfNotAFile(const QString &path);

// The same for the database at path (first what the door refused the engine there, as it refused
// it: a link of another user's on the way, a second name of another file) (a link followed, as the engine follows it)
// and for its journal, log and shared memory beside where it leads (looked at themselves: the engine follows no link
// there): the first of them that is no regular file, or "".
QString databaseFileInTheWay(const QString &path);

} // namespace vnt
