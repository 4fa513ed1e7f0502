// The engine's files through the door: the path it opens a database by, found by the trust rule,
// and every open and removal of the database, its journal, log and shared memory relative to the
// folder held for it. A refusal is kept for the thread, so that the error the engine returns,
// which names nothing, can be told as what lay in the way.
#include "platform/door/Door_Shared.h"
#include "platform/db/DatabaseHeader.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vnt::door {

namespace {

thread_local std::string t_refusedAt;   // the path the engine asked for
thread_local PathRefusal t_refusal;

void keep(const char *path, const PathRefusal &why)
{
    t_refusedAt = path;
    t_refusal = why;
}

void forget(const char *path)
{
    if (!t_refusedAt.empty() && t_refusedAt == path)
        t_refusedAt.clear();
}

}   // namespace

// The engine calls these from its C code: nothing may leave them as an exception, and a shortage
// of memory is its own.
int engineFullPath(const char *path, QByteArray *real)
try {
    QByteArray leaf;
    PathRefusal why;
    const Folder in = targetOf(QFile::decodeName(path), &leaf, &why);
    if (!in) {
        if (why.kind == PathRefusal::OthersLink) {
            keep(path, why);
            return EPERM;
        }
        return why.error ? why.error : ENOENT;
    }
    forget(path);
    *real = in.encodedPath();
    if (!real->endsWith('/'))
        *real += '/';
    *real += leaf;
    return 0;
} catch (...) {
    return ENOMEM;
}

int engineOpen(const char *path, int flags, int mode)
try {
    // The folder of a database the engine syncs after a commit: the one held for it.
    if ((flags & O_ACCMODE) == O_RDONLY && !(flags & O_CREAT))
        if (const Folder held = heldAt(QByteArray(path)))
            return ::openat(held.fd(), ".", flags | O_CLOEXEC);
    PathRefusal why;
    QByteArray leaf;
    const Folder in = heldFolderOf(QByteArray(path), &leaf, &why);
    if (!in) {
        const int error = why.error ? why.error : EPERM;
        if (why.kind != PathRefusal::System)
            keep(path, why);
        errno = error;
        return -1;
    }
    const int fd = openAt(in, leaf, flags, mode_t(mode), &why, (flags & O_NOFOLLOW) ? NoLink : AnyKind);
    if (fd >= 0) {
        forget(path);
        return fd;
    }
    const int error = errno;
    if (why.kind != PathRefusal::System)
        keep(path, why);
    errno = error;
    return -1;
} catch (...) {
    errno = ENOMEM;
    return -1;
}

int engineRemove(const char *path)
try {
    PathRefusal why;
    QByteArray leaf;
    const Folder in = heldFolderOf(QByteArray(path), &leaf, &why);
    if (!in) {
        errno = why.error ? why.error : EPERM;
        return -1;
    }
    return removeAt(in, leaf);
} catch (...) {
    errno = ENOMEM;
    return -1;
}

PathRefusal engineRefusal(const QString &database)
{
    if (t_refusedAt.empty())
        return {};
    const QByteArray asked = QByteArray::fromStdString(t_refusedAt), db = QFile::encodeName(database);
    const QByteArray real = QFile::encodeName(QFileInfo(database).absoluteFilePath());
    for (const QByteArray &name : {db, real}) {
        if (asked == name)
            return t_refusal;
        for (const char *suffix : db::kCompanionSuffixes)
            if (asked == name + suffix)
                return t_refusal;
    }
    // The engine asks by the real path of the database: a name the user gave through a link of
    // their own reaches it so.
    QByteArray leaf;
    PathRefusal ignored;
    if (const Folder in = targetOf(database, &leaf, &ignored)) {
        const QByteArray target = QFile::encodeName(pathOf(in, leaf));
        if (asked == target)
            return t_refusal;
        for (const char *suffix : db::kCompanionSuffixes)
            if (asked == target + suffix)
                return t_refusal;
    }
    return {};
}

EngineFolder::EngineFolder(const char *databasePath)
{
    try {
        QByteArray leaf;
        PathRefusal why;
        if (databasePath)
            folder_ = heldFolderOf(QByteArray(databasePath), &leaf, &why);
    } catch (...) {
        // Without it, each file of the database is walked to as it is opened.
    }
}

}   // namespace vnt::door
