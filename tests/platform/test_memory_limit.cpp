// A process near its memory limit: the check, the copies and the Save's reads of a project either
// do their work or say that memory was short. They never abort, hang, or tell a sound project
// as damaged or unreadable. Each run is a process of its own under an address-space limit a
// little above its size when it starts.
#include "common/AddressSpace.h"
#include "common/EngineMemory.h"
#include "common/RawSql.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/dbfiles/StructureCheck.h"
#include "platform/errors.h"
#include "platform/threads.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

using namespace vnt;
using namespace vnt::db;

namespace {

// The program's own allocations failing from the n-th on, counted from when the count is armed;
// nothing fails while it is disarmed. Only a child process arms it.
std::atomic<long> g_newFailsAt{0}, g_newCounted{0};

} // namespace

// The sanitizer brings its own allocator, whose pairs of new and delete must stay its own.
#if !defined(__SANITIZE_ADDRESS__)
void *operator new(std::size_t size)
{
    const long at = g_newFailsAt.load(std::memory_order_relaxed);
    if (at > 0 && ++g_newCounted >= at)
        throw std::bad_alloc();
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitsWork = false;   // the sanitizer reserves far more address space than it uses
#else
constexpr bool kLimitsWork = true;
#endif

// Some tables with indexes and rows on overflow pages, large enough to be checked split.
void makeProject(const QString &file, const char *mode)
{
    test::sql(file, QStringLiteral("PRAGMA journal_mode=") + QLatin1String(mode) + QStringLiteral(";"
                "CREATE TABLE E1 (ID INTEGER, KEN TEXT, B BLOB); CREATE INDEX IX_E1 ON E1 (KEN);"
                "CREATE TABLE E2 (ID INTEGER, X DOUBLE, B BLOB); CREATE INDEX IX_E2 ON E2 (ID, X);"
                "CREATE TABLE E3 (ID INTEGER, B BLOB);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                " INSERT INTO E1 SELECT i, 'K' || i, randomblob(2500) FROM n;"
                "INSERT INTO E2 SELECT ID, ID * 0.5, randomblob(2500) FROM E1;"
                "INSERT INTO E3 SELECT ID, randomblob(2500) FROM E1;"));
}

// What one run under the limit ended with.
QString outcome(const QByteArray &operation, const QString &file, const QString &other)
{
    try {
        QString defect;
        if (operation == "check")
            defect = databaseDefect(file);
        else if (operation == "copy")
            defect = copyCheckedDatabase(file, other, {});
        else if (operation == "save")
            writeDatabaseOver(file, other, -1, nullptr);
        else if (operation == "version")
            contentVersion(file);
        return defect.isEmpty() ? QStringLiteral("ok") : QStringLiteral("defect: ") + defect;
    } catch (const VbError &e) {
        if (e.number == err::OutOfMemory)
            return QStringLiteral("memory");
        return QStringLiteral("error %1: %2").arg(e.number).arg(e.description);
    } catch (const std::bad_alloc &) {
        return QStringLiteral("memory");
    } catch (const std::exception &e) {
        return QStringLiteral("exception: ") + QString::fromLocal8Bit(e.what());
    }
}

// Runs the test that filter names as a process of its own, given dir through variable: it
// must end, print no line "WRONG …", and have met at least one shortage.
void runShortagesChild(const char *variable, const QString &dir, const char *filter, int timeoutMs)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(variable), dir);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(filter)});
    ASSERT_TRUE(child.waitForFinished(timeoutMs)) << filter << " hangs";
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    for (const QString &line : out.split(QLatin1Char('\n')))
        EXPECT_FALSE(line.startsWith(QLatin1String("WRONG "))) << line.toStdString();
    ASSERT_TRUE(out.contains(QLatin1String("SHORTAGES: "))) << out.toStdString();
    EXPECT_FALSE(out.contains(QLatin1String("SHORTAGES: 0\n"))) << "no allocation failed";
}

} // namespace

// Where the system gives fewer threads than the work is meant for, or none, the work is done
// on those there are: the same verdict on a sound and on a damaged file, the same copy.
TEST(ThreadsRefused, TheWorkIsDoneOnTheThreadsThereAre)
{
    struct Refused {
        ~Refused() { sys::refuseThreadStarts(0); }
    } refused;
    const qint64 before = setSplitCheckFrom(0);
    struct SplitBack {
        qint64 bytes;
        ~SplitBack() { setSplitCheckFrom(bytes); }
    } back{before};
    for (const char *mode : {"delete", "wal"}) {
        QTemporaryDir dir;
        const QString sound = dir.filePath(QStringLiteral("VANT.mdb")), damaged = dir.filePath(QStringLiteral("D.mdb"));
        makeProject(sound, mode);
        test::sql(sound, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        ASSERT_TRUE(QFile::copy(sound, damaged));
        {
            QFile f(damaged);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            for (qint64 at = 200 * 4096; at < 230 * 4096; at += 4096) {
                f.seek(at);
                f.write(QByteArray(64, '\x5a'));
            }
        }
        const QString verdict = databaseDefect(damaged);
        ASSERT_FALSE(verdict.isEmpty());
        for (const int refusals : {1, 2, 100}) {
            SCOPED_TRACE(std::string(mode) + ", " + std::to_string(refusals) + " threads refused");
            sys::refuseThreadStarts(refusals);
            EXPECT_EQ(databaseDefect(sound).toStdString(), "");
            sys::refuseThreadStarts(refusals);
            EXPECT_EQ(databaseDefect(damaged).toStdString(), verdict.toStdString());
            sys::refuseThreadStarts(refusals);
            const QString copy = dir.filePath(QStringLiteral("copy%1.mdb").arg(refusals));
            EXPECT_EQ(copyCheckedDatabase(sound, copy, {}).toStdString(), "");
            EXPECT_EQ(contentVersion(copy), contentVersion(sound));
            sys::refuseThreadStarts(refusals);
            EXPECT_EQ(copyCheckedDatabase(damaged, dir.filePath(QStringLiteral("bad%1.mdb").arg(refusals)), {}).toStdString(),
                      verdict.toStdString());
        }
    }
}

TEST(MemoryLimit, AShortageIsToldAsOneNeverAsDamageOrAnAbort)
{
    if (!kLimitsWork)
        GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
    int shortages = 0;
    for (const char *mode : {"delete", "wal"}) {
        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("VANT.mdb"));
        makeProject(project, mode);
        for (const char *operation : {"check", "copy", "save", "version"}) {
            QString last;
            // From no thread at all to one, from one to several, pages the engine had no room
            // for, and, last, room enough.
            for (const int megabytes : {0, 4, 10, 20, 32, 1024}) {
                SCOPED_TRACE(std::string(mode) + ", " + operation + ", limit +" + std::to_string(megabytes) + " MB");
                const QString other = dir.filePath(QStringLiteral("other-%1-%2.mdb").arg(operation).arg(megabytes));
                if (QByteArray(operation) == "save")
                    ASSERT_TRUE(QFile::copy(project, other));
                QProcess child;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("VANTREL_MEMORY_CHILD"),
                           QStringLiteral("%1|%2|%3|%4").arg(QLatin1String(operation)).arg(megabytes).arg(project, other));
                child.setProcessEnvironment(env);
                child.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--gtest_filter=MemoryLimit.Child")});
                ASSERT_TRUE(child.waitForFinished(120000)) << "the run hangs";
                const QString out = QString::fromUtf8(child.readAllStandardOutput());
                const qsizetype at = out.indexOf(QLatin1String("OUTCOME: "));
                ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
                ASSERT_GE(at, 0) << out.toStdString() << child.readAllStandardError().toStdString();
                last = out.mid(at + 9).section(QLatin1Char('\n'), 0, 0);
                EXPECT_TRUE(last == QLatin1String("ok") || last == QLatin1String("memory")) << last.toStdString();
                shortages += last == QLatin1String("memory");
            }
            EXPECT_EQ(last.toStdString(), "ok") << "with memory enough, the work is done";
        }
    }
    EXPECT_GT(shortages, 0) << "no limit was tight enough to be met";
}

// Run by the test above as a process of its own; does nothing when run otherwise.
TEST(MemoryLimit, Child)
{
    const QByteArray request = qgetenv("VANTREL_MEMORY_CHILD");
    if (request.isEmpty())
        GTEST_SKIP() << "run by AShortageIsToldAsOneNeverAsDamageOrAnAbort";
    const QList<QByteArray> parts = request.split('|');
    ASSERT_EQ(parts.size(), 4);
    setSplitCheckFrom(0);
    ASSERT_TRUE(test::limitAddressSpace(parts[1].toLongLong() << 20));
    const QString result = outcome(parts[0], QFile::decodeName(parts[2]), QFile::decodeName(parts[3]));
    // The test run ends as any other, its temporary folders removed.
    test::unlimitAddressSpace();
    std::printf("OUTCOME: %s\n", result.toUtf8().constData());
    std::fflush(stdout);
}

// The checks of the start-up (the archive's, with the tables it must hold; the presets', with the
// tables of the model beside the program) with the engine out of memory from each of its
// allocations on in turn: each check finds the file sound or says that memory was short, never
// calls the file damaged for it, never raises the engine's own words. In a process of its own,
// whose engine takes the failing allocator.
TEST(EngineMemory, AShortageInTheChecksOfTheStartUpIsToldAsOne)
{
    QTemporaryDir dir;
    for (const char *mode : {"delete", "wal"}) {
        const QString m = QLatin1String(mode);
        test::sql(dir.filePath(m + QStringLiteral("-ARCHIV.mdb")),
                  QStringLiteral(
                      "PRAGMA journal_mode=%1; CREATE TABLE ADMIN (BENUTZER TEXT, PROG TEXT, PROJEKTSPFAD TEXT,"
                      " PROJEKT TEXT, BEARBEITER TEXT); INSERT INTO ADMIN VALUES ('u', 'VANT', '/p', 'Demo', 'E');")
                      .arg(m));
        for (const char *name : {"-VORGABE.mdb", "-model.mdb"})
            test::sql(dir.filePath(m + QLatin1String(name)),
                      QStringLiteral("PRAGMA journal_mode=%1; CREATE TABLE VANT_V11 (KENT TEXT, A DOUBLE);"
                                     "CREATE TABLE VANT_V3 (KENK TEXT, B DOUBLE); CREATE INDEX IX ON VANT_V3 (KENK);"
                                     "INSERT INTO VANT_V11 VALUES ('T1', 1.5);")
                          .arg(m));
    }
    runShortagesChild("VANTREL_ENGINE_MEMORY_CHILD", dir.path(), "EngineMemory.Child", 300000);
}

// Run by the test above as a process of its own; does nothing when run otherwise.
TEST(EngineMemory, Child)
{
    const QString dir = qEnvironmentVariable("VANTREL_ENGINE_MEMORY_CHILD");
    if (dir.isEmpty())
        GTEST_SKIP() << "run by AShortageInTheChecksOfTheStartUpIsToldAsOne";
    ASSERT_TRUE(test::EngineMemory::install());
    setSplitCheckFrom(0);
    const QMap<QString, QStringList> admin = {
        {QStringLiteral("ADMIN"), {QStringLiteral("BENUTZER"), QStringLiteral("PROG")}}};
    int shortages = 0;
    for (const char *mode : {"delete", "wal"}) {
        const QString m = QLatin1String(mode) + QLatin1Char('-');
        const QString archive = dir + QLatin1Char('/') + m + QStringLiteral("ARCHIV.mdb"),
                      presets = dir + QLatin1Char('/') + m + QStringLiteral("VORGABE.mdb"),
                      model = dir + QLatin1Char('/') + m + QStringLiteral("model.mdb");
        for (const bool ofPresets : {false, true}) {
            // Every allocation of the first, then steps narrower than any statement's share.
            for (long n = 1;; n += 1 + n / 32) {
                test::EngineMemory::failFrom(n);
                QString outcome;
                try {
                    const QString defect = ofPresets ? databaseDefect(presets, model) : databaseDefect(archive, admin);
                    outcome = defect.isEmpty() ? QStringLiteral("ok") : QStringLiteral("defect: ") + defect;
                } catch (const VbError &e) {
                    outcome = e.number == err::OutOfMemory
                                  ? QStringLiteral("memory")
                                  : QStringLiteral("error %1: %2").arg(e.number).arg(e.description);
                }
                const bool reached = test::EngineMemory::allocations() >= n;
                test::EngineMemory::failFrom(0);
                shortages += outcome == QLatin1String("memory");
                if (outcome != QLatin1String("ok") && outcome != QLatin1String("memory"))
                    std::printf("WRONG %s%s from allocation %ld: %s\n", mode, ofPresets ? " presets" : " archive", n,
                                outcome.toUtf8().constData());
                if (!reached)
                    break;   // the check was done before the n-th allocation
            }
        }
    }
    std::printf("SHORTAGES: %d\n", shortages);
    std::fflush(stdout);
}

// The program's own allocations failing at each point in turn while it reads a database's pages
// beside the engine (a Save's write, the look at a project's pages): each run saves or says that
// memory was short, and leaves nobody holding either file, so that the next Save is not kept
// waiting by what the failed one left.
TEST(ProgramMemory, AShortageInsideTheEnginesReadsLeavesNoLockBehind)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer brings its own allocator";
#endif
    QTemporaryDir dir;
    runShortagesChild("VANTREL_PROGRAM_MEMORY_CHILD", dir.path(), "ProgramMemory.Child", 120000);
}

// Run by the test above as a process of its own; does nothing when run otherwise.
TEST(ProgramMemory, Child)
{
    const QString dir = qEnvironmentVariable("VANTREL_PROGRAM_MEMORY_CHILD");
    if (dir.isEmpty())
        GTEST_SKIP() << "run by AShortageInsideTheEnginesReadsLeavesNoLockBehind";
    int shortages = 0;
    for (const char *mode : {"delete", "wal"}) {
        const QString source = dir + QStringLiteral("/%1-source.mdb").arg(QLatin1String(mode)),
                      target = dir + QStringLiteral("/%1-target.mdb").arg(QLatin1String(mode));
        test::sql(source, QStringLiteral("PRAGMA journal_mode=%1; CREATE TABLE E1 (ID INTEGER, B BLOB);"
                                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
                                         " INSERT INTO E1 SELECT i, randomblob(3000) FROM n;")
                              .arg(QLatin1String(mode)));
        ASSERT_TRUE(QFile::copy(source, target));
        for (const char *operation : {"save", "pages"}) {
            for (long n = 1;; ++n) {
                g_newCounted = 0;
                g_newFailsAt = n;
                QString outcome;
                try {
                    if (QByteArray(operation) == "save")
                        writeDatabaseOver(source, target, kWhateverItHolds, nullptr);
                    else
                        pagesVersion(source);
                    outcome = QStringLiteral("ok");
                } catch (const VbError &e) {
                    outcome = e.number == err::OutOfMemory ? QStringLiteral("memory")
                                                           : QStringLiteral("error %1").arg(e.number);
                } catch (const std::bad_alloc &) {
                    outcome = QStringLiteral("memory");
                }
                const bool reached = g_newCounted >= n;
                g_newFailsAt = 0;
                shortages += outcome == QLatin1String("memory");
                if (outcome != QLatin1String("ok") && outcome != QLatin1String("memory"))
                    std::printf("WRONG %s %s from allocation %ld: %s\n", mode, operation, n, outcome.toUtf8().constData());
                // Whatever the run ended with, the files are free for the next writer at once.
                for (const QString &file : {source, target}) {
                    sqlite3 *db = nullptr;
                    sqlite3_open(QFile::encodeName(file).constData(), &db);
                    const int rc = sqlite3_exec(db, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr);
                    sqlite3_close(db);
                    if (rc != SQLITE_OK)
                        std::printf("WRONG %s %s from allocation %ld: %s still held\n", mode, operation, n,
                                    QFile::encodeName(file).constData());
                }
                if (!reached || n > 5000)
                    break;
            }
        }
    }
    std::printf("SHORTAGES: %d\n", shortages);
    std::fflush(stdout);
}
