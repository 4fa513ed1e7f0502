// One computer at a time in a folder whose locks stay on each computer: the mark of the computer
// that works there, made, joined, taken over and removed.
#include "SharedFolder.h"
#include "ScratchFile.h"
#include "SharedFolder_Shared.h"
#include "fso.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vnt {

namespace shared_folder {

// What a mark says, one "key=value" a line.
QByteArray field(const QByteArray &content, const char *key)
{
    const QByteArray start = QByteArray(key) + '=';
    for (const QByteArray &line : content.split('\n'))
        if (line.startsWith(start))
            return line.mid(start.size());
    return {};
}

}   // namespace shared_folder

using namespace shared_folder;

QByteArray OtherComputer::computer() const
{
    if (field(content, "machine").isEmpty())
        return {};
    return field(content, "machine") + '\n' + field(content, "boot") + '\n' + field(content, "device");
}

SharedFolder::SharedFolder(const QString &folder) : folder_(folder)
{
    const std::optional<Mount> mount = mountOf(folder);
    if (!mount || !locksStay(*mount))
        return;
    fileSystem_ = mount->type;
    mount_ = mount->id + ' ' + mount->device;
    mark_ = QDir(folder).filePath(QString::fromLatin1(kMarkName));
    folderFd_ = openFolder(folder);
    if (folderFd_ < 0) {
        error_ = errno;
        return;
    }
    const ThisComputer me = thisComputer();
    const QByteArray ours = "host=" + me.host.toUtf8() + "\nmachine=" + me.machine + "\nboot=" + me.boot
                            + "\ndevice=" + deviceOf(folder) + "\nmount=" + QFile::encodeName(mount->source) + " on "
                            + QFile::encodeName(mount->point) + "\nspaces=" + me.spaces + '\n';
    clearLeftovers(folderFd_);
    // One mark a folder, made only where none is: the server alone decides that, whatever the
    // computer's own view of the folder still shows. The runs of the computer that made it share
    // it, each holding its run's lock shared; the one that leaves it last removes it. Each look
    // that finds the folder changed meanwhile looks again, a bounded number of times.
    for (int attempt = 0; attempt < 40; ++attempt)
        if (meetMark(ours, me) == Step::Done)
            return;
    error_ = EAGAIN;
}

SharedFolder::Step SharedFolder::meetMark(const QByteArray &ours, const ThisComputer &me)
{
    const Seen seen = lookAtMark(folderFd_, mark_);
    switch (seen.kind) {
    case Seen::Gone: return makeMark(ours);
    case Seen::Empty:
        // A removal stopped between its steps, or about to end: no mark.
        removeEmptyMark(folderFd_);
        return Step::Again;
    case Seen::Unreadable:
        // A mark this user may not read still keeps this run out: it may be another
        // computer's, and nobody here can tell.
        error_ = seen.error;
        if (error_ == EACCES || error_ == EPERM)
            unreadable_ = seen.what;
        return Step::Done;
    case Seen::Mark: break;
    }
    OtherComputer o = seen.mark;
    o.mark = mark_;
    if (o.whole && !o.token.isEmpty() && o.content.startsWith(ours))
        return joinMark(o);
    o.thisMachine = !me.machine.isEmpty() && !me.boot.isEmpty() && field(o.content, "machine") == me.machine
                    && field(o.content, "host") == me.host.toUtf8() && field(o.content, "boot") == me.boot;
    // Taken over while no process of that run can take up its lock: one that still holds it
    // keeps the mark, and so does one about to join it.
    if (o.whole && provenEnded(o.content, me)) {
        const QByteArray token = o.token.isEmpty() ? field(o.content, "made") : o.token;
        const int run = holdRunAlone(token);
        const bool removed = run >= 0 && removeSeen(folderFd_, o);
        if (removed)
            dropRunLock(run, token);
        if (run >= 0)
            ::close(run);
        if (removed)
            return Step::Again;
    }
    other_ = o;
    return Step::Done;
}

SharedFolder::Step SharedFolder::joinMark(const OtherComputer &seen)
{
    int run = -1;
    const RunLock lock = holdRun(seen.token, true, &run);
    if (lock == RunLock::HeldAlone || lock == RunLock::Unusable) {
        // Every process of a run holds its lock shared while it works here: a lock held alone is
        // being removed with its mark, or was never one of a run's, and what has the lock's name
        // but is no lock (a link, a pipe, another user's unreadable file) is nobody's run either.
        // No process of this mark's run goes on: the mark goes, and this run makes its own.
        removeSeen(folderFd_, seen);
        return Step::Again;
    }
    point("joining");
    // One of the run's processes from now on, unless its last one removed the mark meanwhile.
    const Seen now = lookAtMark(folderFd_, mark_);
    if (now.kind == Seen::Mark && now.mark.token == seen.token && now.mark.content == seen.content) {
        runFd_ = run;
        token_ = seen.token;
        content_ = seen.content;
        return Step::Done;
    }
    if (run >= 0) {
        dropRunLock(run, seen.token);
        ::close(run);
    }
    return Step::Again;
}

SharedFolder::Step SharedFolder::makeMark(const QByteArray &ours)
{
    // The run's lock is held before its mark can be seen, so that no run joining it finds it free.
    const QByteArray token = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    int run = -1;
    const RunLock lock = holdRun(token, true, &run);
    if (lock == RunLock::HeldAlone || lock == RunLock::Unusable)
        return Step::Again;
    const auto drop = [&] {
        if (run >= 0) {
            dropRunLock(run, token);
            ::close(std::exchange(run, -1));
        }
    };
    const QByteArray content = ours + "pid=" + QByteArray::number(::getpid()) + "\nstart=" + processStart(::getpid())
                               + "\nmade=" + token + '\n';
    if (const int made = makeMarkAside(folderFd_, folder_, token, content); made != 0) {
        removeMarkAside(folderFd_, token);
        drop();
        return markRefused(made) ? Step::Done : Step::Again;
    }
    point("written");
    if (placeMark(folderFd_, token) != 0) {
        // A mark there: a share may say so as it refuses what it does not allow.
        const int refused = errno;
        removeMarkAside(folderFd_, token);
        drop();
        // ENOENT: its scratch was cleared by a start that took it for a stopped making.
        const bool there = refused == EEXIST || refused == ENOTEMPTY || refused == ENOTDIR || refused == ENOENT;
        return !there && markRefused(refused) ? Step::Done : Step::Again;
    }
    point("placed");
    const Seen now = lookAtMark(folderFd_, mark_);
    if (now.kind == Seen::Mark && now.mark.token == token && now.mark.content == content) {
        runFd_ = run;
        token_ = token;
        content_ = content;
        return Step::Done;
    }
    // Emptied before it was placed, by a start that cleared what it took for a stopped making.
    if (now.kind == Seen::Empty)
        removeEmptyMark(folderFd_);
    drop();
    return Step::Again;
}

bool SharedFolder::markRefused(int refused)
{
    // A share may refuse to make what is there as it refuses what it does not allow (sshfs:
    // EPERM): only a folder that takes nothing at all is one this user cannot write into, so that
    // nothing written there goes unprotected.
    const auto noWrite = [](int error) { return error == EACCES || error == EPERM || error == EROFS; };
    if (noWrite(refused)) {
        const int probe = folderWriteError(folder_);
        if (noWrite(probe))
            return true;
        error_ = probe;
        return probe != 0;
    }
    if (refused != EEXIST)
        error_ = refused;
    return refused != EEXIST;
}

SharedFolder::~SharedFolder() { leave(); }

SharedFolder::SharedFolder(SharedFolder &&o) noexcept { *this = std::move(o); }

SharedFolder &SharedFolder::operator=(SharedFolder &&o) noexcept
{
    if (this != &o) {
        leave();
        folder_ = std::move(o.folder_);
        fileSystem_ = std::move(o.fileSystem_);
        mark_ = std::move(o.mark_);
        unreadable_ = std::move(o.unreadable_);
        mount_ = std::move(o.mount_);
        token_ = std::move(o.token_);
        content_ = std::move(o.content_);
        folderFd_ = std::exchange(o.folderFd_, -1);
        runFd_ = std::exchange(o.runFd_, -1);
        error_ = o.error_;
        other_ = std::move(o.other_);
    }
    return *this;
}

void SharedFolder::leave()
{
    if (runFd_ >= 0) {
        // The last of the run's processes removes the mark, while it still says what this run made
        // or joined; the others leave it to the rest. Where the share was mounted anew under the
        // run, it is reached through the folder's name.
        if (::flock(runFd_, LOCK_EX | LOCK_NB) == 0) {
            OtherComputer own;
            own.token = token_;
            own.content = content_;
            if (!removeSeen(folderFd_, own)) {
                const int now = openFolder(folder_);
                if (now >= 0) {
                    removeSeen(now, own);
                    ::close(now);
                }
            }
            dropRunLock(runFd_, token_);
        }
        ::close(std::exchange(runFd_, -1));
        clearEndedRuns();
    }
    if (folderFd_ >= 0)
        ::close(std::exchange(folderFd_, -1));
}

bool SharedFolder::removeMark(const OtherComputer &other)
{
    const int folder = openFolder(QFileInfo(other.mark).path());
    if (folder < 0)
        return false;
    const bool removed = removeSeen(folder, other);
    ::close(folder);
    return removed;
}

bool SharedFolder::stillMarked() const
{
    if (token_.isEmpty())
        return true;
    const Seen now = lookAtMark(folderFd_, mark_);
    return now.kind == Seen::Mark && now.mark.token == token_ && now.mark.content == content_;
}

bool SharedFolder::mountedAnew() const
{
    if (mount_.isEmpty())
        return false;
    struct stat st {};
    if (folderFd_ >= 0 && ::fstat(folderFd_, &st) != 0)
        return true;
    const std::optional<Mount> now = mountOf(folder_);
    return !now || now->id + ' ' + now->device != mount_;
}

}   // namespace vnt
