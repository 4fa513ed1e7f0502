// Nothing the engine opens can hold the program. A named pipe at the name of a database, of its
// journal, log or shared memory would keep the engine's open (of a journal it looks at to see
// whether it is hot) waiting until somebody writes into the pipe: for good. Every open of the
// engine goes without waiting, and what it opened is looked at before the engine gets it: a
// database's file that is no regular file (a pipe, a folder, a device, a socket) is closed again
// at once, and the engine fails as where the file cannot be opened; the error then names what
// lies there (databaseFileInTheWay). The engine opens each file of a database without following
// a link (O_NOFOLLOW); its other opens (a folder it syncs, the system's source of randomness)
// keep what they opened, but a pipe or a socket, which never belongs to the engine.
#include "DatabaseInternal.h"

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vnt::db {

namespace {

using OpenCall = int (*)(const char *, int, int);
OpenCall g_waitingOpen = nullptr;

int openNoWait(const char *path, int flags, int mode)
{
    const int fd = g_waitingOpen(path, flags | O_NONBLOCK, mode);
    if (fd < 0)
        return fd;
    struct stat file {};
    int error = ::fstat(fd, &file) == 0 ? 0 : errno;
    if (error == 0 && !S_ISREG(file.st_mode)
        && ((flags & O_NOFOLLOW) || S_ISFIFO(file.st_mode) || S_ISSOCK(file.st_mode)))
        error = S_ISDIR(file.st_mode) ? EISDIR : ENXIO;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!(flags & O_NONBLOCK))
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}   // namespace

void openWithoutWaiting(sqlite3_vfs *system)
{
    if (system->iVersion < 3 || !system->xGetSystemCall || !system->xSetSystemCall)
        return;
    g_waitingOpen = reinterpret_cast<OpenCall>(system->xGetSystemCall(system, "open"));
    if (g_waitingOpen)
        system->xSetSystemCall(system, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openNoWait));
}

}   // namespace vnt::db
