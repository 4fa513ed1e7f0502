// Nothing the engine opens can hold the program. A named pipe at the name of a database, of its
// journal, log or shared memory would keep the engine's open (of a journal it looks at to see
// whether it is hot) waiting until somebody writes into the pipe: for good. Every open of the
// engine goes without waiting, and what it opened is looked at before the engine gets it: a
// database's file that is no regular file (a pipe, a folder, a device, a socket) is closed again
// at once, and the engine fails as where the file cannot be opened; the error then names what
// lies there (databaseFileInTheWay). The engine opens each file of a database without following
// a link (O_NOFOLLOW); its other opens (a folder it syncs, the system's source of randomness)
// keep what they opened, but a pipe or a socket, which never belongs to the engine.
//
// A journal a cut-off write left beside a database has to be read and written to read the
// database at all, and so do the log and the shared memory of a database in WAL mode; where this
// user may not read one of them, or not write it, the engine fails as where any file could not be
// opened (or reads on without it), and its error is the system's last, which names nothing. The
// file it was refused is remembered for the thread that met it, so that the refusal names that
// file and why.
#include "DatabaseInternal.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vnt::db {

namespace {

using OpenCall = int (*)(const char *, int, int);
OpenCall g_waitingOpen = nullptr;

constexpr const char *kCompanions[] = {"-journal", "-wal", "-shm"};

// The length of the companion's suffix path ends in, 0 where it is no companion's name.
size_t companionSuffix(const char *path)
{
    const size_t n = std::strlen(path);
    for (const char *suffix : kCompanions) {
        const size_t s = std::strlen(suffix);
        if (n > s && std::strcmp(path + n - s, suffix) == 0)
            return s;
    }
    return 0;
}

// The companion this thread's engine was last refused, and whether reading it was refused (else
// writing); cleared once it is opened as it was refused.
thread_local std::string t_refused;
thread_local bool t_readRefused = false;

void noteCompanionOpen(const char *path, int flags, int fd, int error)
{
    if (companionSuffix(path) == 0)
        return;
    const bool reading = (flags & O_ACCMODE) == O_RDONLY;
    if (fd >= 0) {
        if (t_refused == path && (!reading || t_readRefused))
            t_refused.clear();
        return;
    }
    // A file not there is the folder's refusal to make one, told as that.
    struct stat there {};
    if ((error == EACCES || error == EPERM) && ::lstat(path, &there) == 0) {
        t_refused = path;
        t_readRefused = reading;
    }
}

int openNoWait(const char *path, int flags, int mode)
{
    const int fd = g_waitingOpen(path, flags | O_NONBLOCK, mode);
    if (fd < 0) {
        const int error = errno;
        noteCompanionOpen(path, flags, fd, error);
        errno = error;
        return fd;
    }
    noteCompanionOpen(path, flags, fd, 0);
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

CompanionRefusal companionRefused(const QString &path)
{
    if (t_refused.empty())
        return {};
    const QString file = QFile::decodeName(QByteArray::fromStdString(t_refused));
    const QString database = QFileInfo(file.chopped(int(companionSuffix(t_refused.c_str())))).canonicalFilePath();
    if (database.isEmpty() || database != QFileInfo(path).canonicalFilePath())
        return {};
    // Only while it is still so: a refusal the user has mended since is no cause any more.
    if (::faccessat(AT_FDCWD, t_refused.c_str(), t_readRefused ? R_OK : W_OK, AT_EACCESS) == 0
        || (errno != EACCES && errno != EPERM))
        return {};
    return {file, t_readRefused};
}

void openWithoutWaiting(sqlite3_vfs *system)
{
    if (system->iVersion < 3 || !system->xGetSystemCall || !system->xSetSystemCall)
        return;
    g_waitingOpen = reinterpret_cast<OpenCall>(system->xGetSystemCall(system, "open"));
    if (g_waitingOpen)
        system->xSetSystemCall(system, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openNoWait));
}

}   // namespace vnt::db
