// What the copies of whole database files, their checks and Save's write into the project share:
// the engine's failures told as the program tells them, the read that keeps a file's state, and
// the copy of a database under that read.
#pragma once

#include "../db/Database.h"
#include "../db/DatabaseInternal.h"
#include "TargetLock.h"
#include "../ScratchFile.h"
#include "../errors.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <new>
#include <sqlite3.h>

namespace vnt::db::files {

extern const QStringList kJournals;

// The engine's failure on the database at path; a shortage of memory is told as one, naming the
// work, never as the engine's "out of memory", which a check would take for a defect.
[[noreturn]] void raiseFrom(sqlite3 *db, int rc, Work work, const QString &path);

// The copy is written to a scratch file, but the box names the file the user knows: the
// database the copy is for.
[[noreturn]] void raiseWriteError(int error, const QString &database);

// What f returns; an allocation it found no memory for is told as the shortage it is, naming the
// work. Each caller's work changes nothing it did not finish: a scratch copy goes with its
// object, a transaction left unfinished is rolled back.
template <typename F>
auto tellingShortage(Work work, const QString &path, F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const std::bad_alloc &) {
        raiseShortage(work, path);
    }
}

QString firstText(sqlite3 *db, const char *query);

// What is told of a database the engine reads through a log that is not the file's own (one
// holdsLogNotItsOwn finds, or one the file read through fails its check with while the file alone
// passes it, `intact`): what it reads is neither, both files stay as they are for whoever knows
// where the log came from, and the user learns which file to move away; in the user's language.
QString strayLogVerdict(const QString &path, bool intact = false);
// Raises err::ForeignContents with that text.
[[noreturn]] void raiseStrayLog(const QString &path, bool intact);
// Whether the file at path read alone, without the log that db reads over it, holds a table db
// does not read: the program never drops one, and a log that takes one away is not the file's
// own. Only the schema is read; nothing is locked or made beside the file.
bool logTakesTablesAway(sqlite3 *db, const QString &path);

// A connection opened straight through the engine, closed with the object: as a look
// (closeLook), unless it knows the log it read to be the file's own, as after a check it passed,
// or wrote through it itself (`ownLog`).
struct RawCloser {
    sqlite3 *db = nullptr;
    bool ownLog = false;
    ~RawCloser() { ownLog ? closeLeavingStrayLog(db) : closeLook(db); }
};

// A read transaction on the connection for the life of the object: the engine's shared lock
// keeps every writer from changing the file meanwhile.
class ReadLock {
public:
    // begin: how the transaction begins; by default with a read of the schema, which the engine
    // checks as it reads it.
    explicit ReadLock(sqlite3 *db, const char *begin = "BEGIN; SELECT count(*) FROM sqlite_master;") : db_(db)
    {
        if (sqlite3_exec(db_, begin, nullptr, nullptr, nullptr) != SQLITE_OK) {
            const int rc = sqlite3_extended_errcode(db_);
            try {
                raiseOpenFailure(db_, rc, QString::fromUtf8(sqlite3_db_filename(db_, "main")), 30000);
            } catch (...) {
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        }
    }
    ~ReadLock() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }
    ReadLock(const ReadLock &) = delete;
    ReadLock &operator=(const ReadLock &) = delete;

    // The file of the main database, to read its bytes.
    sqlite3_file *file(const QString &path) const
    {
        sqlite3_file *f = nullptr;
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods)
            raise(err::DatabaseError, QStringLiteral("The database file cannot be read: '%1'").arg(path));
        return f;
    }

private:
    sqlite3 *db_;
};

// A read of the database at path begun now on a connection of its own, read only, the file
// mapped: true once begun; false where it cannot begin at once (nothing is waited for).
bool beginReadBeside(RawCloser &cnn, const QString &path);

// The contentVersion of the database open on db, which holds a read transaction.
qint64 versionUnderLock(sqlite3 *db, const ReadLock &lock, const QString &path);

// Puts the commits of a database's log into its file as far as no reader keeps them there, without
// waiting for anybody; nothing for a database in rollback mode, nor where the log is not the file's
// own.
void checkpointWithoutWaiting(const QString &path);

// Keeps every writer of a database in WAL mode from committing while it is held: readers that
// begin their reads meanwhile all read the last commit. Taken without waiting; held() is false
// where it could not be (a writer at work, a file this user may not write).
class CommitPause {
public:
    explicit CommitPause(const QString &path);
    ~CommitPause() { release(); }
    CommitPause(const CommitPause &) = delete;
    CommitPause &operator=(const CommitPause &) = delete;
    bool held() const { return held_; }
    void release();

private:
    sqlite3 *db_ = nullptr;
    bool held_ = false;
};

// What runs beside a copy: it calls `begun` once its own read of the source has begun (or it
// gave up before), so that the copy knows both read one state.
using Beside = std::function<void(const std::function<void()> &begun)>;

// Copies the source's bytes into scratch while a read transaction holds its shared lock, through
// a descriptor the engine holds or else through the engine's own reads. `beside`, when given,
// runs on a thread of its own while the lock is held, from before the first byte is copied until
// after `copied` has run on this one: what it reads of the source is what the copy holds.
// version, when given, gets the source's contentVersion as copied, which is the copy's too.
//
// In WAL mode a writer may go on beside a read transaction, so that another connection could
// read another state: every writer is kept from committing until the reads beside the copy have
// begun, and where it cannot be, `beside` is left out (the caller checks the copy instead). A
// reader that reads the file alone keeps every checkpoint from writing it, and the file is then
// copied as in rollback mode, its version read beside (or after, by this reader); otherwise the
// engine's backup copies the pages as it reads them, from the file and the log. The commits of the
// source's log are put into its file first only where `logChecked` (the source is the program's
// own copy, or its check read it through that log): another database's log never is.
void copyUnderReadLock(Connection &source, const ScratchFile &scratch, const QString &database,
                       const Beside &beside = {}, const std::function<void()> &copied = {}, qint64 *version = nullptr,
                       bool logChecked = true);

} // namespace vnt::db::files
