// Creation and filling of the demo databases over the SQLite C API.
#include "DemoDatabase.h"
#include "platform/ScratchFile.h"
#include "platform/db/FileLayer.h"
#include "platform/door/Door.h"

#include <QDate>
#include <QFile>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace vnt::demo {

namespace {

// Builds the error text as "what: engine message". A null handle means the engine could not even
// allocate one, so there is no message to ask for.
[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    throw DemoError(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory")).toStdString());
}

QString readSql(const QString &path)
{
    // The descriptor goes to QFile, which closes it along with itself (AutoCloseHandle). A
    // negative descriptor and a failed QFile open both end in the same "cannot read" error.
    const int fd = door::open(path, O_RDONLY, 0, nullptr);
    QFile f;
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw DemoError(QStringLiteral("cannot read %1").arg(path).toStdString());
    return QString::fromUtf8(f.readAll());
}

// Closes the connection however the work ends.
struct OpenFile {
    // Set by sqlite3_open_v2, even when opening fails. create sets it to null after closing it
    // early, and sqlite3_close does nothing with null.
    sqlite3 *db = nullptr;
    OpenFile(const QString &p, int flags)
    {
        // The program's own file layer, so that the engine's removal of its journal waits out a
        // share that still holds the file a moment after its close, as the program's does.
        db::useProgramFileLayer();
        if (sqlite3_open_v2(QFile::encodeName(p).constData(), &db, flags, nullptr) != SQLITE_OK)
            fail(db, QStringLiteral("cannot open %1").arg(p));
        // A database locked by another connection is retried for up to 30 seconds before a
        // statement fails as busy.
        sqlite3_busy_timeout(db, 30000);
    }
    ~OpenFile() { sqlite3_close(db); }
};

} // namespace

void DemoDatabase::exec(const QString &sql)
{
    char *err = nullptr;
    // sqlite3_exec runs every statement of the text in order, so a whole schema file goes in one
    // call. The engine allocates the error text, and it is freed here before the throw.
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        throw DemoError(msg.toStdString());
    }
}

void DemoDatabase::insert(const QString &table, const std::vector<Value> &row)
{
    // One placeholder per value, e.g. three values give "INSERT INTO [T] VALUES (?,?,?)". The
    // table name goes in brackets; the values are bound, not spliced in.
    QString sql = QStringLiteral("INSERT INTO [%1] VALUES (").arg(table);
    for (size_t i = 0; i < row.size(); ++i)
        sql += i ? QStringLiteral(",?") : QStringLiteral("?");
    sql += ')';
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        fail(db_, table);
    for (size_t i = 0; i < row.size(); ++i) {
        // Statement parameters are numbered from 1.
        const int n = int(i) + 1;
        const Value &v = row[i];
        if (auto l = std::get_if<long long>(&v))
            sqlite3_bind_int64(st, n, *l);
        else if (auto d = std::get_if<double>(&v))
            sqlite3_bind_double(st, n, *d);
        else if (auto s = std::get_if<QString>(&v))
            sqlite3_bind_text(st, n, s->toUtf8().constData(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(st, n);
    }
    // The statement is finalized before the result is checked, so a failed insert does not leave
    // it open.
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        fail(db_, table);
}

long long DemoDatabase::count(const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        fail(db_, sql);
    // Stays 0 when the query yields no row.
    long long n = 0;
    if (sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

std::vector<QStringList> DemoDatabase::rows(const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        fail(db_, sql);
    std::vector<QStringList> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
        out.push_back(row);
    }
    sqlite3_finalize(st);
    // A step that ends in error, rather than running out of rows, throws, and the rows read so far
    // are dropped.
    if (rc != SQLITE_DONE)
        fail(db_, sql);
    return out;
}

void DemoDatabase::create(const QString &path, const QStringList &sqlFiles,
                          const std::function<void(DemoDatabase &)> &fill)
{
    const QString tmp = path + QStringLiteral(".tmp");
    // Clears a temporary left by an earlier interrupted run.
    removeFile(QFile::encodeName(tmp).constData());
    {
        // The inner scope closes the connection before the rename below moves the file.
        OpenFile f(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        DemoDatabase d(f.db);
        try {
            for (const QString &sql : sqlFiles)
                d.exec(readSql(sql));
            // Only the fill runs inside this transaction; each statement of the schema files has
            // already committed on its own.
            d.exec(QStringLiteral("BEGIN"));
            if (fill)
                fill(d);
            d.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            // Closed before removal so the removed file is no longer open. The null keeps the
            // destructor from closing it a second time.
            sqlite3_close(f.db);
            f.db = nullptr;
            removeFile(QFile::encodeName(tmp).constData());
            throw;
        }
    }
    const QByteArray from = QFile::encodeName(tmp), to = QFile::encodeName(path);
    // A nonzero result means the rename failed. The temporary is then removed, and path keeps
    // whatever it held before.
    if (onceReleased([&] { return renameFile(from.constData(), to.constData()); }) != 0) {
        onceReleased([&] { return removeFile(from.constData()); });
        throw DemoError(QStringLiteral("cannot write %1").arg(path).toStdString());
    }
}

void DemoDatabase::update(const QString &path, const std::function<void(DemoDatabase &)> &work)
{
    // Opened without the create flag, so a missing file fails here instead of being made empty.
    OpenFile f(path, SQLITE_OPEN_READWRITE);
    DemoDatabase d(f.db);
    d.exec(QStringLiteral("BEGIN"));
    try {
        work(d);
        d.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // The rollback's own result is ignored so that the original error is rethrown.
        sqlite3_exec(f.db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

double dayCount(int year, int month, int day)
{
    // For example, 1900-01-01 gives 2.0.
    return double(QDate(1899, 12, 30).daysTo(QDate(year, month, day)));
}

} // namespace vnt::demo
