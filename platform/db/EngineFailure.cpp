// What the engine's failures are, classified once for every connection and every raw handle of the
// program: a file held past the wait, no room, no access (the folder, the file, its journal, log or
// shared memory, with the cause), something else than a file at a name, a shortage of memory, a
// fault of the device, a file that is no database; told in the program's words (FailureTexts.h).
// The file layer under the engine (FileLayer_Open.cpp, FileLayer_Room.cpp) remembers what the
// engine's own codes cannot tell: the companion it was refused, the file it had no room to make.
#include "../ClosedFolder.h"
#include "../FailureTexts.h"
#include "../HeldFiles.h"
#include "../NotAFile.h"
#include "../errors.h"
#include "BusyWait.h"
#include "DatabaseHeader.h"
#include "DatabaseInternal.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vnt::db {

int numberFor(int rc, const QString &message)
{
    if (message.startsWith(QLatin1String("no such table"), Qt::CaseInsensitive))
        return err::NoSuchTable;
    if (message.startsWith(QLatin1String("no such column"), Qt::CaseInsensitive))
        return err::NoSuchColumn;
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        return err::IntegrityViolation;
    if (message.contains(QLatin1String("syntax error")) || message.contains(QLatin1String("incomplete input")))
        return err::SyntaxError;
    return err::DatabaseError;
}

bool isMemoryShortage(sqlite3 *db, int rc)
{
    const int primary = rc & 0xff;
    if (primary == SQLITE_NOMEM || rc == SQLITE_IOERR_NOMEM)
        return true;
    // The shared memory of a WAL file and the mapping of the file are the system's memory too.
    return (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && db && sqlite3_system_errno(db) == ENOMEM;
}

bool verdictIsMemoryShortage(const QString &verdict)
{
    static const QRegularExpression code(QStringLiteral("error code=(\\d+)"));
    for (const QString &line : verdict.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.trimmed() == QLatin1String("out of memory"))
            return true;
        const QRegularExpressionMatch m = code.match(line);
        if (m.hasMatch() && isMemoryShortage(nullptr, m.captured(1).toInt()))
            return true;
    }
    return false;
}

bool isHeld(int rc) { return (rc & 0xff) == SQLITE_BUSY; }

namespace {

// Whether the engine refused a write on db because its file was renamed away, or another file or a
// link put at its name, since the connection opened it. The statements' codes carry only the
// engine's "read only" for that; the extended code or the file itself tells it apart. The engine
// takes a name it cannot look up for a moved file too: behind a folder this user may not enter, it
// is that folder's refusal.
bool movedWhileOpen(sqlite3 *db, int rc, const QString &path)
{
    if ((rc & 0xff) != SQLITE_READONLY || path.isEmpty())
        return false;
    int moved = 0;
    if (rc != SQLITE_READONLY_DBMOVED && !(db && sqlite3_extended_errcode(db) == SQLITE_READONLY_DBMOVED)
        && !(db && sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved))
        return false;
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 || errno == ENOENT;
}

// Whether the engine's failure rc on db may come of a file it may only read: its own word for
// that (a file it opened read only, a folder that takes no journal), or a file it could not open
// or make, where the system's error number (often of its last try, read only) does not tell why.
// A file that moved is another matter: somebody put another in its place (movedWhileOpen).
bool mayComeOfAccess(sqlite3 *db, int rc, const QString &path)
{
    const int error = db ? sqlite3_system_errno(db) : 0;
    switch (rc & 0xff) {
    case SQLITE_READONLY: return !movedWhileOpen(db, rc, path);
    case SQLITE_PERM: return true;
    case SQLITE_CANTOPEN: return error == 0 || error == ENOENT || error == EACCES || error == EPERM || error == EROFS;
    case SQLITE_IOERR: return error == EACCES || error == EPERM || error == EROFS;
    default: return false;
    }
}

// Why this user cannot write the file or folder at path: EROFS, EACCES, or 0 where it can.
int writeRefusal(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct statvfs disk {};
    if (::statvfs(name.constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY))
        return EROFS;
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0)
        return 0;
    return errno == EROFS ? EROFS : errno == EACCES || errno == EPERM ? EACCES : 0;
}

// Whether this user may read the file at path; a name not there is nobody's refusal.
bool readableByThisUser(const QString &path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), R_OK, AT_EACCESS) == 0 || errno != EACCES;
}

// Where rc on db comes of a folder or file this user cannot write, that folder or file: the
// folder first, where a journal or the files of a database in WAL mode are made, then the file,
// then those files of its (a read by a user who may not write the file leaves them as unwritable
// as the file was, and every later writer reads through them).
// A journal, log or shared memory the engine was refused comes first where it could not be read
// (the database cannot even be read then, whatever else keeps it from being written), last where
// it could not be written: the engine was refused it, whatever error it kept.
struct Refusal {
    int error = 0;
    bool folder = false;
    QString file;
    CompanionRefusal companion;
};
Refusal refusalOf(sqlite3 *db, int rc, const QString &path)
{
    if (path.isEmpty())
        return {};
    const int primary = rc & 0xff;
    const CompanionRefusal companion = companionRefused(path);
    const Refusal told{EACCES, false, companion.file, companion};
    if (!mayComeOfAccess(db, rc, path))
        return companion && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) ? told : Refusal{};
    if (companion.reading)
        return told;
    if (const int error = writeRefusal(QFileInfo(path).absolutePath()))
        return {error, true, path, {}};
    for (const QString &file : {path, path + QLatin1String(kLogSuffix), path + QLatin1String(kSharedMemorySuffix)}) {
        if (!QFileInfo::exists(file))
            continue;
        const int error = writeRefusal(file);
        if (error == EACCES && file != path)
            return {error, false, file, {file, !readableByThisUser(file)}};
        if (error)
            return {error, false, file, {}};
    }
    return companion ? told : Refusal{};
}

// The words for a refusal of access rc on db to the database at path, or "" where it has another
// cause; `writing`: the work was a write into the database.
QString accessRefusalText(sqlite3 *db, int rc, const QString &path, bool writing)
{
    // A database this user may not even read is named so, whatever its folder allows.
    if ((rc & 0xff) == SQLITE_CANTOPEN && QFileInfo::exists(path) && !readableByThisUser(path))
        return texts::fileRefused(path, texts::FileRefusal::Reading);
    const Refusal refusal = refusalOf(db, rc, path);
    if (!refusal.error) {
        if ((rc & 0xff) == SQLITE_READONLY && !movedWhileOpen(db, rc, path) && !path.isEmpty()
            && sharedMemoryRoomUnsure(path) && readDatabaseHeader(path).walMode())
            return texts::sharedMemoryUnsure(path, fileSystemOf(path));
        return {};
    }
    if (refusal.folder)
        return texts::folderTakesNoFile(refusal.error, QFileInfo(path).absolutePath(), path, !writing);
    if (refusal.companion)
        return texts::companionRefused(refusal.companion.file, path, refusal.companion.reading);
    return texts::fileRefused(refusal.file, !readableByThisUser(refusal.file) ? texts::FileRefusal::Reading
                                            : refusal.error == EROFS          ? texts::FileRefusal::ReadOnlyDisk
                                                                              : texts::FileRefusal::Writing);
}

// The engine's words for rc: the connection's, unless a later statement (a rollback) cleared them.
QString engineMessage(sqlite3 *db, int rc)
{
    return db && sqlite3_errcode(db) != SQLITE_OK ? QString::fromUtf8(sqlite3_errmsg(db))
                                                  : QString::fromUtf8(sqlite3_errstr(rc));
}

}   // namespace

bool isSystemFailure(sqlite3 *db, int rc)
{
    const int primary = rc & 0xff;
    if (primary == SQLITE_FULL)
        return true;
    if (refusalOf(db, rc, QString::fromUtf8(db ? sqlite3_db_filename(db, "main") : nullptr)).error)
        return true;
    return (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY
            || primary == SQLITE_PERM)
           && db && sqlite3_system_errno(db) != 0;
}

namespace {

std::shared_ptr<Failure> classified(sqlite3 *db, int rc, const QString &path, const EngineWork &work)
{
    const int primary = rc & 0xff;
    const QString message = engineMessage(db, rc);
    const texts::Outcome outcome = work.writing ? texts::Outcome::NothingStored : texts::Outcome::Unsaid;
    // What another user put at the name of the file or of its journal or log is named, never told
    // as the disk's fault or the file's.
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || !work.writing)
        if (const QString inTheWay = databaseFileInTheWay(path); !inTheWay.isEmpty())
            return makeFailure(FailureKind::NotAFile, err::PathFileAccessError, inTheWay);
    // Not the disk's fault nor the user's rights: the file the connection holds is no longer the one
    // at its name, and nothing may be written into either.
    if (movedWhileOpen(db, rc, path))
        return makeFailure(FailureKind::Moved, err::PathFileAccessError, texts::movedWhileOpen(path));
    // A shortage of memory is no fault of the disk, whatever the engine calls it.
    if (isMemoryShortage(db, rc))
        return makeFailure(FailureKind::Memory, err::OutOfMemory, shortageText(work.work, path));
    // A lock another session or program kept for the whole wait.
    if (isHeld(rc) || primary == SQLITE_LOCKED) {
        const int seconds = (busyLimit(work.limitMs) + 999) / 1000;
        return held::failureOf(path, texts::title(FailureKind::Held), texts::held(path, seconds));
    }
    // A file, folder or disk this user cannot reach or write is named with its cause.
    const bool mayBeAccess =
        primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_PERM;
    if (mayBeAccess && !path.isEmpty()) {
        if (const QString closed = closedFolderOnTheWay(path); !closed.isEmpty())
            return makeFailure(FailureKind::AccessRefused, err::PermissionDenied, texts::folderClosed(closed, path));
        if (!isRoomRefusal(db, rc))
            if (const QString refused = accessRefusalText(db, rc, path, work.writing); !refused.isEmpty())
                return makeFailure(FailureKind::AccessRefused, err::PermissionDenied, refused);
    }
    // A journal or log the disk had no room to make is a full disk as much as a page it had no room for.
    if (isRoomRefusal(db, rc))
        return makeFailure(FailureKind::NoRoom, err::DiskFull, texts::noRoom(roomRefusedFile(db, path), true, outcome));
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) {
        const int error = db ? sqlite3_system_errno(db) : 0;
        if (primary == SQLITE_IOERR || error == EIO)
            return makeFailure(FailureKind::DeviceError, err::DeviceIOError,
                               texts::deviceError(path, true, outcome, message));
    }
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        return makeFailure(FailureKind::NotOurFile, err::DatabaseError, texts::notOurFile(path, message));
    return nullptr;
}

}   // namespace

std::shared_ptr<Failure> engineFailure(sqlite3 *db, int rc, const QString &path, const EngineWork &work)
{
    std::shared_ptr<Failure> failure = classified(db, rc, path, work);
    forgetRoomRefusal();
    return failure;
}

void raiseOpenFailure(sqlite3 *db, int rc, const QString &path, int limitMs)
{
    if (const std::shared_ptr<Failure> failure = engineFailure(db, rc, path, {Work::Read, false, limitMs}))
        raiseFailure(failure);
    // The engine cannot open it for a cause of its own: said in its words, naming the file.
    raise(err::DatabaseError, QStringLiteral("%1: '%2'").arg(engineMessage(db, rc), path));
}

void raiseEngineFailure(sqlite3 *db, int rc, const QString &path, const EngineWork &work)
{
    if (const std::shared_ptr<Failure> failure = engineFailure(db, rc, path, work))
        raiseFailure(failure);
    const QString message = engineMessage(db, rc);
    raise(numberFor(rc, message), path.isEmpty() ? message : QStringLiteral("%1: '%2'").arg(message, path));
}

QString shortageText(Work work, const QString &path)
{
    static const char *const kGerman[] = {"zu lesen", "zu prüfen", "zu schreiben", "zu kopieren",
                                          "zu prüfen und zu kopieren"};
    static const char *const kEnglish[] = {"read", "check", "write", "copy", "check and copy"};
    const int i = int(work);
    return texts::memoryShortage(QStringLiteral("die Datenbank %1 ").arg(path) + QString::fromUtf8(kGerman[i]),
                                 QString::fromUtf8(kEnglish[i]) + QStringLiteral(" the database %1").arg(path));
}

void raiseShortage(Work work, const QString &path)
{
    raiseFailure(FailureKind::Memory, err::OutOfMemory, shortageText(work, path));
}

}   // namespace vnt::db
