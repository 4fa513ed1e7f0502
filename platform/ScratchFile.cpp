// The one protocol of every scratch file: made under a name nobody has and locked at once, removed
// only by a run that holds its lock while its name still leads to it.
#include "ScratchFile.h"
#include "FailureTexts.h"
#include "FileFailure.h"
#include "errors.h"
#include "fso.h"
#include "platform/door/Door.h"
#include "system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vnt {

namespace {

FileCalls &calls()
{
    static FileCalls c;
    return c;
}

const QByteArray kCopyMark = QByteArrayLiteral(".vnt-copy");
const QByteArray kPartMark = QByteArrayLiteral(".vnt-part");

// EWOULDBLOCK alone says that another run holds the file; any other failure of the lock says that
// nobody can hold one there.
bool cannotLock(int error) { return error != 0 && error != EWOULDBLOCK; }

// Whether the name at path still leads to that very file, looked at in the folder the door walks to.
bool stillNamed(const QByteArray &path, const struct stat &file)
{
    QByteArray leaf;
    PathRefusal refused;
    const door::Folder in = door::folderOf(path, &leaf, &refused);
    return in && door::stillThere(in, leaf, file);
}

bool removeIfStill(int fd, const QByteArray &path)
{
    struct stat opened {};
    QByteArray leaf;
    PathRefusal refused;
    if (::fstat(fd, &opened) != 0)
        return false;
    const door::Folder in = door::folderOf(path, &leaf, &refused);
    return in && door::removeIfStill(in, leaf, opened) == 0;
}

// removeIfStill, where a share that removes no open file (EBUSY) has it removed once fd is closed,
// while the name still leads to it; fd is -1 then.
bool removeIfStillOrClosed(int &fd, const QByteArray &path)
{
    if (removeIfStill(fd, path))
        return true;
    struct stat held {};
    if (errno != EBUSY || ::fstat(fd, &held) != 0)
        return false;
    ::close(std::exchange(fd, -1));
    return stillNamed(path, held) && onceReleased([&] { return removeFile(path.constData()); }) == 0;
}

// Removes path when it is a scratch file nobody holds. Only a regular file is one, and it is opened
// without waiting: a FIFO under such a name would hold the clearing up for good. Every check after
// the first look goes to what was opened, since the name may lead elsewhere by then.
bool removeUnheld(const QByteArray &path)
{
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    int fd = openToLock(path);
    if (fd < 0)
        return false;
    struct stat opened {};
    const bool removed = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && lockScratch(fd, LockFor::Clearing) == 0
                         && removeIfStillOrClosed(fd, path);
    if (fd >= 0)
        ::close(fd);
    return removed;
}

// The file a copy's journal belongs to is gone: while this run holds that name, no copy can be
// writing the journal, and it goes.
void removeOrphanJournal(const QByteArray &journal, const QByteArray &scratch)
{
    struct stat st {};
    if (::lstat(journal.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    int claim = door::open(QFile::decodeName(scratch), O_RDWR | O_CREAT | O_EXCL, 0600, nullptr);
    if (claim < 0)
        return;
    const int locked = lockScratch(claim, LockFor::Making);
    if (locked == 0 && ::fstat(claim, &st) == 0 && st.st_nlink > 0)
        onceReleased([&] { return removeFile(journal.constData()); });
    if (locked != EWOULDBLOCK)
        removeIfStillOrClosed(claim, scratch);   // another run's clearing took it otherwise, and removes it
    if (claim >= 0)
        ::close(claim);
}

QString folderOf(const QString &path) { return QFileInfo(path).absolutePath(); }

}   // namespace

FileCalls setFileCalls(FileCalls c) { return std::exchange(calls(), std::move(c)); }

int lockScratch(int fd, LockFor why)
{
    int rc;
    do
        rc = calls().lock ? calls().lock(fd, why) : ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

int syncFileData(int fd) { return calls().syncData ? calls().syncData(fd) : ::fdatasync(fd); }

int makeFolderIn(int dir, const char *leaf, const char *path)
{
    return calls().makeFolder ? calls().makeFolder(path) : ::mkdirat(dir, leaf, 0777);
}

int renameFileIn(int fromDir, const char *from, int toDir, const char *to, unsigned flags, const char *fromPath,
                 const char *toPath)
{
    if (flags == RENAME_EXCHANGE && calls().exchange)
        return calls().exchange(fromPath, toPath);
    if (flags != RENAME_EXCHANGE && calls().rename)
        return calls().rename(fromPath, toPath, flags);
    return ::renameat2(fromDir, from, toDir, to, flags);
}

int removeFileIn(int dir, const char *leaf, const char *path)
{
    return calls().remove ? calls().remove(path) : ::unlinkat(dir, leaf, 0);
}

ssize_t copyFileRange(int in, off_t *from, int out, size_t size)
{
    static_assert(sizeof(off_t) == sizeof(loff_t));
    return calls().copyRange ? calls().copyRange(in, from, out, size)
                             : ::copy_file_range(in, reinterpret_cast<loff_t *>(from), out, nullptr, size, 0);
}

namespace {

// A change of a name by path: through the door, relative to the folder it walked to.
int atFolderOf(const char *path, const std::function<int(const door::Folder &, const QByteArray &)> &call)
{
    QByteArray leaf;
    PathRefusal why;
    const door::Folder in = door::folderOf(QByteArray(path), &leaf, &why);
    if (!in) {
        errno = why.error ? why.error : EPERM;
        return -1;
    }
    return call(in, leaf);
}

int renameByPath(const char *from, const char *to, unsigned flags)
{
    return atFolderOf(from, [&](const door::Folder &a, const QByteArray &aLeaf) {
        return atFolderOf(to, [&](const door::Folder &b, const QByteArray &bLeaf) {
            return door::renameAt(a, aLeaf, b, bLeaf, flags);
        });
    });
}

}   // namespace

int makeFolder(const char *path)
{
    return atFolderOf(path, [&](const door::Folder &in, const QByteArray &leaf) {
        return makeFolderIn(in.fd(), leaf.constData(), path);
    });
}

int exchangeFiles(const char *from, const char *to) { return renameByPath(from, to, RENAME_EXCHANGE); }

int renameFile(const char *from, const char *to, unsigned flags) { return renameByPath(from, to, flags); }

int removeFile(const char *path)
{
    return atFolderOf(path, [&](const door::Folder &in, const QByteArray &leaf) { return door::removeAt(in, leaf); });
}

int onceReleased(const std::function<int()> &call)
{
    // Some milliseconds as a rule; two seconds in all before the refusal stands.
    static const int kWaitsMs[] = {2, 5, 10, 20, 40, 80, 160, 320, 500, 500, 500};
    int rc = call();
    for (const int wait : kWaitsMs) {
        if (rc == 0 || errno != EBUSY)
            break;
        sys::Sleep(wait);
        rc = call();
    }
    return rc;
}

bool removeHeld(int fd, const QString &path) { return removeIfStill(fd, QFile::encodeName(path)); }

bool removeHeldOrClosed(int &fd, const QString &path) { return removeIfStillOrClosed(fd, QFile::encodeName(path)); }

bool removeIfUnheld(const QString &path) { return removeUnheld(QFile::encodeName(path)); }

int openToLock(const QByteArray &path)
{
    const QString name = QFile::decodeName(path);
    const int fd = door::open(name, O_RDWR | O_NONBLOCK, 0, nullptr, door::NoLink);
    return fd >= 0 || errno != EACCES ? fd : door::open(name, O_RDONLY | O_NONBLOCK, 0, nullptr, door::NoLink);
}

void shareLikeFolder(int fd, const QString &folder)
{
    struct stat in {};
    struct stat made {};
    if (::stat(QFile::encodeName(folder).constData(), &in) != 0 || ::fstat(fd, &made) != 0)
        return;
    mode_t add = 0;
    if (in.st_mode & S_IWGRP)
        add |= in.st_mode & S_IRWXG;
    if (in.st_mode & S_IWOTH)
        add |= in.st_mode & S_IRWXO;
    if (!S_ISDIR(made.st_mode))
        add &= ~mode_t(S_IXGRP | S_IXOTH);
    if ((made.st_mode & add) != add)
        ::fchmod(fd, (made.st_mode & 07777) | add);
}

// Scratch files are named after their destination, so that those an interrupted copy left
// behind (with their journals) are known and removed by the next copy to the same place.
void clearScratchBeside(const QString &destination)
{
    const QByteArray dst = QFile::encodeName(destination);
    const qsizetype slash = dst.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : dst.left(slash);
    const QString prefix = QFile::decodeName(dst.mid(slash + 1) + kCopyMark);
    const QDir dir(QFile::decodeName(folder));
    std::vector<std::pair<QByteArray, QByteArray>> journals;   // a journal, and its scratch file's name
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix))
            continue;
        qsizetype digits = prefix.size();
        while (digits < name.size() && name[digits].isDigit() && name[digits].unicode() < 128)
            ++digits;
        if (digits == prefix.size())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        if (digits == name.size())
            removeUnheld(path);
        else
            journals.emplace_back(path, QFile::encodeName(dir.filePath(name.left(digits))));
    }
    // A journal goes with its scratch file: while that is there, its copy may still be going on.
    for (const auto &[journal, scratch] : journals)
        removeOrphanJournal(journal, scratch);
}

void clearUserScratch(const QString &folder)
{
    static const QRegularExpression left(QStringLiteral(R"(\.(vnt-part\d+|(pdf|fodt|bmp)\.vnt-copy\d+)$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.vnt-*")}, QDir::Files | QDir::Hidden | QDir::System))
        if (left.match(name).hasMatch())
            removeUnheld(QFile::encodeName(dir.filePath(name)));
}

ScratchFile::ScratchFile(const QString &destination, ScratchKind kind, const std::function<void()> &made)
{
    const bool copy = kind == ScratchKind::DatabaseCopy;
    if (copy)
        clearScratchBeside(destination);
    else
        clearUserScratch(folderOf(destination));
    const QByteArray base = QFile::encodeName(destination) + (copy ? kCopyMark : kPartMark);
    // The folder is walked to once: every name tried is tried in that very folder.
    QByteArray leaf;
    PathRefusal refused;
    const door::Folder in = door::folderOf(base, &leaf, &refused);
    if (!in) {
        error_ = refused.error ? refused.error : EPERM;
        return;
    }
    for (int n = 0; n < (copy ? 10000 : 1000); ++n) {
        const QByteArray candidate = base + QByteArray::number(n);
        const int fd = door::openAt(in, leaf + QByteArray::number(n), O_RDWR | O_CREAT | O_EXCL, 0666, nullptr);
        if (fd < 0 && errno == EEXIST)
            continue;   // another write's, going on
        if (fd < 0) {
            error_ = errno;
            return;
        }
        if (made)
            made();
        const int locked = lockScratch(fd, LockFor::Making);
        struct stat st {};
        if (cannotLock(locked)) {
            // Nobody could tell this file from a killed write's: it goes, and nothing is written.
            removeIfStill(fd, candidate);
            ::close(fd);
            error_ = ENOLCK;
            return;
        }
        // Another run's clearing holds it, or took it in the instant before it was locked: its name
        // is that run's to free.
        if (locked != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        shareLikeFolder(fd, folderOf(destination));
        path_ = QFile::decodeName(candidate);
        fd_ = fd;
        return;
    }
    error_ = EEXIST;
}

ScratchFile::~ScratchFile()
{
    remove();
    if (fd_ >= 0)
        ::close(fd_);
}

void ScratchFile::remove()
{
    if (placed_ || path_.isEmpty())
        return;
    placed_ = true;
    const QByteArray path = QFile::encodeName(path_);
    if (fd_ >= 0)
        removeIfStillOrClosed(fd_, path);
    else if (stillNamed(path, released_))
        onceReleased([&] { return removeFile(path.constData()); });
}

bool ScratchFile::release()
{
    if (fd_ >= 0) {
        if (::fstat(fd_, &released_) != 0)
            return false;
        ::close(std::exchange(fd_, -1));
    }
    return !path_.isEmpty() && stillNamed(QFile::encodeName(path_), released_);
}

void ScratchFile::putInPlace(const QString &destination, const QStringList &companionSuffixes, bool onDisk)
{
    FileSystemObject().PutInPlace(path_, destination, companionSuffixes, onDisk, [this] { return release(); });
    placed_ = true;
}

void ScratchFile::putInPlaceNew(const QString &destination)
{
    FileSystemObject().PutInPlaceNew(path_, destination, [this] { return release(); });
    placed_ = true;
}

void raiseNoScratch(int error, const QString &destination)
{
    const QString file = QDir::toNativeSeparators(destination);
    switch (error) {
    case EEXIST:
        raise(err::FileAlreadyExists, standardDescription(err::FileAlreadyExists) + QStringLiteral(": ") + file);
    case EACCES:
    case EPERM:
    case EROFS:
        raiseFailure(FailureKind::AccessRefused, err::PermissionDenied,
                     texts::folderTakesNoFile(error, folderOf(destination), destination, false));
    case ENOLCK: raise(err::PathFileAccessError, texts::folderLocksNoFile(folderOf(destination), destination));
    default:
        raiseIfSystemFailure(error, destination);
        raise(err::PathFileAccessError, standardDescription(err::PathFileAccessError) + QStringLiteral(": ") + file);
    }
}

void raiseFolderNotWritable(int error, const QString &database)
{
    raiseFailure(FailureKind::AccessRefused, err::PermissionDenied,
                 texts::folderTakesNoFile(error, folderOf(database), database, true));
}

}   // namespace vnt
