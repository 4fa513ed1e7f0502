// The room of a database's files on the disk, where the file system decides it otherwise than by
// the bytes written.
//
// The shared memory of a database in WAL mode is a file every connection maps and writes into. A
// page written there that the file system then refuses room for kills the process with SIGBUS: no
// error reaches the engine. Only some file systems keep a block once it is given: ext2/3/4 and
// tmpfs write in place, and so does xfs while it shares no block between files (without reflink:
// with it, any copy of the file may share its blocks). A share's client takes no room as a page is
// written; the server's refusal comes with the write-back. Elsewhere nothing holds for sure: btrfs
// writes every block anew (a file marked to be written in place too, once a snapshot shares it, and
// a compressed one cannot be marked), an NFS client writes back another session's page when this
// one writes it, and dies of the server's refusal then, and of other file systems nothing is known.
// There the engine gets the shared memory for reading only, which is what a connection that reads
// needs: it reads through the shared memory another program keeps, or where nobody keeps it, reads
// the log into its own memory. A write into such a database is refused by the engine before a
// byte of it is written; one connection that holds the file alone writes it with the log's index
// in the engine's own memory (Save's write, AloneInWal.h), and the working copy leaves WAL mode.
//
// A file system that needs room to make a file at all (xfs) refuses the engine its journal or log
// on a full disk, and the new file a VACUUM INTO writes; the engine tries again for reading only,
// and keeps the ENOENT of that try as its error, which tells nothing of the disk. The refusal is
// remembered for the thread that met it, until that file is opened, so that the full disk is told
// as one, naming the file. So is a write or sync the disk had no room for (a file system that gives
// a block its room only as it syncs it): the system's error of that call is read here, at once; the
// engine asks for it only after its rollback, which has made other calls since.
#include "../system.h"
#include "DatabaseHeader.h"
#include "DatabaseInternal.h"
#include "FileLayer.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace vnt::db {

namespace {


// xfs tells whether it shares blocks between files in its geometry: the flags at byte 92 of the
// answer to its request 126 ('X'), of 256 bytes.
struct XfsGeometry {
    unsigned char bytes[256];
};
constexpr unsigned long kXfsGeometry = _IOR('X', 126, XfsGeometry);
constexpr quint32 kXfsReflink = 1u << 20;

bool xfsSharesBlocks(int fd)
{
    XfsGeometry geometry{};
    quint32 flags = 0;
    if (::ioctl(fd, kXfsGeometry, &geometry) != 0)
        return true;   // unknown: as it may
    std::memcpy(&flags, geometry.bytes + 92, sizeof flags);
    return flags & kXfsReflink;
}

constexpr long kCifs = 0xFF534D42, kSmb2 = 0xFE534D42;

bool systemKeepsRoom(int fd)
{
    struct statfs disk {};
    if (::fstatfs(fd, &disk) != 0)
        return false;
    switch (long(disk.f_type)) {
    case EXT4_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case FUSE_SUPER_MAGIC:
    case V9FS_MAGIC:
    case kCifs:
    case kSmb2: return true;
    case XFS_SUPER_MAGIC: return !xfsSharesBlocks(fd);
    default: return false;
    }
}

std::atomic<RoomKept> g_roomKept{&systemKeepsRoom};

bool namesSharedMemory(const char *path)
{
    const size_t n = std::strlen(path), s = std::strlen(kSharedMemorySuffix);
    return n > s && std::strcmp(path + n - s, kSharedMemorySuffix) == 0;
}

// The last file this thread's engine had no room for: to make it, or for a write or sync of it.
thread_local std::string t_roomRefused;

}   // namespace

int openTellingRoom(const char *path, int flags, int mode, OpenCall next)
{
    const int fd = next(path, flags, mode);
    const int error = errno;
    if (fd >= 0 && t_roomRefused == path)
        t_roomRefused.clear();
    if (fd < 0 && (flags & O_CREAT) && (error == ENOSPC || error == EDQUOT))
        t_roomRefused = path;
    // Made (or found) and closed again: the engine opens it for reading only next. No connection of
    // this process has it open yet (the engine opens it once for all of them), so that closing it
    // drops no lock of theirs.
    if (fd >= 0 && (flags & O_ACCMODE) == O_RDWR && namesSharedMemory(path) && !g_roomKept.load()(fd)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    errno = error;
    return fd;
}

namespace {

std::mutex g_syncFaultLock;
SyncFault &syncFault()
{
    static SyncFault fault;
    return fault;
}

}   // namespace

SyncFault setSyncFault(SyncFault fault)
{
    const std::lock_guard<std::mutex> hold(g_syncFaultLock);
    return std::exchange(syncFault(), std::move(fault));
}

int syncedBelow(sqlite3_file *below, int flags, const char *name)
{
    SyncFault fault;
    {
        const std::lock_guard<std::mutex> hold(g_syncFaultLock);
        fault = syncFault();
    }
    if (const int error = fault && name ? fault(name) : 0) {
        errno = error;
        return SQLITE_IOERR_FSYNC;
    }
    return below->pMethods->xSync(below, flags);
}

int writtenWithRoom(const char *name, int rc)
{
    const int error = errno;
    if (rc == SQLITE_OK && name && t_roomRefused == name)
        t_roomRefused.clear();
    if (name && (rc == SQLITE_FULL || ((rc & 0xff) == SQLITE_IOERR && (error == ENOSPC || error == EDQUOT)))) {
        t_roomRefused = name;
        rc = SQLITE_FULL;
    }
    errno = error;
    return rc;
}

namespace {

// The file this thread's engine had no room for last, as long as that file was not opened, written
// or synced since, where it belongs to the database of db: its journal, log or shared memory, a file
// the engine's words name, or a new file it wrote beside it (the compaction's, which no schema of
// the connection names: looked for only where the engine told of a full disk, inFolder); empty where
// there is none.
std::string roomRefusedFor(sqlite3 *db, bool inFolder)
{
    if (!db || t_roomRefused.empty())
        return {};
    const char *path = sqlite3_db_filename(db, "main");
    const size_t n = path ? std::strlen(path) : 0;
    if (n > 0 && t_roomRefused.size() > n && t_roomRefused.compare(0, n, path) == 0 && t_roomRefused[n] == '-')
        return t_roomRefused;
    const char *message = sqlite3_errmsg(db);
    if (message && std::strstr(message, t_roomRefused.c_str()))
        return t_roomRefused;
    if (!inFolder)
        return {};
    const char *slash = path ? std::strrchr(path, '/') : nullptr;
    const size_t folder = slash ? size_t(slash - path) + 1 : 0;
    return folder > 0 && t_roomRefused.compare(0, folder, path, folder) == 0
                   && t_roomRefused.find('/', folder) == std::string::npos
               ? t_roomRefused
               : std::string();
}

}   // namespace

bool isRoomRefusal(sqlite3 *db, int rc)
{
    const int primary = rc & 0xff;
    if (primary == SQLITE_FULL)
        return true;
    if (primary != SQLITE_CANTOPEN && primary != SQLITE_IOERR)
        return false;
    const int error = db ? sqlite3_system_errno(db) : 0;
    return error == ENOSPC || error == EDQUOT || !roomRefusedFor(db, false).empty();
}

QString roomRefusedFile(sqlite3 *db, const QString &database)
{
    const std::string refused = roomRefusedFor(db, true);
    return refused.empty() ? database : QFile::decodeName(QByteArray::fromStdString(refused));
}

void forgetRoomRefusal() { t_roomRefused.clear(); }

bool sharedMemoryRoomUnsure(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;   // nothing can be made there, nor mapped
    const bool kept = g_roomKept.load()(fd);
    ::close(fd);
    return !kept;
}

QString fileSystemOf(const QString &path)
{
    const QString unknown = sys::languageCode() == 1 ? QStringLiteral("unknown") : QStringLiteral("unbekannt");
    struct stat file {};
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &file) != 0)
        return unknown;
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return unknown;
    // mount id, parent id, major:minor, root, mount point, options, optional fields, "-", type, ...
    const QByteArray device = QByteArray::number(major(file.st_dev)) + ':' + QByteArray::number(minor(file.st_dev));
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() > 2 && fields[2] == device && dash > 0 && dash + 1 < fields.size())
            return QString::fromUtf8(fields[dash + 1]);
    }
    return unknown;
}

RoomKept setRoomKept(RoomKept look) { return g_roomKept.exchange(look ? look : &systemKeepsRoom); }

}   // namespace vnt::db
