// Files for the user, written whole under their name or not at all.
#include "platform/WholeFile.h"

#include "platform/FailureTexts.h"
#include "platform/LinkOwners.h"
#include "platform/errors.h"
#include "platform/fso.h"
#include "platform/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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
    if (full)
        raiseFailure(FailureKind::NoRoom, err::DiskFull, texts::noRoom(path, false, texts::Outcome::FileNotSaved));
    raiseFailure(FailureKind::DeviceError, err::DeviceIOError,
                 texts::deviceError(path, false, texts::Outcome::FileNotSaved));
}

[[noreturn]] void raiseNoAccess(const QString &path)
{
    raise(err::PathFileAccessError,
          standardDescription(err::PathFileAccessError) + QStringLiteral(": ") + QDir::toNativeSeparators(path));
}

// Writes bytes into the file's scratch file through the descriptor it holds; a file that could not
// be made is told for what it is.
void writeScratch(const PendingFile &file, const QByteArray &bytes)
{
    if (file.error())
        raiseNoScratch(file.error(), file.path());
    QFile out;
    if (!out.open(file.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        raiseNoAccess(file.path());
    out.write(bytes);
}

// Gives the finished file the name while nothing has it; false where something has.
bool placedIfFree(ScratchFile &finished, const QString &name)
{
    try {
        finished.putInPlaceNew(name);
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
    PathRefusal ignored;
    const door::Folder folder = door::folder(QFileInfo(file).absolutePath(), &ignored);
    const int fd = folder ? ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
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

// The file a name leads to through its links, where this user follows them: refused before
// anything is made beside it otherwise.
QString followedTarget(const QString &path)
{
    raiseIfRefused(door::replaceRefusal(path));
    return FileSystemObject().LinkedFile(path);
}

} // namespace

DiskRoom setDiskRoom(DiskRoom room) { return std::exchange(g_room, std::move(room)); }

KillPoint setKillPoint(KillPoint point) { return std::exchange(g_killPoint, std::move(point)); }

PendingFile::PendingFile(QString path)
    : path_(std::move(path)), target_(followedTarget(path_)),
      // Beside the file it is to replace, so that naming it is a rename within one file system.
      scratch_(target_.isEmpty() ? path_ : target_, ScratchKind::UserFile, killPoint)
{}

PendingFile::~PendingFile() = default;

void PendingFile::syncScratch()
{
    if (syncFileData(scratch_.descriptor()) != 0) {
        const int error = errno;
        raiseNotWritten(path_, error == ENOSPC || error == EDQUOT);
    }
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
        if (testDiskFull && QFileInfo(scratch()).size() > room)
            QFile::resize(scratch(), room);
    }
    if (!whole(scratch())) {
        const bool full = testDiskFull || noRoomLeft(scratch());
        scratch_.remove();
        raiseNotWritten(path_, full);
    }
}

bool PendingFile::putInPlace(const std::function<bool()> &place)
{
    bool placed = false;
    try {
        placed = place();
    } catch (const VbError &e) {
        scratch_.remove();
        if (e.number == err::DiskFull)
            raiseNotWritten(path_, true);
        throw;
    }
    if (!placed) {
        scratch_.remove();
        return false;
    }
    scratch_.placed();
    killPoint();
    return true;
}

void PendingFile::commit(const std::function<bool(const QString &)> &whole)
{
    requireWhole(whole);
    putInPlace([&] {
        if (target_.isEmpty())
            raiseNoAccess(path_);
        scratch_.putInPlace(target_);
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
            scratch_.putInPlace(target_);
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

// The new file is on the disk before the name is looked at: a file saved under it meanwhile (a
// sync may take a good part of a second) is met by the look, and never replaced unasked. The
// agreed file is held locked while it is exchanged for the new one: for that instant it has the
// scratch file's name, and no other run's clearing may take it for a killed write's (where another
// program holds it locked, no clearing can take it either). Where the exchange met another file
// after all, or that file written anew in the instant after the look, it goes back under its name.
// None: the agreed file is gone, so that the name is free.
std::optional<bool> PendingFile::replaceIfStill(const FileStamp &agreed)
{
    syncScratch();
    const QByteArray to = QFile::encodeName(target_), from = QFile::encodeName(scratch());
    struct stat there {};
    if (::lstat(to.constData(), &there) != 0)
        return errno == ENOENT ? std::nullopt : std::optional(false);
    if (!sameFile(there, agreed))
        return false;
    // Only a regular file is opened: an open may wait on anything else, or act on a device.
    int held = S_ISREG(there.st_mode) ? openToLock(to) : -1;
    const auto release = qScopeGuard([&held] {
        if (held >= 0)
            ::close(held);
    });
    struct stat opened {};
    if (held >= 0 && (::fstat(held, &opened) != 0 || !sameFile(opened, agreed)))
        return false;
    if (held >= 0)
        lockScratch(held, LockFor::Replacing);
    if (exchangeFiles(from.constData(), to.constData()) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        // A file system that cannot exchange two names: the look just taken stands for the
        // instant before the rename, which also says why one is refused. One that renames no open
        // file has both files closed first.
        FileSystemObject().PutInPlace(scratch(), target_, {}, true, [&] {
            if (held >= 0)
                ::close(std::exchange(held, -1));
            return scratch_.release();
        });
        scratch_.placed();
        return true;
    }
    struct stat moved {};
    if (::lstat(from.constData(), &moved) != 0 || !sameFile(moved, agreed)) {
        putBack(from, to);
        return false;
    }
    scratch_.placed();
    if (held < 0 || !removeHeld(held, QFile::decodeName(from)))
        removeFile(from.constData());
    syncFolder(target_);
    return true;
}

// The file the exchange took away from the name goes back under it: exchanged back, or else put
// there over the new file. Where neither can be done, the user learns where it is.
void PendingFile::putBack(const QByteArray &from, const QByteArray &to)
{
    if (exchangeFiles(from.constData(), to.constData()) == 0 || renameFile(from.constData(), to.constData()) == 0)
        return;
    // The new file stays under the name, the other under the scratch file's, which this object no
    // longer removes.
    scratch_.placed();
    const bool en = sys::languageCode() == 1;
    const QString name = QDir::toNativeSeparators(path_), kept = QDir::toNativeSeparators(QFile::decodeName(from));
    raise(err::PathFileAccessError,
          en ? QStringLiteral("%1 was written in the instant another program saved a file of that name, which could "
                              "not be put back: it is kept as %2.")
                   .arg(name, kept)
             : QStringLiteral("%1 wurde in dem Augenblick geschrieben, in dem ein anderes Programm eine Datei dieses "
                              "Namens speicherte, die nicht zurückgelegt werden konnte: sie liegt jetzt unter %2.")
                   .arg(name, kept));
}

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    PendingFile file(path);
    writeScratch(file, bytes);
    file.commit(sizeIs(bytes.size()));
}

bool writeWholeFileOver(const QString &path, const QByteArray &bytes, const FileStamp &agreed)
{
    PendingFile file(path);
    writeScratch(file, bytes);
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
    // A folder that is not there is the caller's to tell; one that takes no new file is told for
    // why, as is one whose files cannot be locked.
    if (file.error() == ENOENT)
        return {};
    writeScratch(file, bytes);
    return file.commitNew(sizeIs(bytes.size()), [&] {
        ++n;
        return freeName();
    });
}

} // namespace vnt
