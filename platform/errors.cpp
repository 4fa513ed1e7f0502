// Run-time errors: the numbers and texts that the program's error boxes show.
#include "errors.h"
#include "ClosedFolder.h"
#include "HeldFiles.h"
#include "system.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vnt {

QString standardDescription(int number)
{
    // The texts users know next to these numbers; callers and tests compare some of them,
    // so they stay word for word.
    static const QHash<int, QString> texts = {
        {3, QStringLiteral("Return without GoSub")},
        {5, QStringLiteral("Invalid procedure call or argument")},
        {err::Overflow, QStringLiteral("Overflow")},
        {err::OutOfMemory, QStringLiteral("Out of memory")},
        {err::SubscriptOutOfRange, QStringLiteral("Subscript out of range")},
        {10, QStringLiteral("This array is fixed or temporarily locked")},
        {err::DivisionByZero, QStringLiteral("Division by zero")},
        {err::TypeMismatch, QStringLiteral("Type mismatch")},
        {28, QStringLiteral("Out of stack space")},
        {52, QStringLiteral("Bad file name or number")},
        {err::FileNotFound, QStringLiteral("File not found")},
        {54, QStringLiteral("Bad file mode")},
        {55, QStringLiteral("File already open")},
        {err::DeviceIOError, QStringLiteral("Device I/O error")},
        {err::FileAlreadyExists, QStringLiteral("File already exists")},
        {err::DiskFull, QStringLiteral("Disk full")},
        {62, QStringLiteral("Input past end of file")},
        {67, QStringLiteral("Too many files")},
        {68, QStringLiteral("Device unavailable")},
        {err::PermissionDenied, QStringLiteral("Permission denied")},
        {71, QStringLiteral("Disk not ready")},
        {74, QStringLiteral("Can't rename with different drive")},
        {75, QStringLiteral("Path/File access error")},
        {err::PathNotFound, QStringLiteral("Path not found")},
        {err::DatabaseHeld, QStringLiteral("The database is in use by another session or program")},
        {err::ForeignContents, QStringLiteral("Unrecognized database format")},
        {91, QStringLiteral("Object variable or With block variable not set")},
        {err::InvalidUseOfNull, QStringLiteral("Invalid use of Null")},
        {err::InvalidPropertyValue, QStringLiteral("Invalid property value")},
        {424, QStringLiteral("Object required")},
        {438, QStringLiteral("Object doesn't support this property or method")},
        {482, QStringLiteral("Printer error")},
        {err::NoCurrentRecord, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                              "Requested operation requires a current record.")},
        {err::NotAllowedWhenOpen, QStringLiteral("Operation is not allowed when the object is open.")},
        {err::NotAllowedWhenClosed, QStringLiteral("Operation is not allowed when the object is closed.")},
        {err::InvalidConnection, QStringLiteral("The connection cannot be used to perform this operation. It is "
                                                "either closed or invalid in this context.")},
        {err::RowNotFound, QStringLiteral("Row cannot be located for updating. Some values may have been "
                                          "changed since it was last read.")},
        {err::NotAllowedInContext, QStringLiteral("Operation is not allowed in this context.")},
        {err::NotUpdatable, QStringLiteral("Current Recordset does not support updating. This may be a limitation "
                                           "of the provider, or of the selected locktype.")},
        {err::ItemNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the "
                                           "requested name or ordinal.")},
        {err::DialogCancelled, QStringLiteral("Cancel was selected.")},
    };
    const auto it = texts.constFind(number);
    return it != texts.constEnd() ? *it : QStringLiteral("Application-defined or object-defined error");
}

void raise(int number, const QString &description)
{
    throw VbError(number, description.isEmpty() ? standardDescription(number) : description);
}

QString memoryShortageText(const QString &whatGerman, const QString &whatEnglish)
{
    return sys::languageCode() == 1
               ? QStringLiteral("Not enough memory to %1. Nothing was changed; close other programs or windows, "
                                "then try again.")
                     .arg(whatEnglish)
               : QStringLiteral("Nicht genug Arbeitsspeicher, um %1. Es wurde nichts geändert; schließen Sie andere "
                                "Programme oder Fenster und versuchen Sie es dann noch einmal.")
                     .arg(whatGerman);
}

void raiseMemoryShortage(const QString &whatGerman, const QString &whatEnglish)
{
    throw VbError(err::OutOfMemory, memoryShortageText(whatGerman, whatEnglish));
}

void raiseIfFolderClosed(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder += QLatin1Char('/') + parts[i];
        const QByteArray name = QFile::encodeName(folder);
        struct stat st {};
        if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return;   // no folder there: the way ends, which the caller tells
        if (::faccessat(AT_FDCWD, name.constData(), X_OK, AT_EACCESS) == 0)
            continue;
        if (errno != EACCES)
            return;
        const QString shown = QDir::toNativeSeparators(folder);
        raise(err::PermissionDenied,
              sys::languageCode() == 1
                  ? QStringLiteral("%1: %2\nThis user may not enter the folder %2, so %3 cannot be reached.")
                        .arg(standardDescription(err::PermissionDenied), shown, QDir::toNativeSeparators(absolute))
                  : QStringLiteral("%1: %2\nDieser Benutzer darf den Ordner %2 nicht öffnen; %3 ist daher nicht "
                                   "erreichbar.")
                        .arg(standardDescription(err::PermissionDenied), shown, QDir::toNativeSeparators(absolute)));
    }
}

void raiseDatabaseHeld(const QString &path, int waitedSeconds)
{
    const bool en = sys::languageCode() == 1;
    const QString text =
        en ? QStringLiteral("The database %1 is in use by another session or program, which kept it "
                            "locked for more than %2 seconds.")
                 .arg(path)
                 .arg(waitedSeconds)
           : QStringLiteral("Die Datenbank %1 wird von einer anderen Sitzung oder einem anderen Programm "
                            "benutzt, die sie länger als %2 Sekunden gesperrt hielt.")
                 .arg(path)
                 .arg(waitedSeconds);
    const QString title = en ? QStringLiteral("Database in use") : QStringLiteral("Datenbank belegt");
    throw VbError(err::DatabaseHeld, text, held::failureOf(path, title, text));
}

} // namespace vnt
