// A project in WAL mode shared by two users, root and another (nobody). The log and the shared
// memory one user's engine makes beside the project are the other user's to write from their
// first moment under their names, with the project's permissions and the group its folder hands
// down: the other user's Save in that moment is written, never refused as one into a read-only
// database, and nothing is left beside the project.
#include "common/DbDump.h"
#include "common/OtherUser.h"
#include "common/QStringPrint.h"
#include "common/RawSql.h"
#include "platform/db/Database.h"
#include "platform/dbfiles/DatabaseFile.h"
#include "platform/db/FileLayer.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace vnt;
using namespace vnt::test;

namespace {

const char *const kProject = "VANTREL_SHARED_WAL_PROJECT";

// What the other user's Save into the project was told: "written", "changed", or the error.
QString othersSave(const QString &project)
{
    const OtherUser::Run run = OtherUser::run("SharedLogs.DISABLED_OthersSave", {{kProject, project}});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    for (const QString &line : run.output.split('\n'))
        if (line.startsWith('@'))
            return line.mid(1);
    return run.output;
}

// The instant this run's engine has made the project's file ending in suffix and opened it, before
// it goes on (as the engine's own widening of its permissions came only after): the other user
// saves then, and what the file is like then is kept.
struct Moment {
    QByteArray suffix;
    QString project;
    QString told;
    mode_t mode = 0;
    gid_t group = gid_t(-1);
};

using OpenCall = int (*)(const char *, int, int);
OpenCall g_open = nullptr;
Moment *g_moment = nullptr;

int openThenOthersSave(const char *path, int flags, int mode)
{
    Moment *m = g_moment;
    const bool makes = m && (flags & O_CREAT) && QByteArray(path).endsWith(m->suffix) && ::access(path, F_OK) != 0;
    const int fd = g_open(path, flags, mode);
    struct stat made {};
    if (makes && fd >= 0 && ::fstat(fd, &made) == 0) {
        g_moment = nullptr;
        m->mode = made.st_mode & 07777;
        m->group = made.st_gid;
        m->told = othersSave(m->project);
    }
    return fd;
}

// The moment above, on the system's open under the engine, while the object lives.
class HeldMoment {
public:
    explicit HeldMoment(Moment &moment) : unix_(sqlite3_vfs_find("unix"))
    {
        g_open = reinterpret_cast<OpenCall>(unix_->xGetSystemCall(unix_, "open"));
        unix_->xSetSystemCall(unix_, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openThenOthersSave));
        g_moment = &moment;
    }
    ~HeldMoment()
    {
        g_moment = nullptr;
        unix_->xSetSystemCall(unix_, "open", reinterpret_cast<sqlite3_syscall_ptr>(g_open));
    }
    HeldMoment(const HeldMoment &) = delete;
    HeldMoment &operator=(const HeldMoment &) = delete;

private:
    sqlite3_vfs *unix_;
};

class MaskScope {
public:
    explicit MaskScope(mode_t mask) : before_(::umask(mask)) {}
    ~MaskScope() { ::umask(before_); }
    MaskScope(const MaskScope &) = delete;
    MaskScope &operator=(const MaskScope &) = delete;

private:
    mode_t before_;
};

}   // namespace

// Root's start-up opens the project (made on another day, no log beside it); the other user saves
// in the instant root's engine has made the log, or the shared memory, and opened it. A folder
// others may write into and a group folder (setgid, the group the other user is in); the file
// system making files without a name, and one that makes them only under a name.
TEST(SharedLogs, AnotherUsersSaveInTheMomentAStartUpMakesTheLogIsWritten)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "only root starts a process as another user";
    const MaskScope mask(022);
    for (const SharedSite &site : kSharedSites)
        for (const char *suffix : {"-wal", "-shm"})
            for (const bool nameless : {true, false}) {
                SCOPED_TRACE(std::string(site.what) + ", " + suffix + (nameless ? "" : ", only under a name"));
                QTemporaryDir dir;
                const QString folder = dir.filePath("PROJEKTE/Demo"), project = folder + "/VANT.mdb";
                ASSERT_TRUE(QDir().mkpath(folder));
                for (const QString &passed : {dir.path(), dir.filePath("PROJEKTE")})
                    ::chmod(QFile::encodeName(passed).constData(), 0755);
                ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, site.group), 0);
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), site.folder), 0);
                sql(project, "PRAGMA journal_mode=WAL; CREATE TABLE WHO (NAME TEXT); INSERT INTO WHO VALUES ('ROOT');");
                ASSERT_EQ(::chmod(QFile::encodeName(project).constData(), site.file), 0);
                ASSERT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"VANT.mdb"});

                const bool before = db::setNamelessFilesRefused(!nameless);
                Moment moment{suffix, project};
                {
                    const HeldMoment held(moment);
                    const db::ConnectionPtr startUp = db::openDatabase(project);
                    EXPECT_EQ(dump(startUp, "SELECT NAME FROM WHO"), "NOBODY");
                }
                db::setNamelessFilesRefused(before);
                EXPECT_EQ(moment.told, "written");
                EXPECT_EQ(moment.mode, site.file) << "the project's permissions, from the first moment";
                EXPECT_EQ(moment.group, site.group);
                EXPECT_EQ(scalar(project, "SELECT NAME FROM WHO"), "NOBODY");
                EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                          (QStringList{"VANT.mdb", "VANT.mdb-shm", "VANT.mdb-wal"}))
                    << "nothing but the engine's files beside the project";
            }
}

// Run as the other user by the test above: a Save of its own into the project.
TEST(SharedLogs, DISABLED_OthersSave)
{
    const QString project = qEnvironmentVariable(kProject);
    ASSERT_FALSE(project.isEmpty());
    QTemporaryDir own;
    const QString working = own.filePath("VANT.mdb");
    sql(working, "CREATE TABLE WHO (NAME TEXT); INSERT INTO WHO VALUES ('NOBODY');");
    db::setBusyWaitLimit(5000);
    try {
        const bool written =
            db::writeDatabaseOver(working, project, db::kWhateverItHolds, nullptr) == db::Overwrite::Written;
        std::cout << (written ? "@written" : "@changed") << std::endl;
    } catch (const VbError &e) {
        std::cout << "@error\t" << e.number << "\t" << QString(e.description).replace('\n', ' ').toStdString()
                  << std::endl;
    }
}
