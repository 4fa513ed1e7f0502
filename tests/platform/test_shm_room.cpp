// The shared memory of a database in WAL mode on a disk without room for it: a Save or a read
// either works or is told as a full disk (a shortage of memory as that), naming the file, and
// leaves the project as it was; the process never dies of a mapping it could not write. On a real
// small disk where the machine allows it (a file system of 1 kB blocks on a loop device), and
// always through the seam that makes the room.
#include "common/FullDisk.h"
#include "common/RawSql.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/FileLayer.h"
#include "platform/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace vnt;
using namespace vnt::db;

namespace {

// A project in WAL mode of pages of 512 bytes, two for each row: a write of 3000 rows needs more
// than the 4062 pages the first region of shared memory keeps track of. Closed: no -wal, no -shm.
void makeProject(const QString &file, int rows, const char *text)
{
    test::sql(file, QStringLiteral("PRAGMA page_size=512; PRAGMA journal_mode=WAL;"
                                   "CREATE TABLE E1 (ID INTEGER, KEN TEXT, B BLOB);"
                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                                   " INSERT INTO E1 SELECT i, '%2' || i, zeroblob(900) FROM n;")
                        .arg(rows)
                        .arg(QLatin1String(text)));
}

struct RoomBack {
    RoomMaker before = setRoomMaker(nullptr);
    ~RoomBack() { setRoomMaker(before); }
};

// The project's shared memory is refused its room; the working copy's is not.
bool ofProject(const char *path) { return QFile::decodeName(path).endsWith(QLatin1String("/VANT.mdb-shm")); }
int noRoom(int, const char *path, long long) { return ofProject(path) ? ENOSPC : 0; }
int noMemory(int, const char *path, long long) { return ofProject(path) ? ENOMEM : 0; }
int noRoomToGrow(int, const char *path, long long length) { return ofProject(path) && length > 32768 ? ENOSPC : 0; }
int noMemoryToGrow(int, const char *path, long long length) { return ofProject(path) && length > 32768 ? ENOMEM : 0; }

// What an operation ended with: "ok", or the error's number and text.
template <typename F>
QString outcomeOf(F &&f)
{
    try {
        f();
        return QStringLiteral("ok");
    } catch (const VbError &e) {
        return QStringLiteral("%1: %2").arg(e.number).arg(e.description);
    }
}

}   // namespace

TEST(SharedMemoryRoom, EveryConnectionHasTheProgramsLayerBelowTheTestsOwn)
{
    EXPECT_STREQ(sqlite3_vfs_find(nullptr)->zName, "vnt-files");
    test::DefaultLayerBack back;
    test::FullDisk::install();
    EXPECT_STREQ(test::fulldisk::realVfs()->zName, "vnt-files");
}

// The first mapping of a project's shared memory (the Save's first look at it), and its growth
// while the Save writes a large project: no room on the disk is a full disk, no memory a
// shortage; nothing of the project changes, and once there is room the next Save works.
TEST(SharedMemoryRoom, ASaveWithoutRoomForTheSharedMemoryIsToldAsWhatItLacks)
{
    struct Case {
        const char *name;
        RoomMaker maker;
        int number;
    };
    const Case cases[] = {{"no room for the first region", noRoom, err::DiskFull},
                          {"no memory for the first region", noMemory, err::OutOfMemory},
                          {"no room to grow", noRoomToGrow, err::DiskFull},
                          {"no memory to grow", noMemoryToGrow, err::OutOfMemory}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("VANT.mdb")),
                      working = dir.filePath(QStringLiteral("X.mdb"));
        makeProject(project, 1000, "alt");
        makeProject(working, 3000, "neu");
        const qint64 old = contentVersion(project), wanted = contentVersion(working);
        {
            // Stacked under a layer of the tests, as every full-disk test is.
            test::DefaultLayerBack back;
            test::FullDisk counting(project, 0);
            RoomBack room;
            setRoomMaker(c.maker);
            const QString outcome = outcomeOf([&] { writeDatabaseOver(working, project, -1, nullptr); });
            EXPECT_TRUE(outcome.startsWith(QString::number(c.number) + QLatin1Char(':'))) << outcome.toStdString();
            EXPECT_TRUE(outcome.contains(project)) << outcome.toStdString();
            // A read of the project is told alike: the program's connection opens it first.
            const QString opened = outcomeOf([&] { openDatabase(project); });
            if (c.maker == noRoom || c.maker == noMemory)
                EXPECT_TRUE(opened.startsWith(QString::number(c.number) + QLatin1Char(':'))) << opened.toStdString();
            else
                EXPECT_EQ(opened.toStdString(), "ok");
        }
        EXPECT_EQ(contentVersion(project), old);
        qint64 written = -1;
        EXPECT_EQ(writeDatabaseOver(working, project, old, &written), Overwrite::Written);
        EXPECT_EQ(contentVersion(project), wanted);
        EXPECT_EQ(written, wanted);
    }
}

// ---------------------------------------------------------------- a real small disk

namespace {

int run(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A file system of 1 kB blocks of the type given (ext4, or ext2, which cannot allocate ahead) in an
// image file, mounted on a loop device for the life of the object; `why` says what the machine did
// not allow.
class SmallDisk {
public:
    SmallDisk(const QString &folder, const QString &type)
        : image_(folder + QStringLiteral("/disk.img")), mount_(folder + QStringLiteral("/disk"))
    {
        if (::geteuid() != 0) {
            why_ = QStringLiteral("mounting a loop device needs root");
            return;
        }
        QFile image(image_);
        QString output;
        if (!QDir().mkpath(mount_) || !image.open(QIODevice::WriteOnly) || !image.resize(8 << 20)) {
            why_ = QStringLiteral("no image file");
            return;
        }
        image.close();
        if (run(QStringLiteral("mkfs.") + type,
                {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-b"), QStringLiteral("1024"),
                 QStringLiteral("-m"), QStringLiteral("0"), image_},
                &output)
            != 0) {
            why_ = QStringLiteral("mkfs.") + type + QStringLiteral(" failed: ") + output;
            return;
        }
        if (run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image_, mount_}, &output)
            != 0) {
            why_ = QStringLiteral("no loop device could be mounted: ") + output;
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_ && run(QStringLiteral("umount"), {mount_}) != 0)
            run(QStringLiteral("umount"), {QStringLiteral("-l"), mount_});
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    QString why() const { return why_; }
    QString path(const QString &name) const { return mount_ + QLatin1Char('/') + name; }

    // Fills the disk but for about `bytes`; what is free then.
    long long leaveFree(long long bytes)
    {
        const QString filler = path(QStringLiteral("filler"));
        QFile::remove(filler);
        const long long room = free();
        if (room > bytes) {
            const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            // ext2 allocates no blocks ahead: they are written, and the blocks that keep track of
            // them take more room, given back at the end.
            if (fd >= 0 && ::fallocate(fd, 0, 0, off_t(room - bytes)) != 0) {
                static const char zeros[65536] = {};
                for (long long at = 0; at < room - bytes;) {
                    const ssize_t n = ::write(fd, zeros, size_t(std::min<long long>(sizeof zeros, room - bytes - at)));
                    if (n <= 0)
                        break;
                    at += n;
                }
                for (int trim = 0; trim < 8 && free() < bytes; ++trim) {
                    struct stat st {};
                    if (::fstat(fd, &st) != 0
                        || ::ftruncate(fd, std::max<off_t>(0, st.st_size - (bytes - free()))) != 0)
                        break;
                }
            }
            if (fd >= 0)
                ::close(fd);
        }
        return free();
    }
    void freeAll() { QFile::remove(path(QStringLiteral("filler"))); }

private:
    long long free() const
    {
        ::sync();
        struct statvfs s {};
        return ::statvfs(QFile::encodeName(mount_).constData(), &s) == 0 ? (long long)s.f_bavail * s.f_bsize : 0;
    }

    QString image_, mount_, why_;
    bool mounted_ = false;
};

}   // namespace

// The Save of a project in WAL mode into a disk of 1 kB blocks with a few kilobytes left, from
// less room than its shared memory needs to more than its whole write: each either lands or
// says the disk is full, naming the project, and a second Save once there is room lands. On ext4,
// and on ext2, whose blocks the shared memory gets by zeros written into them.
TEST(SharedMemoryRoom, ASaveOnANearlyFullDiskOfSmallBlocksNeverDies)
{
    for (const QString &type : {QStringLiteral("ext4"), QStringLiteral("ext2")}) {
        SCOPED_TRACE(type.toStdString());
        QTemporaryDir dir;
        SmallDisk disk(dir.path(), type);
        if (!disk.why().isEmpty())
            GTEST_SKIP()
                << "no small disk of 1 kB blocks: " << disk.why().toStdString()
                << " (the seam of SharedMemoryRoom.ASaveWithoutRoomForTheSharedMemoryIsToldAsWhatItLacks stands in)";
        const QString original = dir.filePath(QStringLiteral("original.mdb")),
                      working = dir.filePath(QStringLiteral("X.mdb"));
        test::sql(original, QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE E1 (ID INTEGER, B BLOB);"
                                           "INSERT INTO E1 VALUES (1, zeroblob(3000));"));
        ASSERT_TRUE(QFile::copy(original, working));
        const qint64 old = contentVersion(original);
        test::sql(working, QStringLiteral("UPDATE E1 SET B = randomblob(1000)"));
        const qint64 wanted = contentVersion(working);
        const QString project = disk.path(QStringLiteral("VANT.mdb"));
        int full = 0, saved = 0;
        // Where the system's layer alone lets the Save die: from about 24 to 44 kB, on either.
        for (long long room = 16384; room <= 53248; room += 4096) {
            disk.freeAll();
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(project + QLatin1String(suffix));
            ASSERT_TRUE(QFile::copy(original, project));
            const long long left = disk.leaveFree(room);
            SCOPED_TRACE(std::to_string(left) + " bytes free");
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VANTREL_SMALL_DISK_CHILD"), working + QLatin1Char('|') + project);
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=SharedMemoryRoom.Child")});
            ASSERT_TRUE(child.waitForFinished(60000)) << "the Save hangs";
            const QString out = QString::fromUtf8(child.readAllStandardOutput());
            ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << "the Save died: " << out.toStdString();
            const qsizetype at = out.indexOf(QLatin1String("OUTCOME: "));
            ASSERT_GE(at, 0) << out.toStdString();
            const QString outcome = out.mid(at + 9).section(QLatin1Char('\n'), 0, 0);
            if (outcome == QLatin1String("ok")) {
                ++saved;
            } else {
                ++full;
                EXPECT_TRUE(outcome.startsWith(QStringLiteral("61: ")) && outcome.contains(project))
                    << outcome.toStdString();
                disk.freeAll();
                EXPECT_EQ(contentVersion(project), old);
                EXPECT_EQ(writeDatabaseOver(working, project, old, nullptr), Overwrite::Written);
            }
            EXPECT_EQ(contentVersion(project), wanted);
        }
        EXPECT_GT(full, 0) << "no run had too little room";
        EXPECT_GT(saved, 0) << "no run had room enough";
    }
}

// Run by the test above as a process of its own; does nothing when run otherwise.
TEST(SharedMemoryRoom, Child)
{
    const QByteArray request = qgetenv("VANTREL_SMALL_DISK_CHILD");
    if (request.isEmpty())
        GTEST_SKIP() << "run by ASaveOnANearlyFullDiskOfSmallBlocksNeverDies";
    const QList<QByteArray> parts = request.split('|');
    ASSERT_EQ(parts.size(), 2);
    const QString outcome =
        outcomeOf([&] { writeDatabaseOver(QFile::decodeName(parts[0]), QFile::decodeName(parts[1]), -1, nullptr); });
    std::printf("OUTCOME: %s\n", outcome.section(QLatin1Char('\n'), 0, 0).toUtf8().constData());
    std::fflush(stdout);
}
