// What a write over a database (Save into the project) knows of its target while it holds the
// target's lock: whether the target's contents can be read and which version they are, and the
// lock itself on a file the engine would take none on, because it is no database.
#pragma once

#include <QString>
#include <QtGlobal>

struct sqlite3;
struct sqlite3_file;

namespace vnt::db {

struct BusyWait;

// The target as a connection that holds its write lock finds it.
struct TargetState {
    bool readable = false;   // its contents read as a version (a damaged file's may not)
    qint64 version = -1;     // contentVersion, when readable
    bool wal = false;        // the file is read in WAL mode (its header says so, or a log lies beside it)
    bool strayLog = false;   // a log lies beside a file whose header is not in WAL mode, or of pages of
                             // another size: the engine reads it over the file, yet it is not the file's own
                             // (the engine writes the header of a file it turns to WAL mode before its first
                             // commit into a log, and no file changes its page size while it keeps one)
    bool cut = false;        // in rollback mode: the file ends inside a page, so that a write through the
                             // engine, rolled back, would leave it whole pages long
    quint32 counter = 0;     // the change counter in its header (0 without a header)
    bool moved = false;      // the name no longer leads to the file the connection holds (another
                             // was put in its place): a write would go into a file nobody finds
};

// The state of the database file at path, open on db, which holds the file's write lock, read
// as contentVersion reads it, so that what a look at the file before found readable or not is
// found so here too: in rollback mode the header of the first page the engine read to take the
// lock (a file shorter than a header, an empty one too, is not readable), in WAL mode the pages
// as a connection beside it reads them; and whether the name still leads to the file db holds.
// readsInWal: whether db reads the file in WAL mode, asked before the lock was taken (no
// statement runs on a connection a backup writes into). A file held by another session or
// program, a fault of the disk and a shortage of memory raise.
// onItsConnection: db holds the file alone (AloneInWal.h) and has no backup begun into it; the
// version is read on it, since no other connection can read the file then.
TargetState stateUnderLock(sqlite3 *db, const QString &path, bool readsInWal, bool onItsConnection = false);
// The same of a file no connection of this process holds locked beyond reading: read by a
// connection of its own (state gives what is known of the file already).
TargetState stateOf(const QString &path, TargetState state = {});

// The main file of the database open on db; raises DatabaseError naming path when there is none.
sqlite3_file *mainFileOf(sqlite3 *db, const QString &path);

// The engine's lock of the whole file open on db, taken by hand whatever the file holds (the
// engine takes none on a file that is no database): first the one a writer holds while it
// prepares its write, beside which others still read; exclusive() then waits for those readers
// to finish and keeps new ones out. Waits as wait says and raises DatabaseHeld past it. Released
// when the object goes, or with the end of the engine's next transaction on db.
class WholeFileLock {
public:
    WholeFileLock(sqlite3 *db, const BusyWait &wait);
    ~WholeFileLock();
    WholeFileLock(const WholeFileLock &) = delete;
    WholeFileLock &operator=(const WholeFileLock &) = delete;
    void exclusive();

private:
    [[noreturn]] void failed(int rc);
    sqlite3 *db_;
    sqlite3_file *file_;
    const BusyWait &wait_;
    int count_ = 0;
};

// The page size of the database open on db and whether its file is in WAL mode, or 0 when the
// engine cannot tell (a file that is no database).
int pageSizeOf(sqlite3 *db);
bool inWal(sqlite3 *db);

} // namespace vnt::db
