// The unit of work on a connection: begins on construction, commits when told, rolls back when
// left otherwise; a unit whose writes changed nothing costs no sync, and one kept in memory until
// its commit writes nothing at all unless it changed rows.
#include "Database.h"
#include "DatabaseInternal.h"
#include "SchemaLook.h"
#include "../errors.h"

#include <QFile>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace vnt::db {

// The rows a unit wrote, by table and rowid, as the engine reports them; `other` when it also
// added or deleted rows, which a unit that changed nothing cannot have done. An Untouched unit
// keeps every row however many and however written, to write them again at its commit. What
// the engine does not report row by row shows in its count of row changes and in the schema's
// version, both taken when the unit began.
struct TransactionScope::Written {
    std::vector<std::pair<QByteArray, sqlite3_int64>> rows;
    std::set<std::pair<QByteArray, sqlite3_int64>> known;   // the rows, found fast when every row is kept
    bool other = false;
    bool everyRow = false;
    sqlite3_int64 reported = 0;        // row changes the hook was told of
    sqlite3_int64 changesBefore = 0;   // the connection's count of row changes when the unit began
    QByteArray schemaBefore;           // the versions of the file's and the temporary schema then

    static void hook(void *self, int op, const char *, const char *table, sqlite3_int64 rowid)
    {
        auto *w = static_cast<Written *>(self);
        ++w->reported;
        if (op != SQLITE_UPDATE)
            w->other = true;
        if (!w->everyRow && (w->other || w->rows.size() >= 256)) {
            w->other = true;   // many rows: comparing them would cost more than the sync
            return;
        }
        std::pair<QByteArray, sqlite3_int64> row(QByteArray(table), rowid);
        if (w->everyRow) {
            if (!w->known.insert(row).second)
                return;
        } else {
            for (const auto &r : w->rows)
                if (r == row)
                    return;
        }
        w->rows.push_back(std::move(row));
    }
};

namespace {

QByteArray pragmaText(sqlite3 *db, const char *pragma)
{
    sqlite3_stmt *st = nullptr;
    QByteArray out;
    if (sqlite3_prepare_v2(db, pragma, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toLower();
    sqlite3_finalize(st);
    return out;
}

// Keeps the journal of the connection's next transaction in memory, and changed pages in the
// cache however many there are, so that nothing reaches the file before the commit. The mode
// to go back to, or nothing where the journal stays as it is (a database in WAL mode writes
// nothing before its commit anyway).
QByteArray journalIntoMemory(sqlite3 *db)
{
    const QByteArray mode = pragmaText(db, "PRAGMA journal_mode");
    if (mode != "delete" && mode != "truncate" && mode != "persist")
        return {};
    if (pragmaText(db, "PRAGMA journal_mode=MEMORY") != "memory")
        return {};
    sqlite3_exec(db, "PRAGMA cache_spill=OFF", nullptr, nullptr, nullptr);
    return mode;
}

// Counted up by every change of a table, index, view or trigger, the temporary ones included.
QByteArray schemaVersions(sqlite3 *db)
{
    return pragmaText(db, "PRAGMA main.schema_version") + '/' + pragmaText(db, "PRAGMA temp.schema_version");
}

// The same as the unit begins: the unit's first read of the file, which waits for another
// session's lock as any read does. A file held past that wait is told as held here, so that the
// unit neither begins on a version it could not read nor waits once more at its first write.
QByteArray schemaVersionsAtBegin(Connection &cnn)
{
    sqlite3 *db = cnn.handle();
    const auto version = [&](const char *pragma) {
        sqlite3_stmt *st = nullptr;
        QByteArray out;
        int rc = sqlite3_prepare_v2(db, pragma, -1, &st, nullptr);
        if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW)
            out = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toLower();
        if (rc != SQLITE_ROW) {
            const int code = sqlite3_extended_errcode(db);
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
            cnn.raiseFailed(code, message);
        }
        sqlite3_finalize(st);
        return out;
    };
    return version("PRAGMA main.schema_version") + '/' + version("PRAGMA temp.schema_version");
}

// A unit that holds the write lock from its start writes a file other sessions write too: what
// another user put into its schema since the file was checked is looked for while nobody can
// change it, before the unit writes a row; the unit does not begin where it would run.
void refuseForeignSqlUnderLock(Connection &cnn)
{
    try {
        refuseForeignSql(cnn.handle(), cnn.path());
    } catch (...) {
        try {
            cnn.RollbackTrans();
        } catch (const VbError &) {
        }
        throw;
    }
}

} // namespace

TransactionScope::TransactionScope(Connection &cnn, Unchanged unchanged, Lock lock) : cnn_(cnn)
{
    const bool outermost = !cnn_.inTransaction();
    if (unchanged == Unchanged::Untouched && outermost && cnn_.handle())
        journalOnDisk_ = journalIntoMemory(cnn_.handle());
    // Read before the unit begins: read inside it, it would hold the file for reading from the
    // start, and a first write would then be refused at once where another writer holds the file
    // instead of waiting for it. Nothing of this connection runs in between.
    QByteArray schemaBefore;
    try {
        if (unchanged != Unchanged::Keep && outermost && cnn_.handle())
            schemaBefore = schemaVersionsAtBegin(cnn_);
        cnn_.BeginTrans(lock == Lock::AtBegin);
    } catch (...) {
        journalBackOnDisk();
        throw;
    }
    if (lock == Lock::AtBegin) {
        try {
            refuseForeignSqlUnderLock(cnn_);
        } catch (...) {
            journalBackOnDisk();
            throw;
        }
    }
    active_ = true;
    if (unchanged != Unchanged::Keep && outermost) {
        written_ = std::make_unique<Written>();
        written_->everyRow = !journalOnDisk_.isEmpty();
        written_->changesBefore = sqlite3_total_changes64(cnn_.handle());
        written_->schemaBefore = schemaBefore;
        sqlite3_update_hook(cnn_.handle(), &Written::hook, written_.get());
    }
}

TransactionScope::~TransactionScope()
{
    stopWatching();
    if (active_) {
        try {
            cnn_.RollbackTrans();
        } catch (const VbError &) {
        }
    }
    journalBackOnDisk();
}

void TransactionScope::journalBackOnDisk()
{
    if (journalOnDisk_.isEmpty() || !cnn_.handle() || cnn_.inTransaction())
        return;
    sqlite3_exec(cnn_.handle(), "PRAGMA cache_spill=ON", nullptr, nullptr, nullptr);
    sqlite3_exec(cnn_.handle(), ("PRAGMA journal_mode=" + journalOnDisk_).constData(), nullptr, nullptr, nullptr);
    journalOnDisk_.clear();
}

void TransactionScope::stopWatching()
{
    if (written_ && cnn_.handle())
        sqlite3_update_hook(cnn_.handle(), nullptr, nullptr);
}

namespace {

bool sameValue(sqlite3_stmt *a, sqlite3_stmt *b, int i)
{
    const int type = sqlite3_column_type(a, i);
    if (type != sqlite3_column_type(b, i))
        return false;
    switch (type) {
    case SQLITE_NULL: return true;
    case SQLITE_INTEGER: return sqlite3_column_int64(a, i) == sqlite3_column_int64(b, i);
    case SQLITE_FLOAT: {
        const double x = sqlite3_column_double(a, i), y = sqlite3_column_double(b, i);
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default: {
        const int n = sqlite3_column_bytes(a, i);
        return n == sqlite3_column_bytes(b, i) && std::memcmp(sqlite3_column_blob(a, i), sqlite3_column_blob(b, i), size_t(n)) == 0;
    }
    }
}

// One row as this connection sees it and as the file holds it, compared value by value.
bool sameRow(sqlite3 *mine, sqlite3 *committed, const QByteArray &table, sqlite3_int64 rowid)
{
    QByteArray quoted = table;
    quoted.replace('"', "\"\"");
    const QByteArray sql = "SELECT * FROM \"" + quoted + "\" WHERE rowid=?";
    sqlite3_stmt *a = nullptr, *b = nullptr;
    bool same = sqlite3_prepare_v2(mine, sql.constData(), -1, &a, nullptr) == SQLITE_OK
             && sqlite3_prepare_v2(committed, sql.constData(), -1, &b, nullptr) == SQLITE_OK;
    if (same) {
        sqlite3_bind_int64(a, 1, rowid);
        sqlite3_bind_int64(b, 1, rowid);
        same = sqlite3_step(a) == SQLITE_ROW && sqlite3_step(b) == SQLITE_ROW
            && sqlite3_column_count(a) == sqlite3_column_count(b);
        for (int i = 0; same && i < sqlite3_column_count(a); ++i)
            same = sameValue(a, b, i);
    }
    sqlite3_finalize(a);
    sqlite3_finalize(b);
    return same;
}

} // namespace

bool TransactionScope::changedUntold() const
{
    sqlite3 *db = cnn_.handle();
    return written_ && db
           && (sqlite3_total_changes64(db) - written_->changesBefore > written_->reported
               || schemaVersions(db) != written_->schemaBefore);
}

// The file holds the committed rows until the commit (the engine writes it only then, or when
// its cache overflows, which locks out the reader below and so counts as a change).
bool TransactionScope::writesChangedNothing() const
{
    if (!written_ || written_->other || written_->rows.empty() || !cnn_.handle())
        return false;
    sqlite3 *committed = nullptr;
    const QByteArray file = QFile::encodeName(cnn_.path());
    bool same = sqlite3_open_v2(file.constData(), &committed, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    for (size_t k = 0; same && k < written_->rows.size(); ++k)
        same = sameRow(cnn_.handle(), committed, written_->rows[k].first, written_->rows[k].second);
    sqlite3_close_v2(committed);
    return same;
}

void TransactionScope::commit()
{
    if (!active_)
        raise(err::DatabaseError, QStringLiteral("No transaction is active."));
    // A unit whose writes were rolled back by the engine would otherwise look unchanged.
    cnn_.refuseAfterFailure();
    stopWatching();
    const bool untold = changedUntold();
    if (!untold && writesChangedNothing()) {
        cnn_.RollbackTrans();
        active_ = false;
        journalBackOnDisk();
        return;
    }
    if (!journalOnDisk_.isEmpty()) {
        if (untold) {
            rollback();
            raise(err::DatabaseError, QStringLiteral("The unit changed what it cannot write again at its commit (the "
                                                     "schema, or rows the engine does not report one by one); "
                                                     "nothing of it was written."));
        }
        commitWithJournal();
        return;
    }
    cnn_.CommitTrans();
    active_ = false;
}

void TransactionScope::rollback()
{
    if (!active_)
        return;
    stopWatching();
    active_ = false;
    cnn_.RollbackTrans();
    journalBackOnDisk();
}

namespace {

// One row as a unit left it: its values by column, or none when the unit deleted it.
struct RowAfter {
    QByteArray table;
    sqlite3_int64 rowid = 0;
    bool present = false;
    QList<QByteArray> columns;
    std::vector<std::unique_ptr<sqlite3_value, decltype(&sqlite3_value_free)>> values;
};

QByteArray quotedName(QByteArray name)
{
    name.replace('"', "\"\"");
    return '"' + name + '"';
}

// Runs a statement with a row's values bound in order after the first parameter, the rowid.
void runWithRow(Connection &cnn, const QByteArray &sql, const RowAfter &row)
{
    sqlite3 *db = cnn.handle();
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, row.rowid);
        for (size_t i = 0; i < row.values.size() && rc == SQLITE_OK; ++i)
            rc = sqlite3_bind_value(st, int(i) + 2, row.values[i].get());
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    if (rc != SQLITE_OK)
        cnn.raiseFailed(rc, message);
}

} // namespace

// The rows as the unit left them are read, the unit is taken back (nothing of it had reached
// the file), and the rows are written again in a unit with its journal on disk, which a kill or
// a full disk at any write leaves whole or not at all.
void TransactionScope::commitWithJournal()
{
    sqlite3 *db = cnn_.handle();
    std::vector<RowAfter> rows;
    for (const auto &[table, rowid] : written_->rows) {
        RowAfter &row = rows.emplace_back(RowAfter{table, rowid, false, {}, {}});
        const QByteArray sql = "SELECT * FROM " + quotedName(table) + " WHERE rowid=?";
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            raiseEngine(db, sqlite3_errcode(db));
        }
        sqlite3_bind_int64(st, 1, rowid);
        row.present = sqlite3_step(st) == SQLITE_ROW;
        for (int i = 0; row.present && i < sqlite3_column_count(st); ++i) {
            row.columns << quotedName(sqlite3_column_name(st, i));
            row.values.emplace_back(sqlite3_value_dup(sqlite3_column_value(st, i)), &sqlite3_value_free);
        }
        sqlite3_finalize(st);
    }
    cnn_.RollbackTrans();
    journalBackOnDisk();
    // The unit stays active for what follows: a failure leaves it to be rolled back.
    cnn_.BeginTrans();
    for (const RowAfter &row : rows) {
        if (!row.present) {
            runWithRow(cnn_, "DELETE FROM " + quotedName(row.table) + " WHERE rowid=?", row);
            continue;
        }
        const QByteArray marks = QByteArray(",?").repeated(row.columns.size());
        runWithRow(cnn_,
                   "INSERT OR REPLACE INTO " + quotedName(row.table) + "(rowid," + row.columns.join(',') + ") VALUES (?"
                       + marks + ")",
                   row);
    }
    cnn_.CommitTrans();
    active_ = false;
}

} // namespace vnt::db
