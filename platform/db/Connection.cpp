// The connection: opening a file, its transactions and savepoints, statements run without rows,
// and how what the engine refuses is told.
#include "../ClosedFolder.h"
#include "../NotAFile.h"
#include "../ScratchFile.h"
#include "../errors.h"
#include "../system.h"
#include "BusyWait.h"
#include "Database.h"
#include "DatabaseHeader.h"
#include "DatabaseInternal.h"
#include "FileLayer.h"
#include "StatementCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_map>

namespace vnt::db {

namespace {

// The open connections by engine handle, so that a failed statement, wherever it was run,
// reaches the connection that keeps the transaction's state. Looked up only on errors.
std::mutex connectionsLock;
std::unordered_map<sqlite3 *, Connection *> &openConnections()
{
    static std::unordered_map<sqlite3 *, Connection *> m;
    return m;
}

Connection *connectionOf(sqlite3 *db)
{
    const std::lock_guard<std::mutex> hold(connectionsLock);
    const auto it = openConnections().find(db);
    return it == openConnections().end() ? nullptr : it->second;
}

} // namespace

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

int systemErrorNumber(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return err::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS: return err::PermissionDenied;
    default: return err::DeviceIOError;
    }
}

bool isHeld(int rc) { return (rc & 0xff) == SQLITE_BUSY; }

namespace {

// Whether the engine's failure rc on db may come of a file it may only read: its own word for
// that (a file it opened read only, a folder that takes no journal), or a file it could not open
// or make, where the system's error number (often of its last try, read only) does not tell why.
// A file that moved is another matter: somebody put another in its place.
bool mayComeOfAccess(sqlite3 *db, int rc)
{
    const int error = db ? sqlite3_system_errno(db) : 0;
    switch (rc & 0xff) {
    case SQLITE_READONLY: return rc != SQLITE_READONLY_DBMOVED;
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

bool mayRead(const QString &path)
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
    if (!mayComeOfAccess(db, rc))
        return companion && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) ? told : Refusal{};
    if (companion.reading)
        return told;
    if (const int error = writeRefusal(QFileInfo(path).absolutePath()))
        return {error, true, path, {}};
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (!QFileInfo::exists(file))
            continue;
        const int error = writeRefusal(file);
        if (error == EACCES && file != path)
            return {error, false, file, {file, !mayRead(file)}};
        if (error)
            return {error, false, file, {}};
    }
    return companion ? told : Refusal{};
}

// The journal, log or shared memory of the database at path named, with its owner, what this user
// may not do with it, and what the database needs it for.
[[noreturn]] void raiseCompanionRefused(const CompanionRefusal &refusal, const QString &path)
{
    const bool en = sys::languageCode() == 1;
    const QString database = QDir::toNativeSeparators(path);
    QString text;
    if (refusal.file.endsWith(QLatin1String("-journal"))) {
        text = accessRefusedText(QStringLiteral("das Journal"), QStringLiteral("the journal"), refusal.file,
                                 refusal.reading);
        text += en ? QStringLiteral("\nA write into the database %1 was cut off and left it there: the database can be "
                                    "read only once that write is undone from it%2. Nothing was written.")
                         .arg(database, refusal.reading ? QString() : QStringLiteral(", which writes the journal too"))
                   : QStringLiteral("\nEin abgebrochener Schreibvorgang in die Datenbank %1 hat es dort hinterlassen: "
                                    "die Datenbank lässt sich erst lesen, wenn er daraus rückgängig gemacht ist%2. Es "
                                    "wurde nichts geschrieben.")
                         .arg(database, refusal.reading ? QString() : QStringLiteral(", was auch in das Journal schreibt"));
    } else {
        const bool log = refusal.file.endsWith(QLatin1String("-wal"));
        text = log ? accessRefusedText(QStringLiteral("das Protokoll"), QStringLiteral("the log"), refusal.file,
                                       refusal.reading)
                   : accessRefusedText(QStringLiteral("den gemeinsamen Speicher"), QStringLiteral("the shared memory"),
                                       refusal.file, refusal.reading);
        text += en ? QStringLiteral("\nThe database %1 is kept in WAL mode: it is read through its log and its shared "
                                    "memory%2. Nothing was written.")
                         .arg(database, refusal.reading ? QString() : QStringLiteral(", and a write into it writes them"))
                   : QStringLiteral("\nDie Datenbank %1 wird im WAL-Modus geführt: sie wird über ihr Protokoll und ihren "
                                    "gemeinsamen Speicher gelesen%2. Es wurde nichts geschrieben.")
                         .arg(database, refusal.reading ? QString()
                                                        : QStringLiteral(", und wer in sie schreibt, schreibt in beide"));
    }
    raise(err::PermissionDenied, QStringLiteral("%1: '%2'\n%3")
                                     .arg(standardDescription(err::PermissionDenied),
                                          QDir::toNativeSeparators(refusal.file), text));
}

// A write into the database at path in WAL mode refused by the engine, which got the shared memory
// for reading only: a page written there could be refused its room on this file system later, and
// the process would die of it.
[[noreturn]] void raiseSharedMemoryUnsure(const QString &path)
{
    const bool en = sys::languageCode() == 1;
    const QString database = QDir::toNativeSeparators(path);
    const QString system = fileSystemOf(path);
    const QString text =
        en ? QStringLiteral("The database %1 is kept in WAL mode: whoever writes into it writes into its shared memory "
                            "%1-shm as well. On this file system (%2) a page written there may be refused its room on "
                            "the disk afterwards, when the disk fills or a snapshot or copy of the volume shares its "
                            "blocks, and the program would end at once. Nothing was written.\nSwitch the database to "
                            "rollback mode while no program holds it open (sqlite3 \"%1\" \"PRAGMA "
                            "journal_mode=DELETE\"), or keep it on a file system such as ext4.")
                 .arg(database, system)
           : QStringLiteral("Die Datenbank %1 wird im WAL-Modus geführt: wer in sie schreibt, schreibt auch in ihren "
                            "gemeinsamen Speicher %1-shm. Auf diesem Dateisystem (%2) kann einer dort geschriebenen "
                            "Seite ihr Platz auf dem Datenträger danach noch verweigert werden, wenn der Datenträger "
                            "voll wird oder ein Schnappschuss oder eine Kopie des Datenträgers ihre Blöcke teilt, und "
                            "das Programm endete sofort. Es wurde nichts geschrieben.\nStellen Sie die Datenbank in "
                            "den Rollback-Modus um, während kein Programm sie offen hält (sqlite3 \"%1\" \"PRAGMA "
                            "journal_mode=DELETE\"), oder legen Sie sie auf ein Dateisystem wie ext4.")
                 .arg(database, system);
    raise(err::PermissionDenied,
          QStringLiteral("%1: '%2'\n%3").arg(standardDescription(err::PermissionDenied), database, text));
}

QString pathOf(sqlite3 *db)
{
    const char *name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

} // namespace

bool isSystemFailure(sqlite3 *db, int rc)
{
    const int primary = rc & 0xff;
    if (primary == SQLITE_FULL)
        return true;
    if (refusalOf(db, rc, pathOf(db)).error)
        return true;
    return (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY
            || primary == SQLITE_PERM)
           && db && sqlite3_system_errno(db) != 0;
}

void raiseIfNotWritable(sqlite3 *db, int rc, const QString &path, bool writing)
{
    const Refusal refusal = refusalOf(db, rc, path);
    if (!refusal.error) {
        if ((rc & 0xff) == SQLITE_READONLY && rc != SQLITE_READONLY_DBMOVED && !path.isEmpty()
            && sharedMemoryRoomUnsure(path) && readDatabaseHeader(path).walMode())
            raiseSharedMemoryUnsure(path);
        return;
    }
    if (refusal.folder && writing)
        raiseNoScratch(refusal.error, path);
    if (refusal.folder)
        raiseFolderNotWritable(refusal.error, path);
    if (refusal.companion)
        raiseCompanionRefused(refusal.companion, path);
    const bool en = sys::languageCode() == 1;
    const QString cause = !mayRead(refusal.file) ? (en ? QStringLiteral("This user may not read the file.")
                                           : QStringLiteral("Dieser Benutzer darf die Datei nicht lesen."))
                          : refusal.error == EROFS
                              ? (en ? QStringLiteral("The file's disk can only be read.")
                                    : QStringLiteral("Der Datenträger der Datei kann nur gelesen werden."))
                              : (en ? QStringLiteral("This user may not write the file.")
                                    : QStringLiteral("Dieser Benutzer darf die Datei nicht schreiben."));
    raise(err::PermissionDenied,
          QStringLiteral("%1: '%2'\n%3").arg(standardDescription(err::PermissionDenied), refusal.file, cause));
}

void raiseOpenFailure(sqlite3 *db, int rc, const QString &path, int limitMs)
{
    // What another user put at the name of the file or of its journal or log is named, never
    // told as the disk's fault or the file's.
    if (const QString inTheWay = databaseFileInTheWay(path); !inTheWay.isEmpty())
        raise(err::PathFileAccessError, inTheWay);
    if (isMemoryShortage(db, rc))
        raiseShortage(Work::Read, path);
    if (isHeld(rc))
        raiseDatabaseHeld(path, (busyLimit(limitMs) + 999) / 1000);
    raiseIfNotWritable(db, rc, path, false);
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    if (isRoomRefusal(db, rc))
        raiseDiskFull(path, message);
    if (isSystemFailure(db, rc)) {
        const int number = (rc & 0xff) == SQLITE_FULL ? err::DiskFull : systemErrorNumber(sqlite3_system_errno(db));
        if (number == err::DiskFull)
            raiseDiskFull(path, message);
        raise(number, QStringLiteral("%1: '%2' (%3)").arg(standardDescription(number), path, message));
    }
    raise(err::DatabaseError, QStringLiteral("%1: '%2'").arg(message, path));
}

void raiseShortage(Work work, const QString &path)
{
    static const char *const kGerman[] = {"zu lesen", "zu prüfen", "zu schreiben", "zu kopieren",
                                          "zu prüfen und zu kopieren"};
    static const char *const kEnglish[] = {"read", "check", "write", "copy", "check and copy"};
    const int i = int(work);
    raiseMemoryShortage(QStringLiteral("die Datenbank %1 ").arg(path) + QString::fromUtf8(kGerman[i]),
                        QString::fromUtf8(kEnglish[i]) + QStringLiteral(" the database %1").arg(path));
}

[[noreturn]] void raiseEngine(sqlite3 *db, int rc)
{
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    if (Connection *cnn = db ? connectionOf(db) : nullptr)
        cnn->raiseFailed(rc, msg);
    raise(numberFor(rc, msg), msg);
}

namespace {

QString dataSource(const QString &connectionString)
{
    for (const QString &part : connectionString.split(QLatin1Char(';'))) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0 || part.left(eq).trimmed().compare(QLatin1String("Data Source"), Qt::CaseInsensitive) != 0)
            continue;
        QString path = part.mid(eq + 1).trimmed();
        if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
            path = path.mid(1, path.size() - 2);
        return path;
    }
    return {};
}

QString nothingStoredText()
{
    return sys::languageCode() == 1
               ? QStringLiteral("The operation was stopped and nothing of it was stored in part.")
               : QStringLiteral("Der Vorgang wurde abgebrochen, nichts davon ist halb gespeichert.");
}

QString failureText(int primary, const QString &file, const QString &engineMessage)
{
    const bool en = sys::languageCode() == 1;
    if (primary == SQLITE_FULL)
        return en ? QStringLiteral("The disk is full: the database %1 cannot be written.\nThe operation was stopped and "
                                   "nothing of it was stored in part. Free some space on the disk, then try again.")
                        .arg(file)
                  : QStringLiteral("Der Datenträger ist voll: in die Datenbank %1 kann nicht geschrieben werden.\n"
                                   "Der Vorgang wurde abgebrochen, nichts davon ist halb gespeichert. Schaffen Sie "
                                   "Platz auf dem Datenträger und versuchen Sie es dann noch einmal.")
                        .arg(file);
    return (en ? QStringLiteral("The database %1 cannot be written (%2).\n")
               : QStringLiteral("In die Datenbank %1 kann nicht geschrieben werden (%2).\n"))
               .arg(file, engineMessage)
           + nothingStoredText();
}

// Where the engine's refusal rc of a write into the database at path comes of a folder on its way
// this user may not enter, or of a file, folder or disk that user cannot write, what is in the way
// and why; empty where it has another cause. A folder that cannot be entered leaves the engine
// unable to find its file again, which it tells as a file moved away.
QString accessRefusal(sqlite3 *db, int rc, const QString &path)
{
    const int primary = rc & 0xff;
    if (primary != SQLITE_READONLY && primary != SQLITE_CANTOPEN && primary != SQLITE_IOERR && primary != SQLITE_PERM)
        return {};
    try {
        raiseIfFolderClosed(path);
        raiseIfNotWritable(db, rc, path, true);
    } catch (const VbError &e) {
        return e.description;
    }
    return {};
}

// The failure of a write the engine gave up on in the database at path: a full disk, a fault of
// the device, or the engine's own error.
std::shared_ptr<WriteFailure> writeFailureOf(int rc, const QString &path, const QString &engineMessage)
{
    const int primary = rc & 0xff;
    const bool en = sys::languageCode() == 1;
    auto failure = std::make_shared<WriteFailure>();
    failure->number = primary == SQLITE_FULL ? err::DiskFull
                    : primary == SQLITE_IOERR ? err::DeviceIOError
                                              : numberFor(rc, engineMessage);
    failure->title = primary == SQLITE_FULL ? (en ? QStringLiteral("Disk full") : QStringLiteral("Datenträger voll"))
                                            : (en ? QStringLiteral("Write error") : QStringLiteral("Schreibfehler"));
    failure->description = failureText(primary, path, engineMessage);
    return failure;
}

} // namespace

void raiseDiskFull(const QString &path, const QString &engineMessage)
{
    const std::shared_ptr<WriteFailure> failure = writeFailureOf(SQLITE_FULL, path, engineMessage);
    throw VbError(failure->number, failure->description, failure);
}

// --- Connection ---------------------------------------------------------------------------

Connection::Connection() : statements_(std::make_unique<Statements>()) {}

Connection::~Connection()
{
    Close();
}

void Connection::Open(const QString &connectionString)
{
    if (db_)
        raise(err::NotAllowedWhenOpen);
    if (!connectionString.isEmpty())
        ConnectionString = connectionString;
    const QString file = dataSource(ConnectionString);
    if (file.isEmpty())
        raise(err::DatabaseError, QStringLiteral("The connection string names no database file (Data Source)."));
    // Opening must never leave an empty database behind where the user expected their data.
    raiseIfNotAFile(file);
    if (!QFileInfo(file).isFile()) {
        raiseIfFolderClosed(file);
        raise(err::DatabaseError, QStringLiteral("Could not find file '%1'.").arg(file));
    }

    useProgramFileLayer();   // done at load already; this keeps the layer linked wherever connections are
    sqlite3 *db = nullptr;
    // A connection is used by the thread that opened it only: the engine need not lock it
    // around every call.
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Kept for the connection's life: a handle closed while a statement was still open lives on
    // with it.
    if (!busy_)
        busy_ = std::make_unique<BusyWait>();
    *busy_ = BusyWait{file, ConnectionTimeout > 0 ? ConnectionTimeout * 1000 : 0};
    if (rc == SQLITE_OK) {
        waitWhenBusy(db, busy_.get());
        // SQLite reads the file lazily; a file that is no database should fail here, not later.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        try {
            raiseOpenFailure(db, db ? sqlite3_extended_errcode(db) : rc, file, busy_->limitMs);
        } catch (...) {
            closeLeavingStrayLog(db);
            throw;
        }
    }
    db_ = db;
    path_ = file;
    transDepth_ = 0;
    failure_.reset();
    const std::lock_guard<std::mutex> hold(connectionsLock);
    openConnections()[db_] = this;
}

void Connection::restoreBusyWait()
{
    if (db_ && busy_)
        waitWhenBusy(db_, busy_.get());
}

void Connection::Close()
{
    // The kept statements go first: a statement left over would keep the file open after Close.
    statements_->clear();
    if (db_) {
        {
            const std::lock_guard<std::mutex> hold(connectionsLock);
            openConnections().erase(db_);
        }
        closeLeavingStrayLog(db_);  // an open transaction is rolled back
    }
    db_ = nullptr;
    transDepth_ = 0;
    failure_.reset();
}

bool Connection::isOpen() const
{
    return db_ != nullptr;
}

QString Connection::path() const
{
    return path_;
}

// Nested transactions become savepoints, so that an inner rollback undoes only its own part
// and only the outermost commit makes the work durable.
void Connection::BeginTrans(bool writeLock)
{
    const bool immediate = writeLock && db_ && sqlite3_db_readonly(db_, "main") == 0;
    Execute(transDepth_ > 0 ? QStringLiteral("SAVEPOINT vnt_%1").arg(transDepth_)
            : immediate     ? QStringLiteral("BEGIN IMMEDIATE")
                            : QStringLiteral("BEGIN"));
    ++transDepth_;
}

void Connection::CommitTrans()
{
    if (transDepth_ == 0)
        raise(err::DatabaseError, QStringLiteral("No transaction is active."));
    Execute(transDepth_ == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE vnt_%1").arg(transDepth_ - 1));
    --transDepth_;
}

// After a write failure the savepoints may be gone with the transaction the engine rolled
// back: inner levels only count down, and the outermost takes back whatever the engine holds.
void Connection::RollbackTrans()
{
    if (transDepth_ == 0)
        raise(err::DatabaseError, QStringLiteral("No transaction is active."));
    if (failure_) {
        if (transDepth_ == 1) {
            if (db_ && !sqlite3_get_autocommit(db_))
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);   // a journal left behind is rolled back at the next read
            failure_.reset();
        }
        --transDepth_;
        return;
    }
    if (transDepth_ == 1) {
        run(QStringLiteral("ROLLBACK"));
    } else {
        const QString sp = QStringLiteral("vnt_%1").arg(transDepth_ - 1);
        run(QStringLiteral("ROLLBACK TO %1; RELEASE %1").arg(sp));
    }
    --transDepth_;
}

void Connection::refuseAfterFailure() const
{
    if (failure_)
        throw VbError(failure_->number, failure_->description, failure_);
}

void Connection::raiseFailed(int rc, const QString &message)
{
    const int primary = rc & 0xff;
    // A shortage of memory is no fault of the disk, whatever the engine calls it: it is told as
    // what it is, and ends a unit the engine rolled back as any write failure does.
    const bool memory = isMemoryShortage(db_, rc);
    // A journal or log the disk had no room to make is a full disk as much as a page it had no
    // room for: no later statement of the unit could be stored either.
    const bool full = !memory && isRoomRefusal(db_, rc);
    const bool disk = !memory && (full || primary == SQLITE_IOERR);
    const bool rolledBack = transDepth_ > 0 && db_ && sqlite3_get_autocommit(db_);
    const QString whatDe = QStringLiteral("die Datenbank %1 zu lesen oder zu schreiben (%2)").arg(path_, message);
    const QString whatEn = QStringLiteral("read or write the database %1 (%2)").arg(path_, message);
    if (memory && !rolledBack)
        raiseMemoryShortage(whatDe, whatEn);
    // A lock another session or program kept for the whole wait: the statement changed nothing,
    // and the unit it belongs to goes on or is rolled back by its caller.
    if (isHeld(rc) && !rolledBack)
        raiseDatabaseHeld(path_, (busyLimit(busy_ ? busy_->limitMs : 0) + 999) / 1000);
    // Something another user put at the name of the file's journal or log, which the engine could
    // not open or use, is named, never told as the disk's fault; it ends a unit of work as a write
    // failure does, since none of it could be stored.
    const QString inTheWay = !memory && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR)
                                 ? databaseFileInTheWay(path_) : QString();
    if (!inTheWay.isEmpty() && transDepth_ == 0)
        raise(err::PathFileAccessError, inTheWay);
    // A file, folder or disk this user cannot write refuses every later write of the unit as well:
    // it is named with its cause once for the whole unit, never told as the engine's bare words.
    const QString refused =
        !memory && !full && inTheWay.isEmpty() && !isHeld(rc) ? accessRefusal(db_, rc, path_) : QString();
    if (!disk && !rolledBack && inTheWay.isEmpty() && refused.isEmpty())
        raise(numberFor(rc, message), message);
    std::shared_ptr<WriteFailure> failure = failure_;
    if (!failure) {
        failure = writeFailureOf(full ? SQLITE_FULL : rc, path_, message);
        if (memory) {
            const bool en = sys::languageCode() == 1;
            failure->number = err::OutOfMemory;
            failure->title = en ? QStringLiteral("Out of memory") : QStringLiteral("Nicht genug Arbeitsspeicher");
            failure->description = memoryShortageText(whatDe, whatEn);
        } else if (!inTheWay.isEmpty()) {
            failure->number = err::PathFileAccessError;
            failure->description = inTheWay;
        } else if (!refused.isEmpty()) {
            const bool en = sys::languageCode() == 1;
            failure->number = err::PermissionDenied;
            failure->title = en ? QStringLiteral("Cannot write") : QStringLiteral("Schreiben nicht möglich");
            failure->description = refused + QLatin1Char('\n') + nothingStoredText();
        }
        if (transDepth_ > 0)
            failure_ = failure;
    }
    if (rolledBack)
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    throw VbError(failure->number, failure->description, failure);
}

bool Connection::inTransaction() const
{
    return transDepth_ > 0;
}

void Connection::Execute(const QString &sql)
{
    if (!db_)
        raise(err::NotAllowedWhenClosed);
    refuseAfterFailure();
    run(sql);
}

void Connection::run(const QString &sql)
{
    char *errmsg = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &errmsg);
    if (rc != SQLITE_OK) {
        const QString msg = errmsg ? QString::fromUtf8(errmsg) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(errmsg);
        raiseFailed(rc, msg);
    }
}

QString connectionStringFor(const QString &path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=") + path + QStringLiteral(";Persist Security Info=False");
}

ConnectionPtr openDatabase(const QString &path)
{
    auto c = std::make_shared<Connection>();
    c->ConnectionString = connectionStringFor(path);
    c->Open();
    return c;
}

} // namespace vnt::db
