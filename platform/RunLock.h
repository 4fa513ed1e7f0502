// The run's lock beside the working copy: one run per user and project. A file made under its name
// only where nothing has that name, locked as long as the run lives and removed at its end, which
// names the process, the program, the computer and its boot; written and read as the toolkit's lock
// files are, so that runs of earlier versions of the program and this one keep each other out. It
// is made, read and removed through the door, in the folder walked to once: another user's link,
// pipe or folder at its name is neither followed nor waited on.
#pragma once

#include "platform/door/Door.h"

#include <QString>

namespace vnt {

class RunLock {
public:
    enum Error { NoError, LockFailedError, PermissionError, UnknownError };

    explicit RunLock(QString path);
    ~RunLock();   // removes the lock this object made
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

    // Makes the lock where nothing has its name; false with error() otherwise (LockFailedError:
    // another lock is there).
    bool tryLock();
    bool isLocked() const { return fd_ >= 0; }
    Error error() const { return error_; }
    // What the lock at the name says of its holder (the computer by its id, where it says one):
    // false where it says nothing readable.
    bool getLockInfo(qint64 *pid, QString *host, QString *program, QByteArray *machine = nullptr) const;
    // Removes the lock at the name where no process holds it: true where it went.
    bool removeStaleLockFile();

private:
    QString path_;
    int fd_ = -1;
    door::Folder folder_;
    QByteArray leaf_;
    Error error_ = NoError;
};

// Whether a process of this computer holds a lock on the regular file at path, as the kernel lists
// every lock: told without opening the file, which this user may not be allowed to. False where
// the list cannot be read.
bool lockedOnThisComputer(const QString &path);

}   // namespace vnt
