// The lock every process of a run holds while it works in a folder of the share, in a local folder
// of the computer (/dev/shm), and what tells that run's processes gone.
#include "SharedFolder_Shared.h"
#include "system.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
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

namespace {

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

}   // namespace

// The lock of a run, named after its mark's token, that every process of the run holds shared
// while it works in the folder; empty where the token is none the run made.
QByteArray runLockPath(const QByteArray &made)
{
    if (made.isEmpty() || made.size() > 32
        || !std::all_of(made.begin(), made.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return {};
    const QString runs = look().runs.isEmpty() ? QStringLiteral("/dev/shm") : look().runs;
    return QFile::encodeName(runs) + "/vantrel-run-" + made;
}

int openRunLock(const QByteArray &path, bool make)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.constData(), flags);
    if (fd < 0 && errno == ENOENT && make) {
        // Every user's processes of the run take it, whatever this one's mask.
        fd = ::open(path.constData(), flags | O_CREAT | O_EXCL, 0444);
        if (fd >= 0)
            ::fchmod(fd, 0444);
        else if (errno == EEXIST)
            fd = ::open(path.constData(), flags);
    }
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Takes the run's lock shared; a run taking over the mark holds it alone for an instant. -1 with
// EWOULDBLOCK where that lasts, -1 with another error where there is no lock to take.
int holdRun(const QByteArray &made)
{
    const int fd = openRunLock(runLockPath(made), true);
    if (fd < 0)
        return -1;
    for (const int wait : {0, 10, 20, 50, 100, 200, 300, 500, 500, 500}) {
        sys::Sleep(wait);
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            return fd;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
    }
    ::close(fd);
    errno = EWOULDBLOCK;
    return -1;
}

// Removes the run's lock where no process of the run holds it any more.
void dropRunLock(int fd, const QByteArray &made)
{
    const QByteArray path = runLockPath(made);
    struct stat held {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::unlink(path.constData());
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
