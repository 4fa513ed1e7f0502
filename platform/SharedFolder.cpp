// One computer at a time in a folder whose locks stay on each computer: the mark of the computer
// that works there, made, joined, taken over and removed.
#include "SharedFolder.h"
#include "ScratchFile.h"
#include "SharedFolder_Shared.h"
#include "fso.h"
#include "system.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vnt {

namespace shared_folder {

// What a mark says, one "key=value" a line.
QByteArray field(const QByteArray &content, const char *key)
{
    const QByteArray start = QByteArray(key) + '=';
    for (const QByteArray &line : content.split('\n'))
        if (line.startsWith(start))
            return line.mid(start.size());
    return {};
}

}   // namespace shared_folder

using namespace shared_folder;

namespace {

const QString kMark = QStringLiteral(".vnt-computer");

QByteArray readFrom(int fd)
{
    char buffer[4096];
    qsizetype done = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer + done, sizeof buffer - size_t(done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || (done += n) == qsizetype(sizeof buffer))
            break;
    }
    return QByteArray(buffer, done);
}

QByteArray readMark(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    const QByteArray content = readFrom(fd);
    ::close(fd);
    return content;
}

int lockWaiting(int fd, int how)
{
    int rc;
    do
        rc = ::flock(fd, how);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t w = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += w;
    }
    return true;
}

bool sameFile(int fd, const QString &path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Puts a mark taken aside back under its name, unless another was made there meanwhile.
void putBack(const QByteArray &aside, const QByteArray &path)
{
    if (renameFile(aside.constData(), path.constData(), RENAME_NOREPLACE) == 0 || errno == EEXIST)
        return;
    // A share that knows no such rename: the moment between the look and the rename is left.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        renameFile(aside.constData(), path.constData());
}

// Removes the mark at path while it says content. It is taken away under a name of this run's
// first, so that a mark made anew in the meantime, which may have the old one's inode number on a
// share, is never the one removed: it goes back under its name. A share that renames and removes
// no open file has held (the run's own open mark) closed first; it is -1 then.
bool removeSaying(const QByteArray &path, const QByteArray &content, int *held)
{
    const QByteArray aside = path + ".gone-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    const auto once = [&](const std::function<int()> &call) {
        const int rc = call();
        if (rc == 0 || errno != EBUSY)
            return rc;
        if (held && *held >= 0)
            ::close(std::exchange(*held, -1));
        return onceReleased(call);
    };
    if (readMark(QFile::decodeName(path)) != content)
        return false;
    if (once([&] { return renameFile(path.constData(), aside.constData()); }) != 0)
        return errno == ENOENT;
    if (readMark(QFile::decodeName(aside)) == content)
        return once([&] { return removeFile(aside.constData()); }) == 0;
    putBack(aside, path);
    return false;
}

}   // namespace

QByteArray OtherComputer::computer() const
{
    if (field(content, "machine").isEmpty())
        return {};
    return field(content, "machine") + '\n' + field(content, "boot") + '\n' + field(content, "device");
}

SharedFolder::SharedFolder(const QString &folder) : folder_(folder)
{
    const std::optional<Mount> mount = mountOf(folder);
    if (!mount || !locksStay(*mount))
        return;
    fileSystem_ = mount->type;
    const ThisComputer me = thisComputer();
    mark_ = QDir(folder).filePath(kMark);
    const QByteArray ours = "host=" + me.host.toUtf8() + "\nmachine=" + me.machine + "\nboot=" + me.boot
                            + "\ndevice=" + deviceOf(folder) + "\nmount=" + QFile::encodeName(mount->source) + " on "
                            + QFile::encodeName(mount->point) + "\nspaces=" + me.spaces + '\n';
    // One mark a folder, made only where none is: the server alone decides that, whatever the
    // computer's own view of the folder still shows. The runs of the computer that made it share
    // it, each holding it shared; the one that leaves it last removes it. It is written whole
    // under the exclusive lock, so that no run of this computer reads it half written. It names
    // the process that made it and a token of its own, which the run's lock is named after.
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (makeMark(ours) || markRefused(errno))
            return;
        if (meetMark(ours, me, attempt) == Meeting::Done)
            return;
    }
    error_ = EAGAIN;
}

bool SharedFolder::makeMark(const QByteArray &ours)
{
    const QByteArray path = QFile::encodeName(mark_);
    const int fd = look().makeMark ? look().makeMark(path.constData())
                                   : ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    lockWaiting(fd, LOCK_EX);
    const QByteArray made = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    content_ = ours + "pid=" + QByteArray::number(::getpid()) + "\nstart=" + processStart(::getpid()) + "\nmade=" + made
               + '\n';
    writeAll(fd, content_);
    shareLikeFolder(fd, folder_);
    lockWaiting(fd, LOCK_SH);
    fd_ = fd;
    runFd_ = holdRun(made);
    return true;
}

bool SharedFolder::markRefused(int refused)
{
    // A share may refuse to make a file that is there as it refuses what it does not allow
    // (sshfs: EPERM): only a folder that takes no file at all is one this user cannot write
    // into, so that nothing written there goes unprotected.
    const auto noWrite = [](int error) { return error == EACCES || error == EPERM || error == EROFS; };
    if (noWrite(refused)) {
        const int probe = folderWriteError(folder_);
        if (noWrite(probe))
            return true;
        error_ = probe;
        return probe != 0;
    }
    if (refused != EEXIST)
        error_ = refused;
    return refused != EEXIST;
}

SharedFolder::Meeting SharedFolder::meetMark(const QByteArray &ours, const ThisComputer &me, int attempt)
{
    int fd = openToLock(QFile::encodeName(mark_));
    if (fd < 0 && errno == ENOENT) {
        // Left by the last run that held it an instant ago; or there, and not yet known here.
        sys::Sleep(std::min(10 * attempt, 200));
        return Meeting::Again;
    }
    if (fd < 0) {
        // A mark this user may not read still keeps this run out: it may be another
        // computer's, and nobody here can tell.
        error_ = errno;
        markUnreadable_ = error_ == EACCES || error_ == EPERM;
        return Meeting::Done;
    }
    lockWaiting(fd, LOCK_SH);
    // Another computer's run may be writing its mark this very moment: its lock does not
    // reach this one, and the mark is read again while it is empty, a second at most.
    QByteArray content = readFrom(fd);
    for (const int wait : {10, 20, 50, 100, 200, 300, 300}) {
        if (!content.isEmpty())
            break;
        sys::Sleep(wait);
        content = readFrom(fd);
    }
    if (!sameFile(fd, mark_)) {
        ::close(fd);
        return Meeting::Again;
    }
    if (content.startsWith(ours)) {
        // One of the run's processes from now on, unless a run taking the mark over has
        // removed it meanwhile: a mark made anew may have the old one's inode number.
        const int run = holdRun(field(content, "made"));
        if (!(run < 0 && errno == EWOULDBLOCK) && readMark(mark_) == content && sameFile(fd, mark_)) {
            fd_ = fd;
            runFd_ = run;
            content_ = content;
            return Meeting::Done;
        }
        if (run >= 0)
            ::close(run);
        ::close(fd);
        return Meeting::Again;
    }
    ::close(fd);
    OtherComputer o;
    o.mark = mark_;
    o.content = content;
    o.host = QString::fromUtf8(field(content, "host"));
    o.mount = QFile::decodeName(field(content, "mount"));
    o.thisMachine = !me.machine.isEmpty() && !me.boot.isEmpty() && field(content, "machine") == me.machine
                    && field(content, "host") == me.host.toUtf8() && field(content, "boot") == me.boot;
    // Taken over while no process of that run can take up its lock: one that still holds it
    // keeps the mark, and so does one about to join it.
    if (provenEnded(content, me)) {
        const QByteArray made = field(content, "made");
        const int run = openRunLock(runLockPath(made), false);
        const bool free = run >= 0 && ::flock(run, LOCK_EX | LOCK_NB) == 0;
        const bool removed = free && removeMark(o);
        if (removed)
            dropRunLock(run, made);
        if (run >= 0)
            ::close(run);
        if (removed)
            return Meeting::Again;
    }
    other_ = o;
    return Meeting::Done;
}

SharedFolder::~SharedFolder() { leave(); }

SharedFolder::SharedFolder(SharedFolder &&o) noexcept
    : folder_(std::move(o.folder_)), fileSystem_(std::move(o.fileSystem_)), mark_(std::move(o.mark_)),
      content_(std::move(o.content_)), fd_(std::exchange(o.fd_, -1)), runFd_(std::exchange(o.runFd_, -1)),
      error_(o.error_), markUnreadable_(o.markUnreadable_), other_(std::move(o.other_))
{}

SharedFolder &SharedFolder::operator=(SharedFolder &&o) noexcept
{
    if (this != &o) {
        leave();
        folder_ = std::move(o.folder_);
        fileSystem_ = std::move(o.fileSystem_);
        mark_ = std::move(o.mark_);
        content_ = std::move(o.content_);
        fd_ = std::exchange(o.fd_, -1);
        runFd_ = std::exchange(o.runFd_, -1);
        error_ = o.error_;
        markUnreadable_ = o.markUnreadable_;
        other_ = std::move(o.other_);
    }
    return *this;
}

void SharedFolder::leave()
{
    if (fd_ >= 0) {
        // Held by another run of this computer: its to remove. A mark that says another thing
        // than this run made or joined is another computer's, whatever file it is.
        const QByteArray path = QFile::encodeName(mark_);
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
            removeSaying(path, content_, &fd_);
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
    }
    if (runFd_ >= 0) {
        // Left to the run's other processes while they hold it, and while the mark is there.
        if (readMark(mark_) != content_)
            dropRunLock(runFd_, field(content_, "made"));
        ::close(std::exchange(runFd_, -1));
    }
}

bool SharedFolder::removeMark(const OtherComputer &other)
{
    return removeSaying(QFile::encodeName(other.mark), other.content, nullptr);
}

}   // namespace vnt
