// A Save of a project in WAL mode reads the project's version once for its question and takes it
// again under the project's lock only where nothing can have changed in between; the version it
// leaves comes from the pages its write read. Neither shortcut may ever hide a change or leave a
// version the project does not have.
#include "platform/db/Database.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/dbfiles/EnginePages.h"
#include "platform/dbfiles/KeptVersion.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace vnt;
using namespace vnt::db;

namespace {

struct Raw {
    sqlite3 *db = nullptr;
    explicit Raw(const QString &file)
    {
        EXPECT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 30000);
    }
    ~Raw() { sqlite3_close(db); }
    void exec(const QString &sql)
    {
        char *message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "") << " in " << sql.toStdString();
        sqlite3_free(message);
    }
};

void exec(const QString &file, const QString &sql) { Raw(file).exec(sql); }

// A database of some hundred pages in the mode and page size given, named by its one text.
void makeDatabase(const QString &file, const QString &name, const char *mode, int pageSize = 4096)
{
    exec(file, QStringLiteral("PRAGMA page_size=%1; PRAGMA journal_mode=%2; CREATE TABLE WHO (NAME TEXT);"
                              "INSERT INTO WHO VALUES ('%3'); CREATE TABLE PAD (B BLOB);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
                              " INSERT INTO PAD SELECT randomblob(900) FROM n;")
                   .arg(pageSize)
                   .arg(QLatin1String(mode), name));
}

void overwriteStart(const QString &file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(QByteArray(4096, '\xab'));
}

} // namespace

// Between the question's look and the write, each of these happens to the project (or nothing):
// the write replaces the project only where nothing did, and tells Changed otherwise, in both modes.
TEST(KeptVersions, TheWriteTakesTheQuestionsLookOnlyWhereNothingHappenedSince)
{
    struct Case {
        const char *what;
        std::function<void(const QString &project, const QString &dir)> happen;
        bool changed;
        bool changedInRollback;   // a rollback file's version is its change counter, which only the engine moves
    };
    const Case cases[] = {
        {"nothing", [](const QString &, const QString &) {}, false, false},
        {"another connection's commit",
         [](const QString &p, const QString &) { exec(p, QStringLiteral("INSERT INTO WHO VALUES ('other')")); }, true, true},
        {"a commit, then a checkpoint that empties the log",
         [](const QString &p, const QString &) {
             exec(p, QStringLiteral("INSERT INTO WHO VALUES ('other'); PRAGMA wal_checkpoint(TRUNCATE);"));
         },
         true, true},
        {"a checkpoint alone, which moves nothing of the contents",
         [](const QString &p, const QString &) { exec(p, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); }, false,
         false},
        {"another database renamed over it",
         [](const QString &p, const QString &dir) {
             const QString other = dir + QStringLiteral("/OTHER.mdb");
             makeDatabase(other, QStringLiteral("other"), "DELETE");
             exec(other, QStringLiteral("INSERT INTO WHO VALUES ('later')"));   // a counter of its own
             ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(p).constData()), 0);
         },
         true, true},
        {"a page changed in place by another program",
         [](const QString &p, const QString &) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(f.size() - 4096 + 100);
             f.write(QByteArray(64, '\x5a'));
         },
         true, false},
    };
    for (const char *mode : {"WAL", "DELETE"})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(mode) + ": " + c.what);
            QTemporaryDir dir;
            const QString project = dir.filePath(QStringLiteral("VANT.mdb")),
                          working = dir.filePath(QStringLiteral("WORK.mdb"));
            makeDatabase(project, QStringLiteral("project"), mode);
            makeDatabase(working, QStringLiteral("working"), mode);
            const bool changed = std::string(mode) == "WAL" ? c.changed : c.changedInRollback;
            qint64 written = -1;
            Overwrite result;
            {
                const KeptVersions keep;
                const qint64 asked = contentVersion(project);
                c.happen(project, dir.path());
                result = writeDatabaseOver(working, project, asked, &written);
            }
            EXPECT_EQ(result, changed ? Overwrite::Changed : Overwrite::Written);
            if (result == Overwrite::Written) {
                EXPECT_EQ(written, contentVersion(project));
                // (A file in rollback mode is known by its change counter, which the write moves on.)
                if (std::string(mode) == "WAL")
                    EXPECT_EQ(written, contentVersion(working));
            } else {
                Raw r(project);
                sqlite3_stmt *st = nullptr;
                ASSERT_EQ(sqlite3_prepare_v2(r.db, "SELECT count(*) FROM WHO WHERE NAME = 'working'", -1, &st, nullptr),
                          SQLITE_OK);
                ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
                EXPECT_EQ(sqlite3_column_int(st, 0), 0) << "nothing of the working copy was written";
                sqlite3_finalize(st);
            }
        }
}

// The version a write into a project in WAL mode leaves is the one a later look at the project
// reads, whether the working copy's pages came from its file, partly from its log (a reader of
// an earlier state keeps them there), from a file in rollback mode, or from a copy made in the
// project's page size.
TEST(KeptVersions, TheWrittenVersionIsTheProjectsWhereverTheSourcesPagesCameFrom)
{
    struct Case {
        const char *what;
        const char *sourceMode;
        int pageSize;
        bool oldReader;
    };
    const Case cases[] = {
        {"a working copy in WAL mode with commits in its log", "WAL", 4096, false},
        {"commits a reader of an earlier state keeps in the log", "WAL", 4096, true},
        {"a working copy in rollback mode", "DELETE", 4096, false},
        {"a working copy of another page size", "WAL", 1024, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("VANT.mdb")), working = dir.filePath(QStringLiteral("WORK.mdb"));
        makeDatabase(project, QStringLiteral("project"), "WAL");
        makeDatabase(working, QStringLiteral("working"), c.sourceMode, c.pageSize);
        // Connections that keep the log from being emptied at their close, as the program's own does.
        Raw held(working), reader(working);
        held.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0; UPDATE PAD SET B = randomblob(900) WHERE rowid % 3 = 0"));
        if (c.oldReader) {
            reader.exec(QStringLiteral("BEGIN; SELECT count(*) FROM PAD;"));
            held.exec(QStringLiteral("UPDATE PAD SET B = randomblob(900) WHERE rowid % 5 = 0"));
        }
        qint64 written = -1;
        {
            const KeptVersions keep;
            ASSERT_EQ(writeDatabaseOver(working, project, contentVersion(project), &written), Overwrite::Written);
        }
        if (c.oldReader)
            reader.exec(QStringLiteral("COMMIT"));
        EXPECT_EQ(written, contentVersion(project));
        if (c.pageSize == 4096 && std::string(c.sourceMode) == "WAL")
            EXPECT_EQ(written, contentVersion(working));
    }
}

// Two writes of one working copy at one instant, into two projects: each leaves the version of
// the project it wrote.
TEST(KeptVersions, TwoWritesOfOneWorkingCopyAtOnceEachLeaveTheirProjectsVersion)
{
    QTemporaryDir dir;
    const QString working = dir.filePath(QStringLiteral("WORK.mdb"));
    makeDatabase(working, QStringLiteral("working"), "WAL");
    Raw held(working);
    held.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0; UPDATE PAD SET B = randomblob(900) WHERE rowid % 3 = 0"));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QString projects[2];
        qint64 written[2] = {-1, -1};
        std::thread writers[2];
        std::string failures[2];
        for (int i = 0; i < 2; ++i) {
            projects[i] = dir.filePath(QStringLiteral("P%1-%2.mdb").arg(round).arg(i));
            makeDatabase(projects[i], QStringLiteral("project"), "WAL");
        }
        // A write that fails is a finding of this test, never a terminate that takes the rest of
        // the suite with it.
        for (int i = 0; i < 2; ++i)
            writers[i] = std::thread([&, i] {
                try {
                    writeDatabaseOver(working, projects[i], kWhateverItHolds, &written[i]);
                } catch (const std::exception &e) {
                    failures[i] = e.what();
                }
            });
        for (std::thread &t : writers)
            t.join();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(failures[i], "") << "write " << i;
            EXPECT_EQ(written[i], contentVersion(projects[i]));
        }
        held.exec(QStringLiteral("UPDATE PAD SET B = randomblob(900) WHERE rowid % 7 = %1").arg(round));
    }
}

// Two reads of one working copy in WAL mode through the reading layer at once, as two Saves of it
// would make: the first ends while the second still reads pages from its log. Under the address
// sanitizer a read that met what the first left behind fails the test.
TEST(KeptVersions, ASecondReadOfOneDatabaseOutlivesTheFirst)
{
    QTemporaryDir dir;
    const QString working = dir.filePath(QStringLiteral("WORK.mdb"));
    makeDatabase(working, QStringLiteral("working"), "WAL");
    Raw held(working);
    held.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0; UPDATE PAD SET B = randomblob(900) WHERE rowid % 3 = 0"));
    const auto count = [](sqlite3 *db, const char *query) {
        sqlite3_stmt *st = nullptr;
        qint64 out = -1;
        if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return out;
    };
    auto first = std::make_unique<PagesRead>(working);
    EXPECT_EQ(count(first->handle(), "SELECT count(*) FROM PAD"), 400);
    const PagesRead second(working);
    EXPECT_EQ(count(second.handle(), "SELECT count(*) FROM WHO"), 1);
    first.reset();
    EXPECT_EQ(count(second.handle(), "SELECT sum(length(B)) FROM PAD"), 400 * 900);
    EXPECT_EQ(second.version(count(second.handle(), "PRAGMA page_count")), -1)
        << "pages came from the log: the version is left to a read of its own";
}

// A connection kept for the question's look never stands in the way: not of a write that
// replaces a project that became unreadable meanwhile (which locks the whole file), and not of
// anybody once the Save is over.
TEST(KeptVersions, AKeptConnectionHoldsNothingAnyoneWaitsFor)
{
    const int previous = setBusyWaitLimit(1500);
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("VANT.mdb")), working = dir.filePath(QStringLiteral("WORK.mdb"));
    makeDatabase(project, QStringLiteral("project"), "WAL");
    makeDatabase(working, QStringLiteral("working"), "DELETE");
    {
        const KeptVersions keep;
        contentVersion(project);
        overwriteStart(project);
        qint64 written = -1;
        try {
            EXPECT_EQ(writeDatabaseOver(working, project, kWhateverItHolds, &written), Overwrite::Written);
        } catch (const VbError &e) {
            ADD_FAILURE() << e.description.toStdString();
        }
        EXPECT_EQ(written, contentVersion(project));
    }
    {
        const KeptVersions keep;
        contentVersion(project);
    }
    // Leaving WAL mode takes the whole file for itself.
    Raw other(project);
    sqlite3_busy_timeout(other.db, 0);
    other.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    setBusyWaitLimit(previous);
}

// A log another database left beside a project of rollback mode: the engine reads the other
// database's pages over the project's, so the question's look reads no version of it and keeps no
// connection. The write after the user's Ja to a project that cannot be read replaces it whole
// rather than write through a log that is not its own; nothing of the other database is left beside it.
TEST(KeptVersions, AProjectBesideAnotherDatabasesLogIsReplacedWhole)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("VANT.mdb"), other = dir.filePath("ANDERE.mdb"),
                  working = dir.filePath("W.mdb");
    exec(project, QStringLiteral("CREATE TABLE WHO (NAME TEXT); INSERT INTO WHO VALUES ('P');"));
    makeDatabase(working, "W", "DELETE");
    makeDatabase(other, "O", "WAL");
    {
        Raw writer(other);   // killed with its commit in the log
        writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0; UPDATE PAD SET B=randomblob(900);"));
        ASSERT_TRUE(QFile::copy(other + QStringLiteral("-wal"), project + QStringLiteral("-wal")));
    }
    const KeptVersions kept;
    EXPECT_THROW(contentVersion(project), VbError);
    qint64 written = -1;
    EXPECT_EQ(writeDatabaseOver(working, project, kNotADatabase, &written), Overwrite::Written);
    EXPECT_FALSE(QFile::exists(project + QStringLiteral("-wal")));
    EXPECT_EQ(contentVersion(project), written);
    Raw read(project);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(read.db, "SELECT NAME FROM WHO", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "W");
    sqlite3_finalize(st);
}
