// The program's German sentences that tests of several files expect, each named once, so that a
// rewording of the program is one change here. A sentence only one file expects stays there.
#pragma once

#include <QString>

namespace vnt::test::texts {

// Boxes of the start-up, Save and the end of a run.
inline constexpr const char *kInterrupted = "Programm wurde während der Ausführung unterbrochen!";
inline constexpr const char *kProjectOpenElsewhere =
    "Das Projekt Demo ist bereits in einem anderen Programmlauf geöffnet!";
inline constexpr const char *kChangedByAnotherSession = "Das Projekt Demo wurde von einer anderen Sitzung geändert";
inline constexpr const char *kStateUnreadable = "Der Stand des Projekts Demo lässt sich nicht lesen";
inline constexpr const char *kOverwriteAnyway = "Soll das Projekt trotzdem überschrieben werden?";
inline constexpr const char *kChangesStayInWorkingCopy = "Ihre Änderungen bleiben in der Arbeitskopie";

// A file held, planted or refused.
inline QString heldByAnother(const QString &database)
{
    return QStringLiteral("Die Datenbank ") + database + QStringLiteral(" wird von einer anderen Sitzung");
}
inline QString heldPastTheWait(const QString &database, int seconds)
{
    return heldByAnother(database)
           + QStringLiteral(" oder einem anderen Programm benutzt, die sie länger als %1 Sekunden gesperrt hielt.")
                 .arg(seconds);
}
inline QString waitingFor(const QString &database) { return QStringLiteral("Warte auf die Datenbank ") + database; }
inline QString namedPipe(const QString &path)
{
    return path + QStringLiteral(" ist keine Datei, sondern eine benannte Pipe (FIFO)");
}
inline constexpr const char *kDiskFullTitle = "Datenträger voll";
inline constexpr const char *kDiskFull = "Der Datenträger ist voll";
inline constexpr const char *kWriteRefusedTitle = "Kein Zugriff";
// %1 the folder, %2 the file.
inline constexpr const char *kFileNotWritable =
    "Kein Zugriff: '%2'\nDieser Benutzer darf die Datei nicht schreiben (Eigentümer: ";
inline constexpr const char *kFolderNotWritable =
    "In den Ordner %1 kann keine Datei geschrieben werden: dieser Benutzer darf dort nicht schreiben.\n%2 wurde nicht "
    "geschrieben.";
inline constexpr const char *kFolderClosed =
    "Dieser Benutzer darf den Ordner %1 nicht öffnen; %2 ist daher nicht erreichbar.";
inline constexpr const char *kDiskReadOnly =
    "In den Ordner %1 kann keine Datei geschrieben werden: sein Datenträger kann nur gelesen werden.";
// %1 the journal, %2 its owner.
inline constexpr const char *kJournalNotReadable = "Dieser Benutzer darf das Journal %1 (Eigentümer: %2) nicht lesen.";
inline constexpr const char *kJournalNotWritable =
    "Dieser Benutzer darf in das Journal %1 (Eigentümer: %2) nicht schreiben.";

// The record commands and the evaluation.
inline constexpr const char *kOneCurrentRecord = "Es kann nur ein aktueller Datensatz geöffnet werden!";
inline constexpr const char *kPagesNotShown = "Die Ergebnisseiten werden nicht angezeigt.";
inline constexpr const char *kNoSectionForAnyCombination =
    "Achtung! Es wurde für keine der angegebenen\nKombinationen ein Abschnitt gefunden!\nDie Auswertung wird daher "
    "abgebrochen.";

// What the pages draw.
inline constexpr const char *kGrossValues = "Zeiten und Kosten sind Bruttowerte";
inline constexpr const char *kNetValues = "Zeiten und Kosten sind Nettowerte";
inline constexpr const char *kStatisticsTitle = "Mittelwerte, Standardabweichung und Variationskoeffizient";
inline constexpr const char *kCostPerMeasure = "Kosten pro Zusatzmaßnahme";
inline constexpr const char *kCostsInEquipment = "* Kosten sind in den Gerätekosten inkludiert";
inline constexpr const char *kNoSectionForCombination = "* Für diese Kombination kein Abschnitt vorhanden";

}   // namespace vnt::test::texts
