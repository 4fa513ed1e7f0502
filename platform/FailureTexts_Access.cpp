// The program's words for what this user may not reach: a folder on the way, a file, a folder that
// takes no file, a database's journal, log or shared memory, a write the file system could not keep.
#include "FailureTexts.h"
#include "db/DatabaseHeader.h"
#include "system.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vnt::texts {

namespace {

// Builds the messages for paths this user may not reach or write, in German or in English,
// choosing by sys::languageCode() on each call. Most texts start with refusedLine, explain the
// cause on the lines below, and end with askForTheRight, which runs lstat on the path to choose
// its advice. Where the effective user owns the path it suggests a chmod command, and otherwise it
// names the owner and the administrator to ask. Owners are looked up through ownerName, which
// falls back to the numeric uid, and ownerOf gives "?" where lstat fails. companionRefused picks
// the journal, log or shared-memory wording from the companion's suffix.
bool english() { return sys::languageCode() == 1; }

// Every path in a message passes through here, so it shows with the platform's own separators.
QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// The first line of an access refusal: its kind and the name refused, which the lines below explain.
QString refusedLine(const QString &name)
{
    // The name is quoted so that a path with spaces reads as one name.
    return (english() ? QStringLiteral("No access: '%1'") : QStringLiteral("Kein Zugriff: '%1'")).arg(shown(name));
}

// Who can give this user the right to path, and how. Where the user owns it, sending them to its owner
// would send them to themselves: they are told how to give it to themselves.
// The right is named as "<what> ... <granted>" in German ("das Recht" ... "geben") and as what the owner
// does in English ("give you the right").
QString askForTheRight(const QString &path, const QString &whatGerman, const QString &grantedGerman,
                       const QString &grantedEnglish)
{
    struct stat at {};
    // lstat, not stat, so a link is judged by its own owner and not by the owner of what it points
    // to. known is false where the path cannot be examined, for example behind a closed folder.
    const bool known = ::lstat(QFile::encodeName(path).constData(), &at) == 0;
    // The chmod advice goes only to the effective user who owns the path, since only the owner, or
    // root, can change its mode.
    if (known && at.st_uid == ::geteuid()) {
        // A folder needs execute as well as read and write so that it can be entered; a file gets
        // read and write only.
        const QString mode = S_ISDIR(at.st_mode) ? QStringLiteral("u+rwx") : QStringLiteral("u+rw");
        return english() ? QStringLiteral(" You are its owner: give yourself the right (chmod %1 '%2'), then try again.")
                               .arg(mode, shown(path))
                         : QStringLiteral(" Sie sind der Eigentümer: geben Sie sich das Recht (chmod %1 '%2') und "
                                          "versuchen Sie es dann noch einmal.")
                               .arg(mode, shown(path));
    }
    // With whatGerman "das Recht", grantedGerman "geben" and owner "anna", German reads "Lassen
    // Sie sich das Recht vom Eigentümer (anna) ... geben". English reads "Have its owner (anna) or
    // the installation's administrator give you the right".
    const QString owner = known ? ownerName(at.st_uid) : QStringLiteral("?");
    return english() ? QStringLiteral(" Have its owner (%1) or the installation's administrator %2, then try again.")
                           .arg(owner, grantedEnglish)
                     : QStringLiteral(" Lassen Sie sich %1 vom Eigentümer (%2) oder vom Verwalter der "
                                      "Installation %3 und versuchen Sie es dann noch einmal.")
                           .arg(whatGerman, owner, grantedGerman);
}

}   // namespace

QString ownerName(uid_t uid)
{
    // getpwuid_r writes the entry's strings into this buffer. If it is too small the call fails
    // and the function falls back to the number.
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    // found stays null where the system has no entry for uid, and the call's return value is still
    // 0 then, so both are checked.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString ownerOf(const QString &path)
{
    struct stat at {};
    // "?" where the path cannot be examined, since no owner can be told then.
    return ::lstat(QFile::encodeName(path).constData(), &at) == 0 ? ownerName(at.st_uid) : QStringLiteral("?");
}

QString accessRefused(const QString &whatGerman, const QString &whatEnglish, const QString &path, bool reading)
{
    // The two German sentences differ: reading ends in "nicht lesen", while writing needs "in"
    // before the name and ends in "nicht schreiben". whatGerman must therefore be accusative so
    // that it fits both.
    const QString owner = ownerOf(path), name = shown(path);
    if (english())
        return QStringLiteral("This user may not %1 %2 %3 (owner: %4).")
            .arg(reading ? QStringLiteral("read") : QStringLiteral("write"), whatEnglish, name, owner);
    return reading
               ? QStringLiteral("Dieser Benutzer darf %1 %2 (Eigentümer: %3) nicht lesen.").arg(whatGerman, name, owner)
               : QStringLiteral("Dieser Benutzer darf in %1 %2 (Eigentümer: %3) nicht schreiben.")
                     .arg(whatGerman, name, owner);
}

QString folderClosed(const QString &folder, const QString &target)
{
    // %1 appears twice, and the single multi-argument arg fills both places with the folder.
    return (english() ? QStringLiteral("No access: %1\nThis user may not enter the folder %1, so %2 cannot be reached.")
                      : QStringLiteral("Kein Zugriff: %1\nDieser Benutzer darf den Ordner %1 nicht öffnen; %2 ist "
                                       "daher nicht erreichbar."))
               .arg(shown(folder), shown(target))
           + askForTheRight(folder, QStringLiteral("das Öffnen des Ordners"), QStringLiteral("erlauben"),
                            QStringLiteral("let you enter it"));
}

// owner is looked up even for ReadOnlyDisk, whose text never uses it.
QString fileRefused(const QString &file, FileRefusal why)
{
    const bool en = english();
    const QString owner = ownerOf(file);
    QString cause;
    switch (why) {
    case FileRefusal::Reading:
        cause = en ? QStringLiteral("This user may not read the file (owner: %1).")
                   : QStringLiteral("Dieser Benutzer darf die Datei nicht lesen (Eigentümer: %1).");
        break;
    case FileRefusal::Writing:
        cause = en ? QStringLiteral("This user may not write the file (owner: %1).")
                   : QStringLiteral("Dieser Benutzer darf die Datei nicht schreiben (Eigentümer: %1).");
        break;
    // No right a person could grant helps on a disk that can only be read, so this case leaves out
    // both the owner and the advice and returns at once.
    case FileRefusal::ReadOnlyDisk:
        return refusedLine(file) + QLatin1Char('\n')
               + (en ? QStringLiteral("The file's disk can only be read. Nothing was written.")
                     : QStringLiteral(
                         "Der Datenträger der Datei kann nur gelesen werden. Es wurde nichts geschrieben."));
    }
    // The cause's %1 is filled with the owner before the text is joined, and the advice on whom to
    // ask follows the "nothing was written" sentence.
    return refusedLine(file) + QLatin1Char('\n') + cause.arg(owner)
           + (en ? QStringLiteral(" Nothing was written.") : QStringLiteral(" Es wurde nichts geschrieben."))
           + askForTheRight(file, QStringLiteral("das Recht"), QStringLiteral("geben"),
                            QStringLiteral("give you the right"));
}

namespace {

// Why no file can be written into a folder: this user may not, or its disk can only be read.
QString noWriteCause(int error)
{
    const bool en = english();
    // Only EROFS means the disk itself; every other error number, such as EACCES or EPERM, is told
    // as a refused right.
    return error == EROFS ? (en ? QStringLiteral("its disk can only be read")
                                : QStringLiteral("sein Datenträger kann nur gelesen werden"))
                          : (en ? QStringLiteral("this user may not write there")
                                : QStringLiteral("dieser Benutzer darf dort nicht schreiben"));
}

}   // namespace

QString folderTakesNoFile(int error, const QString &folder, const QString &file, bool forReading)
{
    const bool en = english();
    const QString place = shown(folder), name = shown(file), cause = noWriteCause(error);
    // The advice is dropped on a read-only disk, where no right helps.
    const QString remedy = error == EROFS ? QString()
                                          : askForTheRight(folder, QStringLiteral("das Schreiben dort"),
                                                           QStringLiteral("erlauben"),
                                                           QStringLiteral("let you write there"));
    // Used where the database cannot even be read because reading it has to create a file in that
    // folder.
    if (forReading)
        return (en ? QStringLiteral("No file can be written into the folder %1: %2.\nThe database %3 therefore cannot "
                                    "be read either: reading it has to write there.")
                   : QStringLiteral("In den Ordner %1 kann keine Datei geschrieben werden: %2.\nDie Datenbank %3 lässt "
                                    "sich daher auch nicht lesen: sie muss dazu dort schreiben."))
                   .arg(place, cause, name)
               + remedy;
    return (en ? QStringLiteral("No file can be written into the folder %1: %2.\n%3 was not written.")
               : QStringLiteral("In den Ordner %1 kann keine Datei geschrieben werden: %2.\n%3 wurde nicht "
                                "geschrieben."))
               .arg(place, cause, name)
           + remedy;
}

QString folderLocksNoFile(const QString &folder, const QString &file)
{
    // No advice on whom to ask is added, since no right makes the file system lock files; the user
    // is sent to the README instead.
    return (english() ? QStringLiteral("No file can be written into the folder %1: its file system cannot lock files, "
                                       "which other sessions writing there rely on.\n%2 was not written. Keep the "
                                       "installation on a file system that locks files (see the README).")
                      : QStringLiteral("In den Ordner %1 kann keine Datei geschrieben werden: sein Dateisystem kann "
                                       "keine Dateien sperren, worauf andere Sitzungen, die dort schreiben, angewiesen "
                                       "sind.\n%2 wurde nicht geschrieben. Legen Sie die Installation auf ein "
                                       "Dateisystem, das Dateien sperrt (siehe README)."))
        .arg(shown(folder), shown(file));
}

QString companionRefused(const QString &companion, const QString &database, bool reading)
{
    const bool en = english();
    const QString db = shown(database);
    QString text;
    // The journal is told apart from the log and the shared memory by its suffix alone. When
    // writing, a clause is added because the write would write the journal too.
    if (companion.endsWith(QLatin1String(db::kJournalSuffix))) {
        text = accessRefused(QStringLiteral("das Journal"), QStringLiteral("the journal"), companion, reading);
        text += en ? QStringLiteral("\nA write into the database %1 was cut off and left it there: the database can be "
                                    "read only once that write is undone from it%2. Nothing was written.")
                         .arg(db, reading ? QString() : QStringLiteral(", which writes the journal too"))
                   : QStringLiteral("\nEin abgebrochener Schreibvorgang in die Datenbank %1 hat es dort hinterlassen: "
                                    "die Datenbank lässt sich erst lesen, wenn er daraus rückgängig gemacht ist%2. Es "
                                    "wurde nichts geschrieben.")
                         .arg(db, reading ? QString() : QStringLiteral(", was auch in das Journal schreibt"));
    } else {
        // A companion that does not end in the log suffix is told as the shared memory.
        const bool log = companion.endsWith(QLatin1String(db::kLogSuffix));
        text = log ? accessRefused(QStringLiteral("das Protokoll"), QStringLiteral("the log"), companion, reading)
                   : accessRefused(QStringLiteral("den gemeinsamen Speicher"), QStringLiteral("the shared memory"),
                                   companion, reading);
        text +=
            en ? QStringLiteral("\nThe database %1 is kept in WAL mode: it is read through its log and its shared "
                                "memory%2. Nothing was written.")
                     .arg(db, reading ? QString() : QStringLiteral(", and a write into it writes them"))
               : QStringLiteral("\nDie Datenbank %1 wird im WAL-Modus geführt: sie wird über ihr Protokoll und ihren "
                                "gemeinsamen Speicher gelesen%2. Es wurde nichts geschrieben.")
                     .arg(db, reading ? QString() : QStringLiteral(", und wer in sie schreibt, schreibt in beide"));
    }
    // The advice concerns the companion file, whose owner may differ from the database's.
    text += askForTheRight(companion, QStringLiteral("das Recht"), QStringLiteral("geben"),
                           QStringLiteral("give you the right"));
    // refusedLine goes in front only here, after the body is complete, so the refused name stays
    // on the first line.
    return refusedLine(companion) + QLatin1Char('\n') + text;
}

QString sharedMemoryUnsure(const QString &database, const QString &fileSystem)
{
    const QString db = shown(database);
    // %1 appears three times (the database, its "-shm" file and the sqlite3 command), and %2 names
    // the file system.
    const QString text =
        english()
            ? QStringLiteral(
                  "The database %1 is kept in WAL mode: whoever writes into it writes into its shared memory "
                  "%1-shm as well. On this file system (%2) a page written there may be refused its room on "
                  "the disk afterwards, when the disk fills or a snapshot or copy of the volume shares its "
                  "blocks, and the program would end at once. Nothing was written.\nSwitch the database to "
                  "rollback mode while no program holds it open (sqlite3 \"%1\" \"PRAGMA "
                  "journal_mode=DELETE\"), or keep it on a file system such as ext4.")
                  .arg(db, fileSystem)
            : QStringLiteral("Die Datenbank %1 wird im WAL-Modus geführt: wer in sie schreibt, schreibt auch in ihren "
                             "gemeinsamen Speicher %1-shm. Auf diesem Dateisystem (%2) kann einer dort geschriebenen "
                             "Seite ihr Platz auf dem Datenträger danach noch verweigert werden, wenn der Datenträger "
                             "voll wird oder ein Schnappschuss oder eine Kopie des Datenträgers ihre Blöcke teilt, und "
                             "das Programm endete sofort. Es wurde nichts geschrieben.\nStellen Sie die Datenbank in "
                             "den Rollback-Modus um, während kein Programm sie offen hält (sqlite3 \"%1\" \"PRAGMA "
                             "journal_mode=DELETE\"), oder legen Sie sie auf ein Dateisystem wie ext4.")
                  .arg(db, fileSystem);
    // The refused name is the database itself, not its shared-memory file.
    return refusedLine(database) + QLatin1Char('\n') + text;
}

QString openElsewhere(const QString &file, const QString &folder)
{
    // The first line names the file as in use rather than refused, and the folder is filled into
    // the sentence below it.
    return (english() ? QStringLiteral("In use: '%1'\n") : QStringLiteral("Belegt: '%1'\n")).arg(shown(file))
           + (english()
                  ? QStringLiteral("The file is open in another program or session, and the file system of the "
                                   "folder %1 neither renames nor removes a file while it is open. Try again once "
                                   "it was closed there.")
                  : QStringLiteral("Die Datei ist in einem anderen Programm oder einer anderen Sitzung geöffnet, "
                                   "und das Dateisystem des Ordners %1 benennt keine geöffnete Datei um und "
                                   "löscht keine. Versuchen Sie es noch einmal, sobald sie dort geschlossen ist."))
                 .arg(shown(folder));
}

}   // namespace vnt::texts
