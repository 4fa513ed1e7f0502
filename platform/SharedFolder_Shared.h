// What the source files of SharedFolder share: the mount a folder lies on, the computer the run
// believes it runs on, what a mark says, and the lock the processes of a run hold.
#pragma once

#include "SharedFolder.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vnt::shared_folder {

ShareLook &look();

struct Mount {
    QString point, type, source, options;
    QByteArray device;   // "major:minor"
};

// The mount the folder lies on: the last of those mounted at the longest part of its path.
std::optional<Mount> mountOf(const QString &folder);
// Where the kernel keeps the locks of the file system on this computer alone.
bool locksStay(const Mount &m);
ThisComputer thisComputer();
QByteArray deviceOf(const QString &folder);

// What a mark says, one "key=value" a line.
QByteArray field(const QByteArray &content, const char *key);

// When the process started, in the kernel's ticks since boot; empty where it cannot be read.
QByteArray processStart(qint64 pid);
// The lock of a run, named after its mark's token; empty where the token is none the run made.
QByteArray runLockPath(const QByteArray &made);
int openRunLock(const QByteArray &path, bool make);
// Takes the run's lock shared; -1 with EWOULDBLOCK where a run taking over the mark holds it
// alone past a moment, -1 with another error where there is no lock to take.
int holdRun(const QByteArray &made);
// Removes the run's lock where no process of the run holds it any more.
void dropRunLock(int fd, const QByteArray &made);
// A mark of this very computer, its boot and namespaces, made by a run none of whose processes
// goes on.
bool provenEnded(const QByteArray &content, const ThisComputer &me);

}   // namespace vnt::shared_folder
