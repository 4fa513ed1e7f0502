// The start-up's check of a project and its working copy: the check reads the project while its
// copy is made under the same read, and the copy goes to disk while the check goes on.
#include "DatabaseFile.h"
#include "../db/DatabaseHeader.h"
#include "platform/door/Door.h"
#include "DatabaseFile_Shared.h"
#include "../db/BusyWait.h"
#include "../db/SchemaLook.h"
#include "StructureCheck.h"
#include "../NotAFile.h"
#include "../fso.h"
#include "../system.h"
#include "../threads.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace vnt::db {

namespace files {

QString strayLogVerdict(const QString &path, bool intact)
{
    const QString log = path + QLatin1String(kLogSuffix);
    if (sys::languageCode() == 1)
        return QStringLiteral("Beside the database %1 lies the log %2, which is not its own: it comes from another "
                              "database, or is damaged%3. The program does not read the database through it and puts "
                              "nothing of it into the database; both are left as they are. Move %2 to another folder "
                              "(keep it, in case its own database needs it), and the database can be used again.")
            .arg(path, log, intact ? QStringLiteral(". The database itself is sound") : QString());
    return QStringLiteral(
               "Neben der Datenbank %1 liegt das Protokoll %2, das nicht ihr eigenes ist: es stammt von "
               "einer anderen Datenbank oder ist beschädigt%3. Das Programm liest die Datenbank nicht "
               "dadurch und schreibt nichts davon in sie; beide bleiben, wie sie sind. Verschieben Sie %2 in "
               "einen anderen Ordner (bewahren Sie es auf, falls seine eigene Datenbank es braucht), dann "
               "lässt sich die Datenbank wieder verwenden.")
        .arg(path, log, intact ? QString::fromUtf8(". Die Datenbank selbst ist unbeschädigt") : QString());
}

void raiseStrayLog(const QString &path, bool intact) { raise(err::ForeignContents, strayLogVerdict(path, intact)); }

} // namespace files

using namespace files;

namespace {

// The names of a database's tables, each with the names of its columns, all in upper case; read
// for that work on the file.
QHash<QString, QSet<QString>> tablesOf(sqlite3 *db, Work work)
{
    const QString path = QString::fromUtf8(sqlite3_db_filename(db, "main"));
    QHash<QString, QSet<QString>> out;
    sqlite3_stmt *st = nullptr;
    const char *query = "SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                        "WHERE m.type='table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
    if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) != SQLITE_OK)
        raiseFrom(db, sqlite3_errcode(db), work, path);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        out[QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toUpper()]
            << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))).toUpper();
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        raiseFrom(db, rc, work, path);
    return out;
}

// The tables and columns of the model that the database lacks, or "".
QString missingParts(const QHash<QString, QSet<QString>> &needed, const QHash<QString, QSet<QString>> &present)
{
    QStringList missing;
    for (auto it = needed.cbegin(); it != needed.cend(); ++it) {
        const auto table = present.constFind(it.key());
        if (table == present.cend()) {
            missing << QStringLiteral("table ") + it.key();
            continue;
        }
        for (const QString &column : it.value())
            if (!table->contains(column))
                missing << QStringLiteral("column ") + it.key() + QLatin1Char('.') + column;
    }
    if (missing.isEmpty())
        return {};
    missing.sort();
    return QStringLiteral("missing ") + missing.join(QStringLiteral(", "));
}

QHash<QString, QSet<QString>> modelTables(const QString &model)
{
    RawCloser m;
    const int rc = sqlite3_open_v2(QFile::encodeName(model).constData(), &m.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        raiseFrom(m.db, rc, Work::Read, model);
    return tablesOf(m.db, Work::Read);
}

using Tables = QHash<QString, QSet<QString>>;

// The defect of the open database, with the tables it needs read from where the caller says.
// begun: as structureDefect's.
QString defectOfOpen(sqlite3 *db, const std::function<Tables()> &needed, bool mapped,
                     const std::function<void()> &begun = {})
{
    // The quick check reads every page and checks the structure of every table, index and the
    // free list; it leaves out only the comparison of index entries with their rows.
    if (const QString verdict = structureDefect(db, mapped, begun); !verdict.isEmpty())
        return verdict;
    // A model that cannot be read is the installation's fault, not this file's: its error is raised.
    const Tables tables = needed();
    if (tables.isEmpty())
        return {};
    try {
        return missingParts(tables, tablesOf(db, Work::Check));
    } catch (const VbError &e) {
        // What kept the read from the file (a lock, the access, memory) is no verdict on it.
        if (e.number == err::OutOfMemory || e.failure)
            throw;
        return e.description;
    }
}

// The connection to the file at path read alone, without the log beside it: no lock is taken, and
// nothing is made beside the file.
void openAlone(RawCloser &cnn, const QString &path)
{
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(path, "/") + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &cnn.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
        raiseFrom(cnn.db, sqlite3_errcode(cnn.db), Work::Check, path);
}

// The defect of the file at path read alone, without the log beside it, or "": the engine's check
// of the whole file on one connection (those of the split check would read the log), and the
// tables it needs. Only where the file read through its log failed its check.
QString defectAlone(const QString &path, const std::function<Tables()> &needed)
{
    RawCloser cnn;
    openAlone(cnn, path);
    // The check of a table works out what its schema computes, as the check through the log does.
    refuseForeignSql(cnn.db, path);
    const QString verdict = firstText(cnn.db, "PRAGMA quick_check(1)");
    if (verdict != QLatin1String("ok"))
        return verdict.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(cnn.db)) : verdict;
    const Tables tables = needed();
    return tables.isEmpty() ? QString() : missingParts(tables, tablesOf(cnn.db, Work::Check));
}

// The defect of the file at path. A scratch file is this run's alone while it holds its lock,
// which a file system that turns that lock into one of the file's bytes (NFS) would set against the
// engine's own: it is read without the engine's locks, and so in WAL mode without shared memory.
QString defectOf(const QString &path, const std::function<Tables()> &needed, bool mapped = false, bool scratch = false)
{
    raiseIfNotAFile(path);
    if (!QFileInfo(path).isFile())
        raise(err::FileNotFound, QStringLiteral("File not found: ") + path);
    RawCloser cnn;
    const char *layer = scratch && sqlite3_vfs_find("unix-none") ? "unix-none" : nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &cnn.db, SQLITE_OPEN_READWRITE, layer);
    sqlite3 *db = cnn.db;
    if (rc != SQLITE_OK && isMemoryShortage(db, db ? sqlite3_extended_errcode(db) : rc))
        raiseShortage(Work::Read, path);
    // A file this user may not read, or the disk, is no verdict on its contents.
    if (rc != SQLITE_OK && db && isSystemFailure(db, sqlite3_extended_errcode(db)))
        raiseOpenFailure(db, sqlite3_extended_errcode(db), path, 30000);
    if (rc != SQLITE_OK)
        return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const BusyWait wait{path, 30000};
    waitWhenBusy(db, &wait);
    if (layer)
        sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    else
        readWithoutSharedMemory(db);
    // The first read opens the log beside the file, if any: one that is not the file's own is told
    // before anything is read through it.
    if (sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(db);
        if (isMemoryShortage(db, code))
            raiseShortage(Work::Check, path);
        if (isHeld(code) || isSystemFailure(db, code))
            raiseOpenFailure(db, code, path, 30000);
    }
    if (!scratch && holdsLogNotItsOwn(db))
        raiseStrayLog(path, defectAlone(path, needed).isEmpty());
    // Before the check reads a row: the engine's check of a table works out its indexes' expressions.
    refuseForeignSql(db, path);
    if (mapped)
        mapWholeFile(db);
    // Nobody else writes a scratch file. Into a file in WAL mode others may commit beside the
    // check's read; the connections that share a large file's check begin their reads while every
    // writer is held from committing, or the file is checked on one connection.
    if (scratch)
        return defectOfOpen(db, needed, mapped, [] {});
    std::optional<CommitPause> pause;
    if (checkIsSplit(QFileInfo(path).size()) && inWal(db))
        pause.emplace(path);
    const QString verdict = pause && pause->held() ? defectOfOpen(db, needed, mapped, [&] { pause->release(); })
                                                   : defectOfOpen(db, needed, mapped);
    // The check read the file through the log beside it: where the file alone is sound, the log
    // is not its own (another database's of the same page size), and neither is damaged.
    if (!verdict.isEmpty() && holdsLogWithFrames(db) && defectAlone(path, needed).isEmpty())
        raiseStrayLog(path, true);
    // A log the file passed its check through is the file's own: it may go into the file now.
    cnn.ownLog = verdict.isEmpty();
    return verdict;
}

// Whether the database at path keeps a log with frames beside it and no shared memory (nobody
// reads it now): the first read of it would make the shared memory.
bool unreadLogBeside(const QString &path)
{
    RawCloser peek;
    return sqlite3_open_v2(QFile::encodeName(path).constData(), &peek.db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
           && logBesideWithoutSharedMemory(peek.db);
}

// The defect of a source another connection of this process holds a read lock on, read while
// its copy is made; nothing when it cannot be read at once (a writer of another program waiting
// for that lock keeps new readers out), and then the copy is checked instead. Read only: the
// source is never written.
std::optional<QString> lockedSourceDefect(const QString &path, const std::function<Tables()> &needed,
                                          const std::function<void()> &begun)
{
    RawCloser cnn;
    if (!beginReadBeside(cnn, path))
        return std::nullopt;
    QString defect = defectOfOpen(cnn.db, needed, true, begun);
    sqlite3_exec(cnn.db, "COMMIT", nullptr, nullptr, nullptr);
    return defect;
}

std::function<Tables()> tablesOfModel(const QString &model)
{
    return [model] { return model.isEmpty() || !QFileInfo(model).isFile() ? Tables() : modelTables(model); };
}

// fdatasync of the file at path; 0 or the error number.
int syncData(const QString &path)
{
    const int fd = door::open(path, O_RDONLY, 0, nullptr);
    if (fd < 0)
        return errno;
    const int error = ::fdatasync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

QString checkedCopy(const QString &source, const QString &destination, const QString &model, qint64 *sourceVersion)
{
    raiseIfNotAFile(source);
    // A log beside a project nobody reads now is read first as the check reads it, which makes no
    // shared memory beside it (the copy's connections would), and only then copied from.
    const bool logChecked = unreadLogBeside(source);
    if (logChecked)
        if (const QString defect = defectOf(source, tablesOfModel(model)); !defect.isEmpty())
            return defect;
    FileSystemObject fso;
    const QString target = fso.CheckedCopyTarget(source, destination, true);
    ScratchFile scratch(target);
    if (scratch.error())
        raiseNoScratch(scratch.error(), target);
    // The check is processor work, the copy and its way to the disk are the device's: the source
    // is checked while it is copied under the same read lock, and the copy written to disk while
    // the check goes on, so that the whole costs little more than the longest of the three.
    std::optional<QString> defect;
    std::exception_ptr checkFailure;
    int syncError = -1;
    bool readLog = false;
    const auto checkSource = [&](const std::function<void()> &begun) {
        try {
            defect = lockedSourceDefect(source, tablesOfModel(model), begun);
        } catch (...) {
            checkFailure = std::current_exception();
        }
    };
    const auto syncCopy = [&] { syncError = syncData(scratch.path()); };
    try {
        Connection from;
        from.Open(connectionStringFor(source));
        // Until the check has read the source through its log, that log is not known to be the
        // source's own: nothing of it goes into the file, at the close either.
        if (!logChecked)
            sqlite3_db_config(from.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (holdsLogNotItsOwn(from.handle()))
            raiseStrayLog(source, defectAlone(source, tablesOfModel(model)).isEmpty());
        refuseForeignSql(from.handle(), source);
        copyUnderReadLock(from, scratch, target, checkSource, syncCopy, sourceVersion, logChecked);
        readLog = holdsLogWithFrames(from.handle());
        if (defect && defect->isEmpty())
            sqlite3_db_config(from.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        from.Close();
    } catch (const VbError &e) {
        // A source the engine cannot even read through is refused as the check would refuse it;
        // what is left is an error of the copy itself.
        if (e.number == err::DatabaseError)
            if (const QString found = defectOf(source, tablesOfModel(model)); !found.isEmpty())
                return found;
        throw;
    }
    {
        if (checkFailure)
            std::rethrow_exception(checkFailure);
        if (!defect) {
            // The source could not be checked beside its copy: the copy is, while it goes to disk.
            sys::JoinedThread sync;
            const bool syncing = syncError < 0 && sync.start(syncCopy);
            try {
                defect = defectOf(scratch.path(), tablesOfModel(model), true, true);
            } catch (...) {
                checkFailure = std::current_exception();
            }
            sync.join();
            if (checkFailure)
                std::rethrow_exception(checkFailure);
            if (syncError < 0 && !syncing)
                syncCopy();
        }
        if (!defect->isEmpty()) {
            // Read through its log; sound alone, the source has another database's log beside it.
            if (readLog && defectAlone(source, tablesOfModel(model)).isEmpty())
                raiseStrayLog(source, true);
            return *defect;
        }
        if (syncError != 0)
            raiseWriteError(syncError, target);
        scratch.putInPlace(target, kJournals, true);
    }
    return {};
}

} // namespace

namespace files {

bool logTakesTablesAway(sqlite3 *db, const QString &path)
{
    const auto names = [](sqlite3 *of) {
        QSet<QString> out;
        struct Statement {
            sqlite3_stmt *st = nullptr;
            ~Statement() { sqlite3_finalize(st); }   // also where no memory was left for a name
        } s;
        if (sqlite3_prepare_v2(of, "SELECT name FROM sqlite_master WHERE type='table'", -1, &s.st, nullptr)
            == SQLITE_OK)
            while (sqlite3_step(s.st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.st, 0))).toUpper();
        return out;
    };
    RawCloser alone;
    openAlone(alone, path);
    return !names(db).contains(names(alone.db));
}

}   // namespace files

QString databaseDefect(const QString &path, const QString &model)
{
    return tellingShortage(Work::Check, path, [&] { return defectOf(path, tablesOfModel(model)); });
}

QString copyCheckedDatabase(const QString &source, const QString &destination, const QString &model,
                            qint64 *sourceVersion)
{
    return tellingShortage(Work::CheckAndCopy, source, [&] { return checkedCopy(source, destination, model, sourceVersion); });
}

QString databaseDefect(const QString &path, const QMap<QString, QStringList> &needed)
{
    return tellingShortage(Work::Check, path, [&] {
        return defectOf(path, [&] {
            Tables tables;
            for (auto it = needed.cbegin(); it != needed.cend(); ++it)
                for (const QString &column : it.value())
                    tables[it.key().toUpper()] << column.toUpper();
            return tables;
        });
    });
}

} // namespace vnt::db
