// The system's calls under scratch files and files for the user (platform/ScratchFile.h), in a
// test's hands while the object lives: a lock that waits or fails, a sync during which another
// program acts, an exchange the file system does not offer. Also the lock a network share (NFS)
// makes of the program's: a lock of all the file's bytes, held by the open file, which only a
// writer gets and which sets itself against the engine's locks of single bytes of that file, even
// in one process. And the share served by SMB through FUSE, which renames and removes no file
// while it is open, nor for a moment after its last close (`openFilesStay`).
#pragma once

#include "platform/ScratchFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vnt::test {

class FileCallsScope {
public:
    explicit FileCallsScope(FileCalls calls) : previous_(setFileCalls(std::move(calls))) {}
    ~FileCallsScope() { setFileCalls(previous_); }
    FileCallsScope(const FileCallsScope &) = delete;
    FileCallsScope &operator=(const FileCallsScope &) = delete;

private:
    FileCalls previous_;
};

// The lock the program takes where a test does not step in.
inline int systemLock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB); }

inline int networkShareLock(int fd, LockFor)
{
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0)
        return 0;
    if (errno == EACCES || errno == EAGAIN)
        errno = EWOULDBLOCK;
    return -1;
}

// The name the file open on fd has now.
inline QByteArray pathOf(int fd)
{
    return QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd)));
}

// Whether a descriptor of this process is open on the file at path.
inline bool openHere(const char *path)
{
    struct stat want {};
    if (::lstat(path, &want) != 0 || !S_ISREG(want.st_mode))
        return false;
    DIR *fds = ::opendir("/proc/self/fd");
    bool open = false;
    while (const dirent *entry = fds ? ::readdir(fds) : nullptr) {
        struct stat have {};
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd != ::dirfd(fds) && ::fstat(fd, &have) == 0 && have.st_dev == want.st_dev
            && have.st_ino == want.st_ino)
            open = true;
    }
    if (fds)
        ::closedir(fds);
    return open;
}

// The calls of a share that renames and removes no file while it is open here (the source or the
// target of a rename), and refuses the first `afterClose` tries on a file closed since (its server
// still holds it for a moment): EBUSY, as SMB through FUSE answers. `refused` counts them.
struct OpenFilesStay {
    int afterClose = 0;
    int refused = 0;
    FileCalls calls()
    {
        const auto busy = [this, streak = std::make_shared<int>(0)](const char *a, const char *b) {
            struct stat st {};
            if (::lstat(a, &st) != 0)
                return false;   // told by the system's own call
            if (!openHere(a) && !(b && openHere(b)) && *streak >= afterClose) {
                *streak = 0;
                return false;
            }
            if (!openHere(a) && !(b && openHere(b)))
                ++*streak;
            ++refused;
            errno = EBUSY;
            return true;
        };
        return {.rename =
                    [busy](const char *from, const char *to, unsigned flags) {
                        if (busy(from, to))
                            return -1;
                        return flags ? ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags) : ::rename(from, to);
                    },
                .remove = [busy](const char *path) { return busy(path, nullptr) ? -1 : ::unlink(path); }};
    }
};

}   // namespace vnt::test
