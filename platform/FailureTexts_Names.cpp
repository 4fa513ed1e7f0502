// The program's words for what lies at a name where the program wants a file or folder of its own:
// what it is, whose, and what to do.
#include "FailureTexts.h"
#include "system.h"

#include <sys/stat.h>

namespace vnt::texts {

namespace {

// A language code of 1 picks the English texts and every other code gets the German ones. Each
// text function asks again on every call rather than keeping the answer.
bool english() { return sys::languageCode() == 1; }

// Names the type of a file from its stat mode bits as a phrase with its article, to stand in place
// of %2 in notAFile's text. The tests run from FIFO to socket, and whatever passes none of them,
// including character and block devices, is called a device.
QString kindOf(mode_t mode)
{
    const bool en = english();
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

}   // namespace

// Fills in the name, the kind and the owner's name with one multi-argument arg call. That call
// replaces %1 to %3 in a single pass, so a percent sign inside the file's name is not taken for a
// placeholder.
QString notAFile(const QString &name, mode_t mode, uid_t owner)
{
    return (english() ? QStringLiteral("%1 is no file but %2 (owner: %3). The program opens nothing there and leaves "
                                       "it as it is; it does not belong there and has to be removed before the program "
                                       "can go on.")
                      : QStringLiteral("%1 ist keine Datei, sondern %2 (Eigentümer: %3). Das Programm öffnet dort "
                                       "nichts und lässt es, wie es ist; es gehört nicht dorthin und muss entfernt "
                                       "werden, bevor das Programm weiterarbeiten kann."))
        .arg(name, kindOf(mode), ownerName(owner));
}

// Each row holds an English and a German text. int(why) picks the row, so the rows must stay in
// the order of NameRefusal's values, and why must be one of the five refusals they stand for. In
// order, the rows are: a link of another user, a folder owned by another, a folder others may
// write, a parent folder where others may rename anyone's folders, and a file lying where the
// folder should be.
QString namedWithOwner(NameRefusal why, const QString &name, uid_t owner)
{
    // Each: what lies there, whose, and what to do; %1 the name, %2 the owner.
    static const char *const kTexts[][2] = {
        {"%1 is a link of user %2. It belongs neither to you nor to the owner of the installation: the program does "
         "not follow it, and writes nothing through it. Have it removed (by its owner or the installation's owner), "
         "then try again.",
         "%1 ist ein Verweis des Benutzers %2. Er gehört weder Ihnen noch dem Besitzer der Installation: das Programm "
         "folgt ihm nicht und schreibt nichts durch ihn. Lassen Sie ihn entfernen (von seinem Besitzer oder dem "
         "Besitzer der Installation), und versuchen Sie es dann noch einmal."},
        {"Your folder %1 belongs to user %2, not to you: the program keeps nothing of yours there. Have it removed; "
         "the program then makes your folder anew.",
         "Ihr Ordner %1 gehört dem Benutzer %2, nicht Ihnen: das Programm legt dort nichts von Ihnen ab. Lassen Sie "
         "ihn entfernen; das Programm legt Ihren Ordner dann neu an."},
        {"Your folder %1 (of user %2) may be written by other users too: the program keeps nothing of yours there "
         "until only you may write it (chmod go-w %1).",
         "In Ihren Ordner %1 (des Benutzers %2) dürfen auch andere Benutzer schreiben: das Programm legt dort nichts "
         "von Ihnen ab, bis nur Sie darin schreiben dürfen (chmod go-w %1)."},
        {"In the folder %1 (of user %2), which holds your folder, other users may rename and replace the folders of "
         "everyone: the program keeps nothing of yours there until each may rename only their own (the folder's "
         "owner runs chmod +t %1).",
         "Im Ordner %1 (des Benutzers %2), der Ihren Ordner enthält, dürfen andere Benutzer die Ordner aller "
         "umbenennen und ersetzen: das Programm legt dort nichts von Ihnen ab, bis jeder nur seine eigenen "
         "umbenennen darf (der Besitzer des Ordners gibt chmod +t %1 ein)."},
        {"Your folder %1 is no folder but a file of user %2: the program keeps nothing of yours there. Have it "
         "removed; the program then makes your folder anew.",
         "Ihr Ordner %1 ist kein Ordner, sondern eine Datei des Benutzers %2: das Programm legt dort nichts von Ihnen "
         "ab. Lassen Sie sie entfernen; das Programm legt Ihren Ordner dann neu an."},
    };
    // Column 0 is English and column 1 is German. fromUtf8 reads the narrow literals as UTF-8 so
    // the German umlauts come through. The two-argument arg fills every %1, so the chmod hints
    // name the folder a second time.
    return QString::fromUtf8(kTexts[int(why)][english() ? 0 : 1]).arg(name, ownerName(owner));
}

// Tells that name is a second name, through a hard link, of a file that the program will not write
// into.
QString secondName(const QString &name, const QString &other, uid_t owner)
{
    const bool en = english();
    // With other known, the text names both names and the file's owner, filling three
    // placeholders.
    if (!other.isEmpty())
        return (en ? QStringLiteral("%1 is a second name of %2 (a hard link; the file is user %3's): the one cannot be "
                                    "copied into the other, and the program writes into neither.")
                   : QStringLiteral("%1 ist ein zweiter Name der Datei %2 (ein harter Verweis; die Datei gehört dem "
                                    "Benutzer %3): die eine lässt sich nicht in die andere kopieren, und das Programm "
                                    "schreibt in keine."))
            .arg(name, other, ownerName(owner));
    // With other empty, the second name is somewhere unknown, so only the name and the owner are
    // filled in.
    return (en ? QStringLiteral("%1 is a file of user %2 that has a second name elsewhere (a hard link), in a folder "
                                "other users may write: the program writes nothing into it. Have it replaced by a file "
                                "of its own.")
               : QStringLiteral("%1 ist eine Datei des Benutzers %2, die anderswo einen zweiten Namen hat (ein harter "
                                "Verweis), in einem Ordner, in den auch andere Benutzer schreiben: das Programm "
                                "schreibt nichts in sie. Lassen Sie sie durch eine eigene Datei ersetzen."))
        .arg(name, ownerName(owner));
}

}   // namespace vnt::texts
