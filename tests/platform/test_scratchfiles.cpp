// Scratch files of sessions that write beside one name at once: a clearing that waited for its
// lock, a lock taken by another run in the instant after the making, a file system without locks,
// one that makes them locks of a file's bytes (NFS), and a run killed while it holds one.
#include "common/ChildSession.h"
#include "common/FileBytes.h"
#include "common/FileCalls.h"
#include "common/QStringPrint.h"
#include "common/RawSql.h"
#include "common/TestSupport.h"
#include "platform/WholeFile.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/errors.h"
#include "platform/fso.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

using namespace vnt;
using namespace vnt::test;
using namespace std::chrono_literals;

namespace {

QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeIf([](const QString &n) { return n.endsWith("-wal") || n.endsWith("-shm"); });
    return names;
}

// A project database of a few pages whose one row names it.
void makeDatabase(const QString &file, const QString &name, const char *mode = "DELETE")
{
    sql(file, QStringLiteral("PRAGMA journal_mode=%1; CREATE TABLE WHO (NAME TEXT); INSERT INTO WHO VALUES ('%2');"
                             "CREATE TABLE PAD (B BLOB); INSERT INTO PAD VALUES (randomblob(20000));")
                  .arg(QLatin1String(mode), name));
}

QString whose(const QString &file) { return scalar(file, "SELECT NAME FROM WHO"); }

}   // namespace

// Two Saves into a project not there yet, where a killed Save left its scratch file. One Save's
// clearing opens that leftover and waits for its lock; meanwhile the other clears it and makes
// its own scratch file under the same name. The lock the first then gets is of a file that has no
// name any more: it removes nothing, and each Save either writes the project whole, as it is
// told, or finds it made meanwhile.
TEST(ScratchFiles, AClearingThatWaitedForItsLockRemovesNoFileMadeUnderTheNameMeanwhile)
{
    for (const char *mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(mode);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.filePath("PROJEKT")));
        const QString project = dir.filePath("PROJEKT/VANT.mdb");
        const QString sources[] = {dir.filePath("A.mdb"), dir.filePath("B.mdb")};
        makeDatabase(sources[0], "A", mode);
        makeDatabase(sources[1], "B", mode);
        ASSERT_TRUE(put(project + ".vnt-copy0", "left by a killed Save"));
        std::mutex lock;
        std::condition_variable changed;
        std::optional<std::thread::id> waiting;   // the Save whose clearing waits
        bool otherMade = false;
        FileCallsScope calls({.lock = [&](int fd, LockFor why) {
            std::unique_lock<std::mutex> hold(lock);
            if (why == LockFor::Clearing && !waiting) {
                waiting = std::this_thread::get_id();
                changed.notify_all();
                changed.wait_for(hold, 5s, [&] { return otherMade; });
            } else if (why == LockFor::Making && waiting && *waiting != std::this_thread::get_id()) {
                const int rc = systemLock(fd);
                const int error = errno;
                otherMade = otherMade || rc == 0;
                changed.notify_all();
                errno = error;
                return rc;
            }
            return systemLock(fd);
        }});
        db::Overwrite outcome[2] = {};
        qint64 written[2] = {-1, -1};
        QString failed[2];
        const auto save = [&](int i) {
            try {
                outcome[i] = db::writeDatabaseOver(sources[i], project, -1, &written[i]);
            } catch (const VbError &e) {
                failed[i] = e.description;
            }
        };
        std::thread first(save, 0);
        std::thread second([&] {
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait_for(hold, 5s, [&] { return waiting.has_value(); });
            }
            save(1);
        });
        first.join();
        second.join();
        EXPECT_EQ(failed[0], "");
        EXPECT_EQ(failed[1], "");
        const QString now = whose(project);
        const int holder = now == "A" ? 0 : now == "B" ? 1 : -1;
        ASSERT_NE(holder, -1) << now.toStdString();
        EXPECT_EQ(outcome[holder], db::Overwrite::Written);
        EXPECT_EQ(db::contentVersion(project), written[holder]) << "the project holds what its Save wrote";
        EXPECT_EQ(filesIn(dir.filePath("PROJEKT")), QStringList{"VANT.mdb"});
    }
}

// Three Saves at once into a project not there yet, beside leftovers of killed Saves, with every
// lock of a scratch file taken a moment late: none fails, and the project holds whole what the
// Save told it wrote, with no scratch file left.
TEST(ScratchFiles, ThreeSavesAtOnceWithLateLocksEachWriteWholeOrFindTheProjectMade)
{
    std::mt19937 random(5606);
    std::mutex draw;
    FileCallsScope calls({.lock = [&](int fd, LockFor) {
        std::chrono::microseconds late;
        {
            const std::lock_guard<std::mutex> hold(draw);
            late = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random));
        }
        std::this_thread::sleep_for(late);
        return systemLock(fd);
    }});
    QTemporaryDir dir;
    const QString names[] = {"A", "B", "C"};
    for (const QString &n : names)
        makeDatabase(dir.filePath(n + ".mdb"), n, n == "B" ? "WAL" : "DELETE");
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const QString folder = dir.filePath(QString("P%1").arg(round));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString project = folder + "/VANT.mdb";
        for (const char *left : {"VANT.mdb.vnt-copy0", "VANT.mdb.vnt-copy1", "VANT.mdb.vnt-copy1-journal"})
            ASSERT_TRUE(put(folder + "/" + left, "x"));
        db::Overwrite outcome[3] = {};
        qint64 written[3] = {-1, -1, -1};
        QString failed[3];
        std::vector<std::thread> saves;
        for (int i = 0; i < 3; ++i)
            saves.emplace_back([&, i] {
                try {
                    outcome[i] = db::writeDatabaseOver(dir.filePath(names[i] + ".mdb"), project, -1, &written[i]);
                } catch (const VbError &e) {
                    failed[i] = e.description;
                }
            });
        for (std::thread &t : saves)
            t.join();
        for (const QString &f : failed)
            EXPECT_EQ(f, "");
        const int holder = int(std::find(std::begin(names), std::end(names), whose(project)) - std::begin(names));
        ASSERT_LT(holder, 3) << whose(project).toStdString();
        EXPECT_EQ(outcome[holder], db::Overwrite::Written);
        EXPECT_EQ(db::contentVersion(project), written[holder]);
        EXPECT_EQ(filesIn(folder), QStringList{"VANT.mdb"});
    }
}

// Another run's clearing takes a new scratch file in the instant between its making and its lock,
// and holds it, not yet removed. The run that made it takes another name: a third run's scratch
// file under the name the clearing frees is never written or put in place by the first.
TEST(ScratchFiles, AFileAnotherRunHoldsIsNeverTakenForOnesOwn)
{
    for (const ScratchKind kind : {ScratchKind::DatabaseCopy, ScratchKind::UserFile}) {
        SCOPED_TRACE(kind == ScratchKind::DatabaseCopy ? "a database copy" : "a file for the user");
        QTemporaryDir dir;
        const QString destination = dir.filePath("Bericht.fodt");
        int clearing = -1;
        QByteArray taken;
        std::optional<ScratchFile> first;
        {
            FileCallsScope calls({.lock = [&](int fd, LockFor why) {
                if (why == LockFor::Making && clearing < 0) {
                    taken = pathOf(fd);
                    clearing = ::open(taken.constData(), O_RDONLY | O_CLOEXEC);
                    EXPECT_EQ(systemLock(clearing), 0);
                }
                return systemLock(fd);
            }});
            first.emplace(destination, kind);
        }
        ASSERT_EQ(first->error(), 0);
        // The clearing goes on: the name still leads to the file it holds, which goes.
        ASSERT_EQ(::unlink(taken.constData()), 0);
        ::close(clearing);
        ScratchFile third(destination, kind);
        ASSERT_EQ(third.error(), 0);
        EXPECT_NE(first->path(), third.path());
        ASSERT_EQ(::write(first->descriptor(), "first", 5), 5);
        ASSERT_EQ(::write(third.descriptor(), "third", 5), 5);
        third.putInPlace(destination + ".third");
        first->putInPlace(destination);
        first.reset();
        EXPECT_EQ(contents(destination), "first");
        EXPECT_EQ(contents(destination + ".third"), "third");
        EXPECT_EQ(filesIn(dir.path()), (QStringList{"Bericht.fodt", "Bericht.fodt.third"}));
    }
}

namespace {

// The writes that make a scratch file, each into the folder given, beside what the test put there.
struct Write {
    const char *what;
    std::function<void(const QString &folder, const QString &source)> run;
    QString made;   // the file it leaves when it works
};

const Write kWrites[] = {
    {"a database copy", [](auto d, auto s) { db::copyDatabase(s, d + "/VANT.mdb"); }, "VANT.mdb"},
    {"a Save into a new project",
     [](auto d, auto s) { EXPECT_EQ(db::writeDatabaseOver(s, d + "/VANT.mdb", -1, nullptr), db::Overwrite::Written); },
     "VANT.mdb"},
    {"the working copy", [](auto d, auto s) { EXPECT_EQ(db::copyCheckedDatabase(s, d + "/VANT.mdb", {}), ""); },
     "VANT.mdb"},
    {"a file copy", [](auto d, auto s) { FileSystemObject().CopyFile(s, d + "/VANT.mdb"); }, "VANT.mdb"},
    {"a screen copy", [](auto d, auto) { EXPECT_TRUE(writeWholeFileOver(d + "/Bild.bmp", "BM", {})); }, "Bild.bmp"},
    {"a document",
     [](auto d, auto) {
         EXPECT_EQ(writeNewFile([&](int n) { return d + QString("/Seite-%1.fodt").arg(n); }, "<d/>"),
                   d + "/Seite-1.fodt");
     },
     "Seite-1.fodt"},
};

}   // namespace

// A folder whose file system cannot lock files (ENOLCK, as a network share without its lock
// service answers): nobody there could tell a scratch file being written from a killed write's.
// Each write fails at once, once, naming the folder and the cause, and leaves no file behind; a
// leftover there stays, since whether somebody holds it cannot be asked. Once the folder locks
// again, the same write works and clears the leftover.
TEST(ScratchFiles, AFolderWithoutLocksRefusesEachWriteOnceNamingFolderAndCause)
{
    LocaleScope german(QLocale::German);
    for (const Write &w : kWrites) {
        SCOPED_TRACE(w.what);
        QTemporaryDir dir, sources;
        const QString d = dir.path(), source = sources.filePath("Quelle.mdb");
        makeDatabase(source, "Q");
        const QString leftover = w.made + (QString(w.made).endsWith(".mdb") ? ".vnt-copy0" : ".vnt-part0");
        ASSERT_TRUE(put(d + "/" + leftover, "x"));
        int locks = 0;
        {
            FileCallsScope calls({.lock = [&](int, LockFor) {
                ++locks;
                errno = ENOLCK;
                return -1;
            }});
            try {
                w.run(d, source);
                ADD_FAILURE() << "the write went on without a lock";
            } catch (const VbError &e) {
                EXPECT_EQ(e.number, err::PathFileAccessError);
                EXPECT_TRUE(e.description.contains("Ordner " + d + " kann keine Datei geschrieben werden"))
                    << e.description.toStdString();
                EXPECT_TRUE(e.description.contains("kann keine Dateien sperren")) << e.description.toStdString();
            }
        }
        EXPECT_LE(locks, 3) << "one attempt, not one per name";
        EXPECT_EQ(filesIn(d), QStringList{leftover});
        w.run(d, source);
        EXPECT_EQ(filesIn(d), QStringList{w.made});
    }
}

// A network share (NFS) makes the program's lock of a scratch file a lock of all its bytes, which
// only a writer gets and which stands against the engine's locks on that file in the same process.
// Every write still works there: the engine writes and reads a copy's scratch file without locks
// of its own, since the run that holds it is its only user. A scratch file another run holds
// stays, and a killed write's leftovers go.
TEST(ScratchFiles, OnANetworkShareThatLocksBytesEveryWriteWorksAndClearsOnlyLeftovers)
{
    for (const char *mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(mode);
        FileCallsScope calls({.lock = networkShareLock});
        for (const Write &w : kWrites) {
            SCOPED_TRACE(w.what);
            QTemporaryDir dir, sources;
            const QString d = dir.path(), source = sources.filePath("Quelle.mdb");
            makeDatabase(source, "Q", mode);
            const bool copy = QString(w.made).endsWith(".mdb");
            const QString mark = copy ? ".vnt-copy" : ".vnt-part";
            ASSERT_TRUE(put(d + "/" + w.made + mark + "0", "x"));
            ScratchFile held(d + "/" + w.made, copy ? ScratchKind::DatabaseCopy : ScratchKind::UserFile);
            ASSERT_EQ(held.path(), d + "/" + w.made + mark + "0") << "the leftover is cleared";
            try {
                w.run(d, source);
            } catch (const VbError &e) {
                ADD_FAILURE() << e.number << " " << e.description.toStdString();
            }
            EXPECT_EQ(filesIn(d), (QStringList{w.made, w.made + mark + "0"}));
            if (copy)
                EXPECT_EQ(whose(d + "/VANT.mdb"), "Q");
        }
    }
}

// A run killed while it holds its scratch files (a copy's and a file's for the user) leaves them,
// unlocked; the next write of each kind into the folder clears them and leaves only its own file.
TEST(ScratchFiles, AKilledRunsScratchFilesGoWithTheNextWrite)
{
    QTemporaryDir dir, sources;
    const QString d = dir.path(), source = sources.filePath("Quelle.mdb");
    makeDatabase(source, "Q");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VANTREL_SCRATCH_HOLDER", d);
    ChildSession holder("ScratchFiles.DISABLED_HoldScratchFilesUntilKilled", env);
    ASSERT_TRUE(holder.start()) << "the run holds its scratch files once it is ready";
    EXPECT_EQ(filesIn(d), (QStringList{"Bild.bmp.vnt-part0", "VANT.mdb.vnt-copy0"}));
    // Held: neither goes while the run lives.
    FileSystemObject().RemoveScratchBeside(d + "/VANT.mdb");
    writeWholeFile(d + "/Andere.bmp", "BM");
    EXPECT_EQ(filesIn(d), (QStringList{"Andere.bmp", "Bild.bmp.vnt-part0", "VANT.mdb.vnt-copy0"}));
    holder.send("die");
    ASSERT_TRUE(holder.killed(60000));
    db::copyDatabase(source, d + "/VANT.mdb");
    writeWholeFile(d + "/Bild.bmp", "BM");
    EXPECT_EQ(filesIn(d), (QStringList{"Andere.bmp", "Bild.bmp", "VANT.mdb"}));
}

// Run by the test above as a process of its own.
TEST(ScratchFiles, DISABLED_HoldScratchFilesUntilKilled)
{
    const QString d = qEnvironmentVariable("VANTREL_SCRATCH_HOLDER");
    ASSERT_FALSE(d.isEmpty());
    ScratchFile copy(d + "/VANT.mdb"), picture(d + "/Bild.bmp", ScratchKind::UserFile);
    ASSERT_EQ(copy.error() + picture.error(), 0);
    std::cout << "@ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);)
        if (line == "die")
            ::raise(SIGKILL);
}
