// A Save's target under its lock. The engine's backup takes the target's write lock before it
// writes a page; what the target holds is read only then, so that no other writer can change it
// between the look and the write. A file that is no database gets the same lock by hand.
#include "TargetLock.h"
#include "../db/BusyWait.h"
#include "../db/DatabaseHeader.h"
#include "DatabaseFile.h"
#include "DatabaseFile_Shared.h"
#include "EnginePages.h"
#include "../db/DatabaseInternal.h"
#include "../errors.h"

#include <QByteArray>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace vnt::db {

namespace {

// The first value a query gives, or "" where it fails; a file held past the wait raises.
QString firstValue(sqlite3 *db, const char *query)
{
    sqlite3_stmt *st = nullptr;
    QString out;
    int rc = sqlite3_prepare_v2(db, query, -1, &st, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (isHeld(rc))
        raiseDatabaseHeld(QString::fromUtf8(sqlite3_db_filename(db, "main")), (busyLimit(30000) + 999) / 1000);
    return out;
}

// The first bytes of the file, as many as it has up to a header's; fileSize, when given, gets
// the file's size.
QByteArray headerOf(sqlite3_file *f, const QString &path, sqlite3_int64 *fileSize = nullptr)
{
    sqlite3_int64 size = 0;
    QByteArray header(int(std::min<sqlite3_int64>(DatabaseHeader::kSize, size)), '\0');
    if (f->pMethods->xFileSize(f, &size) == SQLITE_OK) {
        if (fileSize)
            *fileSize = size;
        header.resize(int(std::min<sqlite3_int64>(DatabaseHeader::kSize, size)));
        if (header.isEmpty() || f->pMethods->xRead(f, header.data(), int(header.size()), 0) == SQLITE_OK)
            return header;
    }
    raise(err::DeviceIOError, QStringLiteral("%1: '%2'").arg(standardDescription(err::DeviceIOError), path));
}

// The change counter, where the file is long enough to have one.
std::optional<quint32> counterIn(const DatabaseHeader &header)
{
    if (!header.holdsChangeCounter())
        return std::nullopt;
    return header.changeCounter();
}

// Whether a file of that size and header ends inside a page, or has no page size to tell.
bool endsInsideAPage(const DatabaseHeader &header, sqlite3_int64 size)
{
    const sqlite3_int64 pageSize = header.pageSize();
    return pageSize < 512 || size % pageSize != 0;
}

// state with the version read reads: none where the engine cannot read the contents; anything else
// (held, the disk, memory) is no verdict and raises.
template <typename Read>
TargetState withVersion(TargetState state, Read &&read)
{
    try {
        state.version = read();
        state.readable = true;
    } catch (const VbError &e) {
        if (e.number != err::DatabaseError)
            throw;
    }
    return state;
}

// The state read on db, which holds the file alone, as contentVersion reads it: what the engine
// reads through a log not the file's own is no version of the file.
TargetState stateOn(sqlite3 *db, TargetState state)
{
    if (state.strayLog)
        return state;
    return withVersion(state, [&] {
        const files::ReadLock lock(db, "BEGIN; PRAGMA schema_version;");
        if (holdsLogNotItsOwn(db))
            raise(err::DatabaseError);
        return enginePagesVersion(db);
    });
}

} // namespace

sqlite3_file *mainFileOf(sqlite3 *db, const QString &path)
{
    sqlite3_file *f = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods)
        raise(err::DatabaseError, QStringLiteral("The database file cannot be read: '%1'").arg(path));
    return f;
}

TargetState stateUnderLock(sqlite3 *db, const QString &path, bool readsInWal, bool onItsConnection)
{
    TargetState state;
    int moved = 0;
    state.moved = sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved;
    if (state.moved)
        return state;   // what the file now at the name holds is for the next look
    sqlite3_int64 size = 0;
    const DatabaseHeader header = DatabaseHeader::of(headerOf(mainFileOf(db, path), path, &size));
    // The connection reads in WAL mode where the file's header says so, and also where a log lies
    // beside a file whose header does not, as every look at the file's version reads it. Whether
    // the engine reads a log is asked of the log it holds open too: a schema it cannot read keeps
    // the question before the lock from an answer.
    const bool walHeader = header.walMode();
    state.strayLog = (readsInWal && !walHeader) || readsStrayLog(db);
    state.wal = walHeader || readsInWal || state.strayLog;
    if (!state.wal) {
        // The engine read the first page to take the lock: the version is the header's counter,
        // where the file is long enough to hold one (an empty file is no project either).
        const std::optional<quint32> counter = counterIn(header);
        state.readable = counter.has_value();
        state.counter = counter.value_or(0);
        state.version = counter ? qint64(*counter) : -1;
        state.cut = endsInsideAPage(header, size);
        return state;
    }
    state.counter = counterIn(header).value_or(0);
    if (onItsConnection)
        return stateOn(db, state);
    // In WAL mode the file alone is not the contents: another connection reads them, and sees
    // the last commit, since no other can come while the lock is held.
    return stateOf(path, state);
}

TargetState stateOf(const QString &path, TargetState state)
{
    return withVersion(state, [&] { return contentVersion(path); });
}

WholeFileLock::WholeFileLock(sqlite3 *db, const BusyWait &wait) : db_(db), file_(mainFileOf(db, wait.file)), wait_(wait)
{
    for (;;) {
        int rc = file_->pMethods->xLock(file_, SQLITE_LOCK_SHARED);
        if (rc == SQLITE_OK)
            rc = file_->pMethods->xLock(file_, SQLITE_LOCK_RESERVED);
        if (rc == SQLITE_OK)
            return;
        if (!isHeld(rc) || !waitAgain(wait_, count_++))
            failed(rc);
        // Waiting with the shared lock held would keep the writer before us from finishing.
        file_->pMethods->xUnlock(file_, SQLITE_LOCK_NONE);
    }
}

void WholeFileLock::exclusive()
{
    // From here no new reader comes; those reading finish.
    for (;;) {
        const int rc = file_->pMethods->xLock(file_, SQLITE_LOCK_EXCLUSIVE);
        if (rc == SQLITE_OK)
            return;
        if (!isHeld(rc) || !waitAgain(wait_, count_++))
            failed(rc);
    }
}

void WholeFileLock::failed(int rc)
{
    file_->pMethods->xUnlock(file_, SQLITE_LOCK_NONE);
    if (isHeld(rc))
        raiseDatabaseHeld(wait_.file, (busyLimit(wait_.limitMs) + 999) / 1000);
    raiseOpenFailure(db_, rc, wait_.file, wait_.limitMs);
}

WholeFileLock::~WholeFileLock() { file_->pMethods->xUnlock(file_, SQLITE_LOCK_NONE); }

int pageSizeOf(sqlite3 *db) { return firstValue(db, "PRAGMA main.page_size").toInt(); }

bool inWal(sqlite3 *db)
{
    return firstValue(db, "PRAGMA main.journal_mode").compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

} // namespace vnt::db
