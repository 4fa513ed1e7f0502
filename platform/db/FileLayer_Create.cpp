// The log and the shared memory of a database in WAL mode come to their names with their final
// permissions. The engine makes them under the process's mask and widens them to the database
// file's permissions a moment later (as root it also hands them to the database file's owner);
// another user's engine that opens one in that moment gets it for reading only and keeps it so,
// and every write of that session is refused as one into a read-only database. Here such a file
// is made without a name (or, where the file system makes none without, under a scratch name),
// given the database file's permissions, owner and group, and only then linked to its name, which
// fails when another made it meanwhile: that one is opened then, as the engine would have.
// A rollback journal is left to the engine: another session opens one only once it is hot, long
// after it was made.
#include "DatabaseInternal.h"
#include "FileLayer.h"
#include "platform/ScratchFile.h"

#include <QFile>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vnt::db {

namespace {

using OpenCall = int (*)(const char *, int, int);
OpenCall g_systemOpen = nullptr;
std::atomic<bool> g_namelessRefused{false};

constexpr int kOpenByName = -2;   // the file is under its name now (ours, or another's made meanwhile)

// The length of the database's path in path when path names its log or shared memory; 0 otherwise.
size_t databaseLength(const char *path)
{
    const size_t n = std::strlen(path);
    for (const char *suffix : {"-wal", "-shm"}) {
        const size_t s = std::strlen(suffix);
        if (n > s && std::strcmp(path + n - s, suffix) == 0)
            return n - s;
    }
    return 0;
}

// What the engine gives such a file once it made it: the mode it asks for (the database file's),
// and as root the database file's owner and group. Another user's file keeps the group a setgid
// folder hands down, and gets the database file's elsewhere when that user is in it, so that
// whoever may write the database may write the file.
void giveLikeDatabase(int fd, int mode, const struct stat &database, const struct stat &folder)
{
    if (::geteuid() == 0)
        (void)::fchown(fd, database.st_uid, database.st_gid);
    else if (!(folder.st_mode & S_ISGID))
        (void)::fchown(fd, uid_t(-1), database.st_gid);
    (void)::fchmod(fd, mode_t(mode) & 0777);
}

// A file without a name in folder, given the database's permissions and then linked to path: its
// descriptor, kOpenByName, or -1 (errno EOPNOTSUPP, EISDIR or EINVAL where the file system makes
// or links no such file).
int linkNameless(const char *path, const std::string &folder, int flags, int mode, const struct stat &database,
                 const struct stat &in)
{
    if (g_namelessRefused.load()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | (flags & O_CLOEXEC), mode_t(mode) & 0777);
    if (fd < 0)
        return -1;
    giveLikeDatabase(fd, mode, database, in);
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0)
        return fd;
    const bool another = errno == EEXIST;
    ::close(fd);
    errno = EOPNOTSUPP;   // the file system links no such file (or the system shows no /proc)
    return another ? kOpenByName : -1;
}

// The same under a scratch name of the program's own protocol, where a file cannot be made without
// one (a network share): kOpenByName once linked, or -1 where no scratch file could be made or
// linked there.
int linkScratch(const char *path, int mode, const struct stat &database, const struct stat &in)
{
    const ScratchFile scratch(QFile::decodeName(path));
    if (scratch.error() != 0)
        return -1;
    giveLikeDatabase(scratch.descriptor(), mode, database, in);
    if (::link(QFile::encodeName(scratch.path()).constData(), path) == 0 || errno == EEXIST)
        return kOpenByName;
    return -1;
}

// Makes the log or shared memory at path: its descriptor, kOpenByName, or what the engine's own
// open gives where it cannot be made whole.
int makeWhole(const char *path, size_t length, int flags, int mode)
{
    const std::string database(path, length);
    const char *slash = std::strrchr(path, '/');
    const std::string folder = !slash ? std::string(".") : slash == path ? std::string("/") : std::string(path, slash);
    struct stat db {};
    struct stat in {};
    if (::stat(database.c_str(), &db) == 0 && ::stat(folder.c_str(), &in) == 0) {
        int made = linkNameless(path, folder, flags, mode, db, in);
        if (made == -1 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
            made = linkScratch(path, mode, db, in);
        if (made != -1)
            return made;
    }
    return g_systemOpen(path, flags, mode);
}

// The system's open under the engine, for every file it opens.
int openFile(const char *path, int flags, int mode)
{
    const size_t length = databaseLength(path);
    if (length == 0 || (flags & (O_CREAT | O_EXCL)) != O_CREAT || (flags & O_ACCMODE) != O_RDWR)
        return g_systemOpen(path, flags, mode);
    // A file another made meanwhile is opened as it is; one removed again in between is made anew.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = g_systemOpen(path, flags & ~O_CREAT, mode);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        const int made = makeWhole(path, length, flags, mode);
        if (made != kOpenByName)
            return made;
    }
    return g_systemOpen(path, flags, mode);
}

}   // namespace

void makeLogsWhole(sqlite3_vfs *system)
{
    if (system->iVersion < 3 || !system->xGetSystemCall || !system->xSetSystemCall)
        return;
    g_systemOpen = reinterpret_cast<OpenCall>(system->xGetSystemCall(system, "open"));
    if (g_systemOpen)
        system->xSetSystemCall(system, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openFile));
}

bool setNamelessFilesRefused(bool refused) { return g_namelessRefused.exchange(refused); }

}   // namespace vnt::db
