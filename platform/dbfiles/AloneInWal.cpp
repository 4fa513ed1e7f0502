// A write into a database in WAL mode without shared memory: the engine keeps the log's index in
// its own memory while a connection holds the file alone (its locking mode EXCLUSIVE, set before
// the log is first read), which it can only while no other session or program has the file open.
// Beside one that does, the write waits as for any holder, and is told what holds it and why.
#include "AloneInWal.h"
#include "../db/BusyWait.h"
#include "../db/DatabaseHeader.h"
#include "../system.h"
#include "DatabaseFile.h"
#include "DatabaseFile_Shared.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace vnt::db {

using namespace files;

bool writesAlone(const QString &path)
{
    return (readDatabaseHeader(path).walMode() || QFileInfo::exists(path + QLatin1String(kLogSuffix))) && sharedMemoryRoomUnsure(path);
}

void holdAlone(sqlite3 *db) { sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr); }

void raiseHeldForWriteAlone(const QString &path, int waitedSeconds)
{
    try {
        raiseDatabaseHeld(path, waitedSeconds);
    } catch (VbError &e) {
        const QString why =
            sys::languageCode() == 1
                ? QStringLiteral(
                      "\nThe database is kept in WAL mode on a file system (%1) that may refuse a page of its "
                      "shared memory its room once it is written: the program writes it only while no other "
                      "session or program has it open. Close the program that holds it open, then try again.")
                      .arg(fileSystemOf(path))
                : QStringLiteral(
                      "\nDie Datenbank wird im WAL-Modus auf einem Dateisystem (%1) geführt, das einer Seite "
                      "ihres gemeinsamen Speichers den Platz noch verweigern kann, nachdem sie geschrieben "
                      "ist: das Programm schreibt sie nur, solange keine andere Sitzung und kein anderes "
                      "Programm sie offen hält. Schließen Sie das Programm, das sie offen hält, und versuchen "
                      "Sie es dann noch einmal.")
                      .arg(fileSystemOf(path));
        // The failure's own words are what its box says; one told before says it already.
        if (e.failure && !e.failure->description.endsWith(why))
            e.failure->description += why;
        e.description = e.failure ? e.failure->description : e.description + why;
        throw;
    }
}

void leaveWalWhereUnsure(const QString &path)
{
    // A log beside a file whose header keeps none is not the file's own: the check refuses it.
    if (!readDatabaseHeader(path).walMode() || !sharedMemoryRoomUnsure(path))
        return;
    RawCloser cnn;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &cnn.db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        holdAlone(cnn.db);
        const BusyWait wait{path, 30000};
        waitWhenBusy(cnn.db, &wait);
        rc = sqlite3_exec(cnn.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK && inWal(cnn.db))
            rc = SQLITE_BUSY;   // the engine keeps WAL mode only while another has the file open
    }
    if (rc != SQLITE_OK)
        raiseOpenFailure(cnn.db, cnn.db ? sqlite3_extended_errcode(cnn.db) : rc, path, 30000);
}

}   // namespace vnt::db
