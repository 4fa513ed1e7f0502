// A folder on a file system whose locks stay on the computer that takes them (a share through FUSE
// such as sshfs or smbnetfs, NFS without its lock service, SMB with byte-range locks off, 9p):
// every lock the program and the database engine take there holds against the sessions of the
// same computer, never against another computer's. Such a folder is worked in from one computer
// at a time: the computer whose runs work there keeps its mark in it, made only where none is, and
// a run of another computer meets that mark before it writes anything there. A mark belongs to the
// computer's mount of the share, since each mount of it keeps locks of its own.
//
// A mark is a folder ".vnt-computer" holding one file named after the token of the run that made
// it, which says which computer and mount that is. It is made whole beside its name and renamed
// onto it, which a share does only where no mark is (or an empty one), so that it appears whole or
// not at all; it is removed by its file's name, then its folder only while empty, so that a removal
// never meets a mark made anew, whose file has another name. An earlier version's mark was a file
// of that name.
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
    QByteArray token;           // the name of its file in the mark; empty for an earlier version's mark
    bool whole = true;          // false where what has the mark's name cannot be told (no removal then)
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
    // Raises what error() tells: a mark this user may not read, named with its owner, a mark that
    // was another at every look, or the folder that takes no mark, with the cause.
    [[noreturn]] void raiseError() const;
    QString folder() const { return folder_; }
    // The file system's type where it keeps its locks on each computer, else empty.
    QString fileSystem() const { return fileSystem_; }

    // The box that names the folder, the other computer and why a run cannot work there now; with
    // the question whether to remove that computer's mark when the user can answer it.
    QString refusal(bool question) const;
    // Removes the other computer's mark the user said is left over, while it is still the one read.
    // False where it stays (written anew meanwhile, or what has its name is no mark to tell).
    static bool removeMark(const OtherComputer &other);

    // Whether the mark this run made or joined is still the folder's (true where the folder needs
    // none): a user of another computer who said the program had ended here removed it, and that
    // computer may work there now.
    bool stillMarked() const;
    // The text that tells that the folder is no longer this computer's, naming who has it now.
    QString takenText() const;
    // The share this run joined the folder through is mounted there no more (it went, or was
    // mounted anew under the run): nothing the run opened there before reaches the share now.
    bool mountedAnew() const;

private:
    enum class Step { Done, Again };
    // This run's own mark, made whole and put in its place where none is.
    Step makeMark(const QByteArray &ours);
    // Whether a refusal to make the mark ends the look at the folder (a folder that takes nothing
    // is joined without a mark; another cause is error()); false where a mark may be there.
    bool markRefused(int error);
    // The mark that is there: joined where it is this computer's mount's and a process of its run
    // goes on, removed where none does, taken over where its run provably ended, else another
    // computer's.
    Step meetMark(const QByteArray &ours, const ThisComputer &me);
    Step joinMark(const OtherComputer &seen);
    void leave();
    QString folder_;
    QString fileSystem_;
    QString mark_;
    QString unreadable_;   // what of the mark this user may not read
    QByteArray mount_;     // the mount's number and device as the run joined the folder through it
    QByteArray token_;     // the run's token, which its mark's file and its lock are named after
    QByteArray content_;   // what the mark said when this run made or joined it: only that is removed
    int folderFd_ = -1;    // the folder, as the run joined it
    int runFd_ = -1;       // held shared by every process of this computer's run in the folder
    int error_ = 0;
    std::optional<OtherComputer> other_;
};

// A folder's mount as the program sees it, the computer it runs on, and the rename that puts a mark
// in its place where none is; for tests, which replace them (the mount table's text in the form of
// /proc/self/mountinfo). Returns the ones replaced.
struct ThisComputer {
    QString host;
    QByteArray machine;   // the machine's id
    QByteArray boot;      // the id of the machine's current boot
    QByteArray spaces;    // the mount and process namespaces the run sees the machine through
};
struct ShareLook {
    std::function<QByteArray()> mountTable;
    std::function<ThisComputer()> computer;
    // renameat of the mark made whole onto its name; a share may refuse it for a mark that is
    // there as it refuses what it does not allow (sshfs: EPERM).
    std::function<int(int folder, const char *from, const char *to)> placeMark;
    // Called at each point of making, joining and removing a mark where a kill, or another
    // computer's run, would meet the folder in another state.
    std::function<void(const char *point)> markPoint;
    // A local folder every user of the machine can make files in, where the processes of a run
    // hold its lock (/dev/shm where empty).
    QString runs;
};
ShareLook setShareLook(ShareLook look);

// The type of the file system the folder lies on where its locks stay on each computer (the mount
// named by its options too: "nfs, nolock"), else empty.
QString locksStayOnComputer(const QString &folder);

}   // namespace vnt
