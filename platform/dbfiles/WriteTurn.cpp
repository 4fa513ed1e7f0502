// The wait for the write lock of a database others write unit after unit.
#include "WriteTurn.h"
#include "../db/BusyWait.h"
#include "../db/DatabaseHeader.h"

#include <QFile>
#include <QScopeGuard>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <sys/stat.h>

namespace vnt::db {

namespace {

// What a commit of another connection changes as the system lists the files: the database's
// file, and in WAL mode its log. Only their entries are looked at, never what they hold.
using Marks = std::array<qint64, 6>;

Marks marksOf(const QByteArray &database)
{
    Marks marks{};
    size_t at = 0;
    for (const QByteArray &file : {database, database + kLogSuffix}) {
        struct stat st {};
        if (::stat(file.constData(), &st) == 0) {
            marks[at] = qint64(st.st_ino);
            marks[at + 1] = qint64(st.st_size);
            marks[at + 2] = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        }
        at += 3;
    }
    return marks;
}

struct Turn {
    QByteArray database;
    const std::function<void(bool)> &waiting;
    Marks seen;
    // Looked at often: between two units of another session the lock is free only for a moment.
    BusyWait wait;
    int since = 0;   // the engine's count at the last commit seen, where the wait began anew
    bool told = false;
};

int waitForTurnOrThrow(void *state, int count)
{
    Turn &turn = *static_cast<Turn *>(state);
    if (const Marks now = marksOf(turn.database); now != turn.seen) {
        turn.seen = now;
        turn.since = count;
    }
    if (!turn.told && turn.waiting) {
        turn.told = true;
        turn.waiting(true);
    }
    return waitAgain(turn.wait, count - turn.since) ? 1 : 0;
}

// Called by the engine, through which nothing may be thrown: a turn that cannot be waited for
// ends the wait.
int waitForTurn(void *state, int count) noexcept
{
    try {
        return waitForTurnOrThrow(state, count);
    } catch (...) {
        return 0;
    }
}

}   // namespace

bool beginInTurn(std::optional<TransactionScope> &unit, Connection &cnn, const std::function<void(bool)> &waiting)
{
    sqlite3 *db = cnn.handle();
    if (!db) {
        unit.emplace(cnn, TransactionScope::Unchanged::Keep, TransactionScope::Lock::AtBegin);
        return true;
    }
    const QByteArray database = QFile::encodeName(cnn.path());
    // The connection's own limit, told as such to the user: nothing committed for that long.
    Turn turn{database, waiting, marksOf(database),
              BusyWait{cnn.path(), std::max(0, cnn.ConnectionTimeout) * 1000, 1, true}};
    sqlite3_busy_handler(db, waitForTurn, &turn);
    const auto back = qScopeGuard([&] {
        cnn.restoreBusyWait();
        if (turn.told)
            waiting(false);
    });
    try {
        unit.emplace(cnn, TransactionScope::Unchanged::Keep, TransactionScope::Lock::AtBegin);
    } catch (const VbError &e) {
        if ((sqlite3_extended_errcode(db) & 0xff) != SQLITE_BUSY)
            throw;
        // Its caller says so in words of its own (stayedLockedText).
        if (e.failure)
            e.failure->told = true;
        return false;
    }
    return true;
}

QString stayedLockedText(const Connection &cnn, bool english)
{
    return (english
                ? QStringLiteral("The database %1 is being written by another session or program: it stayed locked for "
                                 "%2 seconds without anything being saved there. Try again later.")
                : QStringLiteral("Die Datenbank %1 wird von einer anderen Sitzung oder einem anderen Programm "
                                 "geschrieben: sie blieb %2 Sekunden lang gesperrt, ohne dass dort etwas gespeichert "
                                 "wurde. Versuchen Sie es später noch einmal."))
        .arg(cnn.path())
        .arg(cnn.ConnectionTimeout);
}

}   // namespace vnt::db
