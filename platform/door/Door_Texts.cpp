// The door's words: what lies in the way, what it is and whose, and what to do, in the run's
// language; and the run-time error each refusal is raised as.
#include "platform/door/Door_Shared.h"

#include "platform/ClosedFolder.h"
#include "platform/NotAFile.h"
#include "platform/errors.h"
#include "platform/system.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace vnt {

namespace {

QString kindOf(mode_t mode, bool en)
{
    if (S_ISFIFO(mode))
        return en ? QStringLiteral("a named pipe (FIFO)") : QStringLiteral("eine benannte Pipe (FIFO)");
    if (S_ISDIR(mode))
        return en ? QStringLiteral("a folder") : QStringLiteral("ein Ordner");
    if (S_ISLNK(mode))
        return en ? QStringLiteral("a symbolic link") : QStringLiteral("eine symbolische Verknüpfung");
    if (S_ISSOCK(mode))
        return en ? QStringLiteral("a socket") : QStringLiteral("ein Socket");
    return en ? QStringLiteral("a device") : QStringLiteral("ein Gerät");
}

QString othersText(const PathRefusal &r, bool en)
{
    const QString whose = ownerName(r.owner), name = r.name;
    switch (r.kind) {
    case PathRefusal::OthersLink:
        return en ? QStringLiteral("%1 is a link of user %2. It belongs neither to you nor to the owner of the "
                                   "installation: the program does not follow it, and writes nothing through it. Have "
                                   "it removed (by its owner or the installation's owner), then try again.")
                        .arg(name, whose)
                  : QStringLiteral("%1 ist ein Verweis des Benutzers %2. Er gehört weder Ihnen noch dem Besitzer der "
                                   "Installation: das Programm folgt ihm nicht und schreibt nichts durch ihn. Lassen Sie "
                                   "ihn entfernen (von seinem Besitzer oder dem Besitzer der Installation), und "
                                   "versuchen Sie es dann noch einmal.")
                        .arg(name, whose);
    case PathRefusal::OthersFolder:
        return en ? QStringLiteral(
                        "Your folder %1 belongs to user %2, not to you: the program keeps nothing of yours there. "
                        "Have it removed; the program then makes your folder anew.")
                        .arg(name, whose)
                  : QStringLiteral(
                        "Ihr Ordner %1 gehört dem Benutzer %2, nicht Ihnen: das Programm legt dort nichts von "
                        "Ihnen ab. Lassen Sie ihn entfernen; das Programm legt Ihren Ordner dann neu an.")
                        .arg(name, whose);
    case PathRefusal::OthersMayWrite:
        return en ? QStringLiteral("Your folder %1 (of user %2) may be written by other users too: the program keeps "
                                   "nothing of yours there until only you may write it (chmod go-w %1).")
                        .arg(name, whose)
                  : QStringLiteral("In Ihren Ordner %1 (des Benutzers %2) dürfen auch andere Benutzer schreiben: das "
                                   "Programm legt dort nichts von Ihnen ab, bis nur Sie darin schreiben dürfen "
                                   "(chmod go-w %1).")
                        .arg(name, whose);
    case PathRefusal::OthersMayRename:
        return en ? QStringLiteral("In the folder %1 (of user %2), which holds your folder, other users may rename and "
                                   "replace the folders of everyone: the program keeps nothing of yours there until "
                                   "each may rename only their own (the folder's owner runs chmod +t %1).")
                        .arg(name, whose)
                  : QStringLiteral("Im Ordner %1 (des Benutzers %2), der Ihren Ordner enthält, dürfen andere Benutzer "
                                   "die Ordner aller umbenennen und ersetzen: das Programm legt dort nichts von Ihnen "
                                   "ab, bis jeder nur seine eigenen umbenennen darf (der Besitzer des Ordners gibt "
                                   "chmod +t %1 ein).")
                        .arg(name, whose);
    case PathRefusal::NotAFolder:
        return en ? QStringLiteral(
                        "Your folder %1 is no folder but a file of user %2: the program keeps nothing of yours "
                        "there. Have it removed; the program then makes your folder anew.")
                        .arg(name, whose)
                  : QStringLiteral("Ihr Ordner %1 ist kein Ordner, sondern eine Datei des Benutzers %2: das Programm "
                                   "legt dort nichts von Ihnen ab. Lassen Sie sie entfernen; das Programm legt Ihren "
                                   "Ordner dann neu an.")
                        .arg(name, whose);
    case PathRefusal::SecondName:
        if (!r.other.isEmpty())
            return en ? QStringLiteral("%1 is a second name of %2 (a hard link; the file is user %3's): the one cannot "
                                       "be copied into the other, and the program writes into neither.")
                            .arg(name, r.other, whose)
                      : QStringLiteral(
                            "%1 ist ein zweiter Name der Datei %2 (ein harter Verweis; die Datei gehört dem "
                            "Benutzer %3): die eine lässt sich nicht in die andere kopieren, und das Programm "
                            "schreibt in keine.")
                            .arg(name, r.other, whose);
        return en ? QStringLiteral(
                        "%1 is a file of user %2 that has a second name elsewhere (a hard link), in a folder "
                        "other users may write: the program writes nothing into it. Have it replaced by a "
                        "file of its own.")
                        .arg(name, whose)
                  : QStringLiteral(
                        "%1 ist eine Datei des Benutzers %2, die anderswo einen zweiten Namen hat (ein harter "
                        "Verweis), in einem Ordner, in den auch andere Benutzer schreiben: das Programm "
                        "schreibt nichts in sie. Lassen Sie sie durch eine eigene Datei ersetzen.")
                        .arg(name, whose);
    default: return {};
    }
}

}   // namespace

QString PathRefusal::text() const
{
    const bool en = sys::languageCode() == 1;
    switch (kind) {
    case None: return {};
    case NotAFile: {
        const QString kindText = kindOf(mode, en), whose = ownerName(owner);
        return en ? QStringLiteral(
                        "%1 is no file but %2 (owner: %3). The program opens nothing there and leaves it as "
                        "it is; it does not belong there and has to be removed before the program can go on.")
                        .arg(name, kindText, whose)
                  : QStringLiteral("%1 ist keine Datei, sondern %2 (Eigentümer: %3). Das Programm öffnet dort nichts "
                                   "und lässt es, wie es ist; es gehört nicht dorthin und muss entfernt werden, bevor "
                                   "das Programm weiterarbeiten kann.")
                        .arg(name, kindText, whose);
    }
    case System:
        if (error == EACCES || error == EPERM)
            return accessRefusedText(QStringLiteral("die Datei"), QStringLiteral("the file"), name, true);
        return standardDescription(number()) + QStringLiteral(": ") + QDir::toNativeSeparators(name);
    default: return othersText(*this, en);
    }
}

int PathRefusal::number() const
{
    switch (kind) {
    case None: return 0;
    case NotAFile: return err::PathFileAccessError;
    case System:
        switch (error) {
        case ENOENT: return err::FileNotFound;
        case ENOTDIR: return err::PathNotFound;
        case EEXIST: return err::FileAlreadyExists;
        case ENOSPC:
        case EDQUOT: return err::DiskFull;
        case EACCES:
        case EPERM:
        case EROFS: return err::PermissionDenied;
        default: return err::PathFileAccessError;
        }
    default: return err::PermissionDenied;
    }
}

void PathRefusal::raise() const
{
    // A name behind a folder this user may not enter is neither missing nor the one refused.
    if (kind == System && (error == ENOENT || error == ENOTDIR || error == EACCES))
        raiseIfFolderClosed(name);
    vnt::raise(number(), text());
}

namespace door {

PathRefusal systemRefusal(int error, const QString &name, long owner)
{
    PathRefusal r{PathRefusal::System, name};
    r.error = error;
    if (owner >= 0) {
        r.owner = uid_t(owner);
    } else {
        struct stat st {};
        if (::lstat(QFile::encodeName(name).constData(), &st) == 0)
            r.owner = st.st_uid;
    }
    return r;
}

}   // namespace door
}   // namespace vnt
