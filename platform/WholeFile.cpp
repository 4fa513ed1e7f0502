// Files for the user, written whole under their name or not at all.
#include "platform/WholeFile.h"

#include "platform/errors.h"
#include "platform/fso.h"
#include "platform/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <utility>

namespace vnt {

namespace {

DiskRoom g_room;
KillPoint g_killPoint;

void killPoint()
{
    if (g_killPoint)
        g_killPoint();
}

// A write the disk refused leaves it with next to nothing: less than this counts as full.
constexpr qint64 kFullBelow = 64 * 1024;

bool noRoomLeft(const QString &file)
{
    QStorageInfo disk(QFileInfo(file).absolutePath());
    return disk.isValid() && disk.bytesAvailable() < kFullBelow;
}

[[noreturn]] void raiseNotWritten(const QString &path, bool full)
{
    const bool en = sys::languageCode() == 1;
    const QString name = QDir::toNativeSeparators(path);
    auto failure = std::make_shared<WriteFailure>();
    failure->number = full ? err::DiskFull : err::DeviceIOError;
    if (full) {
        failure->title = en ? QStringLiteral("Disk full") : QStringLiteral("Datenträger voll");
        failure->description =
            en ? QStringLiteral("The disk is full: the file %1 cannot be written.\nIt was not saved. Free some space "
                                "on the disk, then try again.")
                     .arg(name)
               : QStringLiteral(
                     "Der Datenträger ist voll: die Datei %1 kann nicht geschrieben werden.\nSie wurde nicht "
                     "gespeichert. Schaffen Sie Platz auf dem Datenträger und versuchen Sie es dann noch "
                     "einmal.")
                     .arg(name);
    } else {
        failure->title = en ? QStringLiteral("Write error") : QStringLiteral("Schreibfehler");
        failure->description = en ? QStringLiteral("The file %1 cannot be written whole.\nIt was not saved.").arg(name)
                                  : QStringLiteral("Die Datei %1 kann nicht vollständig geschrieben werden.\nSie wurde "
                                                   "nicht gespeichert.")
                                        .arg(name);
    }
    throw VbError(failure->number, failure->description, failure);
}

[[noreturn]] void raiseNoAccess(const QString &path)
{
    raise(err::PathFileAccessError,
          standardDescription(err::PathFileAccessError) + QStringLiteral(": ") + QDir::toNativeSeparators(path));
}

// The scratch files of files for the user; the name before the mark is the one the file was to take.
const QString kScratchMark = QStringLiteral(".vnt-part");

// A write killed in the middle leaves its scratch file unlocked; a write going on holds its own.
// Older runs named these scratch files with the database copies' mark: a printout's, a
// document's and a screen copy's are known by the name before it. Only regular files are
// scratch files: anything else of such a name (a FIFO, which an open for reading waits on, a
// device) is no write's, and is left as it is without waiting on it.
void clearLeftScratch(const QString &folder)
{
    static const QRegularExpression left(QStringLiteral(R"(\.(vnt-part\d+|(pdf|fodt|bmp)\.vnt-copy\d+)$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.vnt-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!left.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat named {};
        if (::lstat(path.constData(), &named) != 0 || !S_ISREG(named.st_mode))
            continue;
        // What the name holds may change in the meantime: the checks go to what was opened.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        // One whose lock cannot be asked about may still be written: it stays. So does one that
        // another run's clearing took meanwhile, whose name a new write may have made again.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat(path.constData(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// Writes bytes into the file's scratch file; false when it cannot be opened.
bool writeScratch(const PendingFile &file, const QByteArray &bytes)
{
    QFile out(file.scratch());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    out.write(bytes);
    return true;
}

// Gives the finished file the name while nothing has it; false where something has.
bool placedIfFree(const QString &finished, const QString &name)
{
    try {
        FileSystemObject().PutInPlaceNew(finished, name);
        return true;
    } catch (const VbError &e) {
        if (e.number != err::FileAlreadyExists)
            throw;
        return false;
    }
}

bool sameFile(const struct stat &st, const FileStamp &stamp)
{
    return stamp.present && quint64(st.st_dev) == stamp.device && quint64(st.st_ino) == stamp.inode
           && qint64(st.st_size) == stamp.size
           && qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == stamp.changedNs;
}

// The rename that names a file is an entry of its folder: without this a power failure could
// bring back what was there after the program told the file written.
void syncFolder(const QString &file)
{
    const int fd =
        ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A write the disk refused shows in what the file holds, whether it failed at once or when the
// file was closed.
std::function<bool(const QString &)> sizeIs(qint64 size)
{
    return [size](const QString &written) { return QFileInfo(written).size() == size; };
}

} // namespace

DiskRoom setDiskRoom(DiskRoom room) { return std::exchange(g_room, std::move(room)); }

KillPoint setKillPoint(KillPoint point) { return std::exchange(g_killPoint, std::move(point)); }

PendingFile::PendingFile(QString path) : path_(std::move(path)), target_(FileSystemObject().LinkedFile(path_))
{
    // Beside the file it is to replace, so that naming it is a rename within one file system.
    const QString beside = target_.isEmpty() ? path_ : target_;
    clearLeftScratch(QFileInfo(beside).absolutePath());
    scratch_ = beside + kScratchMark + QLatin1Char('0');
    for (int n = 0; n < 1000; ++n) {
        const QString candidate = beside + kScratchMark + QString::number(n);
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;   // another write's, still going on
        if (fd < 0)
            break;   // the folder takes no new file: the writer meets that itself and says so
        killPoint();
        ::flock(fd, LOCK_EX | LOCK_NB);
        // Another run clearing the folder may have taken it in the instant before it was locked.
        struct stat made {};
        if (::fstat(fd, &made) == 0 && made.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        scratch_ = candidate;
        lock_ = fd;
        break;
    }
}

PendingFile::~PendingFile()
{
    if (!committed_)
        QFile::remove(scratch_);
    if (lock_ >= 0)
        ::close(lock_);
}

void PendingFile::syncScratch()
{
    const int fd = lock_ >= 0 ? lock_ : ::open(QFile::encodeName(scratch_).constData(), O_RDONLY | O_CLOEXEC);
    const int rc = fd >= 0 ? ::fdatasync(fd) : -1;
    const int error = errno;
    if (fd >= 0 && fd != lock_)
        ::close(fd);
    if (rc != 0)
        raiseNotWritten(path_, error == ENOSPC || error == EDQUOT);
}

void PendingFile::requireWhole(const std::function<bool(const QString &)> &whole)
{
    killPoint();
    // A full disk keeps of a file what fitted; a test's disk cuts it there too, and stands in
    // for the real one when it says why the file is not whole.
    bool testDiskFull = false;
    if (g_room) {
        const qint64 room = g_room(path_);
        testDiskFull = room >= 0;
        if (testDiskFull && QFileInfo(scratch_).size() > room)
            QFile::resize(scratch_, room);
    }
    if (!whole(scratch_)) {
        const bool full = testDiskFull || noRoomLeft(scratch_);
        QFile::remove(scratch_);
        raiseNotWritten(path_, full);
    }
}

bool PendingFile::putInPlace(const std::function<bool()> &place)
{
    bool placed = false;
    try {
        placed = place();
    } catch (const VbError &e) {
        QFile::remove(scratch_);
        if (e.number == err::DiskFull)
            raiseNotWritten(path_, true);
        throw;
    }
    if (!placed) {
        QFile::remove(scratch_);
        return false;
    }
    committed_ = true;
    killPoint();
    return true;
}

void PendingFile::commit(const std::function<bool(const QString &)> &whole)
{
    requireWhole(whole);
    putInPlace([&] {
        if (target_.isEmpty())
            raiseNoAccess(path_);
        FileSystemObject().PutInPlace(scratch_, target_);
        return true;
    });
}

QString PendingFile::commitNew(const std::function<bool(const QString &)> &whole,
                               const std::function<QString()> &nextName)
{
    requireWhole(whole);
    putInPlace([&] {
        while (!placedIfFree(scratch_, path_))
            path_ = nextName();
        return true;
    });
    return path_;
}

bool PendingFile::commitOver(const std::function<bool(const QString &)> &whole, const FileStamp &agreed)
{
    requireWhole(whole);
    return putInPlace([&] {
        if (target_.isEmpty())
            raiseNoAccess(path_);
        // A folder is no file to replace: the rename is refused, as it always was.
        if (QFileInfo(target_).isDir()) {
            FileSystemObject().PutInPlace(scratch_, target_);
            return true;
        }
        if (agreed.present) {
            const std::optional<bool> replaced = replaceIfStill(agreed);
            if (replaced)
                return *replaced;
        }
        return placedIfFree(scratch_, target_);
    });
}

// The agreed file is held locked while it is exchanged for the new one: for that instant it has
// the scratch file's name, and no other run's clearing may take it for a killed write's. Where
// the exchange met another file after all (one put there in the instant after the look), that
// one goes back under its name. None: the agreed file is gone, so that the name is free.
std::optional<bool> PendingFile::replaceIfStill(const FileStamp &agreed)
{
    const QByteArray to = QFile::encodeName(target_), from = QFile::encodeName(scratch_);
    struct stat there {};
    if (::lstat(to.constData(), &there) != 0)
        return errno == ENOENT ? std::nullopt : std::optional(false);
    if (!sameFile(there, agreed))
        return false;
    // Only a regular file is opened: an open may wait on anything else, or act on a device.
    const int held =
        S_ISREG(there.st_mode) ? ::open(to.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    const auto release = qScopeGuard([held] {
        if (held >= 0)
            ::close(held);
    });
    struct stat opened {};
    if (held >= 0 && (::fstat(held, &opened) != 0 || opened.st_dev != there.st_dev || opened.st_ino != there.st_ino))
        return false;
    if (held >= 0)
        ::flock(held, LOCK_EX | LOCK_NB);
    syncScratch();
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        // A file system that cannot exchange two names: the look just taken stands for the
        // instant before the rename, which also says why one is refused.
        FileSystemObject().PutInPlace(scratch_, target_, {}, true);
        return true;
    }
    struct stat moved {};
    if (::lstat(from.constData(), &moved) != 0 || moved.st_dev != there.st_dev || moved.st_ino != there.st_ino) {
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE);
        return false;
    }
    ::unlink(from.constData());
    syncFolder(target_);
    return true;
}

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    PendingFile file(path);
    if (!writeScratch(file, bytes))
        raiseNoAccess(path);
    file.commit(sizeIs(bytes.size()));
}

bool writeWholeFileOver(const QString &path, const QByteArray &bytes, const FileStamp &agreed)
{
    PendingFile file(path);
    if (!writeScratch(file, bytes))
        raiseNoAccess(path);
    return file.commitOver(sizeIs(bytes.size()), agreed);
}

FileStamp FileStamp::of(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

QString writeNewFile(const std::function<QString(int)> &name, const QByteArray &bytes)
{
    int n = 1;
    auto freeName = [&] {
        while (QFileInfo::exists(name(n)) || QFileInfo(name(n)).isSymLink())
            ++n;
        return name(n);
    };
    PendingFile file(freeName());
    if (!writeScratch(file, bytes))
        return {};
    return file.commitNew(sizeIs(bytes.size()), [&] {
        ++n;
        return freeName();
    });
}

} // namespace vnt
