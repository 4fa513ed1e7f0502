// Database copies as fast as a file copy and still one consistent database: the source is opened
// through the engine (which rolls a journal left by a killed write back into it), and its bytes
// are read through a descriptor the engine holds while its shared lock keeps every writer from
// changing the file. A database in WAL mode, whose file alone is not the database, is copied page
// by page as the engine reads it, a megabyte at a time.
#include "DatabaseFile.h"
#include "../FileFailure.h"
#include "../LinkOwners.h"
#include "../db/SchemaLook.h"
#include "../NotAFile.h"
#include "../db/BusyWait.h"
#include "../db/DatabaseHeader.h"
#include "../fso.h"
#include "../threads.h"
#include "DatabaseFile_Shared.h"
#include "EnginePages.h"
#include "KeptVersion.h"
#include "StructureCheck.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace vnt::db {

namespace files {

const QStringList kJournals = companionSuffixList();

// The engine's failure on the database at path: what the disk, the access, a lock or memory kept
// from the work is told as what it is; the engine's verdict on the file's contents stays its own
// words, which a check takes for a defect.
[[noreturn]] void raiseFrom(sqlite3 *db, int rc, Work work, const QString &path)
{
    const std::shared_ptr<Failure> failure =
        engineFailure(db, db ? sqlite3_extended_errcode(db) : rc, path, {work, false, 30000});
    if (failure && failure->kind != FailureKind::NotOurFile)
        raiseFailure(failure);
    raise(err::DatabaseError, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
}

// The copy is written to a scratch file, but the box names the file the user knows: the
// database the copy is for.
[[noreturn]] void raiseWriteError(int error, const QString &database)
{
    if (error == ENOMEM)
        raiseShortage(Work::Write, database);
    raiseIfSystemFailure(error, database, true, texts::Outcome::NothingStored);
    raise(err::PathFileAccessError, standardDescription(err::PathFileAccessError) + QStringLiteral(": ") + database);
}

QString firstText(sqlite3 *db, const char *query)
{
    sqlite3_stmt *st = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

bool beginReadBeside(RawCloser &cnn, const QString &path)
{
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &cnn.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    mapWholeFile(cnn.db);
    return sqlite3_exec(cnn.db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The contentVersion of the database open on db, which holds a read transaction.
qint64 versionUnderLock(sqlite3 *db, const ReadLock &lock, const QString &path)
{
    if (inWal(db))
        return enginePagesVersion(db);
    sqlite3_file *file = lock.file(path);
    unsigned char counter[4] = {};
    if (file->pMethods->xRead(file, counter, 4, 24) != SQLITE_OK)
        raise(err::DatabaseError, QStringLiteral("The database file cannot be read: '%1'").arg(path));
    return qint64(quint32(counter[0]) << 24 | quint32(counter[1]) << 16 | quint32(counter[2]) << 8
                  | quint32(counter[3]));
}

// Puts the commits of a database's log into its file as far as no reader keeps them there, without
// waiting for anybody; nothing for a database in rollback mode, nor where the log is not the file's
// own. A file another connection holds at this instant is passed over: this look waits for nobody,
// so it tells of no wait either.
void checkpointWithoutWaiting(const QString &path)
{
    RawCloser cnn;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &cnn.db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && firstText(cnn.db, "PRAGMA main.journal_mode").compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0
        && !holdsLogNotItsOwn(cnn.db))
        sqlite3_wal_checkpoint_v2(cnn.db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

CommitPause::CommitPause(const QString &path)
{
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void CommitPause::release()
{
    if (held_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    held_ = false;
    closeLook(db_);
    db_ = nullptr;
}

} // namespace files

using namespace files;

namespace {

// Copies size bytes of the file behind in to out inside the kernel; false when the system
// cannot do that for these files (nothing was written then).
bool kernelCopy(int in, int out, sqlite3_int64 size, const QString &database)
{
    off_t from = 0;
    while (from < size) {
        const ssize_t n = copyFileRange(in, &from, out, size_t(std::min<sqlite3_int64>(size - from, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && from == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF))
            return false;
        if (n < 0)
            raiseWriteError(errno, database);
        if (n == 0)
            raise(err::DatabaseError, QStringLiteral("The database file ended before its size"));
    }
    return true;
}

void copyThroughEngine(sqlite3_file *in, int fd, sqlite3_int64 size, const QString &path, const QString &database)
{
    constexpr sqlite3_int64 kChunk = 1 << 20;
    std::unique_ptr<char[]> buffer;
    try {
        buffer.reset(new char[kChunk]);
    } catch (const std::bad_alloc &) {
        raiseShortage(Work::Copy, path);
    }
    for (sqlite3_int64 at = 0; at < size;) {
        const int n = int(std::min(kChunk, size - at));
        if (in->pMethods->xRead(in, buffer.get(), n, at) != SQLITE_OK)
            raise(err::DatabaseError, QStringLiteral("The database file cannot be read: '%1'").arg(path));
        for (int done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer.get() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                raiseWriteError(w < 0 ? errno : ENOSPC, database);
            done += int(w);
        }
        at += n;
    }
}

// A read on a thread of its own beside the copy, and whether it has begun.
class SideRead {
public:
    bool start(std::function<void(const std::function<void()> &)> work)
    {
        return thread_.start([this, work = std::move(work)] {
            work([this] { tell(); });
            tell();
        });
    }
    void waitBegun() { begun_.wait(false); }
    void join() { thread_.join(); }

private:
    void tell()
    {
        begun_ = true;
        begun_.notify_all();
    }
    std::atomic<bool> begun_{false};
    sys::JoinedThread thread_;
};

// The contentVersion of the database at path as a read begun now reads it; begun is called once
// that read has begun. Nothing where the read cannot begin at once.
std::optional<qint64> versionOfNewRead(const QString &path, const std::function<void()> &begun)
{
    RawCloser cnn;
    if (!beginReadBeside(cnn, path))
        return std::nullopt;
    begun();
    const qint64 version = enginePagesVersion(cnn.db);
    sqlite3_exec(cnn.db, "COMMIT", nullptr, nullptr, nullptr);
    return version;
}

} // namespace

namespace files {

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
// engine's backup copies the pages as it reads them, from the file and the log.
void copyUnderReadLock(Connection &source, const ScratchFile &scratch, const QString &database, const Beside &beside,
                       const std::function<void()> &copied, qint64 *version, bool logChecked)
{
    sqlite3 *db = source.handle();
    const QString &path = source.path();
    std::optional<CommitPause> pause;
    if (inWal(db)) {
        // Commits in the log but not yet in the file keep the copy from the file alone.
        if (logChecked)
            checkpointWithoutWaiting(path);
        if (beside || version)
            pause.emplace(path);
        // The engine reads a database it maps without a call for each page.
        mapWholeFile(db);
    }
    const ReadLock lock(db);
    const bool wal = inWal(db);
    const bool pinned = wal && pause && pause->held();
    const bool fileAlone = !wal || readsFileAlone(db);
    const auto none = [] {};

    // What the hashing thread writes outlives it, however the copy ends.
    std::optional<qint64> hashed;
    std::exception_ptr hashFailure;
    SideRead side, hashing;
    const bool besideStarted = beside && (!wal || pinned) && side.start(beside);
    const bool hashStarted = pinned && fileAlone && version && hashing.start([&](const std::function<void()> &begun) {
        try {
            hashed = versionOfNewRead(path, begun);
        } catch (...) {
            hashFailure = std::current_exception();
        }
    });
    if (pause) {
        if (besideStarted)
            side.waitBegun();
        if (hashStarted)
            hashing.waitBegun();
        pause->release();
    }

    const int fd = scratch.descriptor();
    if (!fileAlone) {
        int error = 0;
        // What is copied starts on its way to the disk at once, so that the flush at the end
        // waits for little more than the last pages.
        const qint64 v = copyEnginePages(db, scratch.path(), &error, [fd] {
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        });
        if (error)
            raiseWriteError(error, database);
        if (version)
            *version = v;
        if (besideStarted && copied)
            copied();
        return;
    }
    if (version && !wal)
        *version = versionUnderLock(db, lock, path);
    sqlite3_file *in = lock.file(path);
    sqlite3_int64 size = 0;
    if (in->pMethods->xFileSize(in, &size) != SQLITE_OK)
        raise(err::DatabaseError, QStringLiteral("The database file cannot be read: '%1'").arg(path));
    // Looked for before another connection of this process opens the file.
    const int engineFd = engineDescriptorOf(QFile::encodeName(path).constData(), false);
    if (!(engineFd >= 0 && kernelCopy(engineFd, fd, size, database)))
        copyThroughEngine(in, fd, size, path, database);
    if (copied)
        copied();
    // In rollback mode the lock keeps the state for a `beside` without a thread of its own.
    if (beside && !besideStarted && !wal)
        beside(none);
    if (wal && version) {
        hashing.join();
        if (hashFailure)
            std::rethrow_exception(hashFailure);
        *version = hashed ? *hashed : enginePagesVersion(db);
    }
}

} // namespace files

void copyDatabase(const QString &source, const QString &destination, qint64 *copiedVersion)
{
    FileSystemObject fso;
    const QString target = fso.CheckedCopyTarget(source, destination, true);
    // Opening reads the source once, which rolls a journal left beside it back into it.
    Connection from;
    from.Open(connectionStringFor(source));
    ScratchFile scratch(target);
    if (scratch.error())
        raiseNoScratch(scratch.error(), target);
    copyUnderReadLock(from, scratch, target, {}, {}, copiedVersion);
    from.Close();
    scratch.putInPlace(target, kJournals);
}

void removeColdJournal(const QString &path)
{
    const QString journal = path + QLatin1String(kJournalSuffix);
    if (!QFileInfo::exists(journal) || !QFileInfo(path).isFile())
        return;
    RawCloser cnn;
    // Without waiting: a database another program is using is left as it is. A read rolls back a
    // journal that is still hot, and drops one beside an empty file, as any open would; nothing
    // else is written, and a file the engine cannot read keeps what lies beside it.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &cnn.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return;
    if (sqlite3_exec(cnn.db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(cnn.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    // A journal still there is one no open plays back. It goes while the write lock, taken by hand
    // on top of this read, keeps any writer from making a journal of its own: a write transaction
    // would make a database of an empty file and write it there.
    sqlite3_file *f = nullptr;
    if (QFileInfo::exists(journal) && sqlite3_file_control(cnn.db, "main", SQLITE_FCNTL_FILE_POINTER, &f) == SQLITE_OK
        && f && f->pMethods && f->pMethods->xLock(f, SQLITE_LOCK_RESERVED) == SQLITE_OK) {
        door::engineRemove(QFile::encodeName(journal).constData());
        f->pMethods->xUnlock(f, SQLITE_LOCK_SHARED);
    }
    sqlite3_exec(cnn.db, "COMMIT", nullptr, nullptr, nullptr);
}

void replaceDatabase(const QString &finished, const QString &target)
{
    FileSystemObject().PutInPlace(finished, target, kJournals);
}

void compactInto(const QString &source, const QString &destination)
{
    raiseIfRefused(door::replaceRefusal(destination));
    const ConnectionPtr c = openDatabase(source);
    try {
        c->Execute(QStringLiteral("VACUUM INTO ") + sqlText(destination));
    } catch (const VbError &) {
        c->Close();
        // The engine names nothing of what the door refused it at the copy's name.
        if (const PathRefusal refused = door::engineRefusal(destination))
            refused.raise();
        throw;
    }
    c->Close();
}

namespace {

// contentVersion, or with pages the version of the pages alone in rollback mode too.
qint64 versionOf(const QString &path, bool pages)
{
    return tellingShortage(Work::Read, path, [&] {
        raiseIfNotAFile(path);
        if (!QFileInfo(path).isFile())
            raise(err::DatabaseError, QStringLiteral("Could not find file '%1'.").arg(path));
        const kept::FileMark before = kept::FileMark::of(path);
        std::optional<kept::Entry> was = kept::take(before);
        // A connection kept only serves a file nobody touched since: its cache may hold pages that
        // another program changed in place, which the engine cannot know of.
        if (was && !(was->mark == before)) {
            closeLook(was->db);
            was.reset();
        }
        RawCloser cnn;
        // A look that makes no shared memory beside the file holds it alone: it is not kept.
        bool alone = false;
        if (was) {
            cnn.db = was->db;
        } else {
            const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &cnn.db, SQLITE_OPEN_READWRITE, nullptr);
            if (rc != SQLITE_OK)
                raiseOpenFailure(cnn.db, cnn.db ? sqlite3_extended_errcode(cnn.db) : rc, path, 30000);
            alone = readWithoutSharedMemory(cnn.db);
        }
        const BusyWait wait{path, 30000};
        waitWhenBusy(cnn.db, &wait);
        qint64 version = -1;
        bool keptOpen = false;
        {
            // Only the first page is read to begin: the version is the same for a file whose other
            // pages are damaged, as for the lock a write over it takes.
            const ReadLock lock(cnn.db, "BEGIN; PRAGMA schema_version;");
            // What the engine reads over a log that is not the file's own is neither the file nor
            // another's state of it: no version tells it, and whatever read it as one would take it
            // for a change. Asked of the engine's files, since the schema read through such a log
            // may not even tell the journal mode.
            if (holdsLogNotItsOwn(cnn.db) || (holdsLogWithFrames(cnn.db) && logTakesTablesAway(cnn.db, path)))
                raise(err::DatabaseError, strayLogVerdict(path));
            // SQL another user wrote into the file is not read through either: its contents are
            // not the program's to know, and a Save may only replace them whole.
            try {
                refuseForeignSql(cnn.db, path);
            } catch (const VbError &e) {
                raise(err::DatabaseError, e.description);
            }
            // Not before: on a fresh connection it reads the schema, which waits for a holder of the
            // file as long as the read does, and its failure tells nothing.
            sqlite3_exec(cnn.db, "PRAGMA cache_size=64", nullptr, nullptr, nullptr);
            if (!inWal(cnn.db))
                return pages ? enginePagesVersion(cnn.db) : versionUnderLock(cnn.db, lock, path);
            const qint64 dataVersion = firstText(cnn.db, "PRAGMA data_version").toLongLong();
            const kept::FileMark now = kept::FileMark::of(path);
            // The same file before the open and now: the connection reads the file the name leads to.
            const bool sameFile = now.valid && before == now;
            if (was && sameFile && was->dataVersion == dataVersion)
                version = was->version;
            else
                version = enginePagesVersion(cnn.db);   // a commit the engine saw empties its cache
            keptOpen = !alone && sameFile && kept::keep({cnn.db, version, dataVersion, now});
        }
        if (keptOpen) {
            // The wait above ends with this call.
            sqlite3_busy_handler(cnn.db, nullptr, nullptr);
            cnn.db = nullptr;
        }
        return version;
    });
}

} // namespace

qint64 contentVersion(const QString &path) { return versionOf(path, false); }

qint64 pagesVersion(const QString &path) { return versionOf(path, true); }

} // namespace vnt::db
