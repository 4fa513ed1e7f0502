// The system's calls under scratch files and files for the user (platform/ScratchFile.h), in a
// test's hands while the object lives: a lock that waits or fails, a sync during which another
// program acts, an exchange the file system does not offer. Also the lock a network share (NFS)
// makes of the program's: a lock of all the file's bytes, held by the open file, which only a
// writer gets and which sets itself against the engine's locks of single bytes of that file, even
// in one process.
#pragma once

#include "platform/ScratchFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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

}   // namespace vnt::test
