// The run's lock, through the door, in the toolkit's lock files' form: the process's id, the
// program's name, the computer's name, its id and the id of its boot, a line each.
#include "platform/RunLock.h"
#include "platform/ScratchFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vnt {

RunLock::RunLock(QString path) : path_(std::move(path))
{
    PathRefusal ignored;
    folder_ = door::folderOf(path_, &leaf_, &ignored);
}

RunLock::~RunLock()
{
    if (fd_ < 0)
        return;
    // Closed first, as a share that removes no open file needs; another run that meets it in the
    // instant between finds this process named in it and leaves it.
    struct stat mine {};
    const bool known = ::fstat(fd_, &mine) == 0;
    ::close(fd_);
    if (known)
        onceReleased([&] { return door::removeIfStill(folder_, leaf_, mine); });
}

bool RunLock::tryLock()
{
    if (fd_ >= 0)
        return true;
    if (!folder_) {
        error_ = UnknownError;
        return false;
    }
    const int fd = door::openAt(folder_, leaf_, O_RDWR | O_CREAT | O_EXCL, 0666, nullptr, door::NoLink);
    if (fd < 0) {
        error_ = errno == EEXIST ? LockFailedError : errno == EACCES || errno == EPERM ? PermissionError : UnknownError;
        return false;
    }
    // Held by the open file as long as the run lives: a lock the next run finds but nobody holds
    // is a killed run's.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                              + QCoreApplication::applicationName().toUtf8() + '\n'
                              + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
                              + QSysInfo::bootUniqueId() + '\n';
    if (!door::writeAll(fd, holder) || ::fsync(fd) != 0) {
        const int error = errno;
        struct stat made {};
        if (::fstat(fd, &made) == 0)
            door::removeIfStill(folder_, leaf_, made);
        ::close(fd);
        error_ = error == EACCES || error == EPERM ? PermissionError : UnknownError;
        return false;
    }
    fd_ = fd;
    error_ = NoError;
    return true;
}

bool RunLock::getLockInfo(qint64 *pid, QString *host, QString *program, QByteArray *machine) const
{
    if (!folder_)
        return false;
    const int fd = door::openAt(folder_, leaf_, O_RDONLY, 0, nullptr, door::NoLink);
    if (fd < 0)
        return false;
    QFile file;
    QByteArray content;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        content = file.read(4096);
    else
        ::close(fd);
    const QList<QByteArray> lines = content.split('\n');
    if (lines.size() < 3)
        return false;
    bool number = false;
    const qint64 id = lines[0].toLongLong(&number);
    if (!number || id <= 0)
        return false;
    *pid = id;
    *program = QString::fromUtf8(lines[1]);
    *host = QString::fromUtf8(lines[2]);
    if (machine)
        *machine = lines.size() > 3 ? lines[3].trimmed() : QByteArray();
    return true;
}

bool RunLock::removeStaleLockFile()
{
    if (!folder_)
        return false;
    const int fd = door::openAt(folder_, leaf_, O_RDWR | O_NONBLOCK, 0, nullptr, door::NoLink);
    if (fd < 0)
        return false;
    struct stat held {};
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0
                         && door::removeIfStill(folder_, leaf_, held) == 0;
    ::close(fd);
    return removed;
}

bool lockedOnThisComputer(const QString &path)
{
    struct stat file {};
    if (::lstat(QFile::encodeName(path).constData(), &file) != 0 || !S_ISREG(file.st_mode))
        return false;
    QFile list(QStringLiteral("/proc/locks"));
    if (!list.open(QIODevice::ReadOnly))
        return false;
    // One lock a line, its file as "major:minor:inode", the device's numbers in hexadecimal.
    const QByteArray wanted = QByteArray::number(major(file.st_dev), 16).rightJustified(2, '0') + ':'
                              + QByteArray::number(minor(file.st_dev), 16).rightJustified(2, '0') + ':'
                              + QByteArray::number(quint64(file.st_ino));
    for (const QByteArray &line : list.readAll().split('\n'))
        if (line.simplified().split(' ').contains(wanted))
            return true;
    return false;
}

}   // namespace vnt
