// The file operations the program calls, over std::filesystem. Each failure raises the
// run-time error its caller expects (53 file not found, 58 exists, 70 denied, 76 path not found).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace vnt {

class FileSystemObject {
public:
    QString GetParentFolderName(const QString &path) const;
    bool FolderExists(const QString &path) const;
    void CreateFolder(const QString &path) const;
    bool FileExists(const QString &path) const;
    void CopyFile(const QString &source, const QString &destination, bool overwrite = true) const;

    // The file a name leads to through its links (a link to a link, a link to no file yet);
    // the name itself when it is no link, "" when its links go round in a circle.
    QString LinkedFile(const QString &path) const;

    // The parts of a copy that replaces a file whole, for copies whose content is written by
    // other means (a database through its engine):
    // the destination a copy would replace (a link resolved to its file), after CopyFile's checks;
    QString CheckedCopyTarget(const QString &source, const QString &destination, bool overwrite = true) const;
    // the scratch files of interrupted copies to destination (with their journals) removed:
    // only those nobody holds (see ScratchFile); one that cannot be removed stays without a word;
    void RemoveScratchBeside(const QString &destination) const;
    // the finished file flushed to disk and renamed over the destination, after the
    // destination's companion files (its name + each suffix) are removed; a caller that has
    // flushed the finished file itself says so (onDisk), and it is not flushed again.
    void PutInPlace(const QString &finished, const QString &destination, const QStringList &companionSuffixes = {},
                    bool onDisk = false) const;
    // the finished file flushed to disk and given the destination's name only while nothing has
    // that name, not even a file made there an instant before (58 otherwise).
    void PutInPlaceNew(const QString &finished, const QString &destination) const;
    void DeleteFile(const QString &path, bool force = false) const;
    void MoveFile(const QString &source, const QString &destination) const;
    int64_t FileSize(const QString &path) const;          // GetFile(path).Size
    QString GetDriveName(const QString &path) const;       // "/" for an absolute path
    QString GetBaseName(const QString &path) const;        // last component without extension
    QString GetFileName(const QString &path) const;        // last component
};

// The scratch file of a copy that is to replace destination: made at once beside it, under a
// name no other run holds, and locked while this object lives, so that no other run (another
// user's session saving the same file) clears it or takes its name while it is written. A kill
// leaves it unlocked, and the next scratch file beside the same destination clears it. It is
// removed when the object goes, unless it took the destination's place.
class ScratchFile {
public:
    explicit ScratchFile(const QString &destination);
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    // 0, or the system's error number why no scratch file could be made (the folder takes no
    // new file: ENOSPC, EACCES, ...).
    int error() const { return error_; }
    QString path() const { return path_; }
    // The file, open for writing.
    int descriptor() const { return fd_; }
    // FileSystemObject::PutInPlace / PutInPlaceNew of this file, while it is still locked.
    void putInPlace(const QString &destination, const QStringList &companionSuffixes = {}, bool onDisk = false);
    void putInPlaceNew(const QString &destination);

private:
    QString path_;
    int fd_ = -1;
    int error_ = 0;
    bool placed_ = false;
};

// Why no file can be written into folder, tried with a small file made, written and removed
// again: 0 when one can, else the system's error number (ENOSPC or EDQUOT: its disk is full;
// EACCES, EROFS: the folder takes no file).
int folderWriteError(const QString &folder);

// For tests: the room, in bytes, that the disk under a folder has left for that file (-1: what
// the disk has); returns the function it replaces.
using FolderRoom = std::function<qint64(const QString &folder)>;
FolderRoom setFolderRoom(FolderRoom room);

} // namespace vnt
