// The one open under the engine, for every file it opens, in the order the steps below take:
// first the room a file could not be made for is kept to be told (FileLayer_Room.cpp), then the
// log and shared memory of a database in WAL mode are made whole under their names
// (FileLayer_Create.cpp), and every open itself goes through the door (platform/door): relative to
// the folder held for the database, without waiting and, for the database's files, without
// following a link; what is not a regular file is refused there, and named by the error
// (databaseFileInTheWay), since a named pipe would hold the engine's open for good.
//
// A journal a cut-off write left beside a database has to be read and written to read the
// database at all, and so do the log and the shared memory of a database in WAL mode; where this
// user may not read one of them, or not write it, the engine fails as where any file could not be
// opened (or reads on without it), and its error is the system's last, which names nothing. The
// file it was refused is remembered for the thread that met it, so that the refusal names that
// file and why.
#include "DatabaseHeader.h"
#include "DatabaseInternal.h"
#include "platform/door/Door.h"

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

// The length of the companion's suffix path ends in, 0 where it is no companion's name.
size_t companionSuffix(const char *path)
{
    const size_t n = std::strlen(path);
    for (const char *suffix : kCompanionSuffixes) {
        const size_t s = std::strlen(suffix);
        if (n > s && std::strcmp(path + n - s, suffix) == 0)
            return s;
    }
    return 0;
}

// The companion this thread's engine was last refused, and whether reading it was refused (else
// writing); cleared once it is opened as it was refused.
thread_local std::string t_companionRefused;
thread_local bool t_readRefused = false;

void noteCompanionOpen(const char *path, int flags, int fd, int error)
{
    if (companionSuffix(path) == 0)
        return;
    const bool reading = (flags & O_ACCMODE) == O_RDONLY;
    if (fd >= 0) {
        if (t_companionRefused == path && (!reading || t_readRefused))
            t_companionRefused.clear();
        return;
    }
    // A file not there is the folder's refusal to make one, told as that.
    struct stat there {};
    if ((error == EACCES || error == EPERM) && ::lstat(path, &there) == 0) {
        t_companionRefused = path;
        t_readRefused = reading;
    }
}

int doorOpen(const char *path, int flags, int mode)
{
    const int fd = door::engineOpen(path, flags, mode);
    const int error = fd < 0 ? errno : 0;
    noteCompanionOpen(path, flags, fd, error);
    errno = error;
    return fd;
}

int wholeThenDoor(const char *path, int flags, int mode) { return openMakingWhole(path, flags, mode, &doorOpen); }

int engineOpen(const char *path, int flags, int mode) { return openTellingRoom(path, flags, mode, &wholeThenDoor); }

}   // namespace

CompanionRefusal companionRefused(const QString &path)
{
    if (t_companionRefused.empty())
        return {};
    const QString file = QFile::decodeName(QByteArray::fromStdString(t_companionRefused));
    const QString database =
        QFileInfo(file.chopped(int(companionSuffix(t_companionRefused.c_str())))).canonicalFilePath();
    if (database.isEmpty() || database != QFileInfo(path).canonicalFilePath())
        return {};
    // Only while it is still so: a refusal the user has mended since is no cause any more.
    if (::faccessat(AT_FDCWD, t_companionRefused.c_str(), t_readRefused ? R_OK : W_OK, AT_EACCESS) == 0
        || (errno != EACCES && errno != EPERM))
        return {};
    return {file, t_readRefused};
}

void openThroughDoor(sqlite3_vfs *system)
{
    if (system->iVersion >= 3 && system->xSetSystemCall)
        system->xSetSystemCall(system, "open", reinterpret_cast<sqlite3_syscall_ptr>(&engineOpen));
}

}   // namespace vnt::db
