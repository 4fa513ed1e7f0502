// Counts the disk syncs the database engine asks for, and the read transactions it begins: a
// file layer wrapped around the default one, made the default for every connection opened
// after install(). A commit that changed
// pages syncs the database file once (and its journal before that); a commit that changed
// nothing syncs nothing.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace vnt::test {

// Each field holds a count since the process began. SyncMeter subtracts two of these snapshots
// field by field, so a meter's result is how many events happened between its construction and the
// call.
struct SyncCounts {
    long database = 0;   // syncs of a main database file: one per commit that changed pages
    long all = 0;        // every sync, journals included
    long reads = 0;      // shared locks taken on a main database file: one per read transaction
};

namespace detail {

// The counters live in function-local statics, so every translation unit that includes this header
// shares one instance of each. They are atomic because connections on other threads may sync or
// lock while a test reads them.
inline std::atomic<long> &databaseSyncs()
{
    static std::atomic<long> n{0};
    return n;
}

inline std::atomic<long> &allSyncs()
{
    static std::atomic<long> n{0};
    return n;
}

inline std::atomic<long> &readLocks()
{
    static std::atomic<long> n{0};
    return n;
}

// The engine gives each open file szOsFile bytes. This header fills the front of that space, and
// the default layer's own file structure follows it directly (`file + 1`), which `real` points to.
// `base` must stay the first member so that a sqlite3_file pointer can be cast to CountingFile.
struct CountingFile {
    sqlite3_file base;
    sqlite3_file *real;
    bool mainDb;
};

// This is the layer being wrapped. installSyncCounter sets it once, before any file opens through
// the counting layer, and every forwarded call goes through it.
inline sqlite3_vfs *&realVfs()
{
    static sqlite3_vfs *v = nullptr;
    return v;
}

inline sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<CountingFile *>(f)->real; }

// The engine calls this only on a file that has methods. The check also leaves an inner file
// without methods unclosed.
inline int cClose(sqlite3_file *f) { return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK; }
inline int cRead(sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
inline int cWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o) { return real(f)->pMethods->xWrite(real(f), b, n, o); }
inline int cTruncate(sqlite3_file *f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); }
// The sync is counted before it is forwarded, so a sync that fails still counts. Journal and
// temporary files add to `all` only.
inline int cSync(sqlite3_file *f, int flags)
{
    ++allSyncs();
    if (reinterpret_cast<CountingFile *>(f)->mainDb)
        ++databaseSyncs();
    return real(f)->pMethods->xSync(real(f), flags);
}
inline int cFileSize(sqlite3_file *f, sqlite3_int64 *s) { return real(f)->pMethods->xFileSize(real(f), s); }
// Only the step to a shared lock on the main database file counts. The engine takes that step as
// each read transaction begins. Steps up to reserved or exclusive locks, and every lock on other
// files, are forwarded uncounted.
inline int cLock(sqlite3_file *f, int l)
{
    if (l == SQLITE_LOCK_SHARED && reinterpret_cast<CountingFile *>(f)->mainDb)
        ++readLocks();
    return real(f)->pMethods->xLock(real(f), l);
}
inline int cUnlock(sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
inline int cCheckReserved(sqlite3_file *f, int *r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
inline int cFileControl(sqlite3_file *f, int op, void *a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
inline int cSectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
inline int cDevice(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
inline int cShmMap(sqlite3_file *f, int p, int s, int e, void volatile **m) { return real(f)->pMethods->xShmMap(real(f), p, s, e, m); }
inline int cShmLock(sqlite3_file *f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
inline void cShmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
inline int cShmUnmap(sqlite3_file *f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }
inline int cFetch(sqlite3_file *f, sqlite3_int64 o, int n, void **p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
inline int cUnfetch(sqlite3_file *f, sqlite3_int64 o, void *p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

// The table given to the engine has the same version as the inner file's, so the engine calls no
// shared-memory or mapping method the inner layer lacks. For example, an inner version 2 gets v2,
// whose two fetch slots are null. Any version above 3 gets v3.
inline const sqlite3_io_methods *countingMethods(int version)
{
    static const sqlite3_io_methods v1 = {1, cClose, cRead, cWrite, cTruncate, cSync, cFileSize, cLock, cUnlock,
                                          cCheckReserved, cFileControl, cSectorSize, cDevice,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    static const sqlite3_io_methods v2 = {2, cClose, cRead, cWrite, cTruncate, cSync, cFileSize, cLock, cUnlock,
                                          cCheckReserved, cFileControl, cSectorSize, cDevice,
                                          cShmMap, cShmLock, cShmBarrier, cShmUnmap, nullptr, nullptr};
    static const sqlite3_io_methods v3 = {3, cClose, cRead, cWrite, cTruncate, cSync, cFileSize, cLock, cUnlock,
                                          cCheckReserved, cFileControl, cSectorSize, cDevice,
                                          cShmMap, cShmLock, cShmBarrier, cShmUnmap, cFetch, cUnfetch};
    return version >= 3 ? &v3 : version == 2 ? &v2 : &v1;
}

// The flags decide once, at open, whether this file is the main database. The inner structure is
// zeroed before the inner open. When that open leaves it without methods, the outer file gets none
// either, so the engine will not call close on it. The inner result code is returned unchanged.
inline int cOpen(sqlite3_vfs *vfs, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *file = reinterpret_cast<CountingFile *>(f);
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    std::memset(file->real, 0, size_t(realVfs()->szOsFile));
    const int rc = realVfs()->xOpen(realVfs(), name, file->real, flags, outFlags);
    f->pMethods = file->real->pMethods ? countingMethods(file->real->pMethods->iVersion) : nullptr;
    (void)vfs;
    return rc;
}

} // namespace detail

// Installs the counting layer as the default once; connections opened earlier keep theirs.
inline void installSyncCounter()
{
    using namespace detail;
    // The static initializer runs once. It copies the default layer in full, gives it its own
    // name, and grows szOsFile to hold the header plus the inner file. Only xOpen is replaced, so
    // every other entry stays the default layer's. `pNext` is cleared because registration links
    // the copy into the engine's list.
    static sqlite3_vfs vfs = [] {
        sqlite3_initialize();
        realVfs() = sqlite3_vfs_find(nullptr);
        sqlite3_vfs v = *realVfs();
        v.zName = "vnt-sync-counter";
        v.szOsFile = int(sizeof(CountingFile)) + realVfs()->szOsFile;
        v.xOpen = cOpen;
        v.pNext = nullptr;
        return v;
    }();
    // After each test, the test main sets the earlier default back. A later call here then makes
    // this layer the default again, while a repeated call with the layer still default registers
    // nothing.
    if (sqlite3_vfs_find(nullptr) != &vfs)
        sqlite3_vfs_register(&vfs, 1);
}

inline SyncCounts syncCounts()
{
    return {detail::databaseSyncs().load(), detail::allSyncs().load(), detail::readLocks().load()};
}

// The syncs between construction and the call.
class SyncMeter {
public:
    // The snapshot is taken before installing. Connections opened before the first install never
    // go through the layer, so their syncs and locks are not counted at all.
    SyncMeter() : start_(syncCounts()) { installSyncCounter(); }
    SyncCounts counted() const
    {
        const SyncCounts now = syncCounts();
        // If database was 5 at construction and is 7 now, the result holds 2, which means two
        // commits that changed pages.
        return {now.database - start_.database, now.all - start_.all, now.reads - start_.reads};
    }

private:
    SyncCounts start_;
};

} // namespace vnt::test
