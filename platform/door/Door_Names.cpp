// The door's changes of names, each relative to the folders it holds: a folder made, a file
// renamed, linked or removed; a test's FileCalls step in on the real paths.
#include "platform/door/Door_Shared.h"

#include "platform/ScratchFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vnt::door {

// Makes leaf inside the folder held open on in.fd(), handing the full path along as well, and
// returns 0 on success or the errno the make left, so callers such as makeFolders can test the
// result against EEXIST.
int makeFolderAt(const Folder &in, const QByteArray &leaf)
{
    return makeFolderIn(in.fd(), leaf.constData(), QFile::encodeName(pathOf(in, leaf)).constData()) == 0 ? 0 : errno;
}

// Writes until every byte is out: an EINTR is retried and a short write goes on from where it
// stopped, so 10 bytes taken as 4 and then 6 end in true; a write of 0 bytes becomes ENOSPC, so a
// false result always has errno set.
bool writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t w = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = ENOSPC;
            return false;
        }
        done += w;
    }
    return true;
}

int makeFolders(const QString &path)
{
    const QByteArray way = QFile::encodeName(path);
    PathRefusal why;
    if (folder(way, &why))
        return 0;
    // Only a plain missing name is climbed past; a refusal by the trust rule, or any other system
    // error, is returned as it is and nothing is made.
    if (why.kind != PathRefusal::System || why.error != ENOENT)
        return why.error ? why.error : EPERM;
    QByteArray leaf;
    // The climb stops with ENOENT where no folder lies above: "x" has no slash, so index -1 is
    // raised to 0 and above is empty; "/x" has its slash at 0, which also gives an empty above.
    const QByteArray above = way.left(std::max<qsizetype>(way.lastIndexOf('/'), 0));
    if (above.isEmpty() || above == way)
        return ENOENT;
    // Recursion makes each missing folder from the top down: for "/a/b/c" with only "/a" there,
    // "/a/b" is made first and then "c" inside it.
    if (const int error = makeFolders(QFile::decodeName(above)); error != 0)
        return error;
    const Folder in = folderOf(way, &leaf, &why);
    if (!in)
        return why.error ? why.error : EPERM;
    const int error = makeFolderAt(in, leaf);
    // EEXIST counts as success, because another process may make the same folder between the look
    // and the make.
    return error == EEXIST ? 0 : error;
}

int renameAt(const Folder &from, const QByteArray &fromLeaf, const Folder &to, const QByteArray &toLeaf, unsigned flags)
{
    // The test's step runs first, so that it can put something at the destination name just before
    // the rename reaches it.
    stepIn(to, toLeaf);
    return renameFileIn(from.fd(), fromLeaf.constData(), to.fd(), toLeaf.constData(), flags,
                        QFile::encodeName(pathOf(from, fromLeaf)).constData(),
                        QFile::encodeName(pathOf(to, toLeaf)).constData());
}

// Gives an open file without a name its first name: AT_SYMLINK_FOLLOW makes linkat resolve the
// /proc entry to the open file itself. It returns linkat's result, -1 with errno on failure.
int linkAt(int fd, const Folder &in, const QByteArray &leaf)
{
    // A file without a name is linked through its descriptor's entry in /proc, the way the
    // system offers to all users.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, in.fd(), leaf.constData(), AT_SYMLINK_FOLLOW);
}

int linkAt(const Folder &from, const QByteArray &fromLeaf, const Folder &in, const QByteArray &leaf)
{
    // With flags 0, a link found at fromLeaf gets a second name as the link itself; its target is
    // not followed.
    return ::linkat(from.fd(), fromLeaf.constData(), in.fd(), leaf.constData(), 0);
}

int removeAt(const Folder &in, const QByteArray &leaf)
{
    // The test's step comes before the removal, the same way it does for renameAt.
    stepIn(in, leaf);
    return removeFileIn(in.fd(), leaf.constData(), QFile::encodeName(pathOf(in, leaf)).constData());
}

// True only when the name, looked at without following a link, still shows the device and inode
// taken from the open file; a replaced file, or a link in its place, differs.
bool stillThere(const Folder &in, const QByteArray &leaf, const struct stat &file)
{
    struct stat named {};
    return ::fstatat(in.fd(), leaf.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == file.st_dev
           && named.st_ino == file.st_ino;
}

// ESTALE marks a name that now leads elsewhere, so that a file someone else put at the name is
// left in place.
int removeIfStill(const Folder &in, const QByteArray &leaf, const struct stat &file)
{
    if (!stillThere(in, leaf, file)) {
        errno = ESTALE;
        return -1;
    }
    return removeAt(in, leaf);
}

}   // namespace vnt::door
