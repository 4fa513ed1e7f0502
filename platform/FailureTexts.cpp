// The program's words for a failure: its box's title, what became of the work, a file held, memory,
// the device, no room, and a file that is no database of the program's. What lies at a name and who
// may reach it are told in FailureTexts_Access.cpp and FailureTexts_Names.cpp.
#include "FailureTexts.h"
#include "db/DatabaseHeader.h"
#include "system.h"

#include <QDir>

namespace vnt::texts {

namespace {

// Builds the failure messages of the program in German or in English, choosing English only where
// sys::languageCode() returns 1 and German for any other code. Each public function asks for the
// language on every call, keeps no state, and returns one finished text that starts with the cause
// and, where an Outcome is passed, ends with what became of the work. Paths are filled in through
// shown, and multi-argument arg calls fill all their placeholders in one pass. noRoom uses
// companionSuffix to tell a database's companion file from the database, and recovers the
// database's name by cutting that suffix off.
bool english() { return sys::languageCode() == 1; }

// Every path in a message passes through here, so it shows with the platform's own separators.
QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// The length of the suffix of a database's journal, log or shared memory that file ends in, or 0.
int companionSuffix(const QString &file)
{
    // The suffixes are tried in the order of db::kCompanionSuffixes, and the first that file ends
    // in decides. Its length is what noRoom chops off to get the database's name: a suffix of 4
    // characters on a 12-character name leaves the first 8.
    for (const char *suffix : db::kCompanionSuffixes)
        if (file.endsWith(QLatin1String(suffix)))
            return int(qstrlen(suffix));
    // 0 tells noRoom that file is the database itself and not one of its companions.
    return 0;
}

// The sentence after a cause, with a space before it where there is one.
QString then(Outcome o)
{
    // The caller's format puts this sentence directly before the advice, so the space keeps the
    // two apart. Unsaid gives an empty text, and then nothing at all is added, not even the space.
    const QString said = outcome(o);
    return said.isEmpty() ? QString() : said + QLatin1Char(' ');
}

}   // namespace

// The box's title for each kind, in the run's language.
QString title(FailureKind kind)
{
    const bool en = english();
    switch (kind) {
    case FailureKind::Held: return en ? QStringLiteral("File in use") : QStringLiteral("Datei belegt");
    case FailureKind::NoRoom: return en ? QStringLiteral("Disk full") : QStringLiteral("Datenträger voll");
    case FailureKind::AccessRefused: return en ? QStringLiteral("No access") : QStringLiteral("Kein Zugriff");
    case FailureKind::NotAFile: return en ? QStringLiteral("Not a file") : QStringLiteral("Keine Datei");
    case FailureKind::NotOurFile:
        return en ? QStringLiteral("Database cannot be used") : QStringLiteral("Datenbank nicht verwendbar");
    case FailureKind::Missing: return en ? QStringLiteral("Not found") : QStringLiteral("Nicht gefunden");
    case FailureKind::Memory:
        return en ? QStringLiteral("Out of memory") : QStringLiteral("Nicht genug Arbeitsspeicher");
    case FailureKind::DeviceError: return en ? QStringLiteral("Write error") : QStringLiteral("Schreibfehler");
    case FailureKind::Moved: return en ? QStringLiteral("File replaced") : QStringLiteral("Datei ersetzt");
    }
    // Reached only for a value that matches none of the cases, which gets an empty title.
    return {};
}

QString outcome(Outcome o)
{
    const bool en = english();
    switch (o) {
    case Outcome::NothingStored:
        return en ? QStringLiteral("The operation was stopped and nothing of it was stored in part.")
                  : QStringLiteral("Der Vorgang wurde abgebrochen, nichts davon ist halb gespeichert.");
    case Outcome::FileNotSaved:
        return en ? QStringLiteral("It was not saved.") : QStringLiteral("Sie wurde nicht gespeichert.");
    case Outcome::NothingWritten:
        return en ? QStringLiteral("Nothing was written.") : QStringLiteral("Es wurde nichts geschrieben.");
    // The caller supplies its own words, so nothing is said here.
    case Outcome::Unsaid: return {};
    }
    return {};
}

QString held(const QString &database, int seconds)
{
    return english() ? QStringLiteral("The database %1 is in use by another session or program, which kept it locked "
                                      "for more than %2 seconds. Try again once it has let it go.")
                           .arg(shown(database))
                           .arg(seconds)
                     : QStringLiteral("Die Datenbank %1 wird von einer anderen Sitzung oder einem anderen Programm "
                                      "benutzt, die sie länger als %2 Sekunden gesperrt hielt. Versuchen Sie es noch "
                                      "einmal, sobald sie sie freigegeben hat.")
                           .arg(shown(database))
                           .arg(seconds);
}

// The caller names the work in both languages because the two sentences are built differently:
// German needs a phrase ending in "zu" plus an infinitive, English a bare infinitive. Only the one
// that matches the language is used.
QString memoryShortage(const QString &whatGerman, const QString &whatEnglish)
{
    return english() ? QStringLiteral("Not enough memory to %1. Nothing was changed; close other programs or windows, "
                                      "then try again.")
                           .arg(whatEnglish)
                     : QStringLiteral("Nicht genug Arbeitsspeicher, um %1. Es wurde nichts geändert; schließen Sie "
                                      "andere Programme oder Fenster und versuchen Sie es dann noch einmal.")
                           .arg(whatGerman);
}

QString deviceError(const QString &file, bool database, Outcome o, const QString &detail)
{
    const bool en = english();
    // what keeps its own %1, which is filled with the path before the outer arg runs.
    const QString what = database ? (en ? QStringLiteral("the database %1") : QStringLiteral("die Datenbank %1"))
                                  : (en ? QStringLiteral("the file %1") : QStringLiteral("die Datei %1"));
    // An empty detail adds nothing. Otherwise it goes in brackets with a leading space: "I/O
    // error" becomes " (I/O error)".
    const QString said = detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail);
    // With detail "I/O error" and FileNotSaved the text reads "...while the file X was written
    // (I/O error).\nIt was not saved. Check the disk...".
    return (en ? QStringLiteral("The disk reported an error while %1 was written%2.\n%3Check the disk (or have it "
                                "checked), then try again.")
               : QStringLiteral("Der Datenträger meldete einen Fehler, als %1 geschrieben wurde%2.\n%3Prüfen Sie den "
                                "Datenträger (oder lassen Sie ihn prüfen) und versuchen Sie es dann noch einmal."))
        .arg(what.arg(shown(file)), said, then(o));
}

QString engineGaveUp(const QString &database, const QString &engineMessage)
{
    // The NothingStored sentence always follows on its own line, so no Outcome parameter is taken.
    return (english() ? QStringLiteral("The database %1 cannot be written (%2).\n")
                      : QStringLiteral("In die Datenbank %1 kann nicht geschrieben werden (%2).\n"))
               .arg(shown(database), engineMessage)
           + outcome(Outcome::NothingStored);
}

QString noRoom(const QString &file, bool database, Outcome o)
{
    const bool en = english();
    // The German clauses start with "in die" or "in das" because writing there reads "schreiben
    // in", which is why the three cases each carry their own text.
    QString cannot;
    if (!database) {
        cannot = (en ? QStringLiteral("the file %1 cannot be written")
                     : QStringLiteral("die Datei %1 kann nicht geschrieben werden"))
                     .arg(shown(file));
    } else if (const int beside = companionSuffix(file); beside > 0) {
        // The journal or log of a database: named as what it is, with the database it serves.
        const bool journal = file.endsWith(QLatin1String(db::kJournalSuffix));
        // Only the journal suffix is named as the journal; any other companion suffix is named as
        // the log. The second name is the database itself, found by chopping the suffix length off
        // the companion's name.
        cannot = (en ? (journal ? QStringLiteral("the journal %1 of the database %2 cannot be written")
                                : QStringLiteral("the log %1 of the database %2 cannot be written"))
                     : (journal ? QStringLiteral("in das Journal %1 der Datenbank %2 kann nicht geschrieben werden")
                                : QStringLiteral("in das Protokoll %1 der Datenbank %2 kann nicht geschrieben werden")))
                     .arg(shown(file), shown(file.chopped(beside)));
    } else {
        cannot = (en ? QStringLiteral("the database %1 cannot be written")
                     : QStringLiteral("in die Datenbank %1 kann nicht geschrieben werden"))
                     .arg(shown(file));
    }
    // cannot and the outcome are filled in one pass, so a '%' in the path is never taken as a
    // placeholder.
    return (en ? QStringLiteral("The disk is full: %1.\n%2Free some space on the disk, then try again.")
               : QStringLiteral("Der Datenträger ist voll: %1.\n%2Schaffen Sie Platz auf dem Datenträger und versuchen "
                                "Sie es dann noch einmal."))
        .arg(cannot, then(o));
}

QString movedWhileOpen(const QString &database)
{
    // The text always states that nothing was written, into the file or into whatever now lies at
    // its name, so no Outcome parameter is taken.
    return english() ? QStringLiteral("The database %1 was moved or replaced by another file while the program had it "
                                      "open. Nothing was written into it, nor into the file now at its name. Open it "
                                      "again: choose the project once more, or end the program and start it again.")
                           .arg(shown(database))
                     : QStringLiteral("Die Datenbank %1 wurde verschoben oder durch eine andere Datei ersetzt, während "
                                      "das Programm sie geöffnet hatte. Es wurde nichts in sie geschrieben, auch nicht "
                                      "in die Datei, die jetzt unter ihrem Namen liegt. Öffnen Sie sie erneut: wählen "
                                      "Sie das Projekt noch einmal, oder beenden Sie das Programm und starten Sie es "
                                      "neu.")
                           .arg(shown(database));
}

QString notOurFile(const QString &database, const QString &engineMessage)
{
    // engineMessage appears in brackets as the cause's detail, and the text always ends by saying
    // nothing was written.
    return english() ? QStringLiteral("The file %1 is no database the program can use (%2). Nothing was written into "
                                      "it.")
                           .arg(shown(database), engineMessage)
                     : QStringLiteral("Die Datei %1 ist keine Datenbank, die das Programm verwenden kann (%2). Es "
                                      "wurde nichts in sie geschrieben.")
                           .arg(shown(database), engineMessage);
}

}   // namespace vnt::texts
