// What a run that stays out of a folder of the share is told.
#include "NotAFile.h"
#include "ScratchFile.h"
#include "SharedFolder.h"
#include "errors.h"
#include "system.h"

#include <QDir>

namespace vnt {

namespace {

const QString kMark = QStringLiteral(".vnt-computer");

}   // namespace

void SharedFolder::raiseError() const
{
    if (!markUnreadable_)
        raiseNoScratch(error_, QDir(folder_).filePath(kMark));
    const bool en = sys::languageCode() == 1;
    const QString folder = QDir::toNativeSeparators(folder_);
    raise(err::PermissionDenied,
          accessRefusedText(QStringLiteral("die Markierung"), QStringLiteral("the mark"), mark_, true)
              + (en ? QStringLiteral("\nIt tells which computer works in the folder %1, whose file system (%2) keeps "
                                     "the locks of each computer to itself: while it cannot be read, the program "
                                     "writes nothing there. Its owner can make it readable, or remove it where the "
                                     "program works there on no other computer.")
                          .arg(folder, fileSystem_)
                    : QStringLiteral("\nSie sagt, welcher Rechner im Ordner %1 arbeitet, dessen Dateisystem (%2) die "
                                     "Sperren jedes Rechners für sich hält: solange sie nicht lesbar ist, schreibt das "
                                     "Programm dort nichts. Ihr Eigentümer kann sie lesbar machen, oder sie entfernen, "
                                     "wo das Programm dort auf keinem anderen Rechner arbeitet.")
                          .arg(folder, fileSystem_)));
}

QString SharedFolder::refusal(bool question) const
{
    if (!other_)
        return {};
    const bool en = sys::languageCode() == 1;
    const QString folder = QDir::toNativeSeparators(folder_), mark = QDir::toNativeSeparators(other_->mark);
    QString who;
    if (other_->thisMachine)
        who = en ? QStringLiteral("this computer, through another mount of the share (%1)").arg(other_->mount)
                 : QStringLiteral("diesem Rechner über eine andere Einbindung der Freigabe (%1)").arg(other_->mount);
    else if (!other_->host.isEmpty())
        who = en ? QStringLiteral("the computer %1").arg(other_->host)
                 : QStringLiteral("dem Rechner %1").arg(other_->host);
    else
        who = en ? QStringLiteral("another computer") : QStringLiteral("einem anderen Rechner");
    QString text =
        en ? QStringLiteral("The folder %1 is in use by the program on %2.\nIts file system (%3) keeps the locks of "
                            "each computer to itself: the program works there from one computer at a time, or saved "
                            "changes of one would be lost to the other.\n")
                 .arg(folder, who, fileSystem_)
           : QStringLiteral("Der Ordner %1 wird vom Programm auf %2 benutzt.\nSein Dateisystem (%3) hält die Sperren "
                            "jedes Rechners für sich: das Programm arbeitet dort von einem Rechner aus zur Zeit, "
                            "sonst gingen gespeicherte Änderungen des einen an den anderen verloren.\n")
                 .arg(folder, who, fileSystem_);
    if (question)
        text +=
            en ? QStringLiteral("Whether the program still runs there cannot be checked from here. If it has "
                                "ended there, its mark %1 can be removed.\n\nRemove the mark and go on?")
                     .arg(mark)
               : QStringLiteral("Ob das Programm dort noch läuft, lässt sich von hier aus nicht prüfen. Ist es dort "
                                "beendet, kann seine Markierung %1 entfernt werden.\n\nMarkierung entfernen und "
                                "fortfahren?")
                     .arg(mark);
    else
        text += en ? QStringLiteral("If the program has ended there, remove its mark %1.").arg(mark)
                   : QStringLiteral("Ist das Programm dort beendet, entfernen Sie seine Markierung %1.").arg(mark);
    return text;
}

}   // namespace vnt
