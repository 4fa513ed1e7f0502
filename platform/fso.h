// The file operations the program calls, over std::filesystem. Each failure raises the
// run-time error its caller expects (53 file not found, 58 exists, 70 denied, 76 path not found).
#pragma once

#include "ScratchFile.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace vnt {

class FileSystemObject {
public:
    QString GetParentFolderName(const QString &path) const;
    // Whether a folder (FileExists: a file) is there; behind a folder on the way this user may not
    // enter nobody can tell, which raises that refusal (ClosedFolder.h) rather than answer no.
    bool FolderExists(const QString &path) const;
    // The folder made is as shared as the one it is made in (see shareLikeFolder).
    void CreateFolder(const QString &path) const;
    // Makes the folder as CreateFolder does unless a folder is there by then, whoever made it
    // (another session an instant before), and then uses that one as it is: true when this call
    // made it. 58 when something other than a folder has the name.
    bool MakeFolder(const QString &path) const;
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
    // only those nobody holds (see clearScratchBeside);
    void RemoveScratchBeside(const QString &destination) const;
    // the finished file flushed to disk and renamed over the destination, after the
    // destination's companion files (its name + each suffix) are removed; a caller that has
    // flushed the finished file itself says so (onDisk), and it is not flushed again.
    // A share that renames no open file (EBUSY) has the caller close the finished file it holds
    // (release; false: the name no longer leads to that file), and the rename is tried again.
    void PutInPlace(const QString &finished, const QString &destination, const QStringList &companionSuffixes = {},
                    bool onDisk = false, const std::function<bool()> &release = {}) const;
    // the finished file flushed to disk and given the destination's name only while nothing has
    // that name, not even a file made there an instant before (58 otherwise); release as above.
    void PutInPlaceNew(const QString &finished, const QString &destination,
                       const std::function<bool()> &release = {}) const;
    void DeleteFile(const QString &path, bool force = false) const;
    void MoveFile(const QString &source, const QString &destination) const;
    int64_t FileSize(const QString &path) const;          // GetFile(path).Size
    QString GetDriveName(const QString &path) const;       // "/" for an absolute path
    QString GetBaseName(const QString &path) const;        // last component without extension
    QString GetFileName(const QString &path) const;        // last component
};

// Why no file can be written into folder, tried with a small file made, written and removed
// again: 0 when one can, else the system's error number (ENOSPC or EDQUOT: its disk is full;
// EACCES, EROFS: the folder takes no file).
int folderWriteError(const QString &folder);

// Two names of one file or folder (a link to it, another mount of it); where either name leads
// nowhere, whether they are one name.
bool samePlace(const QString &a, const QString &b);

// For tests: the room, in bytes, that the disk under a folder has left for that file (-1: what
// the disk has); returns the function it replaces.
using FolderRoom = std::function<qint64(const QString &folder)>;
FolderRoom setFolderRoom(FolderRoom room);

} // namespace vnt
