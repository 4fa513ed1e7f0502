// The room of a database's files on the disk, where the file system decides it otherwise than by
// the bytes written.
//
// A file system that writes every block anew (btrfs) needs a new block for each write into a
// mapped page of the shared memory, even where the file had one; on a full disk the process dies
// of SIGBUS there, whatever room was made for the file before. Such a file system writes a file in
// place when it is marked so while it is still empty: at its making, and where the first connection
// to attach cuts an older one down (the engine holds it alone then: nobody has it mapped, and it
// keeps nothing the engine does not throw away). That costs the shared memory nothing it needs: the
// file system keeps no checksums of it and does not compress it, and a snapshot of the volume has
// its blocks copied once more.
//
// A file system that needs room to make a file at all (xfs) refuses the engine its journal or log
// on a full disk; the engine tries again for reading only, and keeps the ENOENT of that try as its
// error, which tells nothing of the disk. The refusal is remembered for the thread that met it,
// until that file is opened, so that the full disk is told as one.
#include "DatabaseInternal.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace vnt::db {

namespace {

using TruncateCall = int (*)(int, off_t);
TruncateCall g_truncate = nullptr;

// The file open on fd lies where blocks are written anew and is not marked to be written in place.
bool writtenAnew(int fd)
{
    struct statfs disk {};
    int flags = 0;
    return ::fstatfs(fd, &disk) == 0 && disk.f_type == BTRFS_SUPER_MAGIC && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
           && !(flags & FS_NOCOW_FL);
}

bool namesSharedMemory(int fd)
{
    char self[64], name[4096];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(self, name, sizeof name);
    return n > 4 && n < ssize_t(sizeof name) && std::memcmp(name + n - 4, "-shm", 4) == 0;
}

// The engine cuts the shared memory to a few bytes when it attaches first (a length it gives no
// database, log or journal).
int truncateFile(int fd, off_t length)
{
    if (length == 3 && namesSharedMemory(fd) && writtenAnew(fd)) {
        if (g_truncate(fd, 0) != 0)
            return -1;
        writeInPlace(fd);
    }
    return g_truncate(fd, length);
}

// The last file this thread's engine was refused to make for want of room, and that want.
thread_local std::string t_refused;
thread_local int t_refusal = 0;

}   // namespace

int openTellingRoom(const char *path, int flags, int mode, OpenCall next)
{
    const int fd = next(path, flags, mode);
    const int error = errno;
    if (fd >= 0 && t_refused == path)
        t_refused.clear();
    if (fd < 0 && (flags & O_CREAT) && (error == ENOSPC || error == EDQUOT)) {
        t_refused = path;
        t_refusal = error;
    }
    errno = error;
    return fd;
}

namespace {

// The room this thread's engine was refused last to make a file of the database at path (its
// journal, log or shared memory), as long as that file was not opened since: 0 where it was not.
int roomRefusedBeside(const char *path)
{
    const size_t n = path ? std::strlen(path) : 0;
    return n > 0 && t_refused.size() > n && t_refused.compare(0, n, path) == 0 && t_refused[n] == '-' ? t_refusal : 0;
}

}   // namespace

void writeInPlace(int fd)
{
    int flags = 0;
    // Errors are no matter: a file system without the mark writes in place anyway, and one that
    // refuses it leaves the file as the engine would have had it.
    if (writtenAnew(fd)) {
        struct stat file {};
        if (::fstat(fd, &file) == 0 && file.st_size == 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_NOCOW_FL;
            (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
    }
}

void keepRoomTold(sqlite3_vfs *system)
{
    if (system->iVersion < 3 || !system->xGetSystemCall || !system->xSetSystemCall)
        return;
    g_truncate = reinterpret_cast<TruncateCall>(system->xGetSystemCall(system, "ftruncate"));
    if (g_truncate)
        system->xSetSystemCall(system, "ftruncate", reinterpret_cast<sqlite3_syscall_ptr>(&truncateFile));
}

bool isRoomRefusal(sqlite3 *db, int rc)
{
    const int primary = rc & 0xff;
    if (primary == SQLITE_FULL)
        return true;
    if (primary != SQLITE_CANTOPEN && primary != SQLITE_IOERR)
        return false;
    const int error = db ? sqlite3_system_errno(db) : 0;
    return error == ENOSPC || error == EDQUOT || (db && roomRefusedBeside(sqlite3_db_filename(db, "main")) != 0);
}

}   // namespace vnt::db
