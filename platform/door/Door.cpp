// The door's walk to a folder and its opens there: each name of a way opened without following it,
// a link judged by the descriptor it was opened on and followed only by the trust rule, and what
// was reached held open by its descriptor.
#include "platform/door/Door.h"
#include "platform/door/Door_Shared.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vnt::door {

namespace {

// The system follows no more links than this on one way; past it a walk fails as the system's.
constexpr int kMostLinks = 40;

// The uid of the installation root folder's owner, or -1 while none is set. It is atomic because
// trusted reads it from any thread while setInstallationRoot may be writing it.
std::atomic<long> g_installationOwner{-1};

// Joins with exactly one slash: "/" and "etc" give "/etc", and "/a" and "b" give "/a/b".
QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// Pushes the names of way onto the front of rest, last name first, so they come off in their own
// order ahead of what was already there. Empty names (from "//" or a leading slash) and "." are
// dropped, so rest {c} and way "/a/./b" give {a, b, c}.
void putFirst(std::deque<QByteArray> &rest, const QByteArray &way)
{
    const QList<QByteArray> names = way.split('/');
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        if (!it->isEmpty() && *it != ".")
            rest.push_front(*it);
}

// Held folders the engine's files of one database are opened in, by the path they were asked by.
struct Registry {
    std::mutex lock;
    // The pointers are weak, so an entry keeps nothing open: it is found only while some Folder
    // still shares that Held.
    std::unordered_map<std::string, std::weak_ptr<const Folder::Held>> held;
};
Registry &registry()
{
    static Registry *r = new Registry;   // outlives every folder held at the process's end
    return *r;
}

}   // namespace

struct Folder::Held {
    int fd = -1;
    QByteArray path;
    std::string key;   // in the registry under it, where not empty
    ~Held()
    {
        // The entry is erased only while it is expired, because heldFolderOf may already have put
        // a newer, live Held under the same key, and that one must stay.
        if (!key.empty()) {
            Registry &r = registry();
            const std::lock_guard<std::mutex> guard(r.lock);
            const auto it = r.held.find(key);
            if (it != r.held.end() && it->second.expired())
                r.held.erase(it);
        }
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

StepIn &stepFunction()
{
    // This stays empty until setStepIn sets a step, and stepIn does nothing until then.
    static StepIn step;
    return step;
}

}   // namespace

// It returns the previous step so that a test can put it back.
StepIn setStepIn(StepIn step) { return std::exchange(stepFunction(), std::move(step)); }

void stepIn(const Folder &in, const QByteArray &leaf)
{
    if (stepFunction())
        stepFunction()(QFile::encodeName(pathOf(in, leaf)));
}

int lookFd(int fd, struct stat *st) { return ::fstat(fd, st); }

int lookAtRaw(int dir, const QByteArray &leaf, struct stat *st)
{
    return ::fstatat(dir, leaf.constData(), st, AT_SYMLINK_NOFOLLOW);
}

void setInstallationRoot(const QString &root)
{
    // It is reset first, so that where root cannot be walked to, no earlier owner stays trusted.
    // The walk below then follows only this user's and root's links.
    g_installationOwner = -1;
    Refusal why;
    if (const Folder f = folder(root, &why)) {
        const struct stat st = f.look();
        g_installationOwner = long(st.st_uid);
    }
}

long installationOwner() { return g_installationOwner.load(); }

// A link is followed where its owner is the effective user, root, or the installation root's
// owner.
bool trusted(uid_t owner) { return owner == ::geteuid() || owner == 0 || long(owner) == g_installationOwner.load(); }

int Folder::fd() const { return held_ ? held_->fd : -1; }
QByteArray Folder::encodedPath() const { return held_ ? held_->path : QByteArray(); }
QString Folder::path() const { return QFile::decodeName(encodedPath()); }

struct stat Folder::look() const
{
    struct stat st {};
    // An empty Folder, or a failing fstat, leaves st zeroed. othersMayWrite then sees root's
    // folder with no write bits and answers false.
    if (held_)
        lookFd(held_->fd, &st);
    return st;
}

bool Folder::othersMayWrite() const
{
    const struct stat st = look();
    const uid_t me = ::geteuid();
    // The test is true where the owner is neither this user nor root, or where group or others may
    // write, whoever owns it. For example, 0775 owned by this user gives true through S_IWGRP.
    return (st.st_uid != me && st.st_uid != 0) || (st.st_mode & (S_IWGRP | S_IWOTH));
}

namespace {

Folder heldAs(int fd, QByteArray path)
{
    // It takes fd over, so the last Folder sharing it closes it. Its key stays empty, so it never
    // enters the registry.
    auto held = std::make_shared<Folder::Held>();
    held->fd = fd;
    held->path = std::move(path);
    return Folder(std::move(held));
}

// One folder of a walk: its descriptor and its real path.
struct Step {
    int fd;
    QByteArray path;
};

void closeAll(std::vector<Step> &way)
{
    for (const Step &s : way)
        ::close(s.fd);
    way.clear();
}

// It drops every folder walked so far and restarts at "/", as an absolute link or a climb above a
// held folder needs. O_PATH opens the folder only to walk from.
bool startAtRoot(std::vector<Step> &way)
{
    closeAll(way);
    const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    way.push_back({fd, "/"});
    return true;
}

}   // namespace

// The walk itself, from `from` (or the root) along `rest`: the folder it ends in.
Folder walkFrom(const Folder &from, const QByteArray &way, Refusal *why)
{
    // Every folder from the start to the current one stays open, so ".." pops back to the parent
    // without looking it up again.
    std::vector<Step> steps;
    std::deque<QByteArray> rest;
    putFirst(rest, way);
    const auto refuse = [&](Refusal r) {
        closeAll(steps);
        if (why)
            *why = std::move(r);
        return Folder();
    };
    // An absolute way, or one with no start folder, begins at "/". A relative way is then prefixed
    // with the current folder's names, so both go through the same checks name by name.
    if (way.startsWith('/') || !from) {
        if (!startAtRoot(steps))
            return refuse(systemRefusal(errno, QStringLiteral("/")));
        if (!way.startsWith('/')) {
            char here[PATH_MAX];
            if (!::getcwd(here, sizeof here))
                return refuse(systemRefusal(errno, QStringLiteral(".")));
            putFirst(rest, QByteArray(here));
        }
    } else {
        // It reopens from's folder so the walk owns a descriptor it may close, leaving from's own
        // descriptor untouched.
        const int fd = ::openat(from.fd(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return refuse(systemRefusal(errno, from.path()));
        steps.push_back({fd, from.encodedPath()});
    }
    int links = 0;
    while (!rest.empty()) {
        const QByteArray name = rest.front();
        rest.pop_front();
        if (name == "..") {
            // Where more than one step is open, the parent is the step below. At "/" itself, ".."
            // stays at "/".
            if (steps.size() > 1) {
                ::close(steps.back().fd);
                steps.pop_back();
            } else if (steps.back().path != "/") {
                // A walk that began inside a held folder goes up through the real way to it.
                const QByteArray real = steps.back().path;
                // For example, a start at "/home/u" gives "/home", which is walked again from the
                // root. For "/home", lastIndexOf gives 0, and max(…, 1) keeps "/".
                putFirst(rest, real.left(std::max<qsizetype>(real.lastIndexOf('/'), 1)));
                if (!startAtRoot(steps))
                    return refuse(systemRefusal(errno, QStringLiteral("/")));
            }
            continue;
        }
        const QByteArray at = joined(steps.back().path, name);
        // O_NOFOLLOW with O_PATH opens a link itself, so it is judged by its own descriptor.
        const int fd = ::openat(steps.back().fd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return refuse(systemRefusal(errno, QFile::decodeName(at)));
        struct stat st {};
        if (lookFd(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            return refuse(systemRefusal(error, QFile::decodeName(at)));
        }
        if (S_ISDIR(st.st_mode)) {
            steps.push_back({fd, at});
            continue;
        }
        // Anything that is neither a folder nor a link ends the walk with ENOTDIR, even as the
        // last name, since a walk must end in a folder.
        if (!S_ISLNK(st.st_mode)) {
            ::close(fd);
            return refuse(systemRefusal(ENOTDIR, QFile::decodeName(at)));
        }
        if (!trusted(st.st_uid)) {
            ::close(fd);
            return refuse({PathRefusal::OthersLink, QFile::decodeName(at), {}, st.st_uid});
        }
        char target[PATH_MAX + 1];
        // An empty name makes readlinkat read the link open on fd itself. The result is not
        // terminated, so only size bytes are used.
        const ssize_t size = ::readlinkat(fd, "", target, PATH_MAX);
        ::close(fd);
        // A target that is empty or cannot be read fails as ENOENT. The 41st link followed on one
        // walk fails as ELOOP, as for two links naming each other.
        if (size <= 0 || ++links > kMostLinks)
            return refuse(systemRefusal(size <= 0 ? ENOENT : ELOOP, QFile::decodeName(at)));
        const QByteArray to(target, size);
        // A relative target is walked from the folder the link stands in, which is still the last
        // step.
        if (to.startsWith('/') && !startAtRoot(steps))
            return refuse(systemRefusal(errno, QStringLiteral("/")));
        putFirst(rest, to);
    }
    Step last = steps.back();
    steps.pop_back();
    closeAll(steps);
    return heldAs(last.fd, last.path);
}

Folder folder(const QByteArray &path, Refusal *why) { return walkFrom(Folder(), path, why); }
Folder folder(const QString &path, Refusal *why) { return folder(QFile::encodeName(path), why); }

namespace {

// path split into its folder and its last name; false where it has no last name.
bool split(const QByteArray &path, QByteArray *folderPart, QByteArray *leaf)
{
    QByteArray p = path;
    // Trailing slashes go, but a lone "/" stays. "a/b/" gives "a" and "b"; "b" gives "." and "b";
    // "/b" gives "/" and "b"; "/" gives an empty leaf and so false.
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf('/');
    *leaf = p.mid(slash + 1);
    *folderPart = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : p.left(slash);
    return !leaf->isEmpty() && *leaf != "." && *leaf != "..";
}

}   // namespace

Folder folderOf(const QByteArray &path, QByteArray *leaf, Refusal *why)
{
    QByteArray folderPart;
    if (!split(path, &folderPart, leaf)) {
        if (why)
            *why = systemRefusal(EISDIR, QFile::decodeName(path));
        return {};
    }
    return folder(folderPart, why);
}

Folder folderOf(const QString &path, QByteArray *leaf, Refusal *why)
{
    return folderOf(QFile::encodeName(path), leaf, why);
}

namespace {

// Whether the folder held on fd is seen at path through another mount now, as where a share was
// mounted again or a disk remounted read only: it is walked to anew then. A folder that another
// user put in its place is no such thing, and the held one stays.
bool mountedAnew(int fd, const QByteArray &path)
{
    struct statx held {
    }, named{};
    // The held descriptor is looked at itself, and the path with links followed. If either look
    // fails, the folder counts as not mounted anew and the held one stays.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID | STATX_INO, &held) != 0
        || ::statx(AT_FDCWD, path.constData(), 0, STATX_MNT_ID | STATX_INO, &named) != 0)
        return false;
    // It means the same device and inode but another mount id; another inode is something else at
    // the path, and the held folder is kept.
    return held.stx_mnt_id != named.stx_mnt_id && held.stx_ino == named.stx_ino
           && held.stx_dev_major == named.stx_dev_major && held.stx_dev_minor == named.stx_dev_minor;
}

}   // namespace

Folder heldAt(const QByteArray &path)
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.held.find(path.toStdString());
    if (it == r.held.end())
        return {};
    auto alive = it->second.lock();
    // lock() fails where the last Folder went but its destructor has not yet erased the entry.
    return alive && !mountedAnew(alive->fd, path) ? Folder(std::move(alive)) : Folder();
}

Folder heldFolderOf(const QByteArray &path, QByteArray *leaf, Refusal *why)
{
    QByteArray folderPart;
    if (!split(path, &folderPart, leaf)) {
        if (why)
            *why = systemRefusal(EISDIR, QFile::decodeName(path));
        return {};
    }
    // The key is the folder part as written, so "a/b" and "./a/b" are held apart.
    const std::string key = folderPart.toStdString();
    Registry &r = registry();
    {
        const std::lock_guard<std::mutex> guard(r.lock);
        const auto it = r.held.find(key);
        if (it != r.held.end())
            if (auto alive = it->second.lock(); alive && !mountedAnew(alive->fd, folderPart))
                return Folder(std::move(alive));
    }
    // The walk runs outside the lock, so another thread may register the same folder meanwhile,
    // which is checked again below.
    Folder f = folder(folderPart, why);
    if (!f)
        return f;
    auto held = std::make_shared<Folder::Held>();
    // A duplicate gives the registered Held its own descriptor. Where dup fails, the walked folder
    // is returned unregistered.
    held->fd = ::dup(f.fd());
    held->path = f.encodedPath();
    if (held->fd < 0)
        return f;
    held->key = key;
    const std::lock_guard<std::mutex> guard(r.lock);
    auto &slot = r.held[key];
    if (auto alive = slot.lock(); alive && !mountedAnew(alive->fd, folderPart))
        return Folder(std::move(alive));   // another thread's, a moment earlier
    // This replaces an expired entry or one mounted anew. Its older Held, if still alive, keeps
    // its descriptor, and its destructor leaves this live entry alone.
    slot = held;
    return Folder(std::move(held));
}

bool lookAt(const Folder &in, const QByteArray &leaf, struct stat *st) { return lookAtRaw(in.fd(), leaf, st) == 0; }

QString pathOf(const Folder &in, const QByteArray &leaf) { return QFile::decodeName(joined(in.encodedPath(), leaf)); }

namespace {

// Where the link at leaf in `in` leads, by the trust rule: the folder and the last name there.
Folder followLink(const Folder &in, const QByteArray &leaf, QByteArray *next, Refusal *why)
{
    const int fd = ::openat(in.fd(), leaf.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    // Anything that is no longer a link at leaf fails as ELOOP.
    if (fd < 0 || lookFd(fd, &st) != 0 || !S_ISLNK(st.st_mode)) {
        const int error = fd < 0 ? errno : ELOOP;
        if (fd >= 0)
            ::close(fd);
        if (why)
            *why = systemRefusal(error, pathOf(in, leaf));
        return {};
    }
    if (!trusted(st.st_uid)) {
        ::close(fd);
        if (why)
            *why = {PathRefusal::OthersLink, pathOf(in, leaf), {}, st.st_uid};
        return {};
    }
    char target[PATH_MAX + 1];
    const ssize_t size = ::readlinkat(fd, "", target, PATH_MAX);
    ::close(fd);
    QByteArray folderPart;
    // A target of "../x/f" walks "../x" from in and gives "f" in next. A bare "f" walks "." to in
    // itself. "/" or a target ending in ".." has no last name and fails as ENOENT.
    if (size <= 0 || !split(QByteArray(target, size), &folderPart, next)) {
        if (why)
            *why = systemRefusal(ENOENT, pathOf(in, leaf));
        return {};
    }
    return walkFrom(in, folderPart, why);
}

}   // namespace

Folder targetOf(const QString &path, QByteArray *leaf, Refusal *why)
{
    Folder in = folderOf(path, leaf, why);
    // Each round follows one link at leaf. It stops at the first leaf that is not a link or not
    // there, and after 41 links it gives ELOOP.
    for (int hops = 0; in && hops <= kMostLinks; ++hops) {
        struct stat st {};
        if (!lookAt(in, *leaf, &st) || !S_ISLNK(st.st_mode))
            return in;
        QByteArray next;
        in = followLink(in, *leaf, &next, why);
        *leaf = next;
    }
    // Where a follow failed, why is already set and in is empty, so ELOOP is only for too many
    // links.
    if (in && why)
        *why = systemRefusal(ELOOP, QFile::decodeName(QFile::encodeName(path)));
    return {};
}

int openAt(const Folder &in, const QByteArray &leaf, int flags, mode_t mode, Refusal *why, unsigned how)
{
    Folder dir = in;
    QByteArray name = leaf;
    for (int hops = 0;; ++hops) {
        stepIn(dir, name);
        // O_NONBLOCK keeps a named pipe's open from waiting for a writer before it can be refused.
        const int fd = ::openat(dir.fd(), name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
        if (fd < 0) {
            const int error = errno;
            struct stat st {};
            const bool there = lookAt(dir, name, &st);
            // O_NOFOLLOW makes the open of a link fail with ELOOP. The link is then followed by
            // the trust rule, and the open is retried in the folder it leads to.
            if (there && S_ISLNK(st.st_mode) && !(how & NoLink) && error == ELOOP && hops < kMostLinks) {
                QByteArray next;
                dir = followLink(dir, name, &next, why);
                if (!dir) {
                    // Any failed follow gives EPERM, whatever why holds.
                    errno = EPERM;
                    return -1;
                }
                name = next;
                continue;
            }
            if (why) {
                if (there && !S_ISREG(st.st_mode))
                    *why = {PathRefusal::NotAFile, pathOf(dir, name), {}, st.st_uid, st.st_mode};
                else
                    *why = systemRefusal(error, pathOf(dir, name), there ? long(st.st_uid) : -1);
            }
            errno = error;
            return -1;
        }
        struct stat st {};
        int refused = lookFd(fd, &st) != 0 ? errno : 0;
        // What is not a regular file is refused unless AnyKind is set, and a pipe or socket even
        // then. A folder fails as EISDIR, anything else as ENXIO.
        if (!refused && !S_ISREG(st.st_mode) && (!(how & AnyKind) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
            refused = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
            if (why)
                *why = {PathRefusal::NotAFile, pathOf(dir, name), {}, st.st_uid, st.st_mode};
        } else if (!refused && S_ISREG(st.st_mode) && st.st_nlink > 1 && dir.othersMayWrite()) {
            refused = EPERM;
            if (why)
                *why = {PathRefusal::SecondName, pathOf(dir, name), {}, st.st_uid, st.st_mode};
        } else if (refused && why) {
            *why = systemRefusal(refused, pathOf(dir, name));
        }
        if (refused) {
            ::close(fd);
            errno = refused;
            return -1;
        }
        // The flag is taken away again where the caller did not ask for it, so later reads and
        // writes wait as usual. A failing fcntl is ignored.
        if (!(flags & O_NONBLOCK))
            (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
}

int open(const QString &path, int flags, mode_t mode, Refusal *why, unsigned how)
{
    QByteArray leaf;
    const Folder in = folderOf(path, &leaf, why);
    if (!in) {
        // A refusal such as OthersLink carries no system error, and why may be null, so EPERM is
        // used then.
        errno = why && why->error ? why->error : EPERM;
        return -1;
    }
    return openAt(in, leaf, flags, mode, why, how);
}

int openOrRaise(const QString &path, int flags, mode_t mode, unsigned how)
{
    Refusal why;
    const int fd = open(path, flags, mode, &why, how);
    // raise does not return, so only a successful descriptor is returned.
    if (fd < 0)
        why.raise();
    return fd;
}

}   // namespace vnt::door
