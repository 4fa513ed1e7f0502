// The system's error numbers as the failures they are, told in the program's words.
#include "FileFailure.h"
#include "ClosedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vnt {

namespace {

// Whether this user may do `how` (R_OK, W_OK) with what is at path: false only where the system
// says no for want of the right; a name not there is nobody's refusal.
bool refusedTo(const QString &path, int how)
{
    // AT_EACCESS checks with the effective user and group IDs. A name not there, or any error
    // other than these three, leaves the result false. The && makes errno be read only after the
    // call failed, before anything else can change it.
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), how, AT_EACCESS) != 0
           && (errno == EACCES || errno == EPERM || errno == EROFS);
}

// Picks the most telling reason in a fixed order. A closed folder on the way explains every
// refusal below it, so it comes first. Then come a read-only disk, the file's own read and write
// rights, and last whether its folder takes new names.
QString accessText(int error, const QString &path)
{
    if (const QString closed = closedFolderOnTheWay(path); !closed.isEmpty())
        return texts::folderClosed(closed, QDir::cleanPath(QDir(path).absolutePath()));
    const QFileInfo file(path);
    if (error == EROFS)
        return texts::fileRefused(path, texts::FileRefusal::ReadOnlyDisk);
    if (file.exists() && refusedTo(path, R_OK))
        return texts::fileRefused(path, texts::FileRefusal::Reading);
    if (file.exists() && refusedTo(path, W_OK))
        return texts::fileRefused(path, texts::FileRefusal::Writing);
    // Reached for a name not there yet, or one whose own rights allow both reading and writing, so
    // the folder it lies in decides. For example, making /x/new.db where /x refuses writing gives
    // folderTakesNoFile for /x.
    const QString folder = file.absolutePath();
    if (refusedTo(folder, W_OK))
        return texts::folderTakesNoFile(error, folder, path, false);
    // Where no refusal is found, the failure is still told as a refused write.
    return texts::fileRefused(path, texts::FileRefusal::Writing);
}

}   // namespace

// Only the listed error numbers become failures. Any other, such as ENOENT or EEXIST, gives null
// for the caller to tell as its own error.
std::shared_ptr<Failure> systemFailure(int error, const QString &path, bool database, texts::Outcome outcome)
{
    switch (error) {
    case ENOSPC:
    // A full disk and a used-up quota are both told as no room.
    case EDQUOT: return makeFailure(FailureKind::NoRoom, err::DiskFull, texts::noRoom(path, database, outcome));
    case EACCES:
    case EPERM:
    case EROFS: return makeFailure(FailureKind::AccessRefused, err::PermissionDenied, accessText(error, path));
    case EIO:
        return makeFailure(FailureKind::DeviceError, err::DeviceIOError, texts::deviceError(path, database, outcome));
    case ENOMEM:
        // memoryShortage takes the German phrase first and then the English one. Both name the
        // path with the platform's separators.
        return makeFailure(FailureKind::Memory, err::OutOfMemory,
                           texts::memoryShortage(QStringLiteral("%1 zu bearbeiten").arg(QDir::toNativeSeparators(path)),
                                                 QStringLiteral("work on %1").arg(QDir::toNativeSeparators(path))));
    case EBUSY:
        return makeFailure(FailureKind::Held, err::PathFileAccessError,
                           texts::openElsewhere(path, QFileInfo(path).absolutePath()));
    default: return nullptr;
    }
}

void raiseIfSystemFailure(int error, const QString &path, bool database, texts::Outcome outcome)
{
    // Raises only where systemFailure found a failure; a null result returns with nothing raised.
    if (const std::shared_ptr<Failure> failure = systemFailure(error, path, database, outcome))
        raiseFailure(failure);
}

}   // namespace vnt
