// Database copies as fast as a file copy and still one consistent database: the source is opened
// through the engine (which rolls a journal left by a killed write back into it), and its bytes
// are read through a descriptor the engine holds while its shared lock keeps every writer from
// changing the file. A database in WAL mode, whose file alone is not the database, is copied page
// by page as the engine reads it, a megabyte at a time.
#include "DatabaseFile.h"
#include "Database.h"
#include "StructureCheck.h"
#include "EnginePages.h"
#include "BusyWait.h"
#include "DatabaseInternal.h"
#include "TargetLock.h"
#include "KeptVersion.h"
#include "../errors.h"
#include "../fso.h"
#include "../threads.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <sqlite3.h>
#include <unistd.h>

namespace vnt::db {

namespace {

const QStringList kJournals = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

// The engine's failure on the database at path; a shortage of memory is told as one, naming the
// work, never as the engine's "out of memory", which a check would take for a defect.
[[noreturn]] void raiseFrom(sqlite3 *db, int rc, Work work, const QString &path)
{
    if (isMemoryShortage(db, db ? sqlite3_extended_errcode(db) : rc))
        raiseShortage(work, path);
    raise(err::DatabaseError, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
}

// The copy is written to a scratch file, but the box names the file the user knows: the
// database the copy is for.
[[noreturn]] void raiseWriteError(int error, const QString &database)
{
    if (error == ENOMEM)
        raiseShortage(Work::Write, database);
    int number = 75;   // path/file access error
    switch (error) {
    case ENOSPC:
    case EDQUOT: number = 61; break;   // disk full
    case EACCES:
    case EPERM:
    case EROFS: number = err::PermissionDenied; break;
    case EIO: number = err::DeviceIOError; break;
    default: break;
    }
    raise(number, standardDescription(number) + QStringLiteral(": ") + database);
}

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

QString firstText(sqlite3 *db, const char *query)
{
    sqlite3_stmt *st = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// Copies size bytes of the file behind in to out inside the kernel; false when the system
// cannot do that for these files (nothing was written then).
bool kernelCopy(int in, int out, sqlite3_int64 size, const QString &database)
{
    loff_t from = 0;
    while (from < size) {
        const ssize_t n = ::copy_file_range(in, &from, out, nullptr, size_t(std::min<sqlite3_int64>(size - from, 1 << 30)), 0);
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

struct RawCloser {
    sqlite3 *db = nullptr;
    ~RawCloser() { sqlite3_close_v2(db); }
};

bool inWalMode(sqlite3 *db)
{
    return firstText(db, "PRAGMA journal_mode").compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

// The contentVersion of the database open on db, which holds a read transaction.
qint64 versionUnderLock(sqlite3 *db, const ReadLock &lock, const QString &path)
{
    if (inWalMode(db))
        return enginePagesVersion(db);
    sqlite3_file *file = lock.file(path);
    unsigned char counter[4] = {};
    if (file->pMethods->xRead(file, counter, 4, 24) != SQLITE_OK)
        raise(err::DatabaseError, QStringLiteral("The database file cannot be read: '%1'").arg(path));
    return qint64(quint32(counter[0]) << 24 | quint32(counter[1]) << 16 | quint32(counter[2]) << 8
                  | quint32(counter[3]));
}

void copyThroughEngine(sqlite3_file *in, int fd, sqlite3_int64 size, const QString &path, const QString &database);

// Puts the commits of a database's log into its file as far as no reader keeps them there, without
// waiting for anybody; nothing for a database in rollback mode.
void checkpointWithoutWaiting(const QString &path)
{
    RawCloser cnn;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &cnn.db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && inWalMode(cnn.db))
        sqlite3_wal_checkpoint_v2(cnn.db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

// Keeps every writer of a database in WAL mode from committing while it is held: readers that
// begin their reads meanwhile all read the last commit. Taken without waiting; held() is false
// where it could not be (a writer at work, a file this user may not write).
class CommitPause {
public:
    explicit CommitPause(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~CommitPause() { release(); }
    CommitPause(const CommitPause &) = delete;
    CommitPause &operator=(const CommitPause &) = delete;
    bool held() const { return held_; }
    void release()
    {
        if (held_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        held_ = false;
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

private:
    sqlite3 *db_ = nullptr;
    bool held_ = false;
};

// What runs beside a copy: it calls `begun` once its own read of the source has begun (or it
// gave up before), so that the copy knows both read one state.
using Beside = std::function<void(const std::function<void()> &begun)>;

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
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &cnn.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return std::nullopt;
    mapWholeFile(cnn.db);
    if (sqlite3_exec(cnn.db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return std::nullopt;
    begun();
    const qint64 version = enginePagesVersion(cnn.db);
    sqlite3_exec(cnn.db, "COMMIT", nullptr, nullptr, nullptr);
    return version;
}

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
void copyUnderReadLock(Connection &source, const ScratchFile &scratch, const QString &database,
                       const Beside &beside = {}, const std::function<void()> &copied = {},
                       qint64 *version = nullptr)
{
    sqlite3 *db = source.handle();
    const QString &path = source.path();
    std::optional<CommitPause> pause;
    if (inWalMode(db)) {
        // Commits in the log but not yet in the file keep the copy from the file alone.
        checkpointWithoutWaiting(path);
        if (beside || version)
            pause.emplace(path);
        // The engine reads a database it maps without a call for each page.
        mapWholeFile(db);
    }
    const ReadLock lock(db);
    const bool wal = inWalMode(db);
    const bool pinned = wal && pause && pause->held();
    const bool fileAlone = !wal || readsFileAlone(db);
    const auto none = [] {};

    SideRead side, hashing;
    const bool besideStarted = beside && (!wal || pinned) && side.start(beside);
    std::optional<qint64> hashed;
    std::exception_ptr hashFailure;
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

// The names of a database's tables, each with the names of its columns, all in upper case; read
// for that work on the file.
QHash<QString, QSet<QString>> tablesOf(sqlite3 *db, Work work)
{
    const QString path = QString::fromUtf8(sqlite3_db_filename(db, "main"));
    QHash<QString, QSet<QString>> out;
    sqlite3_stmt *st = nullptr;
    const char *query = "SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                        "WHERE m.type='table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
    if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) != SQLITE_OK)
        raiseFrom(db, sqlite3_errcode(db), work, path);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        out[QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toUpper()]
            << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))).toUpper();
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        raiseFrom(db, rc, work, path);
    return out;
}

// The tables and columns of the model that the database lacks, or "".
QString missingParts(const QHash<QString, QSet<QString>> &needed, const QHash<QString, QSet<QString>> &present)
{
    QStringList missing;
    for (auto it = needed.cbegin(); it != needed.cend(); ++it) {
        const auto table = present.constFind(it.key());
        if (table == present.cend()) {
            missing << QStringLiteral("table ") + it.key();
            continue;
        }
        for (const QString &column : it.value())
            if (!table->contains(column))
                missing << QStringLiteral("column ") + it.key() + QLatin1Char('.') + column;
    }
    if (missing.isEmpty())
        return {};
    missing.sort();
    return QStringLiteral("missing ") + missing.join(QStringLiteral(", "));
}

QHash<QString, QSet<QString>> modelTables(const QString &model)
{
    sqlite3 *m = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(model).constData(), &m, SQLITE_OPEN_READONLY, nullptr);
    struct Closer {
        sqlite3 *&db;
        ~Closer() { sqlite3_close_v2(db); }
    } closer{m};
    if (rc != SQLITE_OK)
        raiseFrom(m, rc, Work::Read, model);
    return tablesOf(m, Work::Read);
}

} // namespace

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

namespace {

// A backup that is never left half done: finishing one that did not end rolls back what it
// wrote into its destination and releases its lock.
struct Backup {
    sqlite3_backup *b;
    ~Backup() { sqlite3_backup_finish(b); }
};


// The first 100 bytes of the main database open on db, as its file holds them.
QByteArray fileHeader(sqlite3 *db, const QString &path)
{
    sqlite3_file *f = nullptr;
    QByteArray header(100, '\0');
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods
        || f->pMethods->xRead(f, header.data(), int(header.size()), 0) != SQLITE_OK)
        raise(err::DatabaseError, QStringLiteral("The database file cannot be read: '%1'").arg(path));
    return header;
}

bool walHeader(const QByteArray &header) { return header[18] == 2 || header[19] == 2; }

qint64 changeCounter(const QByteArray &header)
{
    const auto *p = reinterpret_cast<const uchar *>(header.constData()) + 24;
    return qint64(quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]));
}

// The error of a write into target that the engine gave up on.
[[noreturn]] void raiseTargetError(sqlite3 *db, int rc, const QString &target)
{
    // The write is one transaction of the target's: cut short by a shortage, it is rolled back.
    if (isMemoryShortage(db, rc))
        raiseShortage(Work::Write, target);
    const int primary = rc & 0xff;
    if (primary == SQLITE_FULL)
        raiseWriteError(ENOSPC, target);
    if (primary == SQLITE_IOERR && sqlite3_system_errno(db))
        raiseWriteError(sqlite3_system_errno(db), target);
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        raiseDatabaseHeld(target, (busyLimit(30000) + 999) / 1000);
    raise(err::DatabaseError, QStringLiteral("%1: '%2'").arg(QString::fromUtf8(sqlite3_errstr(rc)), target));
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

using Tables = QHash<QString, QSet<QString>>;

// The defect of the open database, with the tables it needs read from where the caller says.
QString defectOfOpen(sqlite3 *db, const std::function<Tables()> &needed, bool mapped)
{
    // The quick check reads every page and checks the structure of every table, index and the
    // free list; it leaves out only the comparison of index entries with their rows.
    if (const QString verdict = structureDefect(db, mapped); !verdict.isEmpty())
        return verdict;
    // A model that cannot be read is the installation's fault, not this file's: its error is raised.
    const Tables tables = needed();
    if (tables.isEmpty())
        return {};
    try {
        return missingParts(tables, tablesOf(db, Work::Check));
    } catch (const VbError &e) {
        if (e.number == err::OutOfMemory)
            throw;
        return e.description;
    }
}

struct Closer {
    sqlite3 *&db;
    ~Closer() { sqlite3_close_v2(db); }
};

// The defect of the file at path. A scratch file is this run's alone while it holds its lock,
// which a file system that turns that lock into one of the file's bytes (NFS) would set against the
// engine's own: it is read without the engine's locks, and so in WAL mode without shared memory.
QString defectOf(const QString &path, const std::function<Tables()> &needed, bool mapped = false, bool scratch = false)
{
    if (!QFileInfo(path).isFile())
        raise(err::FileNotFound, QStringLiteral("File not found: ") + path);
    sqlite3 *db = nullptr;
    const char *layer = scratch && sqlite3_vfs_find("unix-none") ? "unix-none" : nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, layer);
    const Closer closer{db};
    if (rc != SQLITE_OK && isMemoryShortage(db, db ? sqlite3_extended_errcode(db) : rc))
        raiseShortage(Work::Read, path);
    if (rc != SQLITE_OK)
        return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const BusyWait wait{path, 30000};
    waitWhenBusy(db, &wait);
    if (layer)
        sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    if (mapped)
        mapWholeFile(db);
    return defectOfOpen(db, needed, mapped);
}

// The defect of a source another connection of this process holds a read lock on, read while
// its copy is made; nothing when it cannot be read at once (a writer of another program waiting
// for that lock keeps new readers out), and then the copy is checked instead. Read only: the
// source is never written.
std::optional<QString> lockedSourceDefect(const QString &path, const std::function<Tables()> &needed,
                                          const std::function<void()> &begun)
{
    sqlite3 *db = nullptr;
    const Closer closer{db};
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return std::nullopt;
    mapWholeFile(db);
    if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return std::nullopt;
    begun();
    QString defect = defectOfOpen(db, needed, true);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return defect;
}

std::function<Tables()> tablesOfModel(const QString &model)
{
    return [model] { return model.isEmpty() || !QFileInfo(model).isFile() ? Tables() : modelTables(model); };
}

// fdatasync of the file at path; 0 or the error number.
int syncData(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fdatasync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

} // namespace

QString databaseDefect(const QString &path, const QString &model)
{
    return tellingShortage(Work::Check, path, [&] { return defectOf(path, tablesOfModel(model)); });
}

namespace {
Overwrite writeOver(const QString &source, const QString &target, qint64 expected, qint64 *writtenVersion);
QString checkedCopy(const QString &source, const QString &destination, const QString &model, qint64 *sourceVersion);
} // namespace

Overwrite writeDatabaseOver(const QString &source, const QString &target, qint64 expected, qint64 *writtenVersion)
{
    return tellingShortage(Work::Write, target, [&] { return writeOver(source, target, expected, writtenVersion); });
}

QString copyCheckedDatabase(const QString &source, const QString &destination, const QString &model,
                            qint64 *sourceVersion)
{
    return tellingShortage(Work::CheckAndCopy, source, [&] { return checkedCopy(source, destination, model, sourceVersion); });
}

namespace {

// Whether a write that expected `expected` may replace a target in this state.
bool mayReplace(qint64 expected, const TargetState &state)
{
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
    {
        if (!target)
            return;
        const int size = pageSizeOf(target);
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
    if (!wal && !walHeader(fileHeader(from.handle(), source)))
        return qint64(counterAfter());
    const qint64 read = from.version(sqlite3_backup_pagecount(backup));
    return read >= 0 ? read : enginePagesVersion(from.handle());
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
    RawCloser to;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &to.db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        raiseTargetError(to.db, rc, file);
    const BusyWait wait{file, 30000};
    waitWhenBusy(to.db, &wait);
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
    qint64 written = -1;
    {
        const Backup backup{sqlite3_backup_init(to.db, "main", src.handle(), "main")};
        if (!backup.b)
            raiseTargetError(to.db, sqlite3_extended_errcode(to.db), file);
        // No page yet: this takes the target's write lock (in rollback mode the exclusive one,
        // which readers finish before; in WAL mode the log's, beside which they go on).
        rc = sqlite3_backup_step(backup.b, 0);
        if (rc == SQLITE_OK || rc == SQLITE_DONE) {
            const TargetState state = stateUnderLock(to.db, file);
            if (!mayReplace(expected, state))
                return Overwrite::Changed;
            // The commit moves the counter the engine read under the lock on by one.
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
        // No database, so the engine took no lock on it: the lock is taken by hand, and the file
        // replaced only while it still is no database, emptied first so that the engine writes
        // into it as into a new one.
        if (expected != kNotADatabase && expected != kWhateverItHolds)
            return Overwrite::Changed;
        // Readers still read beside this first lock: one of them tells whether the file still
        // cannot be read, as the look at it found.
        // A connection this Save kept on the file would hold a share of that lock itself.
        kept::forget(file);
        WholeFileLock lock(to.db, wait);
        if (stateOf(file).readable)
            return Overwrite::Changed;
        lock.exclusive();
        // Kept past the commit, so that the counter the commit left is read before anyone
        // else can write.
        sqlite3_exec(to.db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        sqlite3_file *f = mainFileOf(to.db, file);
        if ((rc = f->pMethods->xTruncate(f, 0)) != SQLITE_OK)
            raiseTargetError(to.db, rc, file);
        const Backup backup{sqlite3_backup_init(to.db, "main", src.handle(), "main")};
        if (!backup.b)
            raiseTargetError(to.db, sqlite3_extended_errcode(to.db), file);
        written = runBackup(backup.b, to.db, src, file, from, false,
                            [&] { return changeCounterOf(to.db, file); });
    }
    if (writtenVersion)
        *writtenVersion = written;
    return Overwrite::Written;
}

QString checkedCopy(const QString &source, const QString &destination, const QString &model, qint64 *sourceVersion)
{
    FileSystemObject fso;
    const QString target = fso.CheckedCopyTarget(source, destination, true);
    ScratchFile scratch(target);
    if (scratch.error())
        raiseNoScratch(scratch.error(), target);
    // The check is processor work, the copy and its way to the disk are the device's: the source
    // is checked while it is copied under the same read lock, and the copy written to disk while
    // the check goes on, so that the whole costs little more than the longest of the three.
    std::optional<QString> defect;
    std::exception_ptr checkFailure;
    int syncError = -1;
    const auto checkSource = [&](const std::function<void()> &begun) {
        try {
            defect = lockedSourceDefect(source, tablesOfModel(model), begun);
        } catch (...) {
            checkFailure = std::current_exception();
        }
    };
    const auto syncCopy = [&] { syncError = syncData(scratch.path()); };
    try {
        Connection from;
        from.Open(connectionStringFor(source));
        copyUnderReadLock(from, scratch, target, checkSource, syncCopy, sourceVersion);
        from.Close();
    } catch (const VbError &e) {
        // A source the engine cannot even read through is refused as the check would refuse it;
        // what is left is an error of the copy itself.
        if (e.number == err::DatabaseError)
            if (const QString found = defectOf(source, tablesOfModel(model)); !found.isEmpty())
                return found;
        throw;
    }
    {
        if (checkFailure)
            std::rethrow_exception(checkFailure);
        if (!defect) {
            // The source could not be checked beside its copy: the copy is, while it goes to disk.
            sys::JoinedThread sync;
            const bool syncing = syncError < 0 && sync.start(syncCopy);
            try {
                defect = defectOf(scratch.path(), tablesOfModel(model), true, true);
            } catch (...) {
                checkFailure = std::current_exception();
            }
            sync.join();
            if (checkFailure)
                std::rethrow_exception(checkFailure);
            if (syncError < 0 && !syncing)
                syncCopy();
        }
        if (!defect->isEmpty())
            return *defect;
        if (syncError != 0)
            raiseWriteError(syncError, target);
        scratch.putInPlace(target, kJournals, true);
    }
    return {};
}

} // namespace

QString databaseDefect(const QString &path, const QMap<QString, QStringList> &needed)
{
    return tellingShortage(Work::Check, path, [&] {
        return defectOf(path, [&] {
            Tables tables;
            for (auto it = needed.cbegin(); it != needed.cend(); ++it)
                for (const QString &column : it.value())
                    tables[it.key().toUpper()] << column.toUpper();
            return tables;
        });
    });
}

void removeColdJournal(const QString &path)
{
    const QString journal = path + QStringLiteral("-journal");
    if (!QFileInfo::exists(journal) || !QFileInfo(path).isFile())
        return;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    struct Closer {
        sqlite3 *&db;
        ~Closer() { sqlite3_close_v2(db); }
    } closer{db};
    // Without waiting: a database another program is using is left as it is.
    if (rc != SQLITE_OK || sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    QFile::remove(journal);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void replaceDatabase(const QString &finished, const QString &target)
{
    FileSystemObject().PutInPlace(finished, target, kJournals);
}

qint64 contentVersion(const QString &path)
{
    return tellingShortage(Work::Read, path, [&] {
        if (!QFileInfo(path).isFile())
            raise(err::DatabaseError, QStringLiteral("Could not find file '%1'.").arg(path));
        const kept::FileMark before = kept::FileMark::of(path);
        std::optional<kept::Entry> was = kept::take(before);
        // A connection kept only serves a file nobody touched since: its cache may hold pages that
        // another program changed in place, which the engine cannot know of.
        if (was && !(was->mark == before)) {
            sqlite3_close_v2(was->db);
            was.reset();
        }
        RawCloser cnn;
        if (was) {
            cnn.db = was->db;
        } else {
            const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &cnn.db, SQLITE_OPEN_READWRITE, nullptr);
            if (rc != SQLITE_OK)
                raiseOpenFailure(cnn.db, cnn.db ? sqlite3_extended_errcode(cnn.db) : rc, path, 30000);
        }
        const BusyWait wait{path, 30000};
        waitWhenBusy(cnn.db, &wait);
        sqlite3_exec(cnn.db, "PRAGMA cache_size=64", nullptr, nullptr, nullptr);
        qint64 version = -1;
        bool keptOpen = false;
        {
            // Only the first page is read to begin: the version is the same for a file whose other
            // pages are damaged, as for the lock a write over it takes.
            const ReadLock lock(cnn.db, "BEGIN; PRAGMA schema_version;");
            if (!inWalMode(cnn.db))
                return versionUnderLock(cnn.db, lock, path);
            const qint64 dataVersion = firstText(cnn.db, "PRAGMA data_version").toLongLong();
            const kept::FileMark now = kept::FileMark::of(path);
            // The same file before the open and now: the connection reads the file the name leads to.
            const bool sameFile = now.valid && before == now;
            if (was && sameFile && was->dataVersion == dataVersion)
                version = was->version;
            else
                version = versionUnderLock(cnn.db, lock, path);   // a commit the engine saw empties its cache
            keptOpen = sameFile && kept::keep({cnn.db, version, dataVersion, now});
        }
        if (keptOpen) {
            // The wait above ends with this call.
            sqlite3_busy_handler(cnn.db, nullptr, nullptr);
            cnn.db = nullptr;
        }
        return version;
    });
}

} // namespace vnt::db
