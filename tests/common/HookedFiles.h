// A file layer for the database engine whose reads, writes and syncs a test can step in on: a sync
// that fails, a process killed at its n-th write, another session's commit at a chosen read. Files
// are opened through the default layer below it; only connections opened with its name (or after
// it was made the default) pass through it.
#pragma once

#include <sqlite3.h>

#include <functional>

namespace vnt::test {

struct FileWrite {
    const char *name;   // null for a temporary file
    int openFlags;
    sqlite3_int64 offset, amount, size;   // where, how much, and how large the file is before it
};

struct FileHooks {
    // Called before a write or sync of a file: a result other than SQLITE_OK is returned instead
    // of writing or syncing.
    std::function<int(const FileWrite &)> beforeWrite;
    std::function<int(const char *name, int openFlags)> beforeSync;
    // Called once a file was opened.
    std::function<void(const char *name, int openFlags)> afterOpen;
    // Called before a read of a file: a result other than SQLITE_OK is returned instead of reading.
    std::function<int(const char *name, int openFlags, sqlite3_int64 offset)> beforeRead;
    // Called as a connection is opened on a database, before the engine finds the file by its
    // name: another session may swap the name for something else at that instant.
    std::function<void(const char *name)> beforeFind;
};

namespace hooked_detail {

inline FileHooks &hooks()
{
    static FileHooks h;
    return h;
}
inline sqlite3_vfs *&below()
{
    static sqlite3_vfs *v = nullptr;
    return v;
}

struct File {
    sqlite3_file file;
    const char *name;
    int flags;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};
inline File *f(sqlite3_file *p) { return reinterpret_cast<File *>(p); }
inline sqlite3_file *r(sqlite3_file *p) { return f(p)->real(); }

inline int hClose(sqlite3_file *p) { return r(p)->pMethods->xClose(r(p)); }
inline int hRead(sqlite3_file *p, void *b, int n, sqlite3_int64 o)
{
    if (hooks().beforeRead)
        if (const int rc = hooks().beforeRead(f(p)->name, f(p)->flags, o); rc != SQLITE_OK)
            return rc;
    return r(p)->pMethods->xRead(r(p), b, n, o);
}
inline int hWrite(sqlite3_file *p, const void *b, int n, sqlite3_int64 o)
{
    if (hooks().beforeWrite) {
        sqlite3_int64 size = 0;
        r(p)->pMethods->xFileSize(r(p), &size);
        if (const int rc = hooks().beforeWrite({f(p)->name, f(p)->flags, o, n, size}); rc != SQLITE_OK)
            return rc;
    }
    return r(p)->pMethods->xWrite(r(p), b, n, o);
}
inline int hTruncate(sqlite3_file *p, sqlite3_int64 s) { return r(p)->pMethods->xTruncate(r(p), s); }
inline int hSync(sqlite3_file *p, int flags)
{
    if (hooks().beforeSync)
        if (const int rc = hooks().beforeSync(f(p)->name, f(p)->flags); rc != SQLITE_OK)
            return rc;
    return r(p)->pMethods->xSync(r(p), flags);
}
inline int hSize(sqlite3_file *p, sqlite3_int64 *s) { return r(p)->pMethods->xFileSize(r(p), s); }
inline int hLock(sqlite3_file *p, int l) { return r(p)->pMethods->xLock(r(p), l); }
inline int hUnlock(sqlite3_file *p, int l) { return r(p)->pMethods->xUnlock(r(p), l); }
inline int hReserved(sqlite3_file *p, int *o) { return r(p)->pMethods->xCheckReservedLock(r(p), o); }
inline int hControl(sqlite3_file *p, int op, void *a) { return r(p)->pMethods->xFileControl(r(p), op, a); }
inline int hSector(sqlite3_file *p) { return r(p)->pMethods->xSectorSize(r(p)); }
inline int hTraits(sqlite3_file *p) { return r(p)->pMethods->xDeviceCharacteristics(r(p)); }
inline int hShmMap(sqlite3_file *p, int pg, int s, int e, void volatile **m) { return r(p)->pMethods->xShmMap(r(p), pg, s, e, m); }
inline int hShmLock(sqlite3_file *p, int o, int n, int fl) { return r(p)->pMethods->xShmLock(r(p), o, n, fl); }
inline void hShmBarrier(sqlite3_file *p) { r(p)->pMethods->xShmBarrier(r(p)); }
inline int hShmUnmap(sqlite3_file *p, int d) { return r(p)->pMethods->xShmUnmap(r(p), d); }

inline const sqlite3_io_methods kMethods = {2,        hClose,  hRead,      hWrite,    hTruncate, hSync,    hSize,
                                            hLock,    hUnlock, hReserved,  hControl,  hSector,   hTraits,  hShmMap,
                                            hShmLock, hShmBarrier, hShmUnmap, nullptr, nullptr};

inline int hOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *p, int flags, int *out)
{
    f(p)->name = name;
    f(p)->flags = flags;
    p->pMethods = nullptr;
    const int rc = below()->xOpen(below(), name, r(p), flags, out);
    if (rc == SQLITE_OK)
        p->pMethods = &kMethods;
    if (rc == SQLITE_OK && hooks().afterOpen)
        hooks().afterOpen(name, flags);
    return rc;
}

inline int hFullPathname(sqlite3_vfs *, const char *name, int n, char *out)
{
    if (hooks().beforeFind)
        hooks().beforeFind(name);
    return below()->xFullPathname(below(), name, n, out);
}

} // namespace hooked_detail

// Registers the layer (as the default when asked) with these hooks and returns its name.
inline const char *installHookedFiles(FileHooks hooks, bool asDefault = false)
{
    using namespace hooked_detail;
    static sqlite3_vfs vfs = [] {
        sqlite3_initialize();
        below() = sqlite3_vfs_find(nullptr);
        sqlite3_vfs v = *below();
        v.zName = "vnt-test-hooked";
        v.szOsFile = int(sizeof(File)) + below()->szOsFile;
        v.xOpen = hOpen;
        v.xFullPathname = hFullPathname;
        v.pNext = nullptr;
        return v;
    }();
    hooked_detail::hooks() = std::move(hooks);
    sqlite3_vfs_register(&vfs, asDefault ? 1 : 0);
    return vfs.zName;
}

} // namespace vnt::test
