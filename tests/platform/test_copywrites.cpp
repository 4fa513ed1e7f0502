// A write of a database copy that the disk refuses (an I/O error) is told as what it is, a write
// into the copy's destination: never as the source that could not be read. The copies of a
// database in WAL mode whose log holds commits that are not in its file yet go through the
// engine's backup, whose file layer takes the disk below it once per process: the failing disk is
// put there in a process of its own.
#include "common/HookedFiles.h"
#include "common/QStringPrint.h"
#include "common/RawSql.h"
#include "platform/db/DatabaseFile.h"
#include "platform/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <iostream>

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
        EXPECT_EQ(told[3 * i], QString("%1\t57\tDevice I/O error: %2").arg(what, destination));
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
