// The program's own words for what kept a piece of work from a file, in the run's language: the
// file or folder, the cause, and what to do. Every failure the program classifies is told in these
// words wherever it arose, so that one kind reads alike in every command; no text of the engine or
// the system is shown alone (where one is kept, it follows in brackets as the cause's detail).
#pragma once

#include "errors.h"

#include <QString>
#include <sys/types.h>

namespace vnt::texts {

// The title of a failure's box.
QString title(FailureKind kind);

// What became of the work, said after a failure's cause.
enum class Outcome {
    NothingStored,    // a unit of work in a database: nothing of it is stored in part
    FileNotSaved,     // a file written whole or not at all: it was not saved
    NothingWritten,   // the work had written nothing yet
    Unsaid,           // the caller says it
};
QString outcome(Outcome outcome);

// --- held, memory, the device ---------------------------------------------------------------

// A database another session or program kept locked for more than `seconds`.
QString held(const QString &database, int seconds);
// No memory to do the work, `whatGerman`/`whatEnglish` naming it ("die Datenbank … zu prüfen",
// "check the database …"); nothing was changed.
QString memoryShortage(const QString &whatGerman, const QString &whatEnglish);
// The disk failed a write into the file (57), with what became of the work; detail, where given,
// is the engine's or the system's word for it.
QString deviceError(const QString &file, bool database, Outcome outcome, const QString &detail = {});
// The engine gave the write into the database up by itself; engineMessage is its detail.
QString engineGaveUp(const QString &database, const QString &engineMessage);

// --- no room --------------------------------------------------------------------------------

// The disk of the file has no room: the database (its journal or log, where file is one, named with
// the database) or the file cannot be written, with what became of the work and what to do.
QString noRoom(const QString &file, bool database, Outcome outcome);

// --- access -----------------------------------------------------------------------------------

// The owner's name of what lies at path (the name itself, not where a link leads), or "?".
QString ownerOf(const QString &path);
// The user's name, or the number where the system knows none.
QString ownerName(uid_t uid);

// This user may not read (or, not `reading`, write) the file at path, with its owner:
// "Dieser Benutzer darf <whatGerman> <path> (Eigentümer: ...) nicht lesen." whatGerman and
// whatEnglish name the file with its article ("die Sperre", "the lock").
QString accessRefused(const QString &whatGerman, const QString &whatEnglish, const QString &path, bool reading);
// A folder on the way to target that this user may not enter, with its owner and what to do.
QString folderClosed(const QString &folder, const QString &target);
// The file this user may not read (reading), or not write, or whose disk can only be read.
enum class FileRefusal { Reading, Writing, ReadOnlyDisk };
QString fileRefused(const QString &file, FileRefusal why);
// No file can be made in folder (EACCES, EPERM or EROFS in error): file was not written, or (forReading)
// the database file cannot even be read, since reading it writes there.
QString folderTakesNoFile(int error, const QString &folder, const QString &file, bool forReading);
// The folder's file system locks no file, which other sessions writing there rely on.
QString folderLocksNoFile(const QString &folder, const QString &file);
// The journal, log or shared memory `companion` of the database this user may not read (reading)
// or not write.
QString companionRefused(const QString &companion, const QString &database, bool reading);
// A write into the database in WAL mode, whose shared memory lies on a file system (named) that
// may refuse a written page its room afterwards.
QString sharedMemoryUnsure(const QString &database, const QString &fileSystem);
// The file is open in another program or session on a file system that renames and removes no
// open file.
QString openElsewhere(const QString &file, const QString &folder);

// --- what lies at a name --------------------------------------------------------------------

// What lies at name where a file belongs (`mode` as the system gives it), whose, and what to do.
QString notAFile(const QString &name, mode_t mode, uid_t owner);
// What lies at name, whose (owner), and what to do: a link of another user's on the way, which the
// program does not follow; the user's own folder as another user's, as one others may write, in a
// folder where others may rename it, or as no folder at all.
enum class NameRefusal { OthersLink, OthersFolder, OthersMayWrite, OthersMayRename, NotAFolder };
QString namedWithOwner(NameRefusal why, const QString &name, uid_t owner);
// One file under two names: `other` the second name where known.
QString secondName(const QString &name, const QString &other, uid_t owner);

// --- a file moved while open -----------------------------------------------------------------

// The database was renamed away, or another file (or a link) put at its name, while a connection
// held it open: nothing was written, and it has to be opened again.
QString movedWhileOpen(const QString &database);

// --- not the program's file -----------------------------------------------------------------

// The database the engine cannot use as one (no database, a damaged one), with its words.
QString notOurFile(const QString &database, const QString &engineMessage);

}   // namespace vnt::texts
