// Which installation the start-up opens, and its words where that is not one the user can work in.
// The settings file names the database folder, whose archive holds the user's row with the project;
// the working copy goes beside the program. A settings file that names nothing, a database folder
// without an archive and an archive without the user's row are each told in one box that names the
// file and what to do (join the installation with the demo command); a program that the settings
// file leads to another installation than its own asks before it works across the two.
#include "frame/frmMAIN.h"

#include "frame/frmMAIN_Shared.h"
#include "platform/FailureTexts.h"
#include "platform/NotAFile.h"
#include "platform/fso.h"
#include "platform/registry.h"
#include "platform/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vnt {

using namespace frmmain_shared;

namespace {

// The folder an installation lies in, from its program folder or its database folder.
QString installationOf(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absoluteFilePath(QStringLiteral("..")));
}

bool holdsArchive(const QString &root) { return QFileInfo(root + QStringLiteral("/DATEN/ARCHIV.mdb")).isFile(); }

// Nothing at the name, nor a folder on the way to it; what cannot be looked at is not missing.
bool missing(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}   // namespace

QString frmMAIN::joinRemedy(const QString &root) const
{
    // The installation this program belongs to is named where it is one; else the user fills it in.
    const bool known = !root.isEmpty();
    const QString shown = known ? QDir::toNativeSeparators(root) : QStringLiteral("ROOT");
    if (sprache_ == 1)
        return QStringLiteral("Join the installation by running, as this user,\n    vantrel-demo --root %1\n")
                   .arg(shown)
               + (known ? QString() : QStringLiteral("(ROOT: the installation's folder, which holds VANT and DATEN)\n"))
               + QStringLiteral("then start the program again.");
    return u("Treten Sie der Installation bei, indem Sie als dieser Benutzer\n    vantrel-demo --root %1\n").arg(shown)
           + (known ? QString() : u("(ROOT: der Ordner der Installation, in dem VANT und DATEN liegen)\n"))
           + u("ausführen, und starten Sie das Programm dann neu.");
}

bool frmMAIN::installationFound()
{
    const QString settings = registry::settingsFile(), dbFolder = DATENBANKPFAD();
    const QString shownSettings = QDir::toNativeSeparators(settings);
    const QString own = installationOf(programFolder_);
    const bool en = sprache_ == 1;
    QString what;
    if (dbFolder.isEmpty()) {
        if (missing(settings))
            what = en ? QStringLiteral("the settings file %1 does not exist.").arg(shownSettings)
                      : u("die Einstellungsdatei %1 gibt es nicht.").arg(shownSettings);
        else if (QString refused = notAFileText(settings, true); !refused.isEmpty())
            what = refused;
        else if (::access(QFile::encodeName(settings).constData(), R_OK) != 0)
            what =
                texts::accessRefused(u("die Einstellungsdatei"), QStringLiteral("the settings file"), settings, true);
        else
            what = en ? QStringLiteral("the settings file %1 names no database folder (section Extras, value "
                                       "Datenbankpfad).")
                            .arg(shownSettings)
                      : u("die Einstellungsdatei %1 nennt keinen Datenbankordner (Abschnitt Extras, Wert "
                          "Datenbankpfad).")
                            .arg(shownSettings);
    } else if (const QString archive = dbFolder + QStringLiteral("/ARCHIV.mdb"); missing(archive)) {
        what = en ? QStringLiteral("the settings file %1 leads to the database folder %2, but there is no file "
                                   "ARCHIV.mdb there. Was the installation moved or removed?")
                        .arg(shownSettings, QDir::toNativeSeparators(dbFolder))
                  : u("die Einstellungsdatei %1 führt zum Datenbankordner %2, dort liegt aber keine Datei "
                      "ARCHIV.mdb. Wurde die Installation verschoben oder entfernt?")
                        .arg(shownSettings, QDir::toNativeSeparators(dbFolder));
    } else {
        return true;
    }
    ui::MsgBox(
        (en ? QStringLiteral("The program finds no installation: ") : u("Das Programm findet keine Installation: "))
            + what + QLatin1Char('\n') + joinRemedy(holdsArchive(own) ? own : QString()),
        ui::vbOKOnly | ui::vbExclamation, title());
    return abandonStart();
}

bool frmMAIN::installationOfTheProgram()
{
    // The working copy goes beside the program, the project comes from the database folder's
    // installation: where both are installations of their own, the user's project of one would be
    // worked on in the user folder of the other, which its other users share.
    const QString own = installationOf(programFolder_), dbFolder = DATENBANKPFAD(), led = installationOf(dbFolder);
    if (samePlace(own, led) || !holdsArchive(own))
        return true;
    const QString settings = QDir::toNativeSeparators(registry::settingsFile()),
                  shownOwn = QDir::toNativeSeparators(own), shownLed = QDir::toNativeSeparators(led),
                  working = QDir::toNativeSeparators(userFolderPath());
    const QString text =
        sprache_ == 1
            ? QStringLiteral("This program belongs to the installation %1, but the settings file %2 leads it to the "
                             "installation %3 (database folder %4).\nIt would open the project your row there names, "
                             "and keep its working copy in %5.\nTo work with the installation %1, answer No and run, "
                             "as this user,\n    vantrel-demo --root %1\nwhich leads the settings file there.\n\n"
                             "Go on with the installation %3?")
                  .arg(shownOwn, settings, shownLed, QDir::toNativeSeparators(dbFolder), working)
            : u("Dieses Programm gehört zur Installation %1, die Einstellungsdatei %2 führt es aber zur Installation %3 "
                "(Datenbankordner %4).\nEs würde das Projekt öffnen, das Ihre Zeile dort nennt, und seine Arbeitskopie "
                "in %5 ablegen.\nUm mit der Installation %1 zu arbeiten, antworten Sie Nein und führen Sie als dieser "
                "Benutzer\n    vantrel-demo --root %1\naus; das richtet die Einstellungsdatei dorthin.\n\n"
                "Mit der Installation %3 fortfahren?")
                  .arg(shownOwn, settings, shownLed, QDir::toNativeSeparators(dbFolder), working);
    if (ui::MsgBox(text, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, title()) == ui::vbYes)
        return true;
    return abandonStart();
}

QString frmMAIN::missingRowText() const
{
    const QString archive = QDir::toNativeSeparators(DATENBANKPFAD() + QStringLiteral("/ARCHIV.mdb"));
    const QString root = installationOf(DATENBANKPFAD());
    if (sprache_ == 1)
        return QStringLiteral("Program ") + title() + QStringLiteral(" can used only via the frame program!\n")
               + QStringLiteral("The archive %1 has no row for the user %2.\n").arg(archive, BENUTZER())
               + joinRemedy(root);
    return QStringLiteral("Programm ") + title() + u(" kann nur über das Rahmenprogramm ausgeführt werden!\n")
           + u("Das Archiv %1 hat keine Zeile für den Benutzer %2.\n").arg(archive, BENUTZER()) + joinRemedy(root);
}

}   // namespace vnt
