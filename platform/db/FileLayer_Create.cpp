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
#include "DatabaseHeader.h"
#include "DatabaseInternal.h"
#include "FileLayer.h"
#include "platform/ScratchFile.h"
#include "platform/door/Door.h"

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

std::atomic<bool> g_namelessRefused{false};

constexpr int kOpenByName = -2;   // the file is under its name now (ours, or another's made meanwhile)

// The length of the database's path in path when path names its log or shared memory; 0 otherwise.
size_t databaseLength(const char *path)
{
    const size_t n = std::strlen(path);
    for (const char *suffix : {kLogSuffix, kSharedMemorySuffix}) {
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

// A file without a name in the held folder, given the database's permissions and then linked to
// its name: its descriptor, kOpenByName, or -1 (errno EOPNOTSUPP, EISDIR or EINVAL where the file
// system makes or links no such file).
int linkNameless(const char *path, const door::Folder &in, const QByteArray &leaf, int flags, int mode,
                 const struct stat &database, const struct stat &folder)
{
    if (g_namelessRefused.load()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = ::openat(in.fd(), ".", O_TMPFILE | O_RDWR | (flags & O_CLOEXEC), mode_t(mode) & 0777);
    if (fd < 0)
        return -1;
    giveLikeDatabase(fd, mode, database, folder);
    if (door::linkAt(fd, in, leaf) == 0)
        return fd;
    const bool another = errno == EEXIST;
    ::close(fd);
    errno = EOPNOTSUPP;   // the file system links no such file (or the system shows no /proc)
    return another ? kOpenByName : -1;
}

// The same under a scratch name of the program's own protocol, where a file cannot be made without
// one (a network share): kOpenByName once linked, or -1 where no scratch file could be made or
// linked there.
int linkScratch(const char *path, const door::Folder &in, const QByteArray &leaf, int mode, const struct stat &database,
                const struct stat &folder)
{
    const ScratchFile scratch(QFile::decodeName(path));
    if (scratch.error() != 0)
        return -1;
    giveLikeDatabase(scratch.descriptor(), mode, database, folder);
    if (door::linkAt(scratch.descriptor(), in, leaf) == 0 || errno == EEXIST)
        return kOpenByName;
    return -1;
}

// Makes the log or shared memory at path: its descriptor, kOpenByName, or what the next open gives
// where it cannot be made whole.
int makeWhole(const char *path, size_t length, int flags, int mode, OpenCall next)
{
    QByteArray leaf;
    PathRefusal why;
    const door::Folder in = door::heldFolderOf(QByteArray(path), &leaf, &why);
    const QByteArray database = leaf.left(leaf.size() - qsizetype(std::strlen(path) - length));
    struct stat db {};
    struct stat folder {};
    if (in && ::fstatat(in.fd(), database.constData(), &db, 0) == 0 && ::fstat(in.fd(), &folder) == 0) {
        int made = linkNameless(path, in, leaf, flags, mode, db, folder);
        if (made == -1 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
            made = linkScratch(path, in, leaf, mode, db, folder);
        if (made != -1)
            return made;
    }
    return next(path, flags, mode);
}

}   // namespace

int openMakingWhole(const char *path, int flags, int mode, OpenCall next)
{
    const size_t length = databaseLength(path);
    if (length == 0 || (flags & (O_CREAT | O_EXCL)) != O_CREAT || (flags & O_ACCMODE) != O_RDWR)
        return next(path, flags, mode);
    // A file another made meanwhile is opened as it is; one removed again in between is made anew.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = next(path, flags & ~O_CREAT, mode);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        const int made = makeWhole(path, length, flags, mode, next);
        if (made != kOpenByName)
            return made;
    }
    return next(path, flags, mode);
}

bool setNamelessFilesRefused(bool refused) { return g_namelessRefused.exchange(refused); }

}   // namespace vnt::db
