// The engine's backup copies the pages its source connection reads into a destination
// database; the destination here is opened through a small file layer of ours that hands every
// page written on to the real file (or to nothing) and keeps a hash of each. The engine thus
// alone reads the source, within the read transaction its connection holds, and what is hashed
// is exactly what a copy holds.
//
// A copy sets a few fields of its first page for itself (its change counter, its schema cookie,
// the version of the library that wrote it, and whether it is in WAL mode): those are left out
// of the hash, so that the copy, the source and a database the copy is later written into
// through the engine all have one version while their pages are the same.
#include "EnginePages.h"
#include "PageHashes.h"
#include "../db/DatabaseInternal.h"
#include "../errors.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <new>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace vnt::db {

namespace {

constexpr int kPagesPerStep = 256;

// ---------------------------------------------------------------- the file layer

sqlite3_vfs *g_base = nullptr;
sqlite3_vfs g_copyVfs {}, g_sinkVfs {}, g_readVfs {};

struct ReadTracker;

struct LayerFile {
    sqlite3_file base;
    PageHashes *hashes;   // the main database's; null for any other file
    int refused;          // the system's error number of the first write into the file that failed
    ReadTracker *reads;   // what the engine reads through the reading layer, for its main file and its log
    int isLog;
    std::vector<char> *pending;   // a copy's pages written one after another, not yet handed on
    sqlite3_int64 pendingAt;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};
static_assert(sizeof(LayerFile) % 8 == 0);

LayerFile *layer(sqlite3_file *f) { return reinterpret_cast<LayerFile *>(f); }
sqlite3_file *real(sqlite3_file *f) { return layer(f)->real(); }

// The engine is C: an exception thrown through it would skip its own unwinding and leave its
// locks held. A page's hash that finds no room fails the call, which the engine then tells as
// the shortage it is.
template <typename Call>
int withoutThrowing(Call &&call) noexcept
{
    try {
        return call();
    } catch (const std::bad_alloc &) {
        return SQLITE_IOERR_NOMEM;
    } catch (...) {
        return SQLITE_IOERR;
    }
}

// What a write, a cut or a sync of the copy met: the engine keeps of it only that it failed, and
// the error it tells later is not the file's.
int noteRefusal(sqlite3_file *f, int rc)
{
    if (rc != SQLITE_OK && layer(f)->refused == 0) {
        int error = 0;
        if (real(f)->pMethods->xFileControl(real(f), SQLITE_FCNTL_LAST_ERRNO, &error) != SQLITE_OK || error == 0)
            error = (rc & 0xff) == SQLITE_FULL ? ENOSPC : EIO;
        layer(f)->refused = error;
    }
    return rc;
}

// A file handed on to the real one, the main database's pages hashed on their way. It is a copy's
// scratch file, which the run that writes it holds alone, locked its own way: the engine's locks
// are left out, since a file system that turns that lock into one of the file's bytes (NFS)
// would set the two against each other.
// A copy's pages go to its file many at a time: one write for many pages costs the system far
// less than a write for each. Anything else the engine does with the file comes after them. The
// system's layer below writes less than 128 kB in one call.
constexpr size_t kPendingBytes = 124 << 10;

int flushPending(sqlite3_file *f)
{
    std::vector<char> *pending = layer(f)->pending;
    if (!pending || pending->empty())
        return SQLITE_OK;
    const int rc = noteRefusal(f, real(f)->pMethods->xWrite(real(f), pending->data(), int(pending->size()),
                                                          layer(f)->pendingAt));
    pending->clear();
    return rc;
}

int copyClose(sqlite3_file *f)
{
    flushPending(f);
    delete layer(f)->pending;
    layer(f)->pending = nullptr;
    delete layer(f)->hashes;
    layer(f)->hashes = nullptr;
    return real(f)->pMethods->xClose(real(f));
}
int copyRead(sqlite3_file *f, void *to, int n, sqlite3_int64 at)
{
    const int rc = flushPending(f);
    return rc != SQLITE_OK ? rc : real(f)->pMethods->xRead(real(f), to, n, at);
}
int copyWrite(sqlite3_file *f, const void *from, int n, sqlite3_int64 at)
{
    return withoutThrowing([&] {
        int rc = SQLITE_OK;
        if (std::vector<char> *pending = layer(f)->pending) {
            if (!pending->empty()
                && (at != layer(f)->pendingAt + sqlite3_int64(pending->size())
                    || pending->size() + size_t(n) > kPendingBytes))
                rc = flushPending(f);
            if (rc == SQLITE_OK && size_t(n) <= kPendingBytes) {
                if (pending->empty())
                    layer(f)->pendingAt = at;
                const char *bytes = static_cast<const char *>(from);
                pending->insert(pending->end(), bytes, bytes + n);   // within the room reserved
            } else if (rc == SQLITE_OK) {
                rc = noteRefusal(f, real(f)->pMethods->xWrite(real(f), from, n, at));
            }
        } else {
            rc = noteRefusal(f, real(f)->pMethods->xWrite(real(f), from, n, at));
        }
        if (rc == SQLITE_OK && layer(f)->hashes)
            layer(f)->hashes->write(from, n, at);
        return rc;
    });
}
int copyTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    int rc = flushPending(f);
    if (rc == SQLITE_OK)
        rc = noteRefusal(f, real(f)->pMethods->xTruncate(real(f), size));
    if (rc == SQLITE_OK && layer(f)->hashes)
        layer(f)->hashes->truncate(size);
    return rc;
}
int copySync(sqlite3_file *f, int flags)
{
    const int rc = flushPending(f);
    return rc != SQLITE_OK ? rc : noteRefusal(f, real(f)->pMethods->xSync(real(f), flags));
}
int copyFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    const int rc = flushPending(f);
    return rc != SQLITE_OK ? rc : real(f)->pMethods->xFileSize(real(f), size);
}
int copyLock(sqlite3_file *, int) { return SQLITE_OK; }
int copyReserved(sqlite3_file *, int *out)
{
    *out = 0;
    return SQLITE_OK;
}
int copyControl(sqlite3_file *f, int op, void *arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int copySector(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
int copyTraits(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

// Version 1: no shared memory and no mapping, so the engine keeps this file out of WAL mode
// and reads it through xRead alone.
const sqlite3_io_methods kCopyMethods = {1,           copyClose,    copyRead,   copyWrite, copyTruncate,
                                         copySync,    copyFileSize, copyLock,   copyLock,  copyReserved,
                                         copyControl, copySector,   copyTraits, nullptr,   nullptr,
                                         nullptr,     nullptr,      nullptr,    nullptr};

// A main database that keeps nothing but the hashes of its pages. A copy into it writes each
// page once and reads none of them back; a read of a page written would be answered wrongly,
// so it fails instead of giving a wrong version.
int sinkClose(sqlite3_file *f)
{
    delete layer(f)->hashes;
    layer(f)->hashes = nullptr;
    return SQLITE_OK;
}
int sinkRead(sqlite3_file *f, void *to, int n, sqlite3_int64 at)
{
    // Reads are of whole pages or of the header within the first one.
    if (layer(f)->hashes->holds(at) || layer(f)->hashes->holds(at + n - 1))
        return SQLITE_IOERR_READ;
    std::memset(to, 0, size_t(n));
    return SQLITE_IOERR_SHORT_READ;
}
int sinkWrite(sqlite3_file *f, const void *from, int n, sqlite3_int64 at)
{
    return withoutThrowing([&] {
        layer(f)->hashes->write(from, n, at);
        return SQLITE_OK;
    });
}
int sinkTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    layer(f)->hashes->truncate(size);
    return SQLITE_OK;
}
int sinkSync(sqlite3_file *, int) { return SQLITE_OK; }
int sinkFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    *size = layer(f)->hashes->size();
    return SQLITE_OK;
}
int sinkLock(sqlite3_file *, int) { return SQLITE_OK; }
int sinkReserved(sqlite3_file *, int *out)
{
    *out = 0;
    return SQLITE_OK;
}
int sinkControl(sqlite3_file *, int, void *) { return SQLITE_NOTFOUND; }
int sinkSector(sqlite3_file *) { return 4096; }
int sinkTraits(sqlite3_file *) { return 0; }

const sqlite3_io_methods kSinkMethods = {1,        sinkClose,   sinkRead,     sinkWrite, sinkTruncate,
                                         sinkSync, sinkFileSize, sinkLock,    sinkLock,  sinkReserved,
                                         sinkControl, sinkSector, sinkTraits, nullptr,   nullptr,
                                         nullptr,  nullptr,     nullptr,      nullptr};

// What one connection through the reading layer read: the pages of its main file, and whether
// any page came from its log instead.
struct ReadTracker {
    std::string database;
    PageHashes pages;
    bool fromLog = false;
    bool shared = false;   // another connection reads the same database through the layer: whose log read is whose cannot be told
};

std::mutex g_trackersMutex;
std::vector<ReadTracker *> g_trackers;

// The tracker of the one connection that reads the database through the layer, or null where
// several do: a file of the engine's does not say whose it is. Every connection registers its
// tracker before the engine opens its log, so that a log opened while one is registered is that
// connection's; where several are, their versions are left to a second read anyway.
ReadTracker *trackerFor(const char *database)
{
    const std::lock_guard<std::mutex> lock(g_trackersMutex);
    ReadTracker *found = nullptr;
    for (ReadTracker *t : g_trackers)
        if (database && t->database == database) {
            if (found)
                return nullptr;
            found = t;
        }
    return found;
}

// Registers t, which reads its database beside every other connection through the layer.
void addTracker(ReadTracker *t)
{
    const std::lock_guard<std::mutex> lock(g_trackersMutex);
    for (ReadTracker *other : g_trackers)
        if (other->database == t->database)
            other->shared = t->shared = true;
    g_trackers.push_back(t);
}

// Every call handed on to the real file; the main file's reads are hashed, and a read of a page
// from the log is noted. The files are the engine's as any connection's (locks, shared memory),
// but never mapped: every page the engine takes from the file comes through xRead.
int readRead(sqlite3_file *f, void *to, int n, sqlite3_int64 at)
{
    const int rc = real(f)->pMethods->xRead(real(f), to, n, at);
    if (rc == SQLITE_OK && layer(f)->reads)
        return withoutThrowing([&] {
            ReadTracker &t = *layer(f)->reads;
            const int page = t.pages.pageSize();
            if (!layer(f)->isLog)
                t.pages.read(to, n, at);
            // The log's own reads are its header and whole frames (a page with the frame's header),
            // as it is recovered; a page read alone is the contents.
            else if (n >= 512 && n != page + 24)
                t.fromLog = true;
            return rc;
        });
    return rc;
}
int readWrite(sqlite3_file *f, const void *from, int n, sqlite3_int64 at)
{
    return real(f)->pMethods->xWrite(real(f), from, n, at);
}
int readClose(sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); }
int readTruncate(sqlite3_file *f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int readSync(sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int readLock(sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int readUnlock(sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int readReserved(sqlite3_file *f, int *out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int readShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **mapped)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, mapped);
}
int readShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void readShmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
int readShmUnmap(sqlite3_file *f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
int readFetch(sqlite3_file *, sqlite3_int64, int, void **p)
{
    *p = nullptr;
    return SQLITE_OK;
}
int readUnfetch(sqlite3_file *, sqlite3_int64, void *) { return SQLITE_OK; }

const sqlite3_io_methods kReadMethods = {3,           readClose,    readRead,    readWrite,      readTruncate,
                                         readSync,    copyFileSize, readLock,    readUnlock,     readReserved,
                                         copyControl, copySector,   copyTraits,  readShmMap,     readShmLock,
                                         readShmBarrier, readShmUnmap, readFetch, readUnfetch};

int layerOpen(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    LayerFile *f = layer(file);
    f->base.pMethods = nullptr;
    f->hashes = nullptr;
    f->refused = 0;
    f->reads = nullptr;
    f->isLog = 0;
    f->pending = nullptr;
    f->pendingAt = 0;
    const bool mainDb = flags & SQLITE_OPEN_MAIN_DB;
    if (mainDb && vfs == &g_sinkVfs) {
        f->hashes = new (std::nothrow) PageHashes;
        if (!f->hashes)
            return SQLITE_NOMEM;
        f->base.pMethods = &kSinkMethods;
        if (outFlags)
            *outFlags = flags;
        return SQLITE_OK;
    }
    const int rc = g_base->xOpen(g_base, name, f->real(), flags, outFlags);
    if (rc != SQLITE_OK) {
        if (f->real()->pMethods)
            f->real()->pMethods->xClose(f->real());
        return rc;
    }
    if (vfs == &g_readVfs) {
        // The main file's tracker is given by its connection once it is open.
        f->isLog = (flags & SQLITE_OPEN_WAL) != 0;
        if (name && f->isLog)
            f->reads = trackerFor(sqlite3_filename_database(name));
        f->base.pMethods = &kReadMethods;
        return SQLITE_OK;
    }
    if (mainDb)
        f->hashes = new (std::nothrow) PageHashes;
    if (mainDb && !f->hashes) {
        f->real()->pMethods->xClose(f->real());
        return SQLITE_NOMEM;
    }
    // Without room for it, pages are written one by one.
    if (mainDb) {
        try {
            f->pending = new std::vector<char>;
            f->pending->reserve(kPendingBytes);
        } catch (const std::bad_alloc &) {
            delete f->pending;
            f->pending = nullptr;
        }
    }
    f->base.pMethods = &kCopyMethods;
    return SQLITE_OK;
}

// The sink has no files beside it: nothing to find, nothing to remove.
int sinkAccess(sqlite3_vfs *, const char *, int, int *out)
{
    *out = 0;
    return SQLITE_OK;
}
int sinkDelete(sqlite3_vfs *, const char *, int) { return SQLITE_OK; }

int baseDelete(sqlite3_vfs *, const char *name, int syncDir) { return g_base->xDelete(g_base, name, syncDir); }
int baseAccess(sqlite3_vfs *, const char *name, int flags, int *out) { return g_base->xAccess(g_base, name, flags, out); }
int baseFullPathname(sqlite3_vfs *, const char *name, int n, char *out) { return g_base->xFullPathname(g_base, name, n, out); }
int baseRandomness(sqlite3_vfs *, int n, char *out) { return g_base->xRandomness(g_base, n, out); }
int baseSleep(sqlite3_vfs *, int micros) { return g_base->xSleep(g_base, micros); }
int baseCurrentTime(sqlite3_vfs *, double *now) { return g_base->xCurrentTime(g_base, now); }
int baseLastError(sqlite3_vfs *, int n, char *out) { return g_base->xGetLastError(g_base, n, out); }
int baseCurrentTime64(sqlite3_vfs *, sqlite3_int64 *now) { return g_base->xCurrentTimeInt64(g_base, now); }

void registerLayers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_base = sqlite3_vfs_find(nullptr);
        for (sqlite3_vfs *vfs : {&g_copyVfs, &g_sinkVfs, &g_readVfs}) {
            vfs->iVersion = 2;
            vfs->szOsFile = int(sizeof(LayerFile)) + g_base->szOsFile;
            vfs->mxPathname = g_base->mxPathname;
            vfs->zName = vfs == &g_copyVfs ? "vnt-pages-copy" : vfs == &g_sinkVfs ? "vnt-pages-sink" : "vnt-pages-read";
            vfs->xOpen = layerOpen;
            vfs->xDelete = vfs == &g_sinkVfs ? sinkDelete : baseDelete;
            vfs->xAccess = vfs == &g_sinkVfs ? sinkAccess : baseAccess;
            vfs->xFullPathname = baseFullPathname;
            vfs->xRandomness = baseRandomness;
            vfs->xSleep = baseSleep;
            vfs->xCurrentTime = baseCurrentTime;
            vfs->xGetLastError = baseLastError;
            vfs->xCurrentTimeInt64 = baseCurrentTime64;
            sqlite3_vfs_register(vfs, 0);
        }
    });
}

// ---------------------------------------------------------------- the copy

[[noreturn]] void unreadable(sqlite3 *source, const QString &why)
{
    raise(err::DatabaseError, QStringLiteral("The database file cannot be read: '%1' (%2)")
                                  .arg(QString::fromUtf8(sqlite3_db_filename(source, "main")), why));
}

struct Closer {
    sqlite3 *db = nullptr;
    ~Closer() { sqlite3_close_v2(db); }
};

// Runs the backup of source into a database opened at path through vfs; the version of what it
// wrote, or -1 with the error number of a write that failed.
qint64 backUp(sqlite3 *source, const QByteArray &path, sqlite3_vfs *vfs, int *writeError,
              const std::function<void()> &afterStep = {})
{
    registerLayers();
    Closer dest;
    int rc = sqlite3_open_v2(path.constData(), &dest.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs->zName);
    // Nothing of the copy needs a journal or a sync: it is a new file the caller flushes, and it
    // takes its name only once whole. The engine's defensive switch keeps the journal on; no SQL
    // of the copy's runs here, only the backup's pages are written.
    if (rc == SQLITE_OK)
        rc = sqlite3_db_config(dest.db, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(dest.db,
                          "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=64; "
                          "PRAGMA locking_mode=EXCLUSIVE",
                          nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && isMemoryShortage(dest.db, dest.db ? sqlite3_extended_errcode(dest.db) : rc))
        raiseShortage(Work::Read, QString::fromUtf8(sqlite3_db_filename(source, "main")));
    if (rc != SQLITE_OK) {
        if (writeError)
            *writeError = dest.db && sqlite3_system_errno(dest.db) ? sqlite3_system_errno(dest.db) : EIO;
        return -1;
    }
    sqlite3_backup *backup = sqlite3_backup_init(dest.db, "main", source, "main");
    if (!backup && isMemoryShortage(dest.db, sqlite3_extended_errcode(dest.db)))
        raiseShortage(Work::Read, QString::fromUtf8(sqlite3_db_filename(source, "main")));
    if (!backup)
        unreadable(source, QString::fromUtf8(sqlite3_errmsg(dest.db)));
    do {
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        if (rc == SQLITE_OK && afterStep)
            afterStep();
    } while (rc == SQLITE_OK);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE && (isMemoryShortage(dest.db, rc) || isMemoryShortage(source, rc)))
        raiseShortage(Work::Read, QString::fromUtf8(sqlite3_db_filename(source, "main")));
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(dest.db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || file->pMethods == nullptr)
        file = nullptr;
    // The last pages the copy wrote are handed on now, while a failure can still be told.
    if (rc == SQLITE_DONE && file && file->pMethods == &kCopyMethods && flushPending(file) != SQLITE_OK)
        rc = SQLITE_IOERR_WRITE;
    if (rc != SQLITE_DONE) {
        // What the copy's file refused is a write; anything else is the source's.
        const int refused = file && file->pMethods == &kCopyMethods ? layer(file)->refused : 0;
        if (writeError && (refused || (rc & 0xff) == SQLITE_FULL)) {
            *writeError = refused ? refused : ENOSPC;
            return -1;
        }
        unreadable(source, QString::fromUtf8(sqlite3_errstr(rc)));
    }
    if (!file || !layer(file)->hashes)
        unreadable(source, QStringLiteral("no pages"));
    const qint64 version = layer(file)->hashes->version();
    if (version < 0)
        unreadable(source, QStringLiteral("pages of an unknown size"));
    return version;
}

} // namespace

qint64 copyEnginePages(sqlite3 *source, const QString &scratch, int *writeError, const std::function<void()> &afterStep)
{
    return backUp(source, QFile::encodeName(scratch), &g_copyVfs, writeError, afterStep);
}

qint64 enginePagesVersion(sqlite3 *source)
{
    return backUp(source, QByteArrayLiteral("/vnt-pages-sink"), &g_sinkVfs, nullptr);
}

struct PagesRead::Tracker : ReadTracker {};

PagesRead::PagesRead(const QString &path) : tracker_(new Tracker)
{
    if (!QFileInfo(path).isFile())
        raise(err::DatabaseError, QStringLiteral("Could not find file '%1'.").arg(path));
    registerLayers();
    const QByteArray name = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(name.constData(), &db_, SQLITE_OPEN_READWRITE, g_readVfs.zName);
    if (rc == SQLITE_OK) {
        // The engine's own name for the file, which the files it opens beside it name too.
        tracker_->database = sqlite3_db_filename(db_, "main");
        addTracker(tracker_.get());
    }
    // The file was opened before its tracker was known; the engine reads nothing of it before
    // its first statement.
    sqlite3_file *file = nullptr;
    if (rc == SQLITE_OK && sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file
        && file->pMethods == &kReadMethods)
        layer(file)->reads = tracker_.get();
    if (rc != SQLITE_OK) {
        const int code = db_ ? sqlite3_extended_errcode(db_) : rc;
        const Closer failed{std::exchange(db_, nullptr)};
        raiseOpenFailure(failed.db, code, path, 30000);
    }
    sqlite3_exec(db_, "PRAGMA mmap_size=0; PRAGMA cache_size=64", nullptr, nullptr, nullptr);
}

PagesRead::~PagesRead()
{
    closeLeavingStrayLog(db_);
    const std::lock_guard<std::mutex> lock(g_trackersMutex);
    g_trackers.erase(std::remove(g_trackers.begin(), g_trackers.end(), tracker_.get()), g_trackers.end());
}

qint64 PagesRead::version(qint64 pages) const
{
    {
        const std::lock_guard<std::mutex> lock(g_trackersMutex);
        if (tracker_->shared)
            return -1;
    }
    return tracker_->fromLog ? -1 : tracker_->pages.versionOfRead(pages);
}

} // namespace vnt::db
