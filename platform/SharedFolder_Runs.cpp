// The lock every process of a run holds while it works in a folder of the share, in a local folder
// of the computer (/dev/shm), and what tells that run's processes gone.
#include "SharedFolder_Shared.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vnt::shared_folder {

// When the process started, in the kernel's ticks since boot; empty where it cannot be read. A
// process id the kernel hands out again is told apart by it.
QByteArray processStart(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    // The program's name in brackets may hold blanks and brackets of its own.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields[19] : QByteArray();
}

// The process a mark names has ended: none has its id, or the one that has is another. A process
// this run may not look at (another user's, where /proc hides them) still goes on.
bool processEnded(const QByteArray &pidText, const QByteArray &start)
{
    bool ok = false;
    const qint64 pid = pidText.toLongLong(&ok);
    if (!ok || pid <= 0 || pid > INT_MAX || start.isEmpty())
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    const QByteArray now = processStart(pid);
    return !now.isEmpty() && now != start;
}

namespace {

const QByteArray kRunLock = "vantrel-run-";

// The local folder every user of the machine can make files in, where the runs' locks lie, held
// open while it is worked in: each lock is opened and removed relative to it.
struct RunsFolder {
    RunsFolder()
    {
        const QString runs = look().runs.isEmpty() ? QStringLiteral("/dev/shm") : look().runs;
        fd = openFolder(runs);
    }
    ~RunsFolder()
    {
        if (fd >= 0)
            ::close(fd);
    }
    RunsFolder(const RunsFolder &) = delete;
    RunsFolder &operator=(const RunsFolder &) = delete;
    int fd = -1;
};

// Whether the name in the runs' folder still leads to the file open on fd.
bool stillNamed(int folder, const QByteArray &name, int fd)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Opens the lock at name without following a link or waiting on what cannot be a lock; where
// make is set and none is there, makes it, readable by every user's processes of the run whatever
// this one's mask. -1 with errno, EINVAL for what is not a regular file.
int openRunLock(int folder, const QByteArray &name, bool make)
{
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(folder, name.constData(), flags);
    if (fd < 0 && errno == ENOENT && make) {
        fd = ::openat(folder, name.constData(), flags | O_CREAT | O_EXCL, 0444);
        if (fd >= 0)
            ::fchmod(fd, 0444);
    }
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

}   // namespace

bool isToken(const QByteArray &name)
{
    return !name.isEmpty() && name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c));
    });
}

RunLock holdRun(const QByteArray &token, bool make, int *fd)
{
    *fd = -1;
    const RunsFolder runs;
    if (runs.fd < 0 || !isToken(token))
        return RunLock::Unavailable;
    const QByteArray name = kRunLock + token;
    // A lock removed between its opening and its locking is not the run's any more: opened anew.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int lock = openRunLock(runs.fd, name, make);
        if (lock < 0 && (errno == EEXIST || errno == ENOENT) && make)
            continue;
        if (lock < 0)
            return errno == EINVAL || errno == ELOOP || errno == EACCES || errno == EPERM || errno == ENXIO
                       ? RunLock::Unusable
                       : RunLock::Unavailable;
        if (::flock(lock, LOCK_SH | LOCK_NB) != 0) {
            const int error = errno;
            ::close(lock);
            return error == EWOULDBLOCK ? RunLock::HeldAlone : RunLock::Unavailable;
        }
        if (stillNamed(runs.fd, name, lock)) {
            *fd = lock;
            return RunLock::Held;
        }
        ::close(lock);
    }
    return RunLock::Unavailable;
}

int holdRunAlone(const QByteArray &token)
{
    const RunsFolder runs;
    if (runs.fd < 0 || !isToken(token))
        return -1;
    const QByteArray name = kRunLock + token;
    const int fd = openRunLock(runs.fd, name, false);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(runs.fd, name, fd))
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool runGoesOn(const QByteArray &token)
{
    const RunsFolder runs;
    if (runs.fd < 0 || !isToken(token))
        return false;
    const int fd = openRunLock(runs.fd, kRunLock + token, false);
    const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0)
        ::close(fd);
    return held;
}

void dropRunLock(int fd, const QByteArray &token)
{
    const RunsFolder runs;
    const QByteArray name = kRunLock + token;
    if (runs.fd >= 0 && isToken(token) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(runs.fd, name, fd))
        ::unlinkat(runs.fd, name.constData(), 0);
}

void clearEndedRuns()
{
    const RunsFolder runs;
    const int listed = runs.fd < 0 ? -1 : ::openat(runs.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        struct stat st {};
        // What another user put there is not this run's to judge: it is not even opened.
        if (!name.startsWith(kRunLock) || !isToken(name.mid(kRunLock.size()))
            || ::fstatat(runs.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        const int fd = openRunLock(runs.fd, name, false);
        if (fd < 0)
            continue;
        dropRunLock(fd, name.mid(kRunLock.size()));
        ::close(fd);
    }
    ::closedir(dir);
}

// A mark of this very computer (its machine id and name), its current boot and its namespaces,
// made through another mount of the share by a run none of whose processes goes on. Everything
// else, a mark without these (of an earlier version) too, might be a run that still writes.
bool provenEnded(const QByteArray &content, const ThisComputer &me)
{
    return !me.machine.isEmpty() && !me.boot.isEmpty() && !me.spaces.isEmpty()
           && field(content, "machine") == me.machine && field(content, "host") == me.host.toUtf8()
           && field(content, "boot") == me.boot && field(content, "spaces") == me.spaces
           && processEnded(field(content, "pid"), field(content, "start"));
}

}   // namespace vnt::shared_folder
