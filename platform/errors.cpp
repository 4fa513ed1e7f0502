// Run-time errors: the numbers and texts that the program's error boxes show.
#include "errors.h"
#include "FailureTexts.h"
#include "HeldFiles.h"

#include <QHash>

namespace vnt {

// The table is a function-local static, built once on the first call. A number missing from it,
// such as 999, gets the generic application-defined text.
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

// An empty description is replaced by the standard text, so raise(53) throws 53 with "File not
// found". The error carries no Failure, so on its own it does not end its piece of work.
void raise(int number, const QString &description)
{
    throw VbError(number, description.isEmpty() ? standardDescription(number) : description);
}

// The title comes from the kind, and told starts false. The shared_ptr lets each error that
// carries this Failure share one told flag.
std::shared_ptr<Failure> makeFailure(FailureKind kind, int number, const QString &description)
{
    auto failure = std::make_shared<Failure>();
    failure->kind = kind;
    failure->number = number;
    failure->title = texts::title(kind);
    failure->description = description;
    return failure;
}

void raiseFailure(const std::shared_ptr<Failure> &failure)
{
    // The thrown error takes its number and description from the Failure and keeps the pointer, so
    // a catcher can reach the kind, the title and the flag.
    throw VbError(failure->number, failure->description, failure);
}

void raiseFailure(FailureKind kind, int number, const QString &description)
{
    raiseFailure(makeFailure(kind, number, description));
}

void raiseMemoryShortage(const QString &whatGerman, const QString &whatEnglish)
{
    // The number is always 7 and the kind is always Memory, whatever work ran short, and the text
    // comes from the two names of that work.
    raiseFailure(FailureKind::Memory, err::OutOfMemory, texts::memoryShortage(whatGerman, whatEnglish));
}

void raiseDatabaseHeld(const QString &path, int waitedSeconds)
{
    // The text is built here, but the Failure comes from held::failureOf for this path rather than
    // from makeFailure.
    const QString text = texts::held(path, waitedSeconds);
    raiseFailure(held::failureOf(path, texts::title(FailureKind::Held), text));
}

} // namespace vnt
