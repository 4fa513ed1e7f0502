// Files the program writes for the user to keep: a printout's PDF, the word processor's
// document, a screen copy. Each is written beside its name first and takes the name only once it
// is on the disk whole, so that no file under a name the program gave or showed is a cut one;
// a file that could not be written whole is told in one box that names it and says why.
#pragma once

#include "platform/ScratchFile.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace vnt {

// Writes bytes as the file path, replacing a file of that name. A disk that does not take all
// of them raises a write failure naming path (61 disk full, 57 write error; see Failure),
// a file that cannot be made at all error 75 with path; either way path stays as it was.
void writeWholeFile(const QString &path, const QByteArray &bytes);

// What a name holds at one instant, told apart from whatever it may hold later: the file it leads
// to (through its links) by its place on the disk, its size and the time of its last change, or
// nothing. A file the user agreed to replace is known again by it.
struct FileStamp {
    bool present = false;
    quint64 device = 0, inode = 0;
    qint64 size = 0, changedNs = 0;
    static FileStamp of(const QString &path);
    bool operator==(const FileStamp &) const = default;
};

// As writeWholeFile, but the file takes the place only of what path held when agreed was taken:
// of nothing, or of that very file. Where something else stands there now (a file another
// program or session wrote meanwhile), nothing is written and it returns false, so that the
// user can be asked about that one.
bool writeWholeFileOver(const QString &path, const QByteArray &bytes, const FileStamp &agreed);

// Writes bytes as a new file, never over an existing one, not even one made an instant before:
// under name(1), or name(2), name(3) ... where that is taken. Returns the name it took; "" when
// the folder is not there. A folder that takes no new file raises its failure (raiseNoScratch);
// a disk that does not take the bytes whole raises as writeWholeFile does, naming the name the
// file was to take, and leaves nothing under it.
QString writeNewFile(const std::function<QString(int n)> &name, const QByteArray &bytes);

// A file another writer fills by itself (the printer writes its PDF): it writes into
// scratch(), and commit() gives the file its name once whole() finds it complete.
//
// A path that is a link stays one: the file it leads to is written (links that go round in a
// circle lead to none, and commit() refuses them with error 75). The scratch file is made at
// once, in that file's folder, and locked while this object lives (a ScratchFile of the files for
// the user): a kill leaves it unlocked, and making the next one in that folder removes every
// scratch file nobody holds, whatever name it was meant to take.
class PendingFile {
public:
    explicit PendingFile(QString path);
    ~PendingFile();   // a file never committed is removed
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    QString path() const { return path_; }
    QString scratch() const { return scratch_.path(); }
    // 0, or why no scratch file could be made (see ScratchFile::error); raiseNoScratch tells it.
    int error() const { return scratch_.error(); }
    // The scratch file, open for writing.
    int descriptor() const { return scratch_.descriptor(); }
    // Raises as writeWholeFile does when the file is not whole or cannot take its name; the
    // scratch file is gone afterwards either way.
    void commit(const std::function<bool(const QString &file)> &whole);
    // As commit(), but the file takes its name only while nothing has it; where something has,
    // the name nextName() gives is tried instead. Returns the name taken.
    QString commitNew(const std::function<bool(const QString &file)> &whole, const std::function<QString()> &nextName);
    // As commit(), but the file takes the place only of what the name held when agreed was
    // taken; false, with the scratch file gone and nothing else changed, where something else
    // stands there now.
    bool commitOver(const std::function<bool(const QString &file)> &whole, const FileStamp &agreed);

private:
    QString path_;
    QString target_;   // the file written: path_, or the one its links lead to
    ScratchFile scratch_;
    void requireWhole(const std::function<bool(const QString &file)> &whole);
    bool putInPlace(const std::function<bool()> &place);
    std::optional<bool> replaceIfStill(const FileStamp &agreed);
    void putBack(const QByteArray &from, const QByteArray &to);
    void syncScratch();
};

// How many bytes of a file being written the disk under it still takes (negative: all of
// them). Tests put a full disk in the real one's place; none: the real disk. Returns the one
// it replaced.
using DiskRoom = std::function<qint64(const QString &file)>;
DiskRoom setDiskRoom(DiskRoom room);

// Called at every step of a write for the user after which a kill would leave the disk
// otherwise than before it: the scratch file made (each one made, before it is locked), the
// scratch file complete, the file under its name. Tests look there at what a kill leaves, or
// act there as another run would; none: nothing is called. Returns the one it replaced.
using KillPoint = std::function<void()>;
KillPoint setKillPoint(KillPoint point);

} // namespace vnt
