// Several connections, on threads of their own, writing one database at the same instant: a unit
// that reads before it writes and begins with the write lock waits for the others instead of
// failing, and none of them writes over what another read and changed meanwhile.
#include "common/DbDump.h"
#include "common/ErrorOf.h"
#include "common/OtherUser.h"
#include "platform/db/BusyWait.h"
#include "platform/db/Database.h"
#include "platform/dbfiles/WriteTurn.h"
#include "platform/errors.h"
#include "platform/system.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace vnt;
using namespace vnt::db;
using namespace std::chrono_literals;

namespace {

// Where the units of one round meet after their read: each waits until all have read, or for a
// short while when another cannot come (it waits for the lock this one holds).
class Meeting {
public:
    explicit Meeting(int count) : count_(count) {}
    void arrive()
    {
        std::unique_lock<std::mutex> hold(lock_);
        ++arrived_;
        all_.notify_all();
        all_.wait_for(hold, 50ms, [&] { return arrived_ >= count_; });
    }

private:
    std::mutex lock_;
    std::condition_variable all_;
    int arrived_ = 0;
    const int count_;
};

QString makeCounter(const QTemporaryDir &dir, bool wal)
{
    const QString file = dir.filePath(QStringLiteral("VORGABE.mdb"));
    QFile(file).open(QIODevice::WriteOnly);
    ConnectionPtr cnn = openDatabase(file);
    if (wal)
        cnn->Execute(QStringLiteral("PRAGMA journal_mode=WAL"));
    cnn->Execute(QStringLiteral("CREATE TABLE [Z] ([N] INTEGER); INSERT INTO [Z] VALUES (0);"));
    return file;
}

// One unit of a writer: reads the counter, meets the others, writes it one higher, commits. The
// error it met, or 0.
int addOne(const ConnectionPtr &cnn, Meeting &meeting, TransactionScope::Lock lock)
{
    try {
        TransactionScope unit(*cnn, TransactionScope::Unchanged::Keep, lock);
        Recordset rs;
        rs.Open(QStringLiteral("SELECT [N] FROM [Z]"), cnn);
        const int32_t n = rs.Fields(0).toLong();
        rs.Close();
        meeting.arrive();
        cnn->Execute(QStringLiteral("UPDATE [Z] SET [N]=%1").arg(n + 1));
        unit.commit();
        return 0;
    } catch (const VbError &e) {
        ADD_FAILURE() << e.number << ": " << e.description.toStdString();
        return e.number;
    }
}

}   // namespace

// Three writers at one instant, in rollback and WAL mode, many rounds: each read the counter
// before it wrote, as the preset editor's OK reads the tables it then writes. Begun with the
// write lock, each waits for the one before it: none is refused, and no increment is lost.
TEST(Writers, UnitsThatReadThenWriteWaitForEachOther)
{
    constexpr int kWriters = 3, kRounds = 6;
    for (const bool wal : {false, true}) {
        SCOPED_TRACE(wal ? "WAL" : "rollback");
        QTemporaryDir dir;
        const QString file = makeCounter(dir, wal);
        std::vector<ConnectionPtr> connections;
        for (int w = 0; w < kWriters; ++w)
            connections.push_back(openDatabase(file));
        int refused = 0;
        for (int round = 0; round < kRounds; ++round) {
            Meeting meeting(kWriters);
            std::vector<int> errors(kWriters, 0);
            std::vector<std::thread> threads;
            // Each connection is used by one thread at a time, as the engine's handle needs.
            for (int w = 0; w < kWriters; ++w)
                threads.emplace_back([&, w] {
                    errors[size_t(w)] = addOne(connections[size_t(w)], meeting, TransactionScope::Lock::AtBegin);
                });
            for (std::thread &t : threads)
                t.join();
            for (int e : errors)
                refused += e != 0;
        }
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(vnt::test::dump(openDatabase(file), QStringLiteral("SELECT [N] FROM [Z]")),
                  QString::number(kWriters * kRounds - refused));
    }
}

// A file this run can only read: a unit that would take the write lock begins as any other, so
// that it reads as before and its first write is refused as one into a file this user may not
// write, not its beginning. Root may
// write any file: run as root, the test runs again as another user.
TEST(Writers, AUnitOnAFileItCanOnlyReadBeginsAsBefore)
{
    if (vnt::test::OtherUser::ranInstead())
        return;
    QTemporaryDir dir;
    const QString file = makeCounter(dir, false);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    ConnectionPtr cnn = openDatabase(file);
    ASSERT_EQ(sqlite3_db_readonly(cnn->handle(), "main"), 1) << "this process writes files without write permission";
    TransactionScope unit(*cnn, TransactionScope::Unchanged::Keep, TransactionScope::Lock::AtBegin);
    EXPECT_EQ(vnt::test::dump(cnn, QStringLiteral("SELECT [N] FROM [Z]")), "0");
    EXPECT_EQ(vnt::test::errorOf([&] { cnn->Execute(QStringLiteral("UPDATE [Z] SET [N]=1")); }), err::PermissionDenied);
}

// Another program holds the write lock: a write of this run waits for it as every wait of the
// program does, with the wait shown and for the program's limit, before a unit that waited its
// turn beside other writers and after it alike.
TEST(Writers, AWaitBeforeAndAfterAUnitInTurnIsShown)
{
    QTemporaryDir dir;
    const QString file = makeCounter(dir, false);
    Connection cnn;
    cnn.ConnectionTimeout = 2;   // the engine's own wait, were it put back, would last that long unseen
    cnn.Open(connectionStringFor(file));
    const int previous = setBusyWaitLimit(400);
    const auto heldWrite = [&] {
        sqlite3 *other = nullptr;
        sqlite3_open(QFile::encodeName(file).constData(), &other);
        sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        EXPECT_FALSE(sys::hourglass());
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(vnt::test::errorOf([&] { cnn.Execute(QStringLiteral("UPDATE [Z] SET [N]=[N]+1")); }),
                  err::DatabaseHeld);
        const bool shown = sys::hourglass();
        sqlite3_close(other);
        EXPECT_LT(took.elapsed(), 1500) << "the program's limit";
        // The wait pointer goes once the program's loop runs again.
        QElapsedTimer idle;
        for (idle.start(); sys::hourglass() && idle.elapsed() < 2000;)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return shown;
    };
    EXPECT_TRUE(heldWrite()) << "before any unit";
    {
        std::optional<TransactionScope> unit;
        ASSERT_TRUE(beginInTurn(unit, cnn));
        cnn.Execute(QStringLiteral("UPDATE [Z] SET [N]=[N]+1"));
        unit->commit();
    }
    EXPECT_TRUE(heldWrite()) << "after a unit in turn";
    setBusyWaitLimit(previous);
    EXPECT_EQ(vnt::test::dump(openDatabase(file), QStringLiteral("SELECT [N] FROM [Z]")), "1");
}

// Another program holds the file past the wait as a unit that reads the schema begins: the unit
// does not begin, and the file is told as held, whatever kind of unit it is; a unit begun on a version it could not read would wait once more at each
// write and refuse its commit as a change it cannot write again.
TEST(Writers, AUnitOnAFileHeldPastTheWaitDoesNotBegin)
{
    QTemporaryDir dir;
    const QString file = makeCounter(dir, false);
    const ConnectionPtr cnn = openDatabase(file);
    const int previous = setBusyWaitLimit(300);
    sqlite3 *other = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &other);
    sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    for (const auto kind : {TransactionScope::Unchanged::Discard, TransactionScope::Unchanged::Untouched}) {
        EXPECT_EQ(vnt::test::errorOf([&] { TransactionScope unit(*cnn, kind); }), err::DatabaseHeld);
        EXPECT_FALSE(cnn->inTransaction());
    }
    sqlite3_close(other);
    setBusyWaitLimit(previous);
    // The wait pointer goes once the program's loop runs again.
    QElapsedTimer idle;
    for (idle.start(); sys::hourglass() && idle.elapsed() < 2000;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    TransactionScope unit(*cnn, TransactionScope::Unchanged::Untouched);
    cnn->Execute(QStringLiteral("UPDATE [Z] SET [N]=[N]+1"));
    unit.commit();
    EXPECT_EQ(vnt::test::dump(openDatabase(file), QStringLiteral("SELECT [N] FROM [Z]")), "1");
}

// A wait counts the time that passed, not the sleeps it asked for: on a machine where each look
// at the held file takes long, a statement's wait and a turn among writers alike end once their
// limit has passed by the clock, and no later.
TEST(Writers, AWaitEndsWhenItsLimitHasPassedByTheClock)
{
    QTemporaryDir dir;
    const QString file = makeCounter(dir, false);
    Connection cnn;
    cnn.ConnectionTimeout = 1;   // the turn's limit
    cnn.Open(connectionStringFor(file));
    const int previous = setBusyWaitLimit(1000);
    sqlite3 *other = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &other);
    sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    const std::pair<const char *, std::function<void()>> waits[] = {
        {"a statement", [&] { cnn.Execute(QStringLiteral("UPDATE [Z] SET [N]=[N]+1")); }},
        {"a turn among writers",
         [&] {
             std::optional<TransactionScope> unit;
             if (!beginInTurn(unit, cnn))
                 vnt::raise(err::DatabaseHeld);
         }},
    };
    for (const auto &[what, wait] : waits)
        for (const qint64 look : {1, 7, 250}) {
            SCOPED_TRACE(std::string(what) + ", each look " + std::to_string(look) + " ms");
            qint64 now = 0;
            const WaitClock before = setWaitClock([&] { return now += look; });
            EXPECT_EQ(vnt::test::errorOf(wait), err::DatabaseHeld);
            setWaitClock(before);
            EXPECT_GE(now, 1000);
            EXPECT_LE(now, 1000 + 2 * look);
        }
    sqlite3_close(other);
    setBusyWaitLimit(previous);
    QElapsedTimer idle;
    for (idle.start(); sys::hourglass() && idle.elapsed() < 2000;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
