// A log that another database left beside a project: the engine reads it over the project's file,
// and its checkpoint, or the one at a connection's close, would write the other database's pages
// into the project. Where the project's own header tells that the log cannot be its own, nothing
// the program does puts it in: the looks, the start-up's copy and a declined Save leave both files
// as they are, and only a replace the user said Ja to takes the log away with the old file.
#include "common/ErrorOf.h"
#include "common/FileBytes.h"
#include "common/ForeignLog.h"
#include "common/RawSql.h"
#include "common/TestSupport.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/dbfiles/KeptVersion.h"
#include "platform/errors.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <optional>

using namespace vnt;
using namespace vnt::db;

namespace {

// A database of some hundred pages, named by the one row of its table WHO.
void makeDatabase(const QString &file, const QString &name, const char *mode, int pageSize = 4096)
{
    test::sql(file, QStringLiteral("PRAGMA page_size=%1; PRAGMA journal_mode=%2; CREATE TABLE WHO (NAME TEXT);"
                              "INSERT INTO WHO VALUES ('%3'); CREATE TABLE PAD (B BLOB);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                              " INSERT INTO PAD SELECT randomblob(900) FROM n;")
             .arg(pageSize)
             .arg(QLatin1String(mode), name));
}

// The log of another database in WAL mode whose writer was killed with its commits in it, put
// beside file; with no page size, bytes that are no log at all.
void logOfAnotherDatabase(const QString &file, int pageSize)
{
    if (pageSize == 0) {
        ASSERT_TRUE(test::put(file + QStringLiteral("-wal"), QByteArray(5000, 'x')));
        return;
    }
    const QString other = file + QStringLiteral(".other");
    makeDatabase(other, QStringLiteral("O"), "WAL", pageSize);
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint=0; UPDATE PAD SET B=randomblob(900); UPDATE WHO SET NAME='O2';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(QFile::copy(other + QStringLiteral("-wal"), file + QStringLiteral("-wal")));
    sqlite3_close(writer);
}

QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// What the project is before the other database's log is put beside it; each header tells that
// the log is not its own.
const struct {
    const char *what;
    const char *mode;
    int logPageSize;
    std::function<void(const QString &)> after;
} kProjects[] = {
    {"in rollback mode", "DELETE", 4096, {}},
    {"in rollback mode, bytes that are no log at the log's name", "DELETE", 0, {}},
    {"in WAL mode, the log of pages of another size", "WAL", 1024, {}},
    {"its header zeroed", "DELETE", 4096,
     [](const QString &f) {
         QFile file(f);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         file.write(QByteArray(100, '\0'));
     }},
    {"cut inside a page", "DELETE", 4096, [](const QString &f) { ASSERT_TRUE(QFile::resize(f, QFile(f).size() - 1000)); }},
};

struct StrayLogBeside {
    QTemporaryDir dir;
    QString project = dir.filePath(QStringLiteral("VANT.mdb"));
    QString log = project + QStringLiteral("-wal");
    QByteArray projectBytes, logBytes;
    StrayLogBeside(const char *mode, int logPageSize, const std::function<void(const QString &)> &after)
    {
        makeDatabase(project, QStringLiteral("P"), mode);
        if (after)
            after(project);
        logOfAnotherDatabase(project, logPageSize);
        projectBytes = bytesOf(project);
        logBytes = bytesOf(log);
    }
    bool leftAsFound() const { return bytesOf(project) == projectBytes && bytesOf(log) == logBytes; }
};

// The look before a Save's question: the version, or that the contents cannot be read.
qint64 looked(const QString &project)
{
    try {
        return contentVersion(project);
    } catch (const VbError &e) {
        EXPECT_EQ(e.number, err::DatabaseError) << e.description.toStdString();
        return kNotADatabase;
    }
}

} // namespace

// The start-up's copy and the check refuse the project, naming the log, and copy nothing; neither
// they nor a look or a copy of the database put the log into the file, at their close either.
TEST(StrayLogs, NoLookOrCopyPutsAnotherDatabasesLogIntoTheProject)
{
    for (const auto &c : kProjects) {
        SCOPED_TRACE(c.what);
        StrayLogBeside p(c.mode, c.logPageSize, c.after);
        const QString copy = p.dir.filePath(QStringLiteral("W.mdb"));
        for (const auto &check : {std::function<void()>([&] { (void)copyCheckedDatabase(p.project, copy, {}); }),
                                  std::function<void()>([&] { (void)databaseDefect(p.project); })}) {
            const VbError e = test::raisedBy(check);
            EXPECT_EQ(e.number, err::ForeignContents);
            EXPECT_TRUE(e.description.contains(p.log)) << e.description.toStdString();
        }
        EXPECT_FALSE(QFile::exists(copy));
        EXPECT_TRUE(p.leftAsFound());
        {
            const KeptVersions keep;
            looked(p.project);
        }
        // What these read of the other database's pages is no matter here, nor whether they can.
        for (const auto &look : {std::function<void()>([&] { pagesVersion(p.project); }),
                                 std::function<void()>([&] { copyDatabase(p.project, p.dir.filePath(QStringLiteral("K.mdb"))); })}) {
            try {
                look();
            } catch (const VbError &) {
            }
        }
        EXPECT_TRUE(p.leftAsFound());
    }
}

// Nein to the Save's question: the look's connection, kept for the write, closes without a write
// and leaves both files. Ja: the project is replaced whole by the working copy, and the log goes.
TEST(StrayLogs, ADeclinedSaveLeavesTheProjectAndTheLogAndJaReplacesTheProject)
{
    for (const auto &c : kProjects) {
        SCOPED_TRACE(c.what);
        StrayLogBeside p(c.mode, c.logPageSize, c.after);
        const QString working = p.dir.filePath(QStringLiteral("W.mdb"));
        makeDatabase(working, QStringLiteral("W"), c.mode);
        {
            const KeptVersions keep;
            looked(p.project);
        }
        EXPECT_TRUE(p.leftAsFound());
        const KeptVersions keep;
        qint64 written = -1;
        EXPECT_EQ(writeDatabaseOver(working, p.project, looked(p.project), &written), Overwrite::Written);
        EXPECT_FALSE(QFile::exists(p.log));
        EXPECT_EQ(test::scalar(p.project, QStringLiteral("SELECT NAME FROM WHO")), QStringLiteral("W"));
        EXPECT_EQ(contentVersion(p.project), written);
    }
}

// The log of another database of the same page size beside a project in WAL mode: nothing in a
// log names its database, but the project read through it lacks its tables, while the file alone
// is sound. The check, the start-up's copy and Save's look tell it as that, in the user's
// language, naming the log; nothing of it goes into the file, and no shared memory is left beside
// the project that was not there before.
TEST(StrayLogs, AnotherDatabasesLogOfTheSamePageSizeIsToldAndNeverPutIn)
{
    for (const bool english : {false, true})
        for (const bool sharedMemoryBefore : {false, true}) {
            SCOPED_TRACE(std::string(english ? "English" : "German")
                         + (sharedMemoryBefore ? ", with shared memory" : ""));
            test::LocaleScope language(english ? QLocale::English : QLocale::German);
            QTemporaryDir dir;
            const QString project = dir.filePath(QStringLiteral("VANT.mdb")),
                          model = dir.filePath(QStringLiteral("M.mdb"));
            makeDatabase(project, QStringLiteral("P"), "WAL");
            test::sql(model, QStringLiteral("CREATE TABLE WHO (NAME TEXT); CREATE TABLE PAD (B BLOB);"));
            const QString log = project + QStringLiteral("-wal"), shm = project + QStringLiteral("-shm");
            test::anotherDatabasesWholeLog(log);
            // The shared memory its writer left, where it was copied along.
            if (sharedMemoryBefore)
                ASSERT_TRUE(QFile::copy(log + QStringLiteral(".other-shm"), shm));
            const QByteArray projectBytes = bytesOf(project), logBytes = bytesOf(log);
            const QMap<QString, QStringList> needed{{QStringLiteral("WHO"), {QStringLiteral("NAME")}}};
            const QString told =
                english ? QStringLiteral("Beside the database %1 lies the log %2, which is not its own")
                        : QStringLiteral("Neben der Datenbank %1 liegt das Protokoll %2, das nicht ihr eigenes ist");
            for (const auto &check :
                 {std::function<void()>([&] { (void)databaseDefect(project, needed); }), std::function<void()>([&] {
                      (void)copyCheckedDatabase(project, dir.filePath(QStringLiteral("W.mdb")), model);
                  })}) {
                const VbError e = test::raisedBy(check);
                EXPECT_EQ(e.number, err::ForeignContents) << e.description.toStdString();
                EXPECT_TRUE(e.description.startsWith(told.arg(project, log))) << e.description.toStdString();
                EXPECT_TRUE(e.description.contains(english ? QStringLiteral("The database itself is sound")
                                                           : QStringLiteral("Die Datenbank selbst ist unbeschädigt")));
            }
            EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("W.mdb"))));
            {
                const KeptVersions keep;
                const VbError e = test::raisedBy([&] { (void)contentVersion(project); });
                EXPECT_EQ(e.number, err::DatabaseError);
                EXPECT_TRUE(e.description.contains(log)) << e.description.toStdString();
            }
            EXPECT_EQ(bytesOf(project), projectBytes);
            EXPECT_EQ(bytesOf(log), logBytes);
            EXPECT_EQ(QFile::exists(shm), sharedMemoryBefore);
        }
}
