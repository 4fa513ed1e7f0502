// The statements a connection to a file other sessions write runs outside a unit of its own (a
// whole read, WholeRead, or a unit that writes): each of them could wait for that file once more,
// and could read another state of it than the statements before.
#pragma once

#include "platform/db/Database.h"

#include <QString>
#include <QStringList>
#include <sqlite3.h>

namespace vnt::test {

class StatementsOutsideAUnit {
public:
    explicit StatementsOutsideAUnit(const db::ConnectionPtr &cnn) : db_(cnn->handle())
    {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementsOutsideAUnit::onStatement, this);
    }
    ~StatementsOutsideAUnit() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    StatementsOutsideAUnit(const StatementsOutsideAUnit &) = delete;
    StatementsOutsideAUnit &operator=(const StatementsOutsideAUnit &) = delete;

    const QStringList &statements() const { return statements_; }

private:
    static int onStatement(unsigned, void *self, void *statement, void *text)
    {
        if (!sqlite3_get_autocommit(sqlite3_db_handle(static_cast<sqlite3_stmt *>(statement))))
            return 0;
        const QString sql = QString::fromUtf8(static_cast<const char *>(text)).trimmed();
        // What begins or ends a unit runs outside one by its nature.
        for (const char *unit : {"BEGIN", "SAVEPOINT", "COMMIT", "END", "ROLLBACK", "RELEASE"})
            if (sql.startsWith(QLatin1String(unit), Qt::CaseInsensitive))
                return 0;
        static_cast<StatementsOutsideAUnit *>(self)->statements_ << sql;
        return 0;
    }

    sqlite3 *db_;
    QStringList statements_;
};

}   // namespace vnt::test
