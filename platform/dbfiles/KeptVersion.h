// A Save looks at the version of the project's contents twice: for its question, and again under
// the project's lock for its write. In WAL mode that version is a hash of every page. While a
// KeptVersions lives, the connection that read such a version stays open, and the second look
// takes the version it read where the engine tells on that connection that nobody committed since
// and the file is the very one it read, unchanged on the disk; otherwise it reads again.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <sys/types.h>

struct sqlite3;

namespace vnt::db {

class KeptVersions {
public:
    KeptVersions();
    // Closes every connection kept.
    ~KeptVersions();
    KeptVersions(const KeptVersions &) = delete;
    KeptVersions &operator=(const KeptVersions &) = delete;
};

namespace kept {

// Which file a name leads to, and what the system says of its last change.
struct FileMark {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    qint64 modified = 0;   // nanoseconds
    qint64 changed = 0;    // nanoseconds, status included
    static FileMark of(const QString &path);
    bool sameFile(const FileMark &o) const { return valid && o.valid && device == o.device && inode == o.inode; }
    bool operator==(const FileMark &o) const
    {
        return sameFile(o) && size == o.size && modified == o.modified && changed == o.changed;
    }
};

// A connection kept with what its read found.
struct Entry {
    sqlite3 *db = nullptr;
    qint64 version = -1;
    qint64 dataVersion = -1;   // the engine's count of commits by others, as that connection saw it
    FileMark mark;
};

// The connection kept for the file `mark` names, handed to the caller, who owns it from then.
std::optional<Entry> take(const FileMark &mark);
// Keeps entry's connection where a KeptVersions lives (true: it owns the connection from then);
// false otherwise, and the caller closes it.
bool keep(const Entry &entry);
// Closes the connection kept for the file at path, if any: one that keeps a shared lock on it
// would stand in the way of a lock of the whole file.
void forget(const QString &path);
// The connection kept for the file at path, if any, leaves the log beside it as it is when it
// closes: nothing of a log is put into a file that is to be replaced whole, or left as it was
// where that fails.
void leaveLog(const QString &path);

}   // namespace kept

}   // namespace vnt::db
