// File operations over std::filesystem, failing with the run-time error numbers that the
// callers' error boxes show. Paths are separated by "/".
#include "fso.h"
#include "ClosedFolder.h"
#include "FileFailure.h"
#include "LinkOwners.h"
#include "errors.h"
#include "platform/door/Door.h"
#include "system.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace vnt {

namespace {

constexpr int DiskFull = 61;
constexpr int PathFileAccessError = 75;

// The box a failure shows is often all the user learns of it: its text names the file or
// folder, after the description callers and users know by its number.
[[noreturn]] void fail(int number, const fs::path &where)
{
    switch (number) {
    case err::FileNotFound:
    case err::FileAlreadyExists:
    case DiskFull:
    case err::PermissionDenied:
    case err::PathNotFound: break;
    default: number = PathFileAccessError;
    }
    const QString name = QFile::decodeName(QByteArray::fromStdString(where.string()));
    // A file behind a folder this user may not enter is neither missing nor the one refused.
    if (!name.isEmpty()
        && (number == err::FileNotFound || number == err::PathNotFound || number == err::PermissionDenied))
        raiseIfFolderClosed(name);
    raise(number,
          name.isEmpty() ? standardDescription(number) : standardDescription(number) + QStringLiteral(": ") + name);
}

// Errors of the system that the operation could not avoid by its own checks: a full disk, no
// access, a fault of the device and a file a share keeps while it is open elsewhere are told as the
// failures they are (FileFailure.h), the rest with the numbers callers know.
[[noreturn]] void failWith(const std::error_code &ec, const fs::path &where, int notFound = err::PathNotFound)
{
    const QString name = QFile::decodeName(QByteArray::fromStdString(where.string()));
    switch (ec.value()) {
    case ENOENT: fail(notFound, where);
    case ENOTDIR: fail(err::PathNotFound, where);
    case EEXIST: fail(err::FileAlreadyExists, where);
    case ETXTBSY:
    case EISDIR: fail(err::PermissionDenied, where);
    default: raiseIfSystemFailure(ec.value(), name); fail(PathFileAccessError, where);
    }
}

fs::path toPath(const QString &p)
{
    return fs::path(QFile::encodeName(p).toStdString());
}

// A path with its trailing separators removed, the root itself excepted.
QString trimmed(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString lastComponent(const QString &path)
{
    const QString p = trimmed(path);
    if (p == QLatin1String("/"))
        return {};
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isDir(const fs::path &p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool present(const fs::path &p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}

bool isFile(const fs::path &p)
{
    std::error_code ec;
    return fs::exists(p, ec) && !fs::is_directory(p, ec);
}

// Copies what remains to be read on in into out: 0, or the system's error number.
int copyBytes(int in, int out)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : ENOSPC;
            done += w;
        }
    }
}

// A second name for the file at from, at to, each reached through the door.
int linkByPaths(const fs::path &from, const fs::path &to)
{
    QByteArray fromLeaf, toLeaf;
    PathRefusal refused;
    const door::Folder a = door::folderOf(QByteArray::fromStdString(from.string()), &fromLeaf, &refused);
    const door::Folder b =
        a ? door::folderOf(QByteArray::fromStdString(to.string()), &toLeaf, &refused) : door::Folder();
    if (!b) {
        errno = refused.error ? refused.error : EPERM;
        return -1;
    }
    return door::linkAt(a, fromLeaf, b, toLeaf);
}

// A file moved to another file system: copied under the new name, which nothing may have yet, and
// removed from the old only once the copy is whole.
std::error_code moveAcross(const QString &source, const QString &destination)
{
    PathRefusal refused;
    const int in = door::open(source, O_RDONLY, 0, &refused);
    if (in < 0)
        return std::error_code(errno, std::generic_category());
    const int out = door::open(destination, O_WRONLY | O_CREAT | O_EXCL, 0666, &refused);
    int error = out < 0 ? errno : copyBytes(in, out);
    ::close(in);
    if (out >= 0 && ::close(out) != 0 && error == 0)
        error = errno;
    if (error == 0 && removeFile(QFile::encodeName(source).constData()) != 0)
        error = errno;
    else if (error != 0 && out >= 0)
        removeFile(QFile::encodeName(destination).constData());
    return error ? std::error_code(error, std::generic_category()) : std::error_code();
}

// The folder a new entry at p would go into must exist.
void requireParent(const fs::path &p)
{
    fs::path parent = p.parent_path();
    if (parent.empty())
        parent = fs::current_path();
    if (!isDir(parent))
        fail(err::PathNotFound, parent);
}

// Callers rely on a read-only file being refused for overwriting or deletion unless forced;
// on Linux the closest thing to that attribute is a file nobody may write.
bool readOnly(const fs::path &p)
{
    std::error_code ec;
    const fs::perms perms = fs::status(p, ec).permissions();
    if (ec)
        return false;
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (perms & writable) == fs::perms::none;
}

// Writes what the system still holds of a file or folder to the disk; a failure names the file
// the user knows (a scratch file's destination rather than the scratch file).
void flush(const fs::path &p, bool folder, const fs::path &named)
{
    const int fd = door::open(QFile::decodeName(QByteArray::fromStdString(p.string())),
                              O_RDONLY | (folder ? O_DIRECTORY : 0), 0, nullptr, door::AnyKind);
    if (fd < 0)
        failWith(std::error_code(errno, std::generic_category()), named, err::FileNotFound);
    // A file needs its data and size, which is what fdatasync writes; a folder its entries.
    const int rc = folder ? ::fsync(fd) : ::fdatasync(fd);
    const int fsyncError = errno;
    ::close(fd);
    // A folder on a file system that cannot sync folders has nothing more to write.
    if (rc != 0 && !(folder && (fsyncError == EINVAL || fsyncError == EBADF)))
        failWith(std::error_code(fsyncError, std::generic_category()), named, err::FileNotFound);
}

} // namespace

QString FileSystemObject::GetParentFolderName(const QString &path) const
{
    const QString p = trimmed(path);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || p == QLatin1String("/"))
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    return trimmed(p.left(slash));
}

bool FileSystemObject::FolderExists(const QString &path) const
{
    if (path.isEmpty())
        return false;
    if (isDir(toPath(path)))
        return true;
    // Behind a folder this user may not enter, whether it is there is not known: no answer.
    raiseIfFolderClosed(path);
    return false;
}

void FileSystemObject::CreateFolder(const QString &path) const
{
    if (!MakeFolder(path))
        fail(err::FileAlreadyExists, toPath(trimmed(path)));
}

bool FileSystemObject::MakeFolder(const QString &path) const
{
    const fs::path p = toPath(trimmed(path));
    if (path.isEmpty())
        fail(err::PathNotFound, p);
    requireParent(p);
    if (makeFolder(p.c_str()) != 0) {
        const int error = errno;
        // The look before the make may be an instant old: a folder made meanwhile is one to use.
        if (error == EEXIST && isDir(p))
            return false;
        failWith(std::error_code(error, std::generic_category()), p);
    }
    // What was made, not whatever the name leads to an instant later.
    const int made = door::open(QFile::decodeName(QByteArray::fromStdString(p.string())), O_RDONLY | O_DIRECTORY, 0,
                                nullptr, door::NoLink | door::AnyKind);
    if (made >= 0) {
        const fs::path in = p.parent_path().empty() ? fs::path(".") : p.parent_path();
        shareLikeFolder(made, QFile::decodeName(QByteArray::fromStdString(in.string())));
        ::close(made);
    }
    return true;
}

bool FileSystemObject::FileExists(const QString &path) const
{
    if (path.isEmpty())
        return false;
    if (isFile(toPath(path)))
        return true;
    raiseIfFolderClosed(path);
    return false;
}

QString FileSystemObject::LinkedFile(const QString &path) const
{
    fs::path p = toPath(path);
    std::error_code ec;
    if (!fs::is_symlink(p, ec))
        return path;
    // Link by link: a link to no file yet leads to the name that file is to have.
    for (int hops = 0; fs::is_symlink(p, ec); ++hops) {
        const fs::path next = fs::read_symlink(p, ec);
        if (ec || hops == 40)
            return {};
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    const fs::path target = fs::weakly_canonical(p, ec);
    return ec ? QString() : QFile::decodeName(QByteArray::fromStdString(target.string()));
}

QString FileSystemObject::CheckedCopyTarget(const QString &source, const QString &destination, bool overwrite) const
{
    const fs::path src = toPath(source);
    fs::path dst = toPath(destination);
    if (source.isEmpty() || !isFile(src))
        fail(err::FileNotFound, src);
    if (destination.isEmpty() || destination.endsWith(QLatin1Char('/')))
        fail(err::PathNotFound, dst);
    // Replace the file the link points to, not the link: where it is this user's to follow, and
    // only a file, never what another user put there instead.
    if (const PathRefusal refused = door::replaceRefusal(destination)) {
        // A folder in the way is refused as callers know it, 70, in the door's words, and told as
        // what it is: no file.
        if (refused.kind == PathRefusal::NotAFile && S_ISDIR(refused.mode))
            raiseFailure(FailureKind::NotAFile, err::PermissionDenied, refused.text());
        refused.raise();
    }
    if (const QString linked = LinkedFile(destination); !linked.isEmpty())
        dst = toPath(linked);
    requireParent(dst);
    if (isDir(dst))
        fail(err::PermissionDenied, dst);
    if (present(dst)) {
        if (!overwrite)
            fail(err::FileAlreadyExists, dst);
        std::error_code ec;
        if (fs::equivalent(src, dst, ec)) {
            // a file cannot be copied onto itself; under a second name that is not plain to see
            raiseIfRefused(refusedSecondName(destination, source));
            fail(err::PermissionDenied, dst);
        }
        if (readOnly(dst))
            fail(err::PermissionDenied, dst);
    }
    return QFile::decodeName(QByteArray::fromStdString(dst.string()));
}

void FileSystemObject::RemoveScratchBeside(const QString &destination) const { clearScratchBeside(destination); }

namespace {

// A rename or removal that a share refused for a file this run holds open: tried again once
// release closed it, for as long as the share still holds it after that.
int afterRelease(const std::function<int()> &call, const std::function<bool()> &release)
{
    if (call() == 0)
        return 0;
    if (errno != EBUSY || !release)
        return -1;
    if (!release()) {
        errno = ENOENT;
        return -1;
    }
    return onceReleased(call);
}

}   // namespace

void FileSystemObject::PutInPlace(const QString &finished, const QString &destination,
                                  const QStringList &companionSuffixes, bool onDisk,
                                  const std::function<bool()> &release) const
{
    const fs::path from = toPath(finished), to = toPath(destination);
    if (!isFile(from))
        fail(err::FileNotFound, to);
    if (!onDisk)
        flush(from, false, to);
    for (const QString &suffix : companionSuffixes) {
        const fs::path companion = toPath(destination + suffix);
        if (present(companion) && onceReleased([&] { return removeFile(companion.c_str()); }) != 0 && errno != ENOENT)
            failWith(std::error_code(errno, std::generic_category()), companion, err::FileNotFound);
    }
    if (afterRelease([&] { return renameFile(from.c_str(), to.c_str()); }, release) != 0)
        failWith(std::error_code(errno, std::generic_category()), to, err::FileNotFound);
    // The rename itself is an entry of the folder: without this a power failure could bring
    // back the old file after the program reported the copy done.
    const fs::path folder = to.parent_path().empty() ? fs::current_path() : to.parent_path();
    flush(folder, true, folder);
}

void FileSystemObject::PutInPlaceNew(const QString &finished, const QString &destination,
                                     const std::function<bool()> &release) const
{
    const fs::path from = toPath(finished), to = toPath(destination);
    if (!isFile(from))
        fail(err::FileNotFound, to);
    flush(from, false, to);
    int rc = afterRelease([&] { return renameFile(from.c_str(), to.c_str(), RENAME_NOREPLACE); }, release);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
        // A file system that cannot refuse a rename over a name still refuses a second link
        // under it; one without links still makes a file only under a name nobody has. That
        // empty file takes the name at once, and the finished one is renamed over it: a look at
        // the name followed by a rename would replace a file another writer put there between.
        rc = linkByPaths(from, to);
        if (rc == 0) {
            afterRelease([&] { return removeFile(from.c_str()); }, release);   // else the next clearing's
        } else if (errno == EPERM || errno == ENOTSUP || errno == EMLINK) {
            const int taken = door::open(QFile::decodeName(QByteArray::fromStdString(to.string())),
                                         O_WRONLY | O_CREAT | O_EXCL, 0600, nullptr, door::NoLink);
            if (taken >= 0) {
                // Closed before the rename: a share renames nothing over a file that is open.
                struct stat held {};
                const bool known = ::fstat(taken, &held) == 0;
                ::close(taken);
                rc = afterRelease([&] { return renameFile(from.c_str(), to.c_str()); }, release);
                const int error = errno;
                struct stat named {};
                // The name goes back to nobody where the finished file could not take it.
                if (rc != 0 && known && ::lstat(to.c_str(), &named) == 0 && held.st_dev == named.st_dev
                    && held.st_ino == named.st_ino)
                    removeFile(to.c_str());
                errno = error;
            }
        }
    }
    if (rc != 0)
        failWith(std::error_code(errno, std::generic_category()), to, err::FileNotFound);
    const fs::path folder = to.parent_path().empty() ? fs::current_path() : to.parent_path();
    flush(folder, true, folder);
}

// The copy goes to a scratch file first and is renamed over the destination only when it is
// complete: a save interrupted by a full disk must not leave the project database half written.
void FileSystemObject::CopyFile(const QString &source, const QString &destination, bool overwrite) const
{
    const QString target = CheckedCopyTarget(source, destination, overwrite);
    ScratchFile scratch(target);
    if (scratch.error())
        raiseNoScratch(scratch.error(), target);
    const int in = door::openOrRaise(source, O_RDONLY);
    const int error = copyBytes(in, scratch.descriptor());
    ::close(in);
    if (error != 0)
        failWith(std::error_code(error, std::generic_category()), toPath(target), err::FileNotFound);
    scratch.putInPlace(target);
}

void FileSystemObject::DeleteFile(const QString &path, bool force) const
{
    const fs::path p = toPath(path);
    if (path.isEmpty() || !isFile(p))
        fail(err::FileNotFound, p);
    if (!force && readOnly(p))
        fail(err::PermissionDenied, p);
    if (onceReleased([&] { return removeFile(p.c_str()); }) != 0)
        failWith(std::error_code(errno, std::generic_category()), p, err::FileNotFound);
}

void FileSystemObject::MoveFile(const QString &source, const QString &destination) const
{
    const fs::path src = toPath(source), dst = toPath(destination);
    if (source.isEmpty() || !present(src))
        fail(err::FileNotFound, src);
    if (destination.isEmpty())
        fail(err::PathNotFound, dst);
    if (present(dst))
        fail(err::FileAlreadyExists, dst);
    requireParent(dst);
    std::error_code ec;
    if (renameFile(src.c_str(), dst.c_str()) != 0)
        ec = std::error_code(errno, std::generic_category());
    if (ec.value() == EXDEV && isFile(src)) {
        // Another file system: copy, and remove the source only once the copy is whole.
        ec = moveAcross(source, destination);
    }
    if (ec)
        failWith(ec, present(src) ? dst : src, err::FileNotFound);
}

int64_t FileSystemObject::FileSize(const QString &path) const
{
    const fs::path p = toPath(path);
    if (path.isEmpty() || !isFile(p))
        fail(err::FileNotFound, p);
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    if (ec)
        failWith(ec, p, err::FileNotFound);
    return static_cast<int64_t>(size);
}

QString FileSystemObject::GetDriveName(const QString &path) const
{
    return path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
}

QString FileSystemObject::GetBaseName(const QString &path) const
{
    const QString name = lastComponent(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString FileSystemObject::GetFileName(const QString &path) const
{
    return lastComponent(path);
}

namespace {

FolderRoom &folderRoom()
{
    static FolderRoom room;
    return room;
}

} // namespace

FolderRoom setFolderRoom(FolderRoom room) { return std::exchange(folderRoom(), std::move(room)); }

int folderWriteError(const QString &folder)
{
    PathRefusal refused;
    const door::Folder in = door::folder(folder, &refused);
    if (!in)
        return refused.error ? refused.error : EACCES;
    const QByteArray name = ".VANT-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(quint64(::random()));
    const int fd = door::openAt(in, name, O_RDWR | O_CREAT | O_EXCL, 0600, nullptr);
    if (fd < 0)
        return errno;
    // A block: where not even that fits, neither does a lock or a database.
    constexpr int kProbe = 4096;
    const QByteArray block(kProbe, '\0');
    const qint64 room = folderRoom() ? folderRoom()(folder) : -1;
    int error = room >= 0 && room < kProbe ? ENOSPC : 0;
    for (int done = 0; !error && done < kProbe;) {
        const ssize_t w = ::write(fd, block.constData() + done, size_t(kProbe - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            error = w < 0 ? errno : ENOSPC;
        else
            done += int(w);
    }
    // A share over the network may tell of a full disk only when the file is closed.
    if (::close(fd) != 0 && !error)
        error = errno;
    onceReleased([&] { return door::removeAt(in, name); });
    return error;
}

bool samePlace(const QString &a, const QString &b)
{
    struct stat x {};
    struct stat y {};
    if (::stat(QFile::encodeName(a).constData(), &x) == 0 && ::stat(QFile::encodeName(b).constData(), &y) == 0)
        return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

} // namespace vnt
