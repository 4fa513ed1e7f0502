// SQL in a database that the program did not write: no connection of the program runs it (the
// engine's switches, platform/db/EngineSwitches.h), and the user learns once that it is there.
#include "DatabaseFile.h"
#include "DatabaseFile_Shared.h"
#include "../db/SchemaLook.h"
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
    {
        // Opened as the check opens it: a connection that may only read, closed last, would leave
        // the log and shared memory of a file in WAL mode beside it, where the next writer may not
        // be able to make them.
        RawCloser cnn;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &cnn.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return {};
        found = foreignSqlOf(cnn.db).switchedOff;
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
    const QString what = firstFew(found);
    return en ? QStringLiteral("The database %1 holds SQL the program did not write (%2). The program does not run it "
                               "and goes on without it; have the database looked at, since someone else put it there.")
                    .arg(path, what)
              : QStringLiteral("Die Datenbank %1 enthält SQL, das nicht vom Programm stammt (%2). Das Programm führt es "
                               "nicht aus und arbeitet ohne es weiter; lassen Sie die Datenbank prüfen, denn jemand anderes "
                               "hat es dort hineingeschrieben.")
                    .arg(path, what);
}

} // namespace vnt::db
