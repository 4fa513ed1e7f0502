// The pages of a database exactly as a connection's read transaction holds them, copied and
// fingerprinted through the engine's own backup: the engine alone decides which state that is
// (in WAL mode, which of the log's commits belong to it), never a reader of the file of ours.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

struct sqlite3;

namespace vnt::db {

// Copies every page of the main database open on source, which holds a read transaction, into
// the empty file at scratch, a few pages at a time, and returns the version of their contents
// (see contentVersion): a hash of the pages, the same for any copy of them, and the same for the
// database this copy is later written into through the engine. The file is not flushed. A write
// that fails returns -1 with the system's error number in writeError; pages that cannot be read
// raise DatabaseError.
// afterStep, when given, runs each time some thousand pages were copied.
qint64 copyEnginePages(sqlite3 *source, const QString &scratch, int *writeError,
                       const std::function<void()> &afterStep = {});

// The version of those pages alone; nothing is written anywhere.
qint64 enginePagesVersion(sqlite3 *source);

// A connection to the database at path (read and written as any other) through a layer that
// keeps the hash of every whole page the engine reads from the database's file: where a backup
// from it read every page it copied from the file, the version of the copy is known without a
// second read. A page the engine took from the database's log leaves it unknown. Opening raises
// as opening any database does.
class PagesRead {
public:
    explicit PagesRead(const QString &path);
    ~PagesRead();
    PagesRead(const PagesRead &) = delete;
    PagesRead &operator=(const PagesRead &) = delete;
    sqlite3 *handle() const { return db_; }
    // The contentVersion of a copy of the database's `pages` pages as read, or -1 where some of
    // them were not read from the file.
    qint64 version(qint64 pages) const;

private:
    struct Tracker;
    std::unique_ptr<Tracker> tracker_;
    sqlite3 *db_ = nullptr;
};

} // namespace vnt::db
