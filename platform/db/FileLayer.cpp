// The program's file layer: every call goes on to the system's own layer, but for the mapping of
// a database's shared memory (its -shm file, in WAL mode). The system's layer lengthens that file
// by one byte at the end of each 4 kB page, which allocates that page on a file system of 4 kB
// blocks but only its last block where blocks are smaller (1 kB, the default of small file
// systems); the engine's first write into a block left out then finds no room on a full disk,
// and the process dies of SIGBUS instead of hearing of the full disk. Here every byte of the
// mapped regions is allocated before the engine lengthens the file or gets the mapping (where the
// file system cannot allocate ahead, by zeros written past its end), and a mapping there is no
// room for fails as a full disk (a shortage of memory as that), which the engine hands on as any
// other error of the file.
#include "FileLayer.h"
#include "DatabaseHeader.h"
#include "DatabaseInternal.h"
#include "EngineSwitches.h"
#include "EngineUnlink.h"
#include "platform/door/Door.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23   // the kernel's number, where the C library does not name it yet
#endif

namespace vnt::db {

namespace {

int systemRoom(int fd, const char *, long long length)
{
    // Where no block is smaller than the engine's 4 kB steps, its own lengthening gave every block
    // its room already; asking again would cost a commit of the file system's journal each time a
    // database's shared memory is made anew.
    struct statfs disk {};
    if (::fstatfs(fd, &disk) == 0 && disk.f_bsize >= 4096)
        return 0;
    // The call of the system itself: the library's emulation where the file system cannot
    // allocate ahead writes zeros into the file, over what another process may be writing there.
    for (;;) {
        if (::fallocate(fd, 0, 0, off_t(length)) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

std::atomic<RoomMaker> g_room{&systemRoom};

// The file system cannot allocate ahead, or not this file: the engine's own way stands.
bool cannotAllocateAhead(int error)
{
    return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == ENODEV || error == EPERM
           || error == EBADF || error == ESPIPE;
}

// The engine's result for an error of the system while its shared memory was opened, lengthened
// or mapped: the disk's room and the memory's are told as what they are.
int resultFor(int rc, int error)
{
    if (rc != SQLITE_IOERR_SHMOPEN && rc != SQLITE_IOERR_SHMSIZE && rc != SQLITE_IOERR_SHMMAP
        && (rc & 0xff) != SQLITE_CANTOPEN)
        return rc;
    if (error == ENOSPC || error == EDQUOT)
        return SQLITE_FULL;
    if (error == ENOMEM)
        return SQLITE_IOERR_NOMEM;
    errno = error;   // what the engine asks the layer for as the error of the system
    return rc;
}

sqlite3_vfs *g_base = nullptr;
sqlite3_vfs g_layer{};

struct LayerFile {
    sqlite3_file base;
    const char *name;      // as opened; the engine keeps it until the file is closed
    int shmDescriptor;     // the engine's own on the shared memory, -1 until looked for
    long long allocated;   // bytes of the shared memory known to have their blocks
    long long readsFileAlone;   // 1 while the engine holds the log's first read mark shared
    door::EngineFolder *folder;   // the database's folder, held while its file is open
    long long heapIndex;        // 1 while the engine, refused the shared memory, reads the log into its own
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};
static_assert(sizeof(LayerFile) % 8 == 0);

LayerFile *layer(sqlite3_file *f) { return reinterpret_cast<LayerFile *>(f); }
sqlite3_file *real(sqlite3_file *f) { return layer(f)->real(); }

// Where the file system cannot allocate ahead, the blocks get their room by zeros written into
// them, but only past the file's end: nobody's data lies there, and only the holder of the log's
// write lock lengthens the file. 0, or the error of the system where there was no room (a short
// write is one); any other failure is left to the engine, whose own lengthening meets it.
int writeZerosPast(int fd, long long length)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return 0;
    static const char zeros[4096] = {};
    for (long long at = file.st_size; at < length;) {
        const size_t n = size_t(std::min<long long>(sizeof zeros, length - at));
        const ssize_t written = ::pwrite(fd, zeros, n, off_t(at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno == ENOSPC || errno == EDQUOT ? errno : 0;
        if (size_t(written) < n)
            return ENOSPC;
        at += written;
    }
    return 0;
}

// Where a kernel cannot fault pages in for writing alone, a hole is left to the first write into it:
// allowed only while the disk has room for every byte from the first hole on (and some for the
// blocks that keep track of them).
int roomForHoles(int fd, size_t bytes)
{
    struct statvfs disk {};
    if (::fstatvfs(fd, &disk) != 0)
        return ENOSPC;
    const unsigned long long blocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
    return blocks * disk.f_frsize >= bytes + 65536 ? 0 : ENOSPC;
}

// Blocks below the file's end may be holes where the file system cannot allocate ahead: another
// program's engine lengthened the file by a byte at the end of each 4 kB page, which gives a page
// of smaller blocks only its last. That memory is live in the other program: not a byte of it may
// be written, not even a zero. Its pages are faulted in for writing instead, which gives each its
// blocks and changes nothing in them, or fails where there is no room. 0, or the error of the
// system (ENOSPC where there was no room for a block).
int fillHolesBelow(int fd, long long length)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return 0;
    const long long end = std::min<long long>(file.st_size, length);
    const off_t hole = ::lseek(fd, 0, SEEK_HOLE);   // the engine reads and writes at given offsets
    if (hole < 0 || hole >= end)
        return 0;
    const long page = ::sysconf(_SC_PAGESIZE);
    const off_t from = hole / page * page;
    const size_t size = size_t(end - from);
    void *map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, from);
    if (map == MAP_FAILED)
        return errno == ENOMEM ? ENOMEM : roomForHoles(fd, size);
    int error = 0;
    if (::madvise(map, size, MADV_POPULATE_WRITE) != 0)
        error = errno == EFAULT ? ENOSPC : errno == ENOMEM ? ENOMEM : roomForHoles(fd, size);
    ::munmap(map, size);
    return error;
}

// 0 once the first `length` bytes of the file's shared memory have their blocks; the error of
// the system when there is no room for them.
int allocate(LayerFile *file, long long length)
{
    if (length <= file->allocated || !file->name)
        return 0;
    char shm[1024];
    if (std::snprintf(shm, sizeof shm, "%s%s", file->name, kSharedMemorySuffix) >= int(sizeof shm))
        return 0;
    if (file->shmDescriptor < 0) {
        file->shmDescriptor = engineDescriptorOf(shm, true);
        // Opened for reading only, the mapping is never written: nothing to allocate.
        if (file->shmDescriptor < 0)
            return 0;
    }
    int error = g_room.load()(file->shmDescriptor, shm, length);
    if (error != 0 && cannotAllocateAhead(error)) {
        error = fillHolesBelow(file->shmDescriptor, length);
        if (error == 0)
            error = writeZerosPast(file->shmDescriptor, length);
    }
    if (error != 0)
        return error;
    file->allocated = length;
    return 0;
}

// The bytes of the shared memory the engine maps for region: as many regions at once as one page
// of the system holds.
long long mappedLength(int region, int size)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    const int perMap = page > 32768 ? int(page / 32768) : 1;
    return (long long)((region + perMap) / perMap) * perMap * size;
}

int lShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **mapped)
{
    *mapped = nullptr;
    sqlite3_file *below = real(f);
    const long long length = mappedLength(region, size);
    // The engine lengthens the file for a new region by a byte at the end of each 4 kB page; the
    // region's room is made before that, on the file the engine opens when it is asked for the
    // region without lengthening.
    if (extend) {
        if (below->pMethods->xShmMap(below, region, size, 0, mapped) != SQLITE_OK)
            *mapped = nullptr;   // asked again as the engine asks, to answer as it answers
        else if (!*mapped) {
            const int error = allocate(layer(f), length);
            if (error != 0)
                return resultFor(SQLITE_IOERR_SHMSIZE, error);
        }
    }
    if (!*mapped) {
        const int rc = below->pMethods->xShmMap(below, region, size, extend, mapped);
        // Given for reading only where nobody else keeps it, the engine holds the log's first read
        // mark while it reads the log into its own memory, which tells nothing of the file.
        layer(f)->heapIndex = rc == SQLITE_READONLY_CANTINIT;
        if (rc != SQLITE_OK)
            return resultFor(rc, errno);
        if (!*mapped)
            return rc;   // not there yet, and not to be made
    }
    const int error = allocate(layer(f), length);
    if (error == 0)
        return SQLITE_OK;
    // The region stays mapped below until the file's shared memory is closed; the engine asks
    // for it again, and it is allocated then if there is room by then.
    *mapped = nullptr;
    return resultFor(SQLITE_IOERR_SHMSIZE, error);
}

int lShmUnmap(sqlite3_file *f, int deleteFlag)
{
    // The engine's descriptor is closed with its last mapping; another may take its number.
    layer(f)->shmDescriptor = -1;
    layer(f)->allocated = 0;
    layer(f)->readsFileAlone = 0;
    layer(f)->heapIndex = 0;
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}

int lClose(sqlite3_file *f)
{
    const int rc = real(f)->pMethods->xClose(real(f));
    delete std::exchange(layer(f)->folder, nullptr);
    return rc;
}
int lRead(sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
// A write, truncation or sync the disk had no room for is told as a full disk, and the file as the
// one it had no room for, here where the system's error is still the one of that call: the engine
// asks for it only once it has rolled back, and by then it is another's.
int lWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o)
{
    return writtenWithRoom(layer(f)->name, real(f)->pMethods->xWrite(real(f), b, n, o));
}
int lTruncate(sqlite3_file *f, sqlite3_int64 s)
{
    return writtenWithRoom(layer(f)->name, real(f)->pMethods->xTruncate(real(f), s));
}
int lSync(sqlite3_file *f, int flags)
{
    return writtenWithRoom(layer(f)->name, syncedBelow(real(f), flags, layer(f)->name));
}
int lFileSize(sqlite3_file *f, sqlite3_int64 *s) { return real(f)->pMethods->xFileSize(real(f), s); }
int lLock(sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int lUnlock(sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int lReserved(sqlite3_file *f, int *r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int lControl(sqlite3_file *f, int op, void *a)
{
    if (op == kReadsFileAloneControl) {
        *static_cast<int *>(a) = int(layer(f)->readsFileAlone && !layer(f)->heapIndex);
        return SQLITE_OK;
    }
    return real(f)->pMethods->xFileControl(real(f), op, a);
}
int lSector(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
int lTraits(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
// The first of the log's read marks (the fourth lock of its shared memory, as the log's format
// lays them out) is held shared by a reader that reads the database's file alone, every commit
// of the log being in it; a checkpoint writes the file only while it holds that lock alone.
constexpr int kFirstReadMark = 3;

int lShmLock(sqlite3_file *f, int o, int n, int fl)
{
    const int rc = real(f)->pMethods->xShmLock(real(f), o, n, fl);
    if (rc == SQLITE_OK && o <= kFirstReadMark && kFirstReadMark < o + n) {
        if (fl == (SQLITE_SHM_LOCK | SQLITE_SHM_SHARED))
            layer(f)->readsFileAlone = 1;
        else
            layer(f)->readsFileAlone = 0;
    }
    return rc;
}
void lShmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
int lFetch(sqlite3_file *f, sqlite3_int64 o, int n, void **p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int lUnfetch(sqlite3_file *f, sqlite3_int64 o, void *p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

// The methods of the version the system's layer gave the file, so that the engine uses what it
// would use without the layer: shared memory from version 2, the mapping of the file from 3.
const sqlite3_io_methods *methodsOf(int version)
{
    static const sqlite3_io_methods v1 = {1,       lClose,  lRead,     lWrite,   lTruncate, lSync,   lFileSize,
                                          lLock,   lUnlock, lReserved, lControl, lSector,   lTraits, nullptr,
                                          nullptr, nullptr, nullptr,   nullptr,  nullptr};
    static const sqlite3_io_methods v2 = {2,        lClose,      lRead,     lWrite,   lTruncate, lSync,   lFileSize,
                                          lLock,    lUnlock,     lReserved, lControl, lSector,   lTraits, lShmMap,
                                          lShmLock, lShmBarrier, lShmUnmap, nullptr,  nullptr};
    static const sqlite3_io_methods v3 = {3,        lClose,      lRead,     lWrite,   lTruncate, lSync,   lFileSize,
                                          lLock,    lUnlock,     lReserved, lControl, lSector,   lTraits, lShmMap,
                                          lShmLock, lShmBarrier, lShmUnmap, lFetch,   lUnfetch};
    return version >= 3 ? &v3 : version == 2 ? &v2 : &v1;
}

int lOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    LayerFile *file = layer(f);
    file->base.pMethods = nullptr;
    file->name = (flags & SQLITE_OPEN_MAIN_DB) ? name : nullptr;
    file->shmDescriptor = -1;
    file->allocated = 0;
    file->readsFileAlone = 0;
    file->folder = nullptr;
    file->heapIndex = 0;
    std::memset(file->real(), 0, size_t(g_base->szOsFile));
    // Its journal, log and shared memory are opened in the folder the database was opened in.
    if (flags & SQLITE_OPEN_MAIN_DB)
        file->folder = new (std::nothrow) door::EngineFolder(name);
    const int rc = g_base->xOpen(g_base, name, file->real(), flags, outFlags);
    // A file the system's layer gave methods is closed through them, even after a failure.
    if (file->real()->pMethods)
        file->base.pMethods = methodsOf(file->real()->pMethods->iVersion);
    else
        delete std::exchange(file->folder, nullptr);
    return rc;
}

// The rest is the system's layer's; a layer over this one may call these with itself.
int lDelete(sqlite3_vfs *, const char *name, int syncDir) { return g_base->xDelete(g_base, name, syncDir); }
int lAccess(sqlite3_vfs *, const char *name, int flags, int *out) { return g_base->xAccess(g_base, name, flags, out); }
// The engine would follow every link on the way to the database itself, whoever made it: the
// door follows those of the trust rule only.
int lFullPathname(sqlite3_vfs *, const char *name, int n, char *out)
{
    QByteArray real;
    const int error = door::engineFullPath(name, &real);
    if (error == EPERM)
        return SQLITE_CANTOPEN;
    if (error == ENOMEM)
        return SQLITE_NOMEM;
    if (error != 0)
        return g_base->xFullPathname(g_base, name, n, out);
    if (real.size() >= n)
        return SQLITE_CANTOPEN;
    std::memcpy(out, real.constData(), size_t(real.size()) + 1);
    return SQLITE_OK;
}
void *lDlOpen(sqlite3_vfs *, const char *name) { return g_base->xDlOpen(g_base, name); }
void lDlError(sqlite3_vfs *, int n, char *out) { g_base->xDlError(g_base, n, out); }
void (*lDlSym(sqlite3_vfs *, void *h, const char *sym))(void) { return g_base->xDlSym(g_base, h, sym); }
void lDlClose(sqlite3_vfs *, void *h) { g_base->xDlClose(g_base, h); }
int lRandomness(sqlite3_vfs *, int n, char *out) { return g_base->xRandomness(g_base, n, out); }
int lSleep(sqlite3_vfs *, int micros) { return g_base->xSleep(g_base, micros); }
int lCurrentTime(sqlite3_vfs *, double *now) { return g_base->xCurrentTime(g_base, now); }
int lLastError(sqlite3_vfs *, int n, char *out) { return g_base->xGetLastError(g_base, n, out); }
int lCurrentTime64(sqlite3_vfs *, sqlite3_int64 *now) { return g_base->xCurrentTimeInt64(g_base, now); }
int lSetCall(sqlite3_vfs *, const char *name, sqlite3_syscall_ptr call)
{
    return g_base->xSetSystemCall(g_base, name, call);
}
sqlite3_syscall_ptr lGetCall(sqlite3_vfs *, const char *name) { return g_base->xGetSystemCall(g_base, name); }
const char *lNextCall(sqlite3_vfs *, const char *name) { return g_base->xNextSystemCall(g_base, name); }

// Registered as the database layer is loaded, before any connection can be opened.
[[maybe_unused]] const bool g_registered = (useProgramFileLayer(), true);

}   // namespace

bool readsFileAlone(sqlite3 *db)
{
    int alone = 0;
    return sqlite3_file_control(db, "main", kReadsFileAloneControl, &alone) == SQLITE_OK && alone == 1;
}

int engineDescriptorOf(const char *path, bool writable)
{
    struct stat want {};
    if (::stat(path, &want) != 0)
        return -1;
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return -1;
    int found = -1;
    while (const dirent *entry = ::readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(fds))
            continue;
        struct stat have {};
        if (::fstat(int(fd), &have) != 0 || !S_ISREG(have.st_mode) || have.st_dev != want.st_dev
            || have.st_ino != want.st_ino)
            continue;
        const int mode = ::fcntl(int(fd), F_GETFL);
        if (mode >= 0 && (writable ? (mode & O_ACCMODE) == O_RDWR : (mode & O_ACCMODE) != O_WRONLY)) {
            found = int(fd);
            break;
        }
    }
    ::closedir(fds);
    return found;
}

void useProgramFileLayer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        g_base = sqlite3_vfs_find(nullptr);
        routeEngineUnlink(g_base);
        openThroughDoor(g_base);
        useEngineSwitches();
        g_layer.iVersion = g_base->iVersion;
        g_layer.szOsFile = int(sizeof(LayerFile)) + g_base->szOsFile;
        g_layer.mxPathname = g_base->mxPathname;
        g_layer.zName = "vnt-files";
        g_layer.xOpen = lOpen;
        g_layer.xDelete = lDelete;
        g_layer.xAccess = lAccess;
        g_layer.xFullPathname = lFullPathname;
        g_layer.xDlOpen = lDlOpen;
        g_layer.xDlError = lDlError;
        g_layer.xDlSym = lDlSym;
        g_layer.xDlClose = lDlClose;
        g_layer.xRandomness = lRandomness;
        g_layer.xSleep = lSleep;
        g_layer.xCurrentTime = lCurrentTime;
        g_layer.xGetLastError = lLastError;
        if (g_base->iVersion >= 2)
            g_layer.xCurrentTimeInt64 = lCurrentTime64;
        if (g_base->iVersion >= 3) {
            g_layer.xSetSystemCall = lSetCall;
            g_layer.xGetSystemCall = lGetCall;
            g_layer.xNextSystemCall = lNextCall;
        }
        sqlite3_vfs_register(&g_layer, 1);
    });
}

RoomMaker setRoomMaker(RoomMaker maker) { return g_room.exchange(maker ? maker : &systemRoom); }

}   // namespace vnt::db
