// Scratch files: a file written beside the name it is to take, and given that name only once it
// is whole. Sessions of several users write beside the same names at once, and a killed write
// leaves its scratch file behind for the next to clear. One protocol keeps them apart, for every
// scratch file the program makes, database copies and the files written for the user alike: a
// scratch file is made under a name nobody has and locked at once, and it belongs to the run that
// holds its lock. A run deletes only a scratch file whose lock it holds, while the name still
// leads to that very file; a file whose lock cannot be asked about stays.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

namespace vnt {

// Database copies' scratch files are named "<destination>.vnt-copy<n>", and the next copy to the
// same destination clears those nobody holds; those of the files written for the user (a
// printout, a document, a screen copy) "<destination>.vnt-part<n>", and the next such write
// clears them in its whole folder.
enum class ScratchKind { DatabaseCopy, UserFile };

// The scratch file of a copy that is to replace destination: made at once beside it, under a
// name no other run holds, and locked while this object lives, so that no other run (another
// user's session saving the same file) clears it or takes its name while it is written. A kill
// leaves it unlocked, and the next scratch file of its kind beside it clears it. It is removed
// when the object goes, unless it took the destination's place. It takes the sharing of its
// folder (see shareLikeFolder), and so does the file it becomes.
class ScratchFile {
public:
    // made, when given, is called for each file made, before it is locked.
    explicit ScratchFile(const QString &destination, ScratchKind kind = ScratchKind::DatabaseCopy,
                         const std::function<void()> &made = {});
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    // 0, or the system's error number why no scratch file could be made: the folder takes no new
    // file (ENOSPC, EACCES, ...), or its file system cannot lock files (ENOLCK). Nothing was left.
    int error() const { return error_; }
    QString path() const { return path_; }
    // The file, open for writing; -1 when none could be made, or once released.
    int descriptor() const { return fd_; }
    // FileSystemObject::PutInPlace / PutInPlaceNew of this file, while it is still locked: on a
    // share that renames no open file, once it is released.
    void putInPlace(const QString &destination, const QStringList &companionSuffixes = {}, bool onDisk = false);
    void putInPlaceNew(const QString &destination);
    // The file took a name by other means while it was held: it is no longer this object's.
    void placed() { placed_ = true; }
    // Removes the file now, while it is still held; on a share that removes no open file, once
    // it is closed while its name still leads to it.
    void remove();
    // Closes the file, for a share that renames and removes no open file: its lock goes with it,
    // and the file is known by its name alone from now on, as long as that leads to it. False where
    // it no longer does.
    bool release();

private:
    QString path_;
    int fd_ = -1;
    int error_ = 0;
    bool placed_ = false;
    struct stat released_ {};
};

// The failure of a scratch file that could not be made beside destination, told as what it is:
// a full disk names destination (61); a folder this user may not write into, or whose file system
// cannot lock files, is named with that cause (70, 75); anything else names destination (75).
[[noreturn]] void raiseNoScratch(int error, const QString &destination);
// The same cause (EACCES or EROFS) of the folder of a database that cannot even be read: the
// engine writes beside a database to read it (a journal left by a killed write, the files of a
// database in WAL mode through which sessions share their reads).
[[noreturn]] void raiseFolderNotWritable(int error, const QString &database);

// Clears what killed copies to destination left beside it: the scratch files nobody holds, and
// their journals where their scratch file is gone. One that cannot be removed stays without a word.
void clearScratchBeside(const QString &destination);
// Clears the scratch files of files for the user that killed writes left in folder, whatever name
// they were to take; earlier versions named them with the database copies' mark after the name of
// a printout, a document or a screen copy.
void clearUserScratch(const QString &folder);

// Takes the lock of a file that this run holds while it stands under a scratch file's name: its
// own scratch file (Making), a leftover it is to clear (Clearing), the file it replaces for the
// instant that file has the scratch file's name (Replacing). 0, or the system's error number:
// EWOULDBLOCK where another run holds it.
enum class LockFor { Making, Clearing, Replacing };
int lockScratch(int fd, LockFor why);
// Removes the file open on fd, whose lock this run holds, while path still leads to that very file.
bool removeHeld(int fd, const QString &path);
// removeHeld, where a share that removes no open file has it removed once fd is closed (fd is -1
// then), while path still leads to that very file.
bool removeHeldOrClosed(int &fd, const QString &path);
// Removes the regular file at path when nobody holds its lock (as above), while path still leads
// to that very file: also on a share that removes no open file. False where it stays.
bool removeIfUnheld(const QString &path);
// Opens a file whose lock is to be taken, without waiting and without following a link: for
// writing where it can be, since a file system that turns the lock into one of the file's bytes
// (NFS) gives the exclusive one only to a writer. -1 with errno where it cannot be opened.
int openToLock(const QByteArray &path);

// A folder or file the program makes (open on fd) is as shared as the folder it is made in: the
// group and others get reading and writing where that folder lets them write (a folder, entering
// too), so that another user of one installation can write into it or replace it as into the
// folder itself. The owner's rights stay as the process's mask leaves them.
void shareLikeFolder(int fd, const QString &folder);

// The calls of the system whose moment decides between sessions, for tests to delay or fail one
// of them: the lock above (flock, exclusive, without waiting), the sync of a file before it takes
// its name (fdatasync), the exchange of a file for the user with the one it replaces (renameat2
// with RENAME_EXCHANGE), the rename that puts a finished file in place (renameat2; flags 0:
// rename) and the removal of a file (unlink), which a share may refuse for a file that is open,
// the copy of a database's bytes into a scratch file inside the kernel (copy_file_range), where a
// full disk shows, and the making of a folder that another session may make at the same instant
// (mkdir). Each returns as the system's call does, -1 with errno on failure; an empty one is the
// system's own. Returns the calls it replaced.
struct FileCalls {
    std::function<int(int fd, LockFor why)> lock;
    std::function<int(int fd)> syncData;
    std::function<int(const char *from, const char *to)> exchange;
    std::function<int(const char *from, const char *to, unsigned flags)> rename;
    std::function<int(const char *path)> remove;
    std::function<int(const char *path)> makeFolder;
    std::function<ssize_t(int in, off_t *from, int out, size_t size)> copyRange;
};
FileCalls setFileCalls(FileCalls calls);
int syncFileData(int fd);
int exchangeFiles(const char *from, const char *to);
int renameFile(const char *from, const char *to, unsigned flags = 0);
int removeFile(const char *path);
// A share that still holds a file open on its server for a moment after its last close here (SMB
// through FUSE) refuses to rename or remove it meanwhile (EBUSY): call, a rename or a removal, is
// tried again while that lasts, two seconds at most. Not for a file this run still holds open.
int onceReleased(const std::function<int()> &call);
int makeFolder(const char *path);
ssize_t copyFileRange(int in, off_t *from, int out, size_t size);
// The same calls relative to a folder's descriptor (the door's, platform/door/Door.h), a test's
// call given the paths they stand for.
int makeFolderIn(int dir, const char *leaf, const char *path);
int renameFileIn(int fromDir, const char *from, int toDir, const char *to, unsigned flags, const char *fromPath,
                 const char *toPath);
int removeFileIn(int dir, const char *leaf, const char *path);

}   // namespace vnt
