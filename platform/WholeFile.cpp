// Files for the user, written whole under their name or not at all.
#include "platform/WholeFile.h"

#include "platform/errors.h"
#include "platform/fso.h"
#include "platform/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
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

void PendingFile::putInPlace(const std::function<void()> &place)
{
    try {
        place();
    } catch (const VbError &e) {
        QFile::remove(scratch_);
        if (e.number == err::DiskFull)
            raiseNotWritten(path_, true);
        throw;
    }
    committed_ = true;
    killPoint();
}

void PendingFile::commit(const std::function<bool(const QString &)> &whole)
{
    requireWhole(whole);
    putInPlace([&] {
        if (target_.isEmpty())
            raiseNoAccess(path_);
        FileSystemObject().PutInPlace(scratch_, target_);
    });
}

QString PendingFile::commitNew(const std::function<bool(const QString &)> &whole,
                               const std::function<QString()> &nextName)
{
    requireWhole(whole);
    putInPlace([&] {
        for (;;) {
            try {
                FileSystemObject().PutInPlaceNew(scratch_, path_);
                return;
            } catch (const VbError &e) {
                if (e.number != err::FileAlreadyExists)
                    throw;
                path_ = nextName();
            }
        }
    });
    return path_;
}

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    PendingFile file(path);
    if (!writeScratch(file, bytes))
        raiseNoAccess(path);
    file.commit(sizeIs(bytes.size()));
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
