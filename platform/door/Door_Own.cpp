// The trust rule's second half: the user's own folder, a real folder of this user's that no other
// user can write, rename or replace.
#include "platform/door/Door_Shared.h"

#include "platform/ScratchFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vnt::door {

PathRefusal linkRefusal(const QString &path)
{
    QByteArray leaf;
    PathRefusal why;
    if (targetOf(path, &leaf, &why) || why.kind != PathRefusal::OthersLink)
        return {};
    return why;
}

PathRefusal replaceRefusal(const QString &path)
{
    QByteArray leaf;
    PathRefusal why;
    const Folder in = targetOf(path, &leaf, &why);
    if (!in)
        return why.kind == PathRefusal::OthersLink ? why : PathRefusal();
    struct stat st {};
    if (!lookAt(in, leaf, &st) || S_ISREG(st.st_mode))
        return {};
    return {PathRefusal::NotAFile, pathOf(in, leaf), {}, st.st_uid, st.st_mode};
}

long oneAccountOf(const Folder &in)
{
    const QByteArray probe = ".vnt-owner" + QByteArray::number(::getpid());
    int fd = ::openat(in.fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    bool named = false;
    if (fd < 0) {
        fd = ::openat(in.fd(), probe.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        named = fd >= 0;
    }
    if (fd < 0)
        return -1;
    struct stat st {};
    const bool looked = lookFd(fd, &st) == 0;
    if (named)
        removeIfStill(in, probe, st);
    ::close(fd);
    return looked && st.st_uid != ::geteuid() ? long(st.st_uid) : -1;
}

PathRefusal ownFolderRefusal(const QString &folder)
{
    QByteArray leaf;
    PathRefusal why;
    const Folder in = targetOf(folder, &leaf, &why);
    if (!in)
        return why.kind == PathRefusal::OthersLink ? why : PathRefusal();
    const uid_t me = ::geteuid();
    const struct stat above = in.look();
    // Where others may write the folder above, they may rename or replace the user's folder there
    // unless it is sticky; one of this user's own is made so before a folder is made in it.
    const bool othersMayRename = above.st_uid != me && in.othersMayWrite() && !(above.st_mode & S_ISVTX);
    struct stat st {};
    if (!lookAt(in, leaf, &st)) {
        // Not there: made by this user, as the user's own, where it can be kept so.
        if (othersMayRename && oneAccountOf(in) != long(above.st_uid))
            return {PathRefusal::OthersMayRename, in.path(), {}, above.st_uid};
        return {};
    }
    const QString name = pathOf(in, leaf);
    if (!S_ISDIR(st.st_mode))
        return {PathRefusal::NotAFolder, name, {}, st.st_uid};
    // Where every file shows one account, whoever made it, neither owners nor the sticky bit tell
    // users apart: what can be told is that it is a real folder nobody else is let write.
    // Looked at only where owners would refuse it: a file made for the look costs a write there.
    const bool oneAccount = (st.st_uid != me || othersMayRename) && oneAccountOf(in) == long(st.st_uid);
    if (st.st_uid != me && !oneAccount)
        return {PathRefusal::OthersFolder, name, {}, st.st_uid};
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return {PathRefusal::OthersMayWrite, name, {}, st.st_uid};
    if (!oneAccount && othersMayRename)
        return {PathRefusal::OthersMayRename, in.path(), {}, above.st_uid};
    return {};
}

namespace {

// Takes from the folder open on fd the modes in take, gives it those in give: where it is this user's.
void changeMode(int fd, mode_t take, mode_t give)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ((st.st_mode & take) || (~st.st_mode & give)))
        ::fchmod(fd, ((st.st_mode & 07777) & ~take) | give);
}

}   // namespace

void keepNamesToOwners(const Folder &f)
{
    const int fd = ::openat(f.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        changeMode(fd, 0, S_ISVTX);
        ::close(fd);
    }
}

bool makeOwnFolder(const QString &folder)
{
    QByteArray leaf;
    PathRefusal why;
    const Folder in = targetOf(folder, &leaf, &why);
    if (!in)
        return false;
    if (in.othersMayWrite())
        keepNamesToOwners(in);
    if (makeFolderAt(in, leaf) != 0)
        return false;
    // What was made, not whatever the name leads to an instant later.
    const int made = ::openat(in.fd(), leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (made >= 0) {
        changeMode(made, S_IWGRP | S_IWOTH, 0);
        ::close(made);
    }
    return true;
}

}   // namespace vnt::door
