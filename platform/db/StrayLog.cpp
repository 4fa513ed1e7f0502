// Whether the log the engine reads over a database file is the file's own. The engine writes a
// file's header in WAL mode before the first commit goes into a log, and writes it back only once
// the log is gone; and no file changes its page size while it keeps a log. A log beside a file
// whose header says otherwise is another database's, or left from another life of the file: the
// engine reads it over the file all the same, and its checkpoint would write it in.
#include "DatabaseHeader.h"
#include "DatabaseInternal.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace vnt::db {

namespace {

constexpr int kLogHeader = 32;

unsigned bigEndian32(const unsigned char *p) { return unsigned(p[0]) << 24 | unsigned(p[1]) << 16 | unsigned(p[2]) << 8 | p[3]; }

// The file the engine holds for the database, or for its log (`log`), or null.
sqlite3_file *engineFile(sqlite3 *db, bool log)
{
    sqlite3_file *f = nullptr;
    const int op = log ? SQLITE_FCNTL_JOURNAL_POINTER : SQLITE_FCNTL_FILE_POINTER;
    if (sqlite3_file_control(db, "main", op, &f) != SQLITE_OK || !f || !f->pMethods)
        return nullptr;
    return f;
}

// The header of the database file as the engine's own descriptor reads it; no bytes where it
// cannot be read (too short, or not open).
DatabaseHeader headerOf(sqlite3 *db)
{
    sqlite3_file *file = db ? engineFile(db, false) : nullptr;
    QByteArray bytes(DatabaseHeader::kSize, '\0');
    if (!file || file->pMethods->xRead(file, bytes.data(), DatabaseHeader::kSize, 0) != SQLITE_OK)
        return {};
    return DatabaseHeader::of(bytes);
}

} // namespace

bool readsStrayLog(sqlite3 *db)
{
    // Only the engine's own descriptors are read: no name is opened again, and the log read is the
    // one the engine reads, whatever lies at its name now.
    sqlite3_file *log = db ? engineFile(db, true) : nullptr;
    if (!log)
        return false;   // no log open: none is read, and none is put into the file at the close
    sqlite3_int64 size = 0;
    if (log->pMethods->xFileSize(log, &size) != SQLITE_OK)
        return true;
    unsigned char logHeader[kLogHeader] = {};
    if (size < kLogHeader)
        return false;   // no frame in it: the engine reads nothing of it
    if (log->pMethods->xRead(log, logHeader, kLogHeader, 0) != SQLITE_OK)
        return true;
    // A rollback journal, or bytes the engine takes for no log at all.
    if ((bigEndian32(logHeader) & ~1u) != 0x377f0682u)
        return false;
    // A file too short for a header cannot say that it keeps a log.
    const DatabaseHeader header = headerOf(db);
    if (!header.whole() || !header.walMode())
        return true;
    return unsigned(header.pageSize()) != bigEndian32(logHeader + 8);
}

bool holdsLogNotItsOwn(sqlite3 *db)
{
    if (readsStrayLog(db))
        return true;
    // Bytes that are no log, or none yet, at the log's name of a file whose header keeps no log:
    // the engine reads in WAL mode all the same, and would remove them at its close. Only the
    // program's own turn of a file to WAL mode makes a log, after the header says so.
    if (!db || !engineFile(db, true))
        return false;
    const DatabaseHeader header = headerOf(db);
    return !header.whole() || !header.walMode();
}

bool holdsLogWithFrames(sqlite3 *db)
{
    sqlite3_file *log = db ? engineFile(db, true) : nullptr;
    sqlite3_int64 size = 0;
    return log && log->pMethods->xFileSize(log, &size) == SQLITE_OK && size > kLogHeader;
}

bool logBesideWithoutSharedMemory(sqlite3 *db)
{
    const DatabaseHeader header = headerOf(db);
    if (!header.whole() || !header.walMode())
        return false;
    const QString path = QString::fromUtf8(sqlite3_db_filename(db, "main"));
    return QFileInfo(path + QLatin1String(kLogSuffix)).size() > kLogHeader
           && !QFileInfo::exists(path + QLatin1String(kSharedMemorySuffix));
}

bool readWithoutSharedMemory(sqlite3 *db)
{
    // In exclusive locking mode the engine keeps the log's index in the connection's own memory:
    // set before the first read, nothing is made beside the file.
    return logBesideWithoutSharedMemory(db)
           && sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void closeLook(sqlite3 *db)
{
    // The last connection to close puts the commits of the log into the file: only one that knows
    // the log to be the file's own may (closeLeavingStrayLog), and a look does not.
    if (holdsLogWithFrames(db))
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    closeLeavingStrayLog(db);
}

void closeLeavingStrayLog(sqlite3 *db)
{
    // A rollback journal open at the close counts alike: the engine's checkpoint is no matter there.
    if (holdsLogNotItsOwn(db))
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db);
}

} // namespace vnt::db
