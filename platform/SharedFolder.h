// A folder on a file system whose locks stay on the computer that takes them (a share through FUSE
// such as sshfs or smbnetfs, NFS without its lock service, SMB with byte-range locks off, 9p):
// every lock the program and the database engine take there holds against the sessions of the
// same computer, never against another computer's. Such a folder is worked in from one computer
// at a time: the computer whose runs work there keeps its mark in it (".vnt-computer"), made only
// where none is, and a run of another computer meets that mark before it writes anything there. A
// mark belongs to the computer's mount of the share, since each mount of it keeps locks of its own.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace vnt {

struct ThisComputer;

// The mark of the computer that works in a folder, as read.
struct OtherComputer {
    QString host;               // the computer's name as the mark gives it; empty where it gives none
    bool thisMachine = false;   // this very computer in its current boot, through another mount of the share
    QString mount;              // the share and where that computer mounted it, as the mark gives it
    QString mark;               // the mark's path
    QByteArray content;         // the mark as read: only that very mark is removed
    // The computer's mount of the share, as its mark in every folder names it; empty where the
    // mark names none.
    QByteArray computer() const;
};

// This run's place in a folder, held while the object lives.
class SharedFolder {
public:
    // Nothing to do where the folder's locks reach every computer. Otherwise this computer's mark
    // is made there, or joined where another run of this computer's mount made it; where another
    // computer's is there, the run stays out (other()). Only a mark this very computer made in
    // this boot and mount namespace, through another mount, whose run provably ended is taken
    // over without the user: a cloned machine id, a container and a mount gone for a moment are
    // another computer's until the user says otherwise.
    explicit SharedFolder(const QString &folder);
    ~SharedFolder();
    SharedFolder(SharedFolder &&other) noexcept;
    SharedFolder &operator=(SharedFolder &&other) noexcept;
    SharedFolder(const SharedFolder &) = delete;
    SharedFolder &operator=(const SharedFolder &) = delete;

    // The run may work in the folder.
    bool joined() const { return !other_ && error_ == 0; }
    const std::optional<OtherComputer> &other() const { return other_; }
    // The system's error why the mark could not be made; a folder this user cannot write into at
    // all takes nothing from this run, and is joined without a mark.
    int error() const { return error_; }
    // Raises what error() tells: a mark this user may not read, named with its owner, or the
    // folder that takes no mark, with the cause.
    [[noreturn]] void raiseError() const;
    QString folder() const { return folder_; }
    // The file system's type where it keeps its locks on each computer, else empty.
    QString fileSystem() const { return fileSystem_; }

    // The box that names the folder, the other computer and why a run cannot work there now; with
    // the question whether to remove that computer's mark when the user can answer it.
    QString refusal(bool question) const;
    // Removes the other computer's mark the user said is left over, while it is still the one read.
    // False where it stays (held open by the share, or written anew meanwhile).
    static bool removeMark(const OtherComputer &other);

private:
    enum class Meeting { Done, Again };
    // This run's own mark, made where none is; false with errno where none was made.
    bool makeMark(const QByteArray &ours);
    // Whether a refusal to make the mark ends the look at the folder (a folder that takes nothing
    // is joined without a mark; another cause is error()); false where a mark is there.
    bool markRefused(int error);
    // The mark that is there: joined where it is this computer's mount's, taken over where its
    // run provably ended, else another computer's.
    Meeting meetMark(const QByteArray &ours, const ThisComputer &me, int attempt);
    void leave();
    QString folder_;
    QString fileSystem_;
    QString mark_;
    QByteArray content_;   // what the mark said when this run made or joined it: only that is removed
    int fd_ = -1;
    int runFd_ = -1;   // held shared by every process of this computer's run in the folder
    int error_ = 0;
    bool markUnreadable_ = false;
    std::optional<OtherComputer> other_;
};

// A folder's mount as the program sees it, the computer it runs on, and the making of a mark
// where none is (open with O_CREAT | O_EXCL); for tests, which replace them (the mount table's
// text in the form of /proc/self/mountinfo). Returns the ones replaced.
struct ThisComputer {
    QString host;
    QByteArray machine;   // the machine's id
    QByteArray boot;      // the id of the machine's current boot
    QByteArray spaces;    // the mount and process namespaces the run sees the machine through
};
struct ShareLook {
    std::function<QByteArray()> mountTable;
    std::function<ThisComputer()> computer;
    std::function<int(const char *path)> makeMark;
    // A local folder every user of the machine can make files in, where the processes of a run
    // hold its lock (/dev/shm where empty).
    QString runs;
};
ShareLook setShareLook(ShareLook look);

// The type of the file system the folder lies on where its locks stay on each computer (the mount
// named by its options too: "nfs, nolock"), else empty.
QString locksStayOnComputer(const QString &folder);

}   // namespace vnt
