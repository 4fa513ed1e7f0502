// Save's write of the working copy into the project: one of the project's own transactions,
// through the engine's backup, after a look at the project's state under its lock.
#include "AloneInWal.h"
#include "DatabaseFile.h"
#include "platform/door/Door.h"
#include "DatabaseFile_Shared.h"
#include "../db/BusyWait.h"
#include "../db/DatabaseHeader.h"
#include "../db/SchemaLook.h"
#include "EnginePages.h"
#include "KeptVersion.h"
#include "TargetLock.h"
#include "../NotAFile.h"
#include "../fso.h"

#include <QFile>
#include <fcntl.h>
#include <QFileInfo>
#include <cerrno>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace vnt::db {

using namespace files;

namespace {

// A backup that is never left half done: finishing one that did not end rolls back what it
// wrote into its destination and releases its lock.
struct Backup {
    sqlite3_backup *b;
    ~Backup() { sqlite3_backup_finish(b); }
};


// The header of the main database open on db, as its file holds it.
DatabaseHeader fileHeader(sqlite3 *db, const QString &path)
{
    sqlite3_file *f = nullptr;
    QByteArray header(DatabaseHeader::kSize, '\0');
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods
        || f->pMethods->xRead(f, header.data(), int(header.size()), 0) != SQLITE_OK)
        raise(err::DatabaseError, QStringLiteral("The database file cannot be read: '%1'").arg(path));
    return DatabaseHeader::of(header);
}

// The error of a write into target that the engine gave up on: the write is one transaction of
// the target's, which the engine rolled back.
[[noreturn]] void raiseTargetError(sqlite3 *db, int rc, const QString &target)
{
    raiseEngineFailure(db, rc, target, {Work::Write, true, 30000});
}

// A target that is not there yet is made from a copy, which takes its name only while nothing
// has it.
Overwrite writeNewDatabase(const QString &source, const QString &target, qint64 *writtenVersion)
{
    Connection from;
    from.Open(connectionStringFor(source));
    ScratchFile scratch(target);
    if (scratch.error())
        raiseNoScratch(scratch.error(), target);
    qint64 version = -1;
    copyUnderReadLock(from, scratch, target, {}, {}, &version);
    from.Close();
    try {
        scratch.putInPlaceNew(target);
    } catch (const VbError &e) {
        if (e.number == err::FileAlreadyExists)
            return Overwrite::Changed;
        throw;
    }
    if (writtenVersion)
        *writtenVersion = version;
    return Overwrite::Written;
}

// Whether a write that expected `expected` may replace a target in this state.
bool mayReplace(qint64 expected, const TargetState &state)
{
    if (state.moved)
        return false;
    if (expected == kWhateverItHolds)
        return true;
    if (expected == kNotADatabase)
        return !state.readable;
    return state.readable && state.version == expected;
}

// The source of a write into a WAL file of another page size, which the engine refuses: the
// source made over in that size, in a scratch file beside it (nothing while the sizes agree).
class SourceInPageSize {
public:
    // target: the target's connection where the target is in WAL mode, else null.
    SourceInPageSize(const QString &source, sqlite3 *target, const QString &targetPath)
        : SourceInPageSize(source, target ? pageSizeOf(target) : 0, targetPath)
    {}
    // size: the page size of a WAL target, 0 where the target is none.
    SourceInPageSize(const QString &source, int size, const QString &targetPath)
    {
        if (size <= 0)
            return;
        Connection from;
        from.Open(connectionStringFor(source));
        if (size <= 0 || size == pageSizeOf(from.handle()))
            return;
        scratch_ = std::make_unique<ScratchFile>(source);
        if (scratch_->error())
            raiseWriteError(scratch_->error(), targetPath);
        from.Execute(QStringLiteral("PRAGMA page_size=%1; VACUUM INTO %2").arg(size).arg(sqlText(scratch_->path())));
    }
    // The file to write from: the scratch file, or the source itself.
    QString path(const QString &source) const { return scratch_ ? scratch_->path() : source; }

private:
    std::unique_ptr<ScratchFile> scratch_;
};

// Runs the backup to its end; the written version as writeDatabaseOver gives it, where the
// file ends up in rollback mode its change counter after the commit.
qint64 runBackup(sqlite3_backup *backup, sqlite3 *to, const PagesRead &from, const QString &file, const QString &source,
                 bool wal, const std::function<quint32()> &counterAfter)
{
    int rc;
    do
        rc = sqlite3_backup_step(backup, 1024);
    while (rc == SQLITE_OK);
    if (rc != SQLITE_DONE)
        raiseTargetError(to, rc, file);
    // A file that ends up in WAL mode is known by its pages, which are the source's: as the
    // backup read them, or where some came from the source's log, read once more.
    if (!wal && !fileHeader(from.handle(), source).walMode())
        return qint64(counterAfter());
    const qint64 read = from.version(sqlite3_backup_pagecount(backup));
    return read >= 0 ? read : enginePagesVersion(from.handle());
}

// A target whose contents cannot be read is replaced whole: the source is copied beside it and
// takes its name only once whole and on the disk, while the target's lock keeps every other
// writer out and the target is still what the caller accepted. A replace that fails leaves the
// target as it was; what a killed writer or another database left beside it (a journal, a log
// and its shared memory) goes with it, never to be played into the new file.
Overwrite replaceWhole(const QString &source, const QString &file, qint64 expected, qint64 *writtenVersion)
{
    ScratchFile scratch(file);
    if (scratch.error())
        raiseNoScratch(scratch.error(), file);
    qint64 version = -1;
    {
        Connection from;
        from.Open(connectionStringFor(source));
        copyUnderReadLock(from, scratch, file, {}, {}, &version);
    }
    if (syncFileData(scratch.descriptor()) != 0)
        raiseWriteError(errno, file);
    // The lock is taken on a connection that reads nothing of the file: one that read it would
    // keep its log open, and hold a share of the lock in WAL mode.
    const kept::FileMark looked = kept::FileMark::of(file);
    RawCloser lockOn;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &lockOn.db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        raiseTargetError(lockOn.db, rc, file);
    const BusyWait wait{file, 30000};
    WholeFileLock lock(lockOn.db, wait);
    // Readers still read beside this first lock: one of them tells whether the file the name
    // leads to is still the one locked, in the state the caller accepted (another session's
    // replace a moment earlier made a new one).
    if (!kept::FileMark::of(file).sameFile(looked) || !mayReplace(expected, stateOf(file)))
        return Overwrite::Changed;
    // A connection this Save kept on the file (the question's look, or the one just now) would
    // hold a share of the lock itself; closed while this one keeps writers out, it puts nothing
    // of a log into the file.
    kept::forget(file);
    lock.exclusive();
    scratch.putInPlace(file, kJournals, true);
    if (writtenVersion)
        *writtenVersion = version;
    return Overwrite::Written;
}

// The write through the engine into a target that is a database; nothing where the target's
// contents cannot be read and the caller accepted that (it is then replaced whole).
std::optional<Overwrite> writeThroughEngine(const QString &source, const QString &file, qint64 expected,
                                            qint64 *writtenVersion)
{
    // Where the file system may refuse a written page of the target's shared memory its room, this
    // connection holds the target alone from its first read on: the connection this Save kept for
    // its question's look would stand in its way.
    const bool alone = writesAlone(file);
    if (alone)
        kept::forget(file);
    RawCloser to;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &to.db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        raiseTargetError(to.db, rc, file);
    if (alone)
        holdAlone(to.db);
    const BusyWait wait{file, 30000};
    waitWhenBusy(to.db, &wait);
    // The first statement reads the schema and waits for whoever holds the file: a wait that ran
    // out is told now, not waited once more by each statement after it. A file that is no
    // database goes on to the look under the lock below.
    rc = sqlite3_exec(to.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (alone && isHeld(rc))
        raiseHeldForWriteAlone(file, (busyLimit(30000) + 999) / 1000);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        raiseTargetError(to.db, sqlite3_extended_errcode(to.db), file);
    // SQL another user wrote into the file makes its contents unreadable to a Save, as to the look
    // before the question (contentVersion). Looked for now: no statement may run on the connection
    // once the backup has begun. A commit meanwhile moves the version the question was about on.
    const bool foreignSql = !foreignSqlOf(to.db).refused.isEmpty();
    // A target that is replaced whole keeps what this connection and the question's look found
    // beside it: a log of its own or of another database is never put into the file as they close.
    const auto leftAsFound = [&] {
        sqlite3_db_config(to.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        kept::leaveLog(file);
        return std::nullopt;
    };
    // The target's cache bounds what the write holds in memory. In rollback mode, each time it is
    // full the journal is flushed before pages go to the file; in WAL mode a full cache only adds
    // pages to the log, and a small one costs least.
    const bool targetInWal = inWal(to.db);
    sqlite3_exec(to.db, targetInWal ? "PRAGMA cache_size=64" : "PRAGMA cache_size=-8192", nullptr, nullptr, nullptr);
    const SourceInPageSize paged(source, targetInWal ? to.db : nullptr, file);
    const QString from = paged.path(source);
    // A source in WAL mode with every commit of its log in its file (a checkpoint that waits for
    // nobody, before the source is read at all) gives the backup every page from the file, whose
    // reads then tell the written version.
    checkpointWithoutWaiting(from);
    const PagesRead src(from);
    const BusyWait sourceWait{from, 30000};
    waitWhenBusy(src.handle(), &sourceWait);
    const ReadLock sourceLock(src.handle());
    // Held alone, the target is read on this connection, before a backup into it begins.
    const std::optional<TargetState> readAlone =
        alone ? std::optional(stateUnderLock(to.db, file, targetInWal, true)) : std::nullopt;
    qint64 written = -1;
    {
        const Backup backup{sqlite3_backup_init(to.db, "main", src.handle(), "main")};
        if (!backup.b)
            raiseTargetError(to.db, sqlite3_extended_errcode(to.db), file);
        // No page yet: this takes the target's write lock (in rollback mode the exclusive one,
        // which readers finish before; in WAL mode the log's, beside which they go on).
        rc = sqlite3_backup_step(backup.b, 0);
        if (rc == SQLITE_OK || rc == SQLITE_DONE) {
            TargetState state = readAlone ? *readAlone : stateUnderLock(to.db, file, targetInWal);
            state.readable = state.readable && !foreignSql;
            if (!mayReplace(expected, state))
                return Overwrite::Changed;
            // Neither can the engine be trusted to write through a log that is not the file's own
            // (it reads another database's pages over the file's), nor would a write into a cut
            // file that fails leave it as it was: such files are replaced whole too.
            if (!state.readable || state.strayLog || state.cut)
                return leftAsFound();
            // The commit moves the counter the engine read under the lock on by one.
            // The log this write goes through is the file's own as far as the looks tell: the
            // close puts it into the file, what this write left in it too, whether it ends or not.
            to.ownLog = true;
            written = runBackup(backup.b, to.db, src, file, from, state.wal,
                                [&] { return quint32(state.counter + 1); });
        } else if ((rc & 0xff) == SQLITE_READONLY && inWal(to.db) && pageSizeOf(to.db) != pageSizeOf(src.handle())) {
            // Another program gave the file another page size since the look above.
            return Overwrite::Changed;
        } else if ((rc & 0xff) != SQLITE_NOTADB && (rc & 0xff) != SQLITE_CORRUPT) {
            raiseTargetError(to.db, rc, file);
        }
    }
    if (written < 0) {
        // No database, so the engine took no lock on it.
        if (expected != kNotADatabase && expected != kWhateverItHolds)
            return Overwrite::Changed;
        return leftAsFound();
    }
    if (writtenVersion)
        *writtenVersion = written;
    return Overwrite::Written;
}

Overwrite writeOver(const QString &source, const QString &target, qint64 expected, qint64 *writtenVersion)
{
    FileSystemObject fso;
    const QString file = fso.CheckedCopyTarget(source, target, true);
    // What killed copies to it left beside it, and nobody holds any more.
    fso.RemoveScratchBeside(file);
    if (!QFileInfo::exists(file))
        return writeNewDatabase(source, file, writtenVersion);
    if (expected == kNothingThere)
        return Overwrite::Changed;
    if (const std::optional<Overwrite> done = writeThroughEngine(source, file, expected, writtenVersion))
        return *done;
    return replaceWhole(source, file, expected, writtenVersion);
}

} // namespace

Overwrite writeDatabaseOver(const QString &source, const QString &target, qint64 expected, qint64 *writtenVersion)
{
    return tellingShortage(Work::Write, target, [&] { return writeOver(source, target, expected, writtenVersion); });
}

qint64 pagesVersionWrittenInto(const QString &source, const QString &target)
{
    // A file in WAL mode keeps its page size until it leaves that mode: its header tells it
    // without a lock, and without the shared memory a connection to it would make.
    int size = 0;
    // Through the door: a named pipe there would hold the read for good, and another user's link
    // lead elsewhere.
    PathRefusal refused;
    const int fd = door::open(target, O_RDONLY, 0, &refused);
    if (fd < 0 && refused.kind != PathRefusal::System)
        refused.raise();
    QFile file;
    if (fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const DatabaseHeader header = DatabaseHeader::of(file.read(DatabaseHeader::kSize));
        if (header.whole() && header.isDatabase() && header.walMode())
            size = header.pageSize();
    }
    return tellingShortage(Work::Read, source, [&] {
        const SourceInPageSize paged(source, size, target);
        return pagesVersion(paged.path(source));
    });
}

} // namespace vnt::db
