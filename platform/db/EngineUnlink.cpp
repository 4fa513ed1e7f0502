// The engine's removals of files through the program's own call, waiting out a share that still
// holds a file for a moment after its last close.
#include "EngineUnlink.h"
#include "../ScratchFile.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vnt::db {

namespace {

// Whether a descriptor of this process is open on the file at path.
bool openHere(const char *path)
{
    struct stat want {};
    if (::stat(path, &want) != 0)
        return false;
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return false;
    bool open = false;
    while (const dirent *entry = ::readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat have {};
        if (end != entry->d_name && *end == '\0' && fd != ::dirfd(fds) && ::fstat(int(fd), &have) == 0
            && have.st_dev == want.st_dev && have.st_ino == want.st_ino) {
            open = true;
            break;
        }
    }
    ::closedir(fds);
    return open;
}

// The engine removes a journal or log once it has closed it; where a share refuses that for the
// moment it still holds the file, the commit would fail as an I/O error. What the engine removes
// while it still holds it open (the shared memory of a database in WAL mode) is given up at once,
// as the engine itself gives it up.
int engineUnlink(const char *path)
{
    if (removeFile(path) == 0)
        return 0;
    const int error = errno;
    if (error != EBUSY || openHere(path)) {
        errno = error;
        return -1;
    }
    return onceReleased([path] { return removeFile(path); });
}

}   // namespace

void routeEngineUnlink(sqlite3_vfs *systemLayer)
{
    if (systemLayer && systemLayer->iVersion >= 3 && systemLayer->xSetSystemCall)
        systemLayer->xSetSystemCall(systemLayer, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(&engineUnlink));
}

}   // namespace vnt::db
