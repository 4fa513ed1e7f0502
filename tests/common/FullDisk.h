// A disk that fills up, or fails, at a chosen write: a file layer wrapped around the default one
// that counts the writes into one database file, its rollback journal and its log, and fails the
// n-th. The copies the program writes beside that database (its scratch files, whose bytes the
// system copies inside the kernel) count too: they lie on the same disk.
// A full disk (SQLITE_FULL) stays full until the layer is disarmed: every later write that
// needs more room fails too, while a write over bytes the file already holds (a rollback
// putting pages back) still goes through, as on a real disk. An I/O error counts the syncs
// too and fails that one write or sync only. Connections opened before install() keep their
// own layer.
#pragma once

#include "platform/ScratchFile.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace vnt::test {

enum class DiskFault { Full, IoError };

namespace fulldisk {

struct File {
    sqlite3_file base;
    sqlite3_file *real;
    int database;   // index into databases(): the main database this file belongs to, or -1
};

struct Arming {
    int database = -1;   // the watched file's index, -1 while disarmed
    long failAt = 0;     // the counted write or sync that fails (1-based); 0: none
    DiskFault fault = DiskFault::Full;
    long counted = 0;
    bool fired = false;
};

inline sqlite3_vfs *&realVfs()
{
    static sqlite3_vfs *v = nullptr;
    return v;
}

inline Arming &arming()
{
    static Arming a;
    return a;
}

// Every main database file opened through the layer, by its canonical path.
inline std::vector<QString> &databases()
{
    static std::vector<QString> names;
    return names;
}

inline int databaseIndex(const QString &path)
{
    QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = path;
    auto &names = databases();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == canonical)
            return int(i);
    names.push_back(canonical);
    return int(names.size()) - 1;
}

inline sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }

inline bool watched(sqlite3_file *f)
{
    const Arming &a = arming();
    return a.database >= 0 && reinterpret_cast<File *>(f)->database == a.database;
}

// True when this write or sync is the one that fails.
inline bool countAndHit(sqlite3_file *f, bool sync)
{
    Arming &a = arming();
    if (!watched(f) || (sync && a.fault == DiskFault::Full))
        return false;
    if (++a.counted != a.failAt)
        return false;
    a.fired = true;
    return true;
}

inline int fClose(sqlite3_file *f) { return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK; }
inline int fRead(sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
inline int fWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o)
{
    const Arming &a = arming();
    if (countAndHit(f, false))
        return a.fault == DiskFault::Full ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    if (a.fired && a.fault == DiskFault::Full && watched(f)) {
        sqlite3_int64 size = 0;
        if (real(f)->pMethods->xFileSize(real(f), &size) != SQLITE_OK || o + n > size)
            return SQLITE_FULL;
    }
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
inline int fTruncate(sqlite3_file *f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); }
inline int fSync(sqlite3_file *f, int flags)
{
    if (countAndHit(f, true))
        return SQLITE_IOERR_FSYNC;
    return real(f)->pMethods->xSync(real(f), flags);
}
inline int fFileSize(sqlite3_file *f, sqlite3_int64 *s) { return real(f)->pMethods->xFileSize(real(f), s); }
inline int fLock(sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); }
inline int fUnlock(sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
inline int fCheckReserved(sqlite3_file *f, int *r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
inline int fFileControl(sqlite3_file *f, int op, void *a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
inline int fSectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
inline int fDevice(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
inline int fShmMap(sqlite3_file *f, int p, int s, int e, void volatile **m) { return real(f)->pMethods->xShmMap(real(f), p, s, e, m); }
inline int fShmLock(sqlite3_file *f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
inline void fShmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
inline int fShmUnmap(sqlite3_file *f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }

// Memory-mapped writes are left out, so that every page goes through xWrite.
inline const sqlite3_io_methods *methods(int version)
{
    static const sqlite3_io_methods v1 = {1, fClose, fRead, fWrite, fTruncate, fSync, fFileSize, fLock, fUnlock,
                                          fCheckReserved, fFileControl, fSectorSize, fDevice,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    static const sqlite3_io_methods v2 = {2, fClose, fRead, fWrite, fTruncate, fSync, fFileSize, fLock, fUnlock,
                                          fCheckReserved, fFileControl, fSectorSize, fDevice,
                                          fShmMap, fShmLock, fShmBarrier, fShmUnmap, nullptr, nullptr};
    return version >= 2 ? &v2 : &v1;
}

inline int fOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *file = reinterpret_cast<File *>(f);
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    file->database = -1;
    if (name && (flags & SQLITE_OPEN_MAIN_DB))
        file->database = databaseIndex(QString::fromUtf8(name));
    else if (name && (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL))) {
        QString db = QString::fromUtf8(name);
        db.chop(int(std::strlen(flags & SQLITE_OPEN_WAL ? "-wal" : "-journal")));
        file->database = databaseIndex(db);
    }
    std::memset(file->real, 0, size_t(realVfs()->szOsFile));
    const int rc = realVfs()->xOpen(realVfs(), name, file->real, flags, outFlags);
    f->pMethods = file->real->pMethods ? methods(file->real->pMethods->iVersion) : nullptr;
    return rc;
}

// A copy into a scratch file beside the watched database: counted as a write into it.
inline ssize_t copyRange(int in, off_t *from, int out, size_t size)
{
    Arming &a = arming();
    const QString name = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(out));
    if (a.database >= 0 && name.startsWith(databases()[size_t(a.database)] + QStringLiteral(".vnt-copy"))) {
        if (++a.counted == a.failAt || (a.fired && a.fault == DiskFault::Full)) {
            a.fired = true;
            errno = a.fault == DiskFault::Full ? ENOSPC : EIO;
            return -1;
        }
    }
    return ::copy_file_range(in, reinterpret_cast<loff_t *>(from), out, nullptr, size, 0);
}

} // namespace fulldisk

// Fails the n-th write into the database at path (its journal or log, its scratch files) from construction on: with
// Full that write and every later one that needs room, with IoError the n-th write or sync alone.
// n = 0 only counts; kFullAlready fails every write that needs room. Destruction frees the disk
// again.
class FullDisk {
public:
    FullDisk(const QString &path, long n, DiskFault fault = DiskFault::Full)
    {
        install();
        fulldisk::arming() = {fulldisk::databaseIndex(path), n, fault, 0, n == kFullAlready};
        FileCalls calls = setFileCalls({});
        previousCalls_ = calls;
        calls.copyRange = fulldisk::copyRange;
        setFileCalls(calls);
    }
    ~FullDisk()
    {
        setFileCalls(previousCalls_);
        fulldisk::arming() = {};
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // A disk that is full already: every write into the database at path that needs more room
    // fails, from the first on.
    static constexpr long kFullAlready = -1;

    long counted() const { return fulldisk::arming().counted; }
    bool fired() const { return fulldisk::arming().fired; }

    // Makes the layer the default for every connection opened from now on; a test installs it
    // before it opens the database it wants to fail.
    static void install()
    {
        using namespace fulldisk;
        static sqlite3_vfs vfs = [] {
            sqlite3_initialize();
            realVfs() = sqlite3_vfs_find(nullptr);
            sqlite3_vfs v = *realVfs();
            v.zName = "vnt-full-disk";
            v.szOsFile = int(sizeof(File)) + realVfs()->szOsFile;
            v.xOpen = fOpen;
            v.pNext = nullptr;
            return v;
        }();
        if (sqlite3_vfs_find(nullptr) != &vfs)
            sqlite3_vfs_register(&vfs, 1);
    }

private:
    FileCalls previousCalls_;
};

// Puts back, when it ends, the file layer that was the default when it began: a test that
// installs a layer for its own databases leaves the tests after it the disk they expect (the
// layers map no file into memory, so that every read of a database goes through them).
class DefaultLayerBack {
public:
    DefaultLayerBack() : layer_(sqlite3_vfs_find(nullptr)) {}
    ~DefaultLayerBack() { sqlite3_vfs_register(layer_, 1); }
    DefaultLayerBack(const DefaultLayerBack &) = delete;
    DefaultLayerBack &operator=(const DefaultLayerBack &) = delete;

private:
    sqlite3_vfs *layer_;
};

} // namespace vnt::test
