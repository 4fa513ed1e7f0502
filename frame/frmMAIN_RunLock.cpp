// The run's lock beside the working copy: one run per user and project. A lock nobody can
// hold any more is taken over; one of another machine is left to the user; one this user may
// not read, that no run of this computer holds, is named with its owner; a folder that
// takes no file is named, and so is a full disk under it, because the run cannot go on without
// its lock. And the run's place in each folder it writes whose locks stay on each computer.
#include "frame/frmMAIN.h"

#include "frame/FrameRules.h"
#include "frame/frmMAIN_Shared.h"
#include "platform/FailureTexts.h"
#include "platform/LinkOwners.h"
#include "platform/NotAFile.h"
#include "platform/RunLock.h"
#include "platform/ScratchFile.h"
#include "platform/fso.h"
#include "platform/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vnt {

using namespace frmmain_shared;

namespace {

struct LockHolder {
    bool readable = false;   // a process id, a program and a machine could be read
    bool here = true;        // the machine named is this one (or none is named)
    QString host;
    QByteArray machine;
    qint64 pid = 0;
};

// The process of this machine the lock names has ended.
bool processGone(const LockHolder &h) { return h.pid > 0 && ::kill(pid_t(h.pid), 0) != 0 && errno == ESRCH; }

// Who holds the lock, as the lock file says. The machine is told by its id where the file
// carries one, as the lock itself judges it: a renamed machine is still this one.
LockHolder lockHolder(const RunLock &lock)
{
    LockHolder h;
    QString program;
    h.readable = lock.getLockInfo(&h.pid, &h.host, &program, &h.machine);
    if (!h.readable)
        return h;
    h.here = h.host.isEmpty() || h.host == QSysInfo::machineHostName();
    const QByteArray ours = QSysInfo::machineUniqueId();
    if (!h.machine.isEmpty() && !ours.isEmpty())
        h.here = h.machine == ours;
    return h;
}

// Whether this user may read the lock at path (root may read any); only a refusal of access
// counts: a file gone meanwhile is left to the toolkit's next try.
bool lockReadableByThisUser(const QString &path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), R_OK, AT_EACCESS) == 0
           || (errno != EACCES && errno != EPERM);
}

} // namespace

bool frmMAIN::refuseUnreadableLock(const QString &path)
{
    // Neither held by a run of this computer, nor one the toolkit could look at or remove: who
    // made it cannot be told, and the start goes no further than telling so.
    const QString text =
        texts::accessRefused(QStringLiteral("die Sperre"), QStringLiteral("the lock"), path, true)
        + (sprache_ == 1 ? QStringLiteral("\nWhether project %1 is open in another run of the program cannot be told "
                                          "from it; no run on this computer holds it. If the project is open nowhere, "
                                          "remove the lock (or have its owner make it readable) and start the program "
                                          "again.")
                               .arg(projekt_)
                         : u("\nOb das Projekt %1 in einem anderen Programmlauf geöffnet ist, lässt sich daran nicht "
                             "erkennen; kein Programmlauf auf diesem Rechner hält sie. Ist das Projekt nirgends "
                             "geöffnet, entfernen Sie die Sperre (oder lassen Sie sie von ihrem Eigentümer lesbar "
                             "machen), und starten Sie das Programm erneut.")
                               .arg(projekt_));
    ui::MsgBox(text, ui::vbOKOnly | ui::vbExclamation, title());
    return false;
}

bool frmMAIN::takeRunLock(const QString &working)
{
    const QString folder = QFileInfo(working).absolutePath();
    // The lock, the working copy and its journals are all made and removed there: a folder
    // that refuses them would let the run go on without its lock, or fail at the first write.
    if (!userFolderWritable(folder))
        return false;
    const QString path = runLockPath(working);
    // The toolkit reads a lock it finds to learn its holder: a named pipe there would hold that
    // read for good, and whatever else is no file is no lock either.
    if (const QString inTheWay = notAFileText(path, true); !inTheWay.isEmpty()) {
        ui::MsgBox(inTheWay, ui::vbOKOnly | ui::vbExclamation, title());
        return false;
    }
    // A run holds its lock for hours: only a lock whose process is gone counts as left over.
    auto lock = std::make_unique<RunLock>(path);
    if (!lock->tryLock() && lock->error() == RunLock::LockFailedError) {
        const LockHolder holder = lockHolder(*lock);
        // A holder nobody can name was never a run's: a process still writing a lock it just
        // made holds it, and the removal leaves that one alone.
        if (!holder.readable && lock->removeStaleLockFile())
            lock->tryLock();
        else if (!holder.readable && !lockReadableByThisUser(path) && !lockedOnThisComputer(path))
            return refuseUnreadableLock(path);
        else if (holder.readable && !holder.here) {
            if (!foreignLockMayGo(path, holder.host))
                return false;
            // a lock still held there (where the file system tells) stays, and so is reported
            if (lock->removeStaleLockFile())
                lock->tryLock();
        } else if (holder.readable && processGone(holder) && removeIfUnheld(path)) {
            // The lock of an ended run that the toolkit could not remove: a share that removes no
            // file while it is open, as the toolkit holds it for the removal, keeps it otherwise.
            lock->tryLock();
        }
    }
    if (lock->isLocked()) {
        runLock_ = std::move(lock);
        return true;
    }
    // A lock file that cannot be written, where the probe a moment ago could: asked again why.
    if (lock->error() != RunLock::LockFailedError)
        return refuseUserFolder(folder, folderWriteError(folder));
    // The other run has the working copy open: a second run must neither replace it nor
    // delete it, nor offer its changes as those of an interrupted run.
    ui::MsgBox(sprache_ == 1 ? QStringLiteral("Project ") + projekt_ + QStringLiteral(" is already open in another run of the program!")
                             : QStringLiteral("Das Projekt ") + projekt_ + u(" ist bereits in einem anderen Programmlauf geöffnet!"),
               ui::vbOKOnly | ui::vbExclamation, title());
    return false;
}

PathRefusal frmMAIN::filesRefusal() const
{
    // Looked at before anything is made there: a folder not there yet is made the user's own.
    const QString own = userFolderPath();
    if (PathRefusal refused = refusedOwnFolder(own))
        return refused;
    const QString working = own + QLatin1Char('/') + title() + QStringLiteral(".mdb");
    for (const QString &path : {working, compactionFilePath(working), projectDatabase()})
        if (PathRefusal refused = refusedLink(path))
            return refused;
    return refusedSecondName(projectDatabase(), working);
}

bool frmMAIN::filesOwn(const QString &boxTitle)
{
    const PathRefusal refused = filesRefusal();
    if (refused)
        ui::MsgBox(refused.text(), ui::vbOKOnly | ui::vbExclamation, boxTitle);
    return !refused;
}

bool frmMAIN::userFolderWritable(const QString &folder)
{
    // A file made, written and removed again: the folder's mode bits alone do not tell what a
    // read-only mount, an access list or the user the run belongs to allow.
    const int error = folderWriteError(folder);
    return error == 0 || refuseUserFolder(folder, error);
}

bool frmMAIN::refuseUserFolder(const QString &folder, int error)
{
    // A full disk is no fault of the folder: the user makes room, not changes its rights.
    const bool english = sprache_ == 1, full = error == ENOSPC || error == EDQUOT;
    QString text;
    if (full)
        text = english ? QStringLiteral("The disk of folder ") + folder + QStringLiteral(" is full!\n")
                       : u("Der Datenträger mit dem Ordner ") + folder + QStringLiteral(" ist voll!\n");
    else
        text = english ? QStringLiteral("The folder ") + folder + QStringLiteral(" cannot be written to!\n")
                       : QStringLiteral("In den Ordner ") + folder + u(" kann nicht geschrieben werden!\n");
    text += english ? QStringLiteral("The program keeps the working copy of the project and its lock there: ")
                    : u("Das Programm legt dort die Arbeitskopie des Projekts und ihre Sperre an: ");
    if (full)
        text += english ? QStringLiteral("make room there and start the program again.")
                        : u("schaffen Sie dort Platz, und starten Sie das Programm erneut.");
    else
        text += english ? QStringLiteral("the folder must be writable.") : u("der Ordner muss beschreibbar sein.");
    ui::MsgBox(text, ui::vbOKOnly | ui::vbExclamation, title());
    return false;
}

bool frmMAIN::joinSharedFolder(const QString &folder)
{
    for (;;) {
        SharedFolder shared(folder);
        if (shared.error())
            shared.raiseError();
        if (shared.joined()) {
            sharedFolders_.push_back(std::move(shared));
            return true;
        }
        // The user has said the program ended on that computer: its marks in the other folders
        // of the installation go without a question each.
        const QByteArray who = shared.other()->computer();
        const bool ended = !who.isEmpty() && endedComputers_.contains(who);
        if (!ended
            && ui::MsgBox(shared.refusal(true), ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, title())
                   != ui::vbYes)
            return false;
        endedComputers_ << who;
        // A mark the share still holds open, or one made anew meanwhile, is not left over.
        if (!SharedFolder::removeMark(*shared.other())) {
            ui::MsgBox(shared.refusal(false), ui::vbOKOnly | ui::vbExclamation, title());
            return false;
        }
    }
}

QString frmMAIN::shareMountedAnew() const
{
    for (const SharedFolder &shared : sharedFolders_)
        if (shared.mountedAnew())
            return shared.folder();
    return {};
}

QString frmMAIN::remountedText(const QString &folder, bool atTheEnd) const
{
    const bool en = sprache_ == 1;
    const QString text =
        en ? QStringLiteral("The share with the folder %1 was mounted anew, or is no longer mounted, while the program "
                            "ran: what the program had opened there no longer reaches it, and nothing can be saved "
                            "there in this run.\nYour changes are not lost: they stay in the working copy %2, and the "
                            "next start offers them.")
           : u("Die Freigabe mit dem Ordner %1 wurde während dieses Programmlaufs neu eingebunden, oder sie ist nicht "
               "mehr eingebunden: was das Programm dort geöffnet hatte, erreicht sie nicht mehr, und in diesem "
               "Programmlauf lässt sich dort nichts mehr speichern.\nIhre Änderungen gehen nicht verloren: sie bleiben "
               "in der Arbeitskopie %2, und der nächste Start bietet sie an.");
    const QString end = atTheEnd ? QString()
                        : en     ? QStringLiteral(" End the program and start it again.")
                                 : u(" Beenden Sie das Programm, und starten Sie es erneut.");
    return text.arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(XMDBPFAD())) + end;
}

std::optional<VbError> frmMAIN::shareRefusal() const
{
    if (const QString folder = shareMountedAnew(); !folder.isEmpty())
        return VbError(err::PathFileAccessError, remountedText(folder, false));
    const QString project = projektspfad_ + QLatin1Char('/') + projekt_;
    for (const SharedFolder &shared : sharedFolders_)
        if (shared.folder() == project && !shared.stillMarked())
            return VbError(err::PathFileAccessError,
                           shared.takenText()
                               + (sprache_ == 1
                                      ? QStringLiteral("\nThe project was not saved; your changes stay in the "
                                                       "working copy. End the program here: the next start "
                                                       "offers them once the program has ended on the other "
                                                       "computer.")
                                      : u("\nDas Projekt wurde nicht gespeichert; Ihre Änderungen bleiben in der "
                                          "Arbeitskopie. Beenden Sie das Programm hier: der nächste Start bietet "
                                          "sie an, sobald das Programm auf dem anderen Rechner beendet ist.")));
    return std::nullopt;
}

bool frmMAIN::foreignLockMayGo(const QString &file, const QString &host)
{
    const QString question =
        sprache_ == 1 ? QStringLiteral("Project ") + projekt_ + QStringLiteral(" is open in a run of the program on computer ") + host
                            + QStringLiteral(".\nWhether that run still goes on cannot be checked from here. If the program has ended there, ")
                            + QStringLiteral("its lock ") + file + QStringLiteral(" can be removed.\n\nRemove the lock and go on?")
                      : QStringLiteral("Das Projekt ") + projekt_ + u(" ist in einem Programmlauf auf dem Rechner ") + host
                            + u(" geöffnet.\nOb dieser Lauf noch besteht, lässt sich von hier aus nicht prüfen. Ist das Programm dort beendet, ")
                            + u("kann seine Sperre ") + file + u(" aufgehoben werden.\n\nSperre aufheben und fortfahren?");
    return ui::MsgBox(question, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, title()) == ui::vbYes;
}

} // namespace vnt
