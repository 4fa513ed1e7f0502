// What the source files of SharedFolder share: the mount a folder lies on, the computer the run
// believes it runs on, what a mark says, and the lock the processes of a run hold.
#pragma once

#include "SharedFolder.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vnt::shared_folder {

ShareLook &look();
// A descriptor of its own of the folder at path, walked to through the door (another user's link
// on the way is not followed): -1 with errno where it cannot be had.
int openFolder(const QString &path);
// Tells the test at this point of making, joining or removing a mark, where it steps in.
inline void point(const char *what)
{
    // A copy: the test's step may replace the look meanwhile.
    if (const auto step = look().markPoint)
        step(what);
}

struct Mount {
    QString point, type, source, options;
    QByteArray id;       // the mount's own number: a share mounted anew has another
    QByteArray device;   // "major:minor"
};

// The mount the folder lies on: the last of those mounted at the longest part of its path.
std::optional<Mount> mountOf(const QString &folder);
// Where the kernel keeps the locks of the file system on this computer alone.
bool locksStay(const Mount &m);
ThisComputer thisComputer();
QByteArray deviceOf(const QString &folder);

inline const char kMarkName[] = ".vnt-computer";

// What has the mark's name in a folder.
struct Seen {
    enum Kind {
        Gone,         // nothing
        Empty,        // the mark's folder with no file in it: a removal stopped between its steps
        Mark,         // a mark, whole or not (mark.whole)
        Unreadable,   // what this user may not read (what), or a folder that cannot be read (error)
    } kind = Gone;
    OtherComputer mark;
    int error = 0;
    QString what;
};
// What has the mark's name in the folder open on folder (markPath its path, for the texts).
Seen lookAtMark(int folder, const QString &markPath);
// Makes the mark saying content whole under a scratch name of its token's: 0, or errno.
int makeMarkAside(int folder, const QString &folderPath, const QByteArray &token, const QByteArray &content);
// Renames the mark made whole onto its name, which a share does only where no mark (or an empty
// one) is: 0, or -1 with errno.
int placeMark(int folder, const QByteArray &token);
// Removes the mark made aside under its token's scratch name.
void removeMarkAside(int folder, const QByteArray &token);
void removeEmptyMark(int folder);
// Removes the mark seen while it still says what was read: false where it stays.
bool removeSeen(int folder, const OtherComputer &seen);
// Removes what stopped makings and an earlier version's stopped removals left in the folder.
void clearLeftovers(int folder);

// What a mark says, one "key=value" a line.
QByteArray field(const QByteArray &content, const char *key);
// A token a run names its mark and its lock after: hexadecimal digits, 32 at most.
bool isToken(const QByteArray &name);

// When the process started, in the kernel's ticks since boot; empty where it cannot be read.
QByteArray processStart(qint64 pid);
// The process a mark names has ended: none has its id, or the one that has is another.
bool processEnded(const QByteArray &pidText, const QByteArray &start);

// The lock of a run, named after its mark's token, that every process of the run holds shared
// while it works in the folder. Only a process that holds it alone removes it, so that a name
// with no lock under it proves that no process holds one.
enum class RunLock {
    Held,          // held shared from now on
    HeldAlone,     // a process holds it alone: the run's mark is being removed, or it is none of ours
    Unusable,      // what has its name is no lock a run made (a link, a pipe, a folder, unreadable)
    Unavailable,   // no lock there (where none was to be made), or no folder for the runs' locks
};
RunLock holdRun(const QByteArray &token, bool make, int *fd);
// The run's lock held alone, where it is there and no process holds it; -1 otherwise.
int holdRunAlone(const QByteArray &token);
// A process of this computer holds the run's lock.
bool runGoesOn(const QByteArray &token);
// Removes the run's lock where no process of the run holds it any more, while its name still
// leads to it.
void dropRunLock(int fd, const QByteArray &token);
// Removes the locks of this user's runs that did not end cleanly: those no process holds. Another
// user's file there is left as it is, and nothing there is followed or waited on.
void clearEndedRuns();
// A mark of this very computer, its boot and namespaces, made by a run none of whose processes
// goes on.
bool provenEnded(const QByteArray &content, const ThisComputer &me);

}   // namespace vnt::shared_folder
