// What a run that stays out of a folder of the share is told.
#include "FailureTexts.h"
#include "NotAFile.h"
#include "ScratchFile.h"
#include "SharedFolder_Shared.h"
#include "errors.h"
#include "system.h"

#include <QDir>

#include <cerrno>

namespace vnt {

using namespace shared_folder;

namespace {

// The computer a mark names, as the texts name it ("auf %1").
QString computerNamed(const OtherComputer &o, bool en)
{
    // A mark made on this machine through another mount is named by that mount, since its host
    // would be this one's; otherwise it is named by the host it records, and with no host, as
    // another computer.
    if (o.thisMachine)
        return en ? QStringLiteral("this computer, through another mount of the share (%1)").arg(o.mount)
                  : QStringLiteral("diesem Rechner über eine andere Einbindung der Freigabe (%1)").arg(o.mount);
    if (!o.host.isEmpty())
        return en ? QStringLiteral("the computer %1").arg(o.host) : QStringLiteral("dem Rechner %1").arg(o.host);
    return en ? QStringLiteral("another computer") : QStringLiteral("einem anderen Rechner");
}

}   // namespace

// Chooses the error by what kept the run out of the folder. EAGAIN means the mark changed at every
// look. Without an unreadable_ path, the errno is reported for the mark's path. Otherwise the text
// says the mark could not be read and why it matters on this file system.
void SharedFolder::raiseError() const
{
    // A language code of 1 selects the English texts; any other value selects the German ones,
    // here and in the other texts.
    const bool en = sys::languageCode() == 1;
    const QString folder = QDir::toNativeSeparators(folder_);
    // EAGAIN is the code kept for a mark that was another at each look, so the text asks for a
    // restart once the churn has stopped rather than naming a permission.
    if (error_ == EAGAIN)
        raise(
            err::PathFileAccessError,
            en ? QStringLiteral("The mark %1, which tells which computer works in the folder %2, was another at every "
                                "look: another program or user keeps making or removing it. While that goes on, the "
                                "program writes nothing there. Start it again once that has stopped.")
                     .arg(QDir::toNativeSeparators(mark_), folder)
               : QStringLiteral("Die Markierung %1, die sagt, welcher Rechner im Ordner %2 arbeitet, war bei jedem "
                                "Blick eine andere: ein anderes Programm oder ein anderer Benutzer legt sie immer "
                                "wieder an oder entfernt sie. Solange das so ist, schreibt das Programm dort nichts. "
                                "Starten Sie es erneut, sobald das aufgehört hat.")
                     .arg(QDir::toNativeSeparators(mark_), folder));
    // An empty unreadable_ means access was not what failed, so the errno alone explains it, with
    // the mark's path as the file concerned.
    if (unreadable_.isEmpty())
        raiseNoScratch(error_, mark_);
    // The permission text names the unreadable thing, then says why: this file system
    // (fileSystem_) keeps each computer's locks to itself, so the run cannot know who works there
    // without the mark.
    raise(err::PermissionDenied,
          texts::accessRefused(QStringLiteral("die Markierung"), QStringLiteral("the mark"), unreadable_, true)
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

// The same body serves two uses. With question set, it ends by asking whether to remove the mark
// and go on. Without it, it ends by telling the user to remove the mark once the program has ended
// there.
QString SharedFolder::refusal(bool question) const
{
    // With no other computer's mark recorded, there is nothing to refuse, and the empty text is
    // returned.
    if (!other_)
        return {};
    const bool en = sys::languageCode() == 1;
    const QString folder = QDir::toNativeSeparators(folder_), mark = QDir::toNativeSeparators(other_->mark);
    // The computer is named as computerNamed decides: by its mount when it is this machine, else
    // by its host, else generically.
    const QString who = computerNamed(*other_, en);
    QString text =
        en ? QStringLiteral("The folder %1 is in use by the program on %2.\nIts file system (%3) keeps the locks of "
                            "each computer to itself: the program works there from one computer at a time, or saved "
                            "changes of one would be lost to the other.\n")
                 .arg(folder, who, fileSystem_)
           : QStringLiteral("Der Ordner %1 wird vom Programm auf %2 benutzt.\nSein Dateisystem (%3) hält die Sperren "
                            "jedes Rechners für sich: das Programm arbeitet dort von einem Rechner aus zur Zeit, "
                            "sonst gingen gespeicherte Änderungen des einen an den anderen verloren.\n")
                 .arg(folder, who, fileSystem_);
    // From here the run cannot check whether the program still runs on the other computer, so the
    // question leaves that judgement to the user.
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

// Explains why this run must stop writing after its own mark was taken away.
QString SharedFolder::takenText() const
{
    const bool en = sys::languageCode() == 1;
    const QString folder = QDir::toNativeSeparators(folder_);
    // The mark is looked at anew through the open folder descriptor, since whatever replaced this
    // run's mark decides which text fits.
    const Seen now = lookAtMark(folderFd_, mark_);
    QString text;
    // Only a readable mark names who took the folder. Gone, empty or unreadable results all get
    // the text that only says this computer's mark was removed.
    if (now.kind == Seen::Mark)
        text =
            en ? QStringLiteral("The folder %1 is now in use by the program on %2: a user there said the program had "
                                "ended on this computer, and removed its mark.")
                     .arg(folder, computerNamed(now.mark, en))
               : QStringLiteral("Der Ordner %1 wird jetzt vom Programm auf %2 benutzt: dort hat ein Benutzer gesagt, "
                                "das Programm sei auf diesem Rechner beendet, und seine Markierung entfernt.")
                     .arg(folder, computerNamed(now.mark, en));
    else
        text =
            en ? QStringLiteral("The mark of this computer in the folder %1 was removed: a user of another computer "
                                "said the program had ended here, and another computer may work there now.")
                     .arg(folder)
               : QStringLiteral("Die Markierung dieses Rechners im Ordner %1 wurde entfernt: ein Benutzer eines "
                                "anderen Rechners hat gesagt, das Programm sei hier beendet, und ein anderer Rechner "
                                "kann dort jetzt arbeiten.")
                     .arg(folder);
    // Both texts end with the same reason, that the file system's locks stay on each computer, so
    // writing now could clash with the other computer's saved changes.
    return text
           + (en ? QStringLiteral("\nIts file system (%1) keeps the locks of each computer to itself: what this run "
                                  "wrote there now could overwrite that computer's saved changes, or be lost to them.")
                       .arg(fileSystem_)
                 : QStringLiteral("\nSein Dateisystem (%1) hält die Sperren jedes Rechners für sich: was dieser "
                                  "Programmlauf jetzt dort schriebe, könnte gespeicherte Änderungen jenes Rechners "
                                  "überschreiben oder von ihnen überschrieben werden.")
                       .arg(fileSystem_));
}

}   // namespace vnt
