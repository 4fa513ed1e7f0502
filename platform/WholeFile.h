// Files the program writes for the user to keep: a printout's PDF, the word processor's
// document, a screen copy. Each is written beside its name first and takes the name only once it
// is on the disk whole, so that no file under a name the program gave or showed is a cut one;
// a file that could not be written whole is told in one box that names it and says why.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace vnt {

// Writes bytes as the file path, replacing a file of that name. A disk that does not take all
// of them raises a write failure naming path (61 disk full, 57 write error; see WriteFailure),
// a file that cannot be made at all error 75 with path; either way path stays as it was.
void writeWholeFile(const QString &path, const QByteArray &bytes);

// A file another writer fills by itself (the printer writes its PDF): it writes into
// scratch(), and commit() gives the file its name once whole() finds it complete.
class PendingFile {
public:
    explicit PendingFile(QString path);
    ~PendingFile();   // a file never committed is removed
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    QString path() const { return path_; }
    QString scratch() const { return scratch_; }
    // Raises as writeWholeFile does when the file is not whole or cannot take its name; the
    // scratch file is gone afterwards either way.
    void commit(const std::function<bool(const QString &file)> &whole);

private:
    QString path_, scratch_;
    bool committed_ = false;
};

// How many bytes of a file being written the disk under it still takes (negative: all of
// them). Tests put a full disk in the real one's place; none: the real disk. Returns the one
// it replaced.
using DiskRoom = std::function<qint64(const QString &file)>;
DiskRoom setDiskRoom(DiskRoom room);

} // namespace vnt
