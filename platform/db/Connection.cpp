// The connection: opening a file, its transactions and savepoints, statements run without rows,
// and a failed statement's failure kept for the rest of its unit of work (what the failure is, is
// told by EngineFailure.cpp).
#include "../ClosedFolder.h"
#include "../FailureTexts.h"
#include "../NotAFile.h"
#include "../errors.h"
#include "BusyWait.h"
#include "Database.h"
#include "DatabaseInternal.h"
#include "FileLayer.h"
#include "StatementCache.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <mutex>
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

} // namespace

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
    const bool rolledBack = transDepth_ > 0 && db_ && sqlite3_get_autocommit(db_);
    std::shared_ptr<Failure> failure = engineFailure(db_, rc, path_, {Work::Write, true, busy_ ? busy_->limitMs : 0});
    if (!failure && !rolledBack)
        raise(numberFor(rc, message), message);
    // A statement that found no memory, or the file held for the whole wait, changed nothing: the
    // unit it belongs to goes on or is rolled back by its caller. So does one that found no
    // database there. Something in the way of a file beside the database outside a unit is told alone.
    if (failure && !rolledBack
        && (failure->kind == FailureKind::Memory || failure->kind == FailureKind::Held
            || failure->kind == FailureKind::NotOurFile
            || (failure->kind == FailureKind::NotAFile && transDepth_ == 0)))
        raiseFailure(failure);
    // Every other refuses every later write of the unit as well: told once for the whole unit.
    if (failure_) {
        failure = failure_;
    } else {
        if (!failure)
            failure =
                makeFailure(FailureKind::DeviceError, numberFor(rc, message), texts::engineGaveUp(path_, message));
        if (transDepth_ > 0)
            failure_ = failure;
    }
    if (rolledBack)
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    raiseFailure(failure);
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
