// What the door refused, in the program's words (FailureTexts.h), and the run-time error and the
// kind of failure each refusal is raised as.
#include "platform/door/Door_Shared.h"

#include "platform/ClosedFolder.h"
#include "platform/FailureTexts.h"
#include "platform/errors.h"
#include "platform/system.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace vnt {

// Builds the text the user sees from the kind. System errors are grouped by errno, and anything
// unlisted falls back to the standard text of number(): ENOTDIR, for example, maps to 76 and reads
// "Path not found: " followed by the name in native separators.
QString PathRefusal::text() const
{
    switch (kind) {
    case None: return {};
    case OthersLink: return texts::namedWithOwner(texts::NameRefusal::OthersLink, name, owner);
    case OthersFolder: return texts::namedWithOwner(texts::NameRefusal::OthersFolder, name, owner);
    case OthersMayWrite: return texts::namedWithOwner(texts::NameRefusal::OthersMayWrite, name, owner);
    case OthersMayRename: return texts::namedWithOwner(texts::NameRefusal::OthersMayRename, name, owner);
    case NotAFolder: return texts::namedWithOwner(texts::NameRefusal::NotAFolder, name, owner);
    case SecondName: return texts::secondName(name, other, owner);
    case NotAFile: return texts::notAFile(name, mode, owner);
    case System:
        switch (error) {
        case EACCES:
        case EPERM: return texts::accessRefused(QStringLiteral("die Datei"), QStringLiteral("the file"), name, true);
        case EROFS: return texts::fileRefused(name, texts::FileRefusal::ReadOnlyDisk);
        case ENOSPC:
        case EDQUOT: return texts::noRoom(name, false, texts::Outcome::Unsaid);
        case EIO: return texts::deviceError(name, false, texts::Outcome::Unsaid);
        default: return standardDescription(number()) + QStringLiteral(": ") + QDir::toNativeSeparators(name);
        }
    }
    return {};
}

int PathRefusal::number() const
{
    // Every kind that is not None, NotAFile or System maps to 70, so each trust-rule refusal
    // reaches callers as a permission error.
    switch (kind) {
    case None: return 0;
    case NotAFile: return err::PathFileAccessError;
    case System:
        switch (error) {
        case ENOENT: return err::FileNotFound;
        case ENOTDIR: return err::PathNotFound;
        case EEXIST: return err::FileAlreadyExists;
        case ENOSPC:
        case EDQUOT: return err::DiskFull;
        case EACCES:
        case EPERM:
        case EROFS: return err::PermissionDenied;
        case EIO: return err::DeviceIOError;
        default: return err::PathFileAccessError;
        }
    default: return err::PermissionDenied;
    }
}

std::optional<FailureKind> PathRefusal::failureKind() const
{
    // A System error outside the listed ones yields no kind, and raise() then throws a plain error
    // with no Failure attached. Every refusal that is not a System error is classed as NotAFile.
    switch (kind) {
    case None: return std::nullopt;
    case System:
        switch (error) {
        case ENOSPC:
        case EDQUOT: return FailureKind::NoRoom;
        case EACCES:
        case EPERM:
        case EROFS: return FailureKind::AccessRefused;
        case EIO: return FailureKind::DeviceError;
        default: return std::nullopt;   // a name not there, or there already: the caller's own error
        }
    default: return FailureKind::NotAFile;
    }
}

// The order matters. The closed-folder check runs first for ENOENT, ENOTDIR and EACCES. A
// classified kind is then thrown with its Failure, and since raiseFailure never returns, the last
// line is reached only for unclassified errors: EEXIST, for example, throws 58 with the text "File
// already exists: name".
void PathRefusal::raise() const
{
    // A name behind a folder this user may not enter is neither missing nor the one refused.
    if (kind == System && (error == ENOENT || error == ENOTDIR || error == EACCES))
        raiseIfFolderClosed(name);
    if (const std::optional<FailureKind> classified = failureKind())
        raiseFailure(*classified, number(), text());
    vnt::raise(number(), text());
}

namespace door {

// An owner below 0 means the name is looked at now with lstat, so a link reports its own owner and
// not its target's. If the look fails, owner keeps the default PathRefusal gives it.
PathRefusal systemRefusal(int error, const QString &name, long owner)
{
    PathRefusal r{PathRefusal::System, name};
    r.error = error;
    if (owner >= 0) {
        r.owner = uid_t(owner);
    } else {
        struct stat st {};
        if (::lstat(QFile::encodeName(name).constData(), &st) == 0)
            r.owner = st.st_uid;
    }
    return r;
}

}   // namespace door
}   // namespace vnt
