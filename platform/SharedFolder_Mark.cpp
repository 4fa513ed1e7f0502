// The mark as it lies in the folder: a folder ".vnt-computer" with one file named after its run's
// token. Made whole under a scratch name and renamed onto its name, read without following a link
// or waiting on what cannot be a mark, and removed by its file's name first, its folder then only
// while empty. Everything here works relative to the folder's descriptor.
#include "ScratchFile.h"
#include "SharedFolder_Shared.h"
#include "platform/door/Door.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace vnt::shared_folder {

namespace {

const QByteArray kScratch = QByteArray(kMarkName) + ".new-";
const QByteArray kAside = QByteArray(kMarkName) + ".gone-";   // an earlier version's, taken aside

constexpr int kOpenToRead = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

QByteArray readFrom(int fd)
{
    char buffer[4096];
    qsizetype done = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer + done, sizeof buffer - size_t(done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || (done += n) == qsizetype(sizeof buffer))
            break;
    }
    return QByteArray(buffer, done);
}

// The names in the folder open on fd, but "." and ".."; false where it cannot be listed.
bool namesIn(int fd, QList<QByteArray> *names)
{
    const int listed = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    while (const dirent *entry = ::readdir(dir))
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            *names << QByteArray(entry->d_name);
    ::closedir(dir);
    return true;
}

// A share that still holds a file for a moment after its last close (SMB through FUSE) refuses to
// rename or remove it meanwhile.
int retried(const std::function<int()> &call)
{
    const int rc = call();
    return rc == 0 || errno != EBUSY ? rc : onceReleased(call);
}

// The regular file at name in the folder open on fd, as read; errno where it cannot be.
std::optional<QByteArray> readFile(int folder, const char *name)
{
    const Descriptor fd(::openat(folder, name, kOpenToRead));
    struct stat st {};
    if (fd.get() < 0)
        return std::nullopt;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    return readFrom(fd.get());
}

Seen unreadable(int error, const QString &what)
{
    Seen seen;
    seen.kind = Seen::Unreadable;
    seen.error = error;
    seen.what = what;
    return seen;
}

Seen markSaying(const QByteArray &token, const QByteArray &content, bool whole)
{
    Seen seen;
    seen.kind = Seen::Mark;
    seen.mark.token = token;
    seen.mark.content = content;
    seen.mark.whole = whole;
    seen.mark.host = QString::fromUtf8(field(content, "host"));
    seen.mark.mount = QFile::decodeName(field(content, "mount"));
    return seen;
}

// The mark's file in its folder, open on fd: one file named after a token, or none at all where a
// removal stopped between its two steps.
Seen lookInside(int fd, const QString &markPath)
{
    QList<QByteArray> names;
    if (!namesIn(fd, &names))
        return unreadable(errno, markPath);
    if (names.isEmpty())
        return {Seen::Empty};
    if (names.size() != 1 || !isToken(names[0]))
        return markSaying({}, {}, false);
    const std::optional<QByteArray> content = readFile(fd, names[0].constData());
    if (content)
        return markSaying(names[0], *content, true);
    if (errno == ENOENT)
        return {Seen::Gone};
    const QString file = QDir(markPath).filePath(QFile::decodeName(names[0]));
    return errno == EACCES || errno == EPERM ? unreadable(errno, file) : markSaying({}, {}, false);
}

void removeScratch(int folder, const QByteArray &name)
{
    {
        const Descriptor inside(::openat(folder, name.constData(), kOpenToRead | O_DIRECTORY));
        QList<QByteArray> names;
        if (inside.get() >= 0 && namesIn(inside.get(), &names))
            for (const QByteArray &file : names)
                retried([&] { return ::unlinkat(inside.get(), file.constData(), 0); });
    }
    retried([&] { return ::unlinkat(folder, name.constData(), AT_REMOVEDIR); });
}

}   // namespace

Seen lookAtMark(int folder, const QString &markPath)
{
    // Opened as what a run makes, a folder, then as an earlier version's, a file; judged by what
    // was opened, without following a link or waiting on a pipe.
    const Descriptor inside(::openat(folder, kMarkName, kOpenToRead | O_DIRECTORY));
    if (inside.get() >= 0)
        return lookInside(inside.get(), markPath);
    if (errno == ENOTDIR)
        if (const std::optional<QByteArray> content = readFile(folder, kMarkName))
            return markSaying({}, *content, true);
    if (errno == ENOENT)
        return {Seen::Gone};
    // Else a link, a pipe: nothing a run of the program makes.
    return errno == EACCES || errno == EPERM ? unreadable(errno, markPath) : markSaying({}, {}, false);
}

int makeMarkAside(int folder, const QString &folderPath, const QByteArray &token, const QByteArray &content)
{
    const QByteArray scratch = kScratch + token;
    if (::mkdirat(folder, scratch.constData(), 0777) != 0)
        return errno;
    point("scratch");
    const Descriptor inside(::openat(folder, scratch.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (inside.get() < 0)
        return errno;
    shareLikeFolder(inside.get(), folderPath);
    const Descriptor file(
        ::openat(inside.get(), token.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.get() < 0)
        return errno;
    shareLikeFolder(file.get(), folderPath);
    if (!door::writeAll(file.get(), content))
        return errno ? errno : EIO;
    return 0;
}

int placeMark(int folder, const QByteArray &token)
{
    const QByteArray scratch = kScratch + token;
    // Closed before: a share that renames no folder with a file open inside would refuse it.
    return retried([&] {
        return look().placeMark ? look().placeMark(folder, scratch.constData(), kMarkName)
                                : ::renameat(folder, scratch.constData(), folder, kMarkName);
    });
}

void removeMarkAside(int folder, const QByteArray &token) { removeScratch(folder, kScratch + token); }

void removeEmptyMark(int folder)
{
    retried([&] { return ::unlinkat(folder, kMarkName, AT_REMOVEDIR); });
}

bool removeSeen(int folder, const OtherComputer &seen)
{
    if (!seen.whole)
        return false;
    if (seen.token.isEmpty()) {
        // An earlier version's mark, a file: unlinkat never removes a folder, and so never a mark
        // made anew by this version.
        const std::optional<QByteArray> content = readFile(folder, kMarkName);
        if (!content)
            return errno == ENOENT;
        if (*content != seen.content)
            return false;
        point("removing");
        return retried([&] { return ::unlinkat(folder, kMarkName, 0); }) == 0 || errno == ENOENT;
    }
    {
        const Descriptor inside(::openat(folder, kMarkName, kOpenToRead | O_DIRECTORY));
        if (inside.get() < 0)
            return errno == ENOENT;
        const std::optional<QByteArray> content = readFile(inside.get(), seen.token.constData());
        if (!content && errno != ENOENT)
            return false;
        if (content && *content != seen.content)
            return false;
        point("removing");
        if (content && retried([&] { return ::unlinkat(inside.get(), seen.token.constData(), 0); }) != 0
            && errno != ENOENT)
            return false;
    }
    point("emptied");
    // Only an empty one goes: a mark made anew meanwhile has its file in it.
    removeEmptyMark(folder);
    return true;
}

void clearLeftovers(int folder)
{
    QList<QByteArray> names;
    if (!namesIn(folder, &names))
        return;
    for (const QByteArray &name : names) {
        if (name.startsWith(kScratch)) {
            // A making that was stopped. One of this computer that goes on holds its run's lock;
            // one of another computer going on this instant makes its mark anew.
            if (!runGoesOn(name.mid(kScratch.size())))
                removeScratch(folder, name);
        } else if (name.startsWith(kAside)) {
            // An earlier version's mark taken aside by a removal that was stopped (never a folder).
            retried([&] { return ::unlinkat(folder, name.constData(), 0); });
        }
    }
}

}   // namespace vnt::shared_folder
