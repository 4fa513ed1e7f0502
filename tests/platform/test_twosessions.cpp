// Two sessions of the program (two users of one installation) or the program and another writer
// on one database file at the same instant: copies into one place, Saves into one project and a
// commit of somebody else during a Save. Nothing is cut, put in place by the wrong writer, or
// replaced without the writer being told the file had changed.
#include "common/FileCalls.h"
#include "common/FullDisk.h"
#include "common/HeldWrite.h"
#include "common/HookedFiles.h"
#include "platform/db/Database.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/errors.h"
#include "platform/fso.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <vector>
#include <barrier>
#include <csignal>
#include <functional>
#include <random>
#include <thread>
#include <cstdio>
#include <sys/stat.h>

using namespace vnt;
using namespace vnt::db;

namespace {

void exec(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 30000);
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "") << " in " << sql.toStdString();
    sqlite3_free(message);
    sqlite3_close(db);
}

QString value(const QString &file, const char *query)
{
    sqlite3 *db = nullptr;
    QString out;
    // Read-write: a journal a killed write left is rolled back first.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 30000);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        else
            out = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// A database named by its one text, of some megabytes, in the journal mode given.
void makeDatabase(const QString &file, const QString &name, int megabytes, const char *mode)
{
    exec(file, QStringLiteral("PRAGMA journal_mode=%1; CREATE TABLE WHO (NAME TEXT); INSERT INTO WHO VALUES ('%2');"
                              "CREATE TABLE MARK (N INTEGER); CREATE TABLE PAD (B BLOB);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %3)"
                              " INSERT INTO PAD SELECT randomblob(1000) FROM n;")
                   .arg(QLatin1String(mode), name)
                   .arg(megabytes * 1000));
}

QString whose(const QString &file)
{
    const QString check = value(file, "PRAGMA quick_check");
    return check == QLatin1String("ok") ? value(file, "SELECT NAME FROM WHO") : check;
}

QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeIf([](const QString &n) { return n.endsWith(QLatin1String("-wal")) || n.endsWith(QLatin1String("-shm")); });
    return names;
}

const char *const kModes[] = {"DELETE", "WAL"};

} // namespace

// Two sessions copy into one place at one instant while a third starts and clears what killed
// copies left there: each copy writes and puts in place a scratch file only it holds, so both
// succeed and the place holds one of the two whole.
TEST(TwoSessions, CopiesIntoOnePlaceAtOnceEachPutTheirOwnFileInPlace)
{
    for (const char *mode : kModes) {
        SCOPED_TRACE(mode);
        QTemporaryDir dir;
        const QString a = dir.filePath("A.mdb"), b = dir.filePath("B.mdb");
        QDir().mkpath(dir.filePath("PROJEKT"));
        const QString target = dir.filePath("PROJEKT/VANT.mdb");
        makeDatabase(a, "A", 2, mode);
        makeDatabase(b, "B", 4, mode);
        int failures = 0;
        for (int round = 0; round < 15; ++round) {
            std::barrier start(3);
            std::atomic<bool> copying{true};
            QString errors[2];
            const auto copy = [&](const QString &source, QString &error) {
                start.arrive_and_wait();
                try {
                    copyDatabase(source, target);
                } catch (const VbError &e) {
                    error = e.description;
                }
            };
            std::thread first(copy, a, std::ref(errors[0])), second(copy, b, std::ref(errors[1]));
            std::thread starting([&] {
                start.arrive_and_wait();
                while (copying)
                    FileSystemObject().RemoveScratchBeside(target);
            });
            first.join();
            second.join();
            copying = false;
            starting.join();
            for (const QString &e : errors)
                if (!e.isEmpty()) {
                    ++failures;
                    ADD_FAILURE() << "round " << round << ": " << e.toStdString();
                }
            const QString now = whose(target);
            EXPECT_TRUE(now == QLatin1String("A") || now == QLatin1String("B")) << "round " << round << ": " << now.toStdString();
            EXPECT_EQ(filesIn(dir.filePath("PROJEKT")), QStringList{QStringLiteral("VANT.mdb")});
            if (failures > 2)
                break;
        }
    }
}

// A scratch file a copy holds is no leftover: clearing leaves it, and a second copy takes
// another name; what a killed copy left (no lock) goes, its journal with it, and a pipe named
// like one neither stops the clearing nor is removed.
TEST(TwoSessions, OnlyScratchFilesNobodyHoldsAreCleared)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("VANT.mdb");
    const auto make = [&](const char *name) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    make("VANT.mdb.vnt-copy0");
    make("VANT.mdb.vnt-copy0-journal");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("VANT.mdb.vnt-copy7")).constData(), 0600), 0);
    ScratchFile held(target);
    ASSERT_EQ(held.error(), 0);
    EXPECT_EQ(held.path(), dir.filePath("VANT.mdb.vnt-copy0")) << "the leftover's name is free again";
    make("VANT.mdb.vnt-copy0-journal");   // the held copy's own journal
    ScratchFile second(target);
    EXPECT_EQ(second.path(), dir.filePath("VANT.mdb.vnt-copy1"));
    FileSystemObject().RemoveScratchBeside(target);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System),
              (QStringList{"VANT.mdb.vnt-copy0", "VANT.mdb.vnt-copy0-journal", "VANT.mdb.vnt-copy1", "VANT.mdb.vnt-copy7"}));
}

// Two or three Saves into one project at one instant, all standing on the same state of it: the
// engine's write lock lets one write first, and the others then find the project changed and
// write nothing; asked again (the caller's question answered Yes) one of them writes over it.
TEST(TwoSessions, OfSavesAtOnceTheLaterFindTheProjectChanged)
{
    const QString names[] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (const char *mode : kModes)
        for (const int sessions : {2, 3}) {
            SCOPED_TRACE(std::string(mode) + ", sessions: " + std::to_string(sessions));
            QTemporaryDir dir;
            const QString project = dir.filePath("VANT.mdb");
            for (int round = 0; round < 6; ++round) {
                makeDatabase(project, "P", 3, mode);
                for (int i = 0; i < sessions; ++i)
                    makeDatabase(dir.filePath(names[i] + ".mdb"), names[i], 2 + i, mode);
                const qint64 base = contentVersion(project);
                std::barrier start(sessions);
                Overwrite outcome[3];
                qint64 written[3] = {-1, -1, -1};
                std::vector<std::thread> saves;
                for (int i = 0; i < sessions; ++i)
                    saves.emplace_back([&, i] {
                        start.arrive_and_wait();
                        outcome[i] = writeDatabaseOver(dir.filePath(names[i] + ".mdb"), project, base, &written[i]);
                    });
                for (std::thread &t : saves)
                    t.join();
                const auto wrote = std::find(outcome, outcome + sessions, Overwrite::Written) - outcome;
                ASSERT_EQ(std::count(outcome, outcome + sessions, Overwrite::Written), 1) << "round " << round;
                EXPECT_EQ(whose(project), names[wrote]);
                EXPECT_EQ(contentVersion(project), written[wrote]);
                // A later one, asked, writes over the state it was asked about.
                const int later = (int(wrote) + 1) % sessions;
                EXPECT_EQ(writeDatabaseOver(dir.filePath(names[later] + ".mdb"), project, contentVersion(project), nullptr),
                          Overwrite::Written);
                EXPECT_EQ(whose(project), names[later]);
                for (const QString &f : QDir(dir.path()).entryList(QDir::Files))
                    QFile::remove(dir.filePath(f));
            }
        }
}

// The user's Ja to replacing a project that cannot be read covers only a project that still
// cannot be read when the write holds its lock: one another session saved whole meanwhile is
// compared as any other, and left alone.
TEST(TwoSessions, AYesToReplaceWhatCannotBeReadNeverReplacesWhatCanBeReadByThen)
{
    for (const char *mode : kModes) {
        SCOPED_TRACE(mode);
        QTemporaryDir dir;
        const QString project = dir.filePath("VANT.mdb"), working = dir.filePath("W.mdb");
        makeDatabase(working, "W", 1, mode);
        makeDatabase(project, "P", 1, mode);
        EXPECT_EQ(writeDatabaseOver(working, project, kNotADatabase, nullptr), Overwrite::Changed);
        EXPECT_EQ(whose(project), QStringLiteral("P"));
        {
            QFile damaged(project);
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
            damaged.write(QByteArray(8192, 'x'));
        }
        EXPECT_EQ(writeDatabaseOver(working, project, contentVersion(working), nullptr), Overwrite::Changed)
            << "a version the file no longer has";
        qint64 written = -1;
        EXPECT_EQ(writeDatabaseOver(working, project, kNotADatabase, &written), Overwrite::Written);
        EXPECT_EQ(whose(project), QStringLiteral("W"));
        EXPECT_EQ(contentVersion(project), written);
        EXPECT_TRUE(filesIn(dir.path()).filter(QStringLiteral(".vnt-")).isEmpty());
    }
}

// Two sessions save into a project another program deleted, each expecting none: the later,
// stopped while it clears what a killed copy left beside the project (before its look) or while
// it makes the scratch file of its copy (after), finds the project the earlier made meanwhile
// and writes nothing, so that its user is asked.
TEST(TwoSessions, OfTwoSavesIntoAProjectNotThereTheLaterLeavesTheEarliersInPlace)
{
    for (const char *mode : kModes)
        for (const LockFor step : {LockFor::Clearing, LockFor::Making}) {
            SCOPED_TRACE(std::string(mode) + (step == LockFor::Clearing ? ", clearing" : ", making"));
            QTemporaryDir dir;
            const QString project = dir.filePath("VANT.mdb");
            makeDatabase(dir.filePath("A.mdb"), "A", 1, mode);
            makeDatabase(dir.filePath("B.mdb"), "B", 2, mode);
            {
                QFile left(project + QStringLiteral(".vnt-copy0"));   // a killed copy's
                ASSERT_TRUE(left.open(QIODevice::WriteOnly));
            }
            bool aSaved = false;
            qint64 aWrote = -1;
            test::FileCallsScope calls({.lock = [&](int fd, LockFor why) {
                if (why == step && !aSaved) {
                    aSaved = true;
                    EXPECT_EQ(writeDatabaseOver(dir.filePath("A.mdb"), project, kNothingThere, &aWrote),
                              Overwrite::Written);
                }
                return test::systemLock(fd);
            }});
            EXPECT_EQ(writeDatabaseOver(dir.filePath("B.mdb"), project, kNothingThere, nullptr), Overwrite::Changed);
            EXPECT_TRUE(aSaved);
            EXPECT_EQ(whose(project), QStringLiteral("A"));
            EXPECT_EQ(contentVersion(project), aWrote);
            EXPECT_TRUE(filesIn(dir.path()).filter(QStringLiteral(".vnt-")).isEmpty());
        }
}

// Two sessions replace one project that cannot be read, each after its user's Ja: the later has
// its copy ready when the earlier's is in place already, and finds, under the project's lock, a
// project that reads; it writes nothing, and its user is asked again.
TEST(TwoSessions, OfTwoReplacesOfOneDamagedProjectTheLaterLeavesTheEarliersInPlace)
{
    for (const char *mode : kModes) {
        SCOPED_TRACE(mode);
        QTemporaryDir dir;
        const QString project = dir.filePath("VANT.mdb");
        makeDatabase(project, "P", 1, mode);
        makeDatabase(dir.filePath("A.mdb"), "A", 1, mode);
        makeDatabase(dir.filePath("B.mdb"), "B", 2, mode);
        {
            QFile damaged(project);
            ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
            damaged.write(QByteArray(100, 'x'));
        }
        // A's whole Save runs while B makes the scratch file of its copy.
        bool aSaved = false;
        qint64 aWrote = -1;
        test::FileCallsScope calls({.lock = [&](int fd, LockFor why) {
            if (why == LockFor::Making && !aSaved) {
                aSaved = true;
                EXPECT_EQ(writeDatabaseOver(dir.filePath("A.mdb"), project, kNotADatabase, &aWrote),
                          Overwrite::Written);
            }
            return test::systemLock(fd);
        }});
        EXPECT_EQ(writeDatabaseOver(dir.filePath("B.mdb"), project, kNotADatabase, nullptr), Overwrite::Changed);
        EXPECT_TRUE(aSaved);
        EXPECT_EQ(whose(project), QStringLiteral("A"));
        EXPECT_EQ(contentVersion(project), aWrote);
        EXPECT_TRUE(filesIn(dir.path()).filter(QStringLiteral(".vnt-")).isEmpty());
    }
}

// A project another program cut inside a page, in rollback mode: a Save after the user's Ja
// meets a disk that fills up at each of its writes in turn. Each time it either puts its copy in
// place whole or leaves the cut file byte for byte as it was, never a file that a rolled back
// write made whole pages long.
TEST(TwoSessions, AWriteIntoACutProjectOnAFullDiskLeavesItAsItWas)
{
    const test::DefaultLayerBack layerBack;
    for (const qint64 size : {50, 10000})
        for (const long n : {1, 2, 4, 8, 30}) {
            SCOPED_TRACE("cut to " + std::to_string(size) + " bytes, the disk full from write " + std::to_string(n));
            QTemporaryDir dir;
            const QString project = dir.filePath("VANT.mdb");
            makeDatabase(project, "P", 1, "DELETE");
            makeDatabase(dir.filePath("W.mdb"), "W", 1, "DELETE");
            QFile f(project);
            ASSERT_TRUE(f.resize(size));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray cut = f.readAll();
            f.close();
            // What the question's look found: a version where the file's header tells one.
            qint64 looked = kNotADatabase;
            try {
                looked = contentVersion(project);
            } catch (const VbError &) {
            }
            try {
                const test::FullDisk full(project, n);
                EXPECT_EQ(writeDatabaseOver(dir.filePath("W.mdb"), project, looked, nullptr), Overwrite::Written);
                EXPECT_EQ(whose(project), QStringLiteral("W"));
            } catch (const VbError &e) {
                EXPECT_EQ(e.number, err::DiskFull) << e.description.toStdString();
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_TRUE(f.readAll() == cut) << "now " << f.size() << " bytes";
            }
        }
}

// One session's Save holds the project for longer than two others wait for it: each of those is
// told that the project is held and writes nothing; once the first is done, each finds the
// project changed, and the one asked again writes over what it was asked about.
TEST(TwoSessions, SavesThatMeetAProjectHeldPastTheirWaitAreToldSoAndWriteNothing)
{
    const int previousLimit = setBusyWaitLimit(800);
    for (const char *mode : kModes) {
        SCOPED_TRACE(mode);
        QTemporaryDir dir;
        const QString project = dir.filePath("VANT.mdb");
        makeDatabase(project, "P", 2, mode);
        for (const char *name : {"A", "B", "C"})
            makeDatabase(dir.filePath(QStringLiteral("%1.mdb").arg(QLatin1String(name))), name, 1, mode);
        const qint64 base = contentVersion(project);
        {
            test::HeldWrite a(dir.filePath("A.mdb"), project, QByteArray(mode) == "WAL");
            std::atomic<int> held{0};
            std::vector<std::thread> others;
            for (const char *name : {"B", "C"})
                others.emplace_back([&, name] {
                    try {
                        writeDatabaseOver(dir.filePath(QStringLiteral("%1.mdb").arg(QLatin1String(name))), project, base,
                                          nullptr);
                    } catch (const VbError &e) {
                        if (e.number == err::DatabaseHeld)
                            ++held;
                    }
                });
            for (std::thread &t : others)
                t.join();
            EXPECT_EQ(held, 2);
            EXPECT_EQ(a.release(), Overwrite::Written);
            EXPECT_EQ(contentVersion(project), a.written());
        }
        EXPECT_EQ(whose(project), QStringLiteral("A"));
        EXPECT_EQ(writeDatabaseOver(dir.filePath("B.mdb"), project, base, nullptr), Overwrite::Changed);
        EXPECT_EQ(writeDatabaseOver(dir.filePath("C.mdb"), project, base, nullptr), Overwrite::Changed);
        EXPECT_EQ(writeDatabaseOver(dir.filePath("C.mdb"), project, contentVersion(project), nullptr), Overwrite::Written);
        EXPECT_EQ(whose(project), QStringLiteral("C"));
        EXPECT_TRUE(filesIn(dir.path()).filter(QStringLiteral(".vnt-")).isEmpty()) << filesIn(dir.path()).join(' ').toStdString();
    }
    setBusyWaitLimit(previousLimit);
}

// Another program commits into the project at any instant of a Save: its commit lands before
// the Save's look at the project, which then writes nothing and says so, or after the Save's
// write, into the new project, whose version then differs from the one the Save left. Never
// is it replaced while the Save says it wrote.
TEST(TwoSessions, ACommitDuringASaveIsNeverLost)
{
    std::mt19937 random(20261212);
    for (const char *mode : kModes) {
        SCOPED_TRACE(mode);
        QTemporaryDir dir;
        const QString project = dir.filePath("VANT.mdb"), working = dir.filePath("W.mdb");
        makeDatabase(project, "P", 4, mode);
        makeDatabase(working, "W", 4, mode);
        // The commits are spread over the time a Save takes.
        const auto began = std::chrono::steady_clock::now();
        writeDatabaseOver(working, project, -1, nullptr);
        const auto saveTakes = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
        QFile::remove(working);
        makeDatabase(working, "W", 4, mode);
        int before = 0, after = 0;
        for (int round = 0; round < 24; ++round) {
            exec(project, QStringLiteral("UPDATE WHO SET NAME='P'"));
            const qint64 base = contentVersion(project);
            const auto delay = std::chrono::microseconds(
                std::uniform_int_distribution<qint64>(0, saveTakes.count() * 3 / 2)(random));
            std::atomic<bool> committed{false};
            std::thread other([&] {
                std::this_thread::sleep_for(delay);
                sqlite3 *db = nullptr;
                sqlite3_open(QFile::encodeName(project).constData(), &db);
                sqlite3_busy_timeout(db, 30000);
                committed = sqlite3_exec(db, QStringLiteral("INSERT INTO MARK VALUES (%1)").arg(round).toUtf8().constData(),
                                         nullptr, nullptr, nullptr)
                            == SQLITE_OK;
                sqlite3_close(db);
            });
            // The Save starts a little later at times, so that the commit also lands before its look.
            std::this_thread::sleep_for(std::chrono::microseconds(
                std::uniform_int_distribution<qint64>(0, saveTakes.count() / 2)(random)));
            qint64 written = -1;
            const Overwrite outcome = writeDatabaseOver(working, project, base, &written);
            other.join();
            ASSERT_TRUE(committed);
            const bool kept = value(project, QStringLiteral("SELECT count(*) FROM MARK WHERE N = %1").arg(round).toUtf8().constData())
                              == QLatin1String("1");
            EXPECT_TRUE(kept) << "round " << round << ": the commit is in the project";
            if (outcome == Overwrite::Changed) {
                ++before;
                EXPECT_EQ(whose(project), QStringLiteral("P")) << "round " << round;
            } else {
                ++after;
                EXPECT_EQ(whose(project), QStringLiteral("W")) << "round " << round;
                EXPECT_NE(contentVersion(project), written) << "round " << round << ": the next Save asks";
            }
        }
        RecordProperty(std::string(mode) + "_before", before);
        RecordProperty(std::string(mode) + "_after", after);
    }
}

// A Save killed while it writes into the project (the process dies with the write lock held):
// the project is as it was before, whole, and the next Save writes it.
TEST(TwoSessions, ASaveKilledWhileItWritesLeavesTheProjectWholeForTheNext)
{
    for (const char *mode : kModes) {
        for (int writes : {3, 40, 400}) {
            SCOPED_TRACE(std::string(mode) + ", killed at write " + std::to_string(writes));
            QTemporaryDir dir;
            const QString project = dir.filePath("VANT.mdb"), a = dir.filePath("A.mdb"), b = dir.filePath("B.mdb");
            makeDatabase(project, "P", 3, mode);
            makeDatabase(a, "A", 3, mode);
            makeDatabase(b, "B", 2, mode);
            const qint64 base = contentVersion(project);
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VANTREL_KILLED_SAVE"), QStringLiteral("%1|%2|%3").arg(a, project).arg(writes));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=TwoSessions.KilledSaveChild")});
            ASSERT_TRUE(child.waitForFinished(60000));
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
            EXPECT_EQ(whose(project), QStringLiteral("P"));
            EXPECT_EQ(contentVersion(project), base);
            qint64 written = -1;
            EXPECT_EQ(writeDatabaseOver(b, project, base, &written), Overwrite::Written);
            EXPECT_EQ(whose(project), QStringLiteral("B"));
            EXPECT_EQ(contentVersion(project), written);
        }
    }
}

// Run by the test above as a process of its own; does nothing when run otherwise.
TEST(TwoSessions, KilledSaveChild)
{
    const QByteArray request = qgetenv("VANTREL_KILLED_SAVE");
    if (request.isEmpty())
        GTEST_SKIP() << "run by ASaveKilledWhileItWritesLeavesTheProjectWholeForTheNext";
    const QList<QByteArray> parts = request.split('|');
    ASSERT_EQ(parts.size(), 3);
    // Every write the Save makes into the project, its journal or its log counts.
    const QByteArray project = parts[1];
    std::atomic<int> left{parts[2].toInt()};
    test::installHookedFiles({.beforeWrite = [&](const test::FileWrite &w) {
                                  if (w.name && QByteArray(w.name).startsWith(project) && --left == 0)
                                      ::raise(SIGKILL);
                                  return SQLITE_OK;
                              }},
                             true);
    writeDatabaseOver(QFile::decodeName(parts[0]), QFile::decodeName(parts[1]), -1, nullptr);
    std::printf("the Save ended before its kill\n");
}

// A replace of a project that cannot be read, killed while its copy is written beside the project
// or synced: the project is as the kill found it, byte for byte, and the next replace, after the
// next Ja, puts its own copy in place and leaves nothing of the killed one.
TEST(TwoSessions, AReplaceKilledOnItsWayLeavesTheDamagedProjectForTheNext)
{
    for (const char *at : {"copy", "sync"}) {
        SCOPED_TRACE(std::string("killed at the ") + at);
        QTemporaryDir dir;
        const QString project = dir.filePath("VANT.mdb");
        makeDatabase(project, "P", 2, "DELETE");
        makeDatabase(dir.filePath("A.mdb"), "A", 2, "DELETE");
        makeDatabase(dir.filePath("B.mdb"), "B", 1, "DELETE");
        QByteArray damaged;
        {
            QFile f(project);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.write(QByteArray(100, 'x'));
            ASSERT_TRUE(f.seek(0));
            damaged = f.readAll();
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTREL_KILLED_REPLACE"),
                   dir.filePath("A.mdb") + QLatin1Char('|') + project + QLatin1Char('|') + QLatin1String(at));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=TwoSessions.KilledReplaceChild")});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
        QFile f(project);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == damaged);
        qint64 written = -1;
        EXPECT_EQ(writeDatabaseOver(dir.filePath("B.mdb"), project, kNotADatabase, &written), Overwrite::Written);
        EXPECT_EQ(whose(project), QStringLiteral("B"));
        EXPECT_EQ(contentVersion(project), written);
        EXPECT_TRUE(filesIn(dir.path()).filter(QStringLiteral(".vnt-")).isEmpty());
    }
}

// Run by the test above as a process of its own; does nothing when run otherwise.
TEST(TwoSessions, KilledReplaceChild)
{
    const QByteArray request = qgetenv("VANTREL_KILLED_REPLACE");
    if (request.isEmpty())
        GTEST_SKIP() << "run by AReplaceKilledOnItsWayLeavesTheDamagedProjectForTheNext";
    const QList<QByteArray> parts = request.split('|');
    ASSERT_EQ(parts.size(), 3);
    FileCalls calls;
    if (parts[2] == "copy")
        calls.copyRange = [](int, off_t *, int, size_t) -> ssize_t { return ::raise(SIGKILL); };
    else
        calls.syncData = [](int) { return ::raise(SIGKILL); };
    setFileCalls(calls);
    writeDatabaseOver(QFile::decodeName(parts[0]), QFile::decodeName(parts[1]), kNotADatabase, nullptr);
    std::printf("the replace ended before its kill\n");
}
