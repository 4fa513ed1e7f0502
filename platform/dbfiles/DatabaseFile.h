// Whole database files copied and replaced as databases, never as a plain file copy: a journal
// left beside a file by a run that was killed while writing belongs to that file alone. Copies
// open the source through the engine (which first rolls such a journal back into the source)
// and take its bytes only while the engine's shared lock keeps every writer out; they are
// flushed to disk before they take the destination's place, and leave no journal and no
// scratch file of the destination behind.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vnt::db {

// Copies the database at source over destination (replacing it), with the checks and error
// numbers of FileSystemObject::CopyFile; a source that is no database raises DatabaseError.
// copiedVersion, when given, gets the contentVersion of what was copied, which the destination
// has from then on, until somebody writes it.
void copyDatabase(const QString &source, const QString &destination, qint64 *copiedVersion = nullptr);

// What became of a write over a database that may have changed since its caller looked at it.
enum class Overwrite { Written, Changed };

// What writeDatabaseOver may replace, besides one contentVersion the caller decided on:
constexpr qint64 kWhateverItHolds = -1;   // any file target is, or none
constexpr qint64 kNotADatabase = -2;      // a file whose contents cannot be read (no database, a damaged
                                          // one, an empty one): one that reads now is Changed
constexpr qint64 kNothingThere = -3;      // no file: one that appeared since is Changed

// Writes the database at source into the database at target through the engine, as one of
// target's own transactions: a run killed meanwhile leaves target as it was, and whoever has
// target open (another session, another program) goes on with the new contents rather than with
// a file a rename put out of sight. From the look at target's contents to the end of the write
// the target's lock keeps every other writer of target out (they wait, or are refused after
// their wait), so that no commit of theirs is lost; a target another session or program holds
// for the whole wait raises DatabaseHeld. expected is the contentVersion the caller decided on,
// or one of the kinds above; where target holds something else, nothing is written and Changed
// returned. A target whose contents cannot be read is replaced whole under that lock, only as
// kNotADatabase or kWhateverItHolds allows. writtenVersion gets target's contentVersion as
// written. A target not there is made new, never over a file that appeared meanwhile (Changed).
Overwrite writeDatabaseOver(const QString &source, const QString &target, qint64 expected, qint64 *writtenVersion);

// Why the database at path cannot be trusted, or "" when it can: a file that is no database, a
// damaged one (its structure fails the engine's quick check), one without a table or column
// that the model database (when given and present) holds, or one the engine reads through a log
// that is not the file's own (which stays beside it as it is). A missing file raises FileNotFound.
// Nothing is written into the file; a journal left beside it by a killed write is rolled back
// into it first, as any open would.
QString databaseDefect(const QString &path, const QString &model = {});
// The same, with the tables and columns the file must hold given by name.
QString databaseDefect(const QString &path, const QMap<QString, QStringList> &needed);

// Tells once in this run that the database at path holds SQL the program did not write (triggers,
// views), which no connection of the program runs: the text of that box, naming the file and the
// first few of them, or "" where the file holds none, where it was told already, or where it
// cannot be read (its check tells of that).
QString foreignSqlNotice(const QString &path);

// The start-up's working copy: copies the database at source over destination as copyDatabase
// does and returns "", or, when the copy fails databaseDefect with the model (the source's
// bytes and the copy's are one and the same), returns the defect and leaves destination as it
// was. The source is read once: the check reads the fresh copy while its pages are in memory,
// and runs while the copy is being written to disk. sourceVersion, when given, gets the
// source's contentVersion as it was copied.
QString copyCheckedDatabase(const QString &source, const QString &destination, const QString &model,
                            qint64 *sourceVersion = nullptr);

// Where the database at path, which only this run writes (the working copy), is in WAL mode on a
// file system that may refuse a page of its shared memory its room once it is written, puts it
// into rollback mode, which needs no shared memory; nothing elsewhere. Raises as opening it does.
void leaveWalWhereUnsure(const QString &path);

// Removes the journal beside the database at path when no open would ever play it back (a
// killed run can leave one whose header the engine had already zeroed). It is looked at only
// after a read, which first rolls back a journal that is still hot, while the write lock keeps
// every writer out; a database in use elsewhere keeps its journal. Nothing is written into the
// file: an empty one stays empty, a damaged one as it is.
void removeColdJournal(const QString &path);

// Puts a finished database file (a compacted copy) in place of target, flushed, with the
// target's journal files removed first.
void replaceDatabase(const QString &finished, const QString &target);

// Writes the database at source compacted into a new file at destination (the engine's VACUUM
// INTO), nowhere another user's link leads and into nothing another user put there.
void compactInto(const QString &source, const QString &destination);

// What tells one state of the contents of the database at path from another, read while the
// engine's shared lock keeps writers out; never negative. Where the file keeps a rollback journal
// it is the change counter in the file's header, which every transaction committed to the file
// moves on and a copy of the file carries; a file in WAL mode leaves that counter as it is over
// most commits, and there it is a hash of every page as the engine reads it, read a megabyte at
// a time, which a copy carries too. Nothing is written; a journal left by a killed write is
// rolled back first, as any open would.
qint64 contentVersion(const QString &path);

// The version of the pages of the database at path alone, whatever its journal mode (what
// contentVersion is for a file in WAL mode): a database Save wrote from another through the
// engine has the other's as long as nobody writes it, whatever the fields of its first page the
// write set for itself. Read as contentVersion reads; every page is read.
qint64 pagesVersion(const QString &path);

// The pagesVersion of what writeDatabaseOver writes from source into target as target is now:
// source's own, or where target is a database in WAL mode of another page size, source's made
// over in that size (nothing is written into target).
qint64 pagesVersionWrittenInto(const QString &source, const QString &target);

} // namespace vnt::db
