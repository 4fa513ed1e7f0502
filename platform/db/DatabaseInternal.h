// The database layer over the SQLite C API: what its files share and no caller sees.
#pragma once

#include "Database.h"

#include "../errors.h"

#include <QString>
#include <memory>

struct sqlite3;
struct sqlite3_vfs;
struct sqlite3_file;

namespace vnt::db {

// The error number for an engine failure, from its result code and message.
int numberFor(int rc, const QString &message);
// Raises the engine's message of the connection (or of the result code when there is none).
[[noreturn]] void raiseEngine(sqlite3 *db, int rc);
// Whether the engine's failure rc on db (which may be null) is a shortage of memory: of its own
// allocations, or of a mapping of the file or its shared memory the system had no room for.
bool isMemoryShortage(sqlite3 *db, int rc);
// Whether a check's verdict tells only that it ran out of memory (a page it could not get for
// want of memory is no defect of the file).
bool verdictIsMemoryShortage(const QString &verdict);
// Whether rc on db tells that the file is held by another session or program (a lock it did not
// give up for the whole wait).
bool isHeld(int rc);
// Whether rc on db tells of the disk or of access rather than of the file's contents.
bool isSystemFailure(sqlite3 *db, int rc);

// What the database layer does to a file, as a shortage of memory names it.
enum class Work { Read, Check, Write, Copy, CheckAndCopy };
// The work a failure of the engine met: what it did (for a shortage's words), whether it wrote into
// the database (a refused folder then took no file, and nothing of the unit is stored), and how long
// its wait for a file another holds lasted at most (ms; 0: the wait's own limit).
struct EngineWork {
    Work work = Work::Read;
    bool writing = false;
    int limitMs = 30000;
};
// The failure the engine's result rc on db (which may be null) is, met by that work on the database
// at path, classified once (EngineFailure.cpp): something else than a file at its name or its
// journal's, a shortage of memory, the file held for the whole wait, a folder on the way this user
// may not enter, a folder, file, journal, log or shared memory this user cannot read or write (or a
// write a file system of unsure room refuses), no room (also for the journal or log it could not
// make, or a new file it could not make), a fault of the device, a file that is no database; null
// where the engine's error tells of the statement or of something else.
std::shared_ptr<Failure> engineFailure(sqlite3 *db, int rc, const QString &path, const EngineWork &work);
// Raises that failure, or else the engine's message naming the file.
[[noreturn]] void raiseEngineFailure(sqlite3 *db, int rc, const QString &path, const EngineWork &work);
// Raises what kept the database at path from being opened or read (rc on db, which may be null,
// after a wait for locks of limitMs at most): its failure, or else the engine's message naming it.
[[noreturn]] void raiseOpenFailure(sqlite3 *db, int rc, const QString &path, int limitMs);

// The words of a shortage of memory met while doing that work on the database at path, and the
// failure raised of it.
QString shortageText(Work work, const QString &path);
[[noreturn]] void raiseShortage(Work work, const QString &path);

// A descriptor the engine holds open on the file at path, for reading (and for writing when
// `writable`), or -1. A descriptor of our own would not do: closing it would drop every lock
// this process holds on the file, the engine's too.
int engineDescriptorOf(const char *path, bool writable);

// Whether the connection db, in a read transaction on a database in WAL mode, reads the
// database's file alone (every commit it reads is in the file, none in the log): no checkpoint
// writes the file then until the transaction ends, and the file is the database as it reads it.
// False where the program's file layer cannot tell.
bool readsFileAlone(sqlite3 *db);
constexpr int kReadsFileAloneControl = 0x56540001;   // the layer's own question, beside the engine's

// Whether the engine reads, on db, a log that is not the file's own: the file's header on the disk
// does not keep a log, or keeps pages of another size than the log's (or cannot be read). A log
// with no frame, or none at all, is no such log.
bool readsStrayLog(sqlite3 *db);
// Whether the engine holds open on db, as the file's log, what is not the file's own log: a log
// readsStrayLog finds, or any bytes at the log's name while the file's header on the disk keeps no
// log (bytes that are no log, an empty file). A rollback journal, open only within a write
// transaction, counts too there.
bool holdsLogNotItsOwn(sqlite3 *db);
// Closes db; what holdsLogNotItsOwn finds is left beside it as it is, never put into the file
// by the engine's checkpoint at the close, nor removed.
void closeLeavingStrayLog(sqlite3 *db);
// Whether the engine holds a log open on db that has frames in it.
bool holdsLogWithFrames(sqlite3 *db);
// Closes db, a connection that only looked at the file, as closeLeavingStrayLog does; a log with
// frames stays beside the file too, whoever wrote it: whether it is the file's own only a check
// of the file read through it tells, and nothing is written before that is known.
void closeLook(sqlite3 *db);
// Whether the file open on db, not read yet, keeps a log by its header, a log with frames lies
// beside it and no shared memory: nobody reads the file now, and the first read would make the
// shared memory beside it.
bool logBesideWithoutSharedMemory(sqlite3 *db);
// Has db, not read yet, read such a file in exclusive locking mode, with the log's index in its
// own memory, so that a look leaves no shared memory beside it that was not there; true where it
// does. The file is then the connection's alone until it closes.
bool readWithoutSharedMemory(sqlite3 *db);
// The journal, log or shared memory beside the database at path that this thread's engine was
// refused last, as this user may not read it (reading) or not write it, where that is still so;
// empty otherwise.
struct CompanionRefusal {
    QString file;
    bool reading = false;
    explicit operator bool() const { return !file.isEmpty(); }
};
CompanionRefusal companionRefused(const QString &path);
// Has the system's layer open every file of the engine through the one open of FileLayer_Open.cpp
// (the door's, after the two steps below); done once, before any connection is opened.
void openThroughDoor(sqlite3_vfs *system);
using OpenCall = int (*)(const char *path, int flags, int mode);
// The step that makes the log and the shared memory of a database in WAL mode with the database
// file's permissions, owner and group from their first moment under their names; next opens.
int openMakingWhole(const char *path, int flags, int mode, OpenCall next);
// The step that keeps a file the disk had no room to make, so that it is told as a full disk and
// not as missing, and that gives the engine the shared memory of a database in WAL mode for reading
// only where the file system may refuse a page written there its room after it was mapped; next
// opens.
int openTellingRoom(const char *path, int flags, int mode, OpenCall next);
// A write, truncation or sync of the file named that ended with rc: SQLITE_FULL where the system
// had no room for it (which the file is, kept for roomRefusedFile), else rc.
int writtenWithRoom(const char *name, int rc);
// The sync of the file below the layer, or the fault a test puts in its place (setSyncFault).
int syncedBelow(sqlite3_file *below, int flags, const char *name);
// Whether the shared memory of a database in WAL mode at path would lie where the file system may
// refuse a page of it its room once it is mapped (the engine then gets it for reading only).
bool sharedMemoryRoomUnsure(const QString &path);
// The type of the file system the file at path lies on, as the system names it ("btrfs"), or
// "unknown" (in the user's language) where it cannot be told.
QString fileSystemOf(const QString &path);
// Whether rc on db (which may be null) tells that the disk had no room: for a write, or to make
// the journal, log or shared memory, or a new database the engine was to write (VACUUM INTO).
bool isRoomRefusal(sqlite3 *db, int rc);
// The file the disk had no room for, as the file layer saw it refused: the journal, log or shared
// memory beside the database, or the new database; else `database` itself.
QString roomRefusedFile(sqlite3 *db, const QString &database);
// Forgets the file the disk had no room for, once its failure was classified: a later failure of
// another cause must not be taken for it.
void forgetRoomRefusal();

} // namespace vnt::db
