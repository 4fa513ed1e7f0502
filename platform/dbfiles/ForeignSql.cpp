// SQL in a database that the program did not write: no connection of the program runs it (the
// engine's switches, platform/db/EngineSwitches.h), and the user learns once that it is there.
#include "DatabaseFile.h"
#include "DatabaseFile_Shared.h"
#include "../system.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <mutex>
#include <sqlite3.h>

namespace vnt::db {

using namespace files;

namespace {

std::mutex toldLock;
QSet<QString> &toldFiles()
{
    static QSet<QString> told;
    return told;
}

} // namespace

QString foreignSqlNotice(const QString &path)
{
    const bool en = sys::languageCode() == 1;
    QStringList found;
    int more = 0;
    {
        // Opened as the check opens it: a connection that may only read, closed last, would leave
        // the log and shared memory of a file in WAL mode beside it, where the next writer may not
        // be able to make them.
        RawCloser cnn;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &cnn.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return {};
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(cnn.db, "SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') ORDER BY 1, 2",
                               -1, &st, nullptr)
            != SQLITE_OK)
            return {};
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (found.size() == 5) {
                ++more;
                continue;
            }
            const bool trigger = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "trigger") == 0;
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))).left(60);
            found << (trigger ? QStringLiteral("Trigger ") : en ? QStringLiteral("view ") : QStringLiteral("Sicht ")) + name;
        }
        sqlite3_finalize(st);
    }
    if (found.isEmpty())
        return {};
    {
        const QString file = QFileInfo(path).absoluteFilePath();
        const std::lock_guard<std::mutex> hold(toldLock);
        if (toldFiles().contains(file))
            return {};
        toldFiles().insert(file);
    }
    QString what = found.join(QStringLiteral(", "));
    if (more > 0)
        what += en ? QStringLiteral(" and %1 more").arg(more) : QStringLiteral(" und %1 weitere").arg(more);
    return en ? QStringLiteral("The database %1 holds SQL the program did not write (%2). The program does not run it "
                               "and goes on without it; have the database looked at, since someone else put it there.")
                    .arg(path, what)
              : QStringLiteral("Die Datenbank %1 enthält SQL, das nicht vom Programm stammt (%2). Das Programm führt es "
                               "nicht aus und arbeitet ohne es weiter; lassen Sie die Datenbank prüfen, denn jemand anderes "
                               "hat es dort hineingeschrieben.")
                    .arg(path, what);
}

} // namespace vnt::db
