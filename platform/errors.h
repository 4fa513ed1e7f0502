// Run-time errors with the numbers the program's error boxes show.
#pragma once

#include <QString>
#include <memory>
#include <stdexcept>

namespace vnt {

// What kept a piece of work from a file, classified once where it arose (the door, the engine's
// file layer, the file operations) and told as that, never as a value that could not be read.
enum class FailureKind {
    Held,            // another session or program held the file past the wait (3045)
    NoRoom,          // the disk had no room (61)
    AccessRefused,   // this user may not read, write or enter it (70)
    NotAFile,        // something else than a regular file lies at the name, or another user's link
    NotOurFile,      // no database of the program's, or a damaged one
    Missing,         // no installation, no row of the user's, no file the installation needs
    Memory,          // the process found no memory for the work (7)
    DeviceError,     // the disk failed the write (57), or the engine gave the work up by itself
    Moved,           // the file was renamed away or replaced while the program held it open (75)
};

// A failure of that kind: the piece of work it belongs to cannot be finished. Every error of that
// piece of work carries the same one, so that the user is told once, however many steps of it
// fail after the first, in one box of the program's own texts (FailureTexts.h).
struct Failure {
    FailureKind kind = FailureKind::DeviceError;
    int number = 0;   // the run-time error's number: 61, 57, 70, 75, 3045, 7, ...
    QString title;    // the box: title and text
    QString description;
    bool told = false;
};

struct VbError : std::runtime_error {
    int number;
    QString description;
    std::shared_ptr<Failure> failure;   // set when the error ends its whole piece of work
    VbError(int n, const QString &d, std::shared_ptr<Failure> f = {})
        : std::runtime_error(d.toStdString()), number(n), description(d), failure(std::move(f))
    {}
};

// The numbers callers test for.
namespace err {
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int DivisionByZero = 11;
constexpr int TypeMismatch = 13;
constexpr int FileNotFound = 53;
constexpr int DeviceIOError = 57;
constexpr int FileAlreadyExists = 58;
constexpr int DiskFull = 61;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccessError = 75;
constexpr int PathNotFound = 76;
// A database another session or program held locked for longer than the wait for it.
constexpr int DatabaseHeld = 3045;
// A database that holds what the program neither runs nor reads through (SQL another user wrote into
// it, another database's log beside it): told as that, never as damage, and nothing of it is used.
constexpr int ForeignContents = 3343;
constexpr int InvalidUseOfNull = 94;
constexpr int InvalidPropertyValue = 380;
constexpr int NoCurrentRecord = 3021;
constexpr int NotAllowedInContext = 3219;    // e.g. moving back on a forward-only recordset
constexpr int NotUpdatable = 3251;           // a recordset over several tables or expressions
constexpr int ItemNotFound = 3265;           // a field name or position the recordset lacks
constexpr int NotAllowedWhenOpen = 3705;
constexpr int NotAllowedWhenClosed = 3704;
constexpr int InvalidConnection = 3709;      // a recordset opened on a missing or closed connection
constexpr int RowNotFound = -2147217864;     // the row to update was deleted by someone else
constexpr int DialogCancelled = 32755;
constexpr int DatabaseError = -2147467259;  // generic provider error (also: a missing database file)
// Database errors that callers may tell apart; every other failure of the engine is DatabaseError,
// always with the engine's own message as the description.
constexpr int SyntaxError = -2147217900;         // a statement the engine cannot read
constexpr int NoSuchTable = -2147217865;
constexpr int NoSuchColumn = -2147217904;
constexpr int IntegrityViolation = -2147217873;  // unique, not-null and check constraints
}

[[noreturn]] void raise(int number, const QString &description = {});
// Raises a failure of that kind, titled as the kind is (FailureTexts.h), carried by its error.
[[noreturn]] void raiseFailure(FailureKind kind, int number, const QString &description);
[[noreturn]] void raiseFailure(const std::shared_ptr<Failure> &failure);
std::shared_ptr<Failure> makeFailure(FailureKind kind, int number, const QString &description);
// Raises err::OutOfMemory for work the process found no memory for, told as that and not as
// whatever the work was doing: `what` names the work, in German and in English ("die Datenbank
// … zu prüfen", "check the database …"), and the text says that nothing was changed.
[[noreturn]] void raiseMemoryShortage(const QString &whatGerman, const QString &whatEnglish);
QString standardDescription(int number);

// Raises err::DatabaseHeld for the database at path, which another session or program held
// locked for the whole wait of waitedSeconds: told as held, never as damaged or unreadable. It
// carries its failure, which ends the piece of work that met it after one box (HeldFiles.h).
[[noreturn]] void raiseDatabaseHeld(const QString &path, int waitedSeconds);

} // namespace vnt
