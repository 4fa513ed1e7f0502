// A write of a database copy that the disk refuses (an I/O error) is told as what it is, a write
// into the copy's destination: never as the source that could not be read. The copies of a
// database in WAL mode whose log holds commits that are not in its file yet go through the
// engine's backup, whose file layer takes the disk below it once per process: the failing disk is
// put there in a process of its own. A copy that fails ends whole, with the reads beside it.
#include "common/HookedFiles.h"
#include "common/QStringPrint.h"
#include "common/RawSql.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace vnt;
using namespace vnt::test;

namespace {

const char *const kFolder = "VANTREL_FAILED_COPY_WRITE";

const struct {
    const char *what;
    std::function<void(const QString &source, const QString &destination)> copy;
} kCopies[] = {
    {"copy", [](auto s, auto d) { db::copyDatabase(s, d); }},
    {"save", [](auto s, auto d) { db::writeDatabaseOver(s, d, -1, nullptr); }},
    {"working", [](auto s, auto d) { db::copyCheckedDatabase(s, d, {}); }},
};

}   // namespace

// A copy into the project, a Save that makes it anew, and the working copy, each of a project in
// WAL mode with commits in its log, meet an I/O error on the third write of their copy.
TEST(CopyWrites, AWriteOfACopyThatFailsNamesItsDestination)
{
    QTemporaryDir dir;
    sql(dir.filePath("QUELLE.mdb"), "PRAGMA journal_mode=WAL; CREATE TABLE PAD (B BLOB);"
                                    "INSERT INTO PAD VALUES (randomblob(400000));");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kFolder, dir.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=CopyWrites.DISABLED_FailingDisk"});
    ASSERT_TRUE(child.waitForFinished(60000));
    QStringList told;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith('@'))
            told << QString::fromUtf8(line.mid(1));
    ASSERT_EQ(told.size(), 3 * int(std::size(kCopies)));
    for (int i = 0; i < int(std::size(kCopies)); ++i) {
        const QString what = kCopies[i].what, destination = dir.filePath(what + "/VANT.mdb");
        EXPECT_TRUE(told[3 * i].startsWith(
            QString("%1\t57\tDer Datenträger meldete einen Fehler, als die Datenbank %2 ").arg(what, destination)))
            << told[3 * i].toStdString();
        EXPECT_EQ(told[3 * i + 1], what + "\tnothing left") << "neither the destination nor a scratch file";
        EXPECT_EQ(told[3 * i + 2], what + "\twritten") << "the same copy once the disk writes again";
    }
}

// Run by the test above: each copy meets a disk that fails the third write into its scratch file,
// then, done again, one that writes.
TEST(CopyWrites, DISABLED_FailingDisk)
{
    const QString d = qEnvironmentVariable(kFolder);
    ASSERT_FALSE(d.isEmpty());
    int writes = 0;
    installHookedFiles({.beforeWrite =
                            [&](const FileWrite &w) {
                                return w.name && QByteArray(w.name).contains(".vnt-copy") && ++writes == 3
                                           ? SQLITE_IOERR_WRITE
                                           : SQLITE_OK;
                            }},
                       true);
    // A reader of an earlier state keeps the later commit in the log, out of the file.
    sqlite3 *reader = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(d + "/QUELLE.mdb").constData(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM PAD;", nullptr, nullptr, nullptr), SQLITE_OK);
    sql(d + "/QUELLE.mdb", "INSERT INTO PAD VALUES (randomblob(1000))");
    for (const auto &c : kCopies) {
        QDir(d).mkdir(c.what);
        const QString folder = d + "/" + c.what;
        for (const int failAt : {3, 0}) {
            writes = failAt ? 0 : -1000000;
            try {
                c.copy(d + "/QUELLE.mdb", folder + "/VANT.mdb");
                std::cout << "@" << c.what << "\twritten" << std::endl;
            } catch (const VbError &e) {
                std::cout << "@" << c.what << "\t" << e.number << "\t" << e.description.toStdString() << std::endl;
                if (QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty())
                    std::cout << "@" << c.what << "\tnothing left" << std::endl;
            }
        }
    }
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
}

namespace {

const char *const kLimitFolder = "VANTREL_COPY_PAST_LIMIT";
std::atomic<bool> g_refused{false};

// The state of the thread tid of this process as the system names it ('R' running, 'S' asleep).
char threadState(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t at = line.rfind(')');
    return at != std::string::npos && at + 2 < line.size() ? line[at + 2] : '?';
}

}   // namespace

// The start-up's copy of a project in WAL mode whose log is all in its file, beside the read that
// hashes its version, meets a disk that takes no more of the copy and then fails that read: the
// copy's failure is told, nothing is left, and the run ends as any other. Under the address
// sanitizer, that read writing what it met where the copy's scope had already ended fails the test.
TEST(CopyWrites, AStartUpCopyThatFailsEndsWithItsVersionsRead)
{
    QTemporaryDir dir;
    sql(dir.filePath("QUELLE.mdb"), "PRAGMA journal_mode=WAL; CREATE TABLE PAD (B BLOB);"
                                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                                    " INSERT INTO PAD SELECT randomblob(3000) FROM n;"
                                    "PRAGMA wal_checkpoint(TRUNCATE);");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kLimitFolder, dir.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=CopyWrites.DISABLED_CopyPastTheLimit"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    const QString destination = dir.filePath("copy/VANT.mdb");
    EXPECT_TRUE(out.contains(QString("@75\tPath/File access error: %1\n").arg(destination))) << out.toStdString();
    EXPECT_TRUE(out.contains("@nothing left")) << out.toStdString();
}

// Run by the test above: the copy meets a limit on the size of the files this process writes,
// while the reads beside it are held at their first page of data until the copy has failed and
// the copy's thread waits for them; the disk then fails those reads too.
TEST(CopyWrites, DISABLED_CopyPastTheLimit)
{
    const QString d = qEnvironmentVariable(kLimitFolder);
    ASSERT_FALSE(d.isEmpty());
    const pid_t copying = ::gettid();
    installHookedFiles({.beforeRead =
                            [&](const char *, int flags, sqlite3_int64 offset) {
                                if (!(flags & SQLITE_OPEN_MAIN_DB) || !(flags & SQLITE_OPEN_READONLY) || offset == 0)
                                    return SQLITE_OK;
                                for (int i = 0; i < 100000 && !g_refused; ++i)
                                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                                for (int i = 0; i < 100000 && threadState(copying) != 'S'; ++i)
                                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                                return SQLITE_IOERR_READ;
                            }},
                       true);
    struct sigaction refused {};
    refused.sa_handler = [](int) { g_refused = true; };
    ASSERT_EQ(::sigaction(SIGXFSZ, &refused, nullptr), 0);
    QDir(d).mkdir("copy");
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit limit = before;
    limit.rlim_cur = 256 << 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    qint64 version = -1;
    try {
        db::copyCheckedDatabase(d + "/QUELLE.mdb", d + "/copy/VANT.mdb", {}, &version);
        std::cout << "@copied" << std::endl;
    } catch (const VbError &e) {
        std::cout << "@" << e.number << "\t" << e.description.toStdString() << std::endl;
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    if (QDir(d + "/copy").entryList(QDir::Files | QDir::Hidden).isEmpty())
        std::cout << "@nothing left" << std::endl;
    installHookedFiles({});
    EXPECT_TRUE(g_refused) << "the limit was never met";
}
