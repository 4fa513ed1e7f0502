// The wait for the write lock of a database others write unit after unit.
#include "WriteTurn.h"
#include "../system.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace vnt::db {

namespace {

// What a commit of another connection changes as the system lists the files: the database's
// file, and in WAL mode its log. Only their entries are looked at, never what they hold.
using Marks = std::array<qint64, 6>;

Marks marksOf(const QByteArray &database)
{
    Marks marks{};
    size_t at = 0;
    for (const QByteArray &file : {database, database + "-wal"}) {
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
    qint64 timeoutMs;
    const std::function<void(bool)> &waiting;
    Marks seen;
    QElapsedTimer sinceCommit;
    bool told = false;
    qint64 shownAt = -1;   // when the wait was last shown, of sinceCommit
};

int waitForTurnOrThrow(void *state)
{
    Turn &turn = *static_cast<Turn *>(state);
    if (const Marks now = marksOf(turn.database); now != turn.seen) {
        turn.seen = now;
        turn.sinceCommit.restart();
        turn.shownAt = -1;
    }
    if (turn.sinceCommit.elapsed() >= turn.timeoutMs)
        return 0;
    if (!turn.told && turn.waiting) {
        turn.told = true;
        turn.waiting(true);
    }
    // Shown as every wait for a file is, every few tens of milliseconds rather than at each look.
    if (const qint64 waited = turn.sinceCommit.elapsed(); waited >= 200 && waited - turn.shownAt >= 50) {
        turn.shownAt = waited;
        sys::tellWait(QFile::decodeName(turn.database), int(waited), int(turn.timeoutMs));
    }
    // Looked at often: between two units of another session the lock is free only for a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

// Called by the engine, through which nothing may be thrown: a turn that cannot be waited for
// ends the wait.
int waitForTurn(void *state, int) noexcept
{
    try {
        return waitForTurnOrThrow(state);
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
    const qint64 timeoutMs = std::max(0, cnn.ConnectionTimeout) * qint64(1000);
    Turn turn{QFile::encodeName(cnn.path()), timeoutMs, waiting, marksOf(QFile::encodeName(cnn.path())), {}};
    turn.sinceCommit.start();
    sqlite3_busy_handler(db, waitForTurn, &turn);
    const auto back = qScopeGuard([&] {
        cnn.restoreBusyWait();
        if (turn.told)
            waiting(false);
    });
    try {
        unit.emplace(cnn, TransactionScope::Unchanged::Keep, TransactionScope::Lock::AtBegin);
    } catch (const VbError &) {
        if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_BUSY)
            return false;
        throw;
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
