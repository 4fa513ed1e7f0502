// The one door through which the program opens, makes, renames, links and removes the files and
// folders of the installation and of the user's own folder. Other users of the group write those
// folders too: they can put a link, a named pipe, a folder or a second name of some private file
// of this user's wherever the run writes, and swap one for another between two of its looks. So
// the door walks to a folder once, name by name, each link judged by the descriptor it opened and
// followed only where it belongs to this user, to root or to the owner of the installation's root
// folder; it then works from the folder's descriptor alone (the openat family, never following a
// link and never waiting), judges what it opened by that descriptor (type, owner, names) and never
// opens a name again after it looked at it. What is not a regular file where one belongs is refused
// and named, with what it is and whose.
#pragma once

#include "platform/errors.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace vnt {

// What the door refused, told in one text in the run's language that names what lies in the way,
// what it is and whose.
struct PathRefusal {
    enum Kind {
        None,
        OthersLink,        // name: a link of owner's that this user does not follow
        OthersFolder,      // name: the user's folder, but owner's
        OthersMayWrite,    // name: the user's folder, which others may write too
        OthersMayRename,   // name: the folder the user's folder stands in, where others may rename it
        NotAFolder,        // name: no folder where the user's folder belongs
        SecondName,        // name (and other, where known): one file under two names (a hard link)
        NotAFile,          // name: a named pipe, a folder, a socket or a device where a file belongs
        System,            // name: the system refused it (error)
    };
    Kind kind = None;
    QString name, other;
    uid_t owner = 0;
    mode_t mode = 0;   // what lies there (NotAFile)
    int error = 0;     // the system's error number (System)

    explicit operator bool() const { return kind != None; }
    QString text() const;
    // The run-time error for it: 70 for what is another user's, 75 for what is no file, and the
    // number of the system's error otherwise (53 not found, 61 disk full, 70 no access, ...).
    int number() const;
    // The kind of failure it is, raised as one: none for a name not there or there already, which
    // the caller tells as its own error.
    std::optional<FailureKind> failureKind() const;
    [[noreturn]] void raise() const;
};

namespace door {

using Refusal = PathRefusal;

// The installation's root folder, whose owner's links are followed like this user's and root's
// (the one who laid the installation out); not any subfolder's owner, since every member of the
// group owns the folders they made in it. Until it is set, only this user's and root's are.
void setInstallationRoot(const QString &root);
// The owner of the installation's root folder, or -1 where none is set.
long installationOwner();
// Whether a link of owner's is followed.
bool trusted(uid_t owner);

// A folder the door holds open, reached by its checked way: every name opened in it is opened
// relative to it, wherever its path leads by then. Copies share one descriptor.
class Folder {
public:
    Folder() = default;
    explicit operator bool() const { return held_ != nullptr; }
    int fd() const;
    // The folder's real path at the time it was reached (no link in it), "/" separated.
    QString path() const;
    QByteArray encodedPath() const;
    // The folder as the descriptor shows it now.
    struct stat look() const;
    // Whether a user other than this one may make, rename or remove names in it.
    bool othersMayWrite() const;

    struct Held;
    explicit Folder(std::shared_ptr<const Held> held) : held_(std::move(held)) {}

private:
    std::shared_ptr<const Held> held_;
};

// Walks to the folder at path (relative to the process's folder where it is no absolute path),
// links followed by the trust rule. An empty Folder where it cannot, with why.
Folder folder(const QString &path, Refusal *why);
Folder folder(const QByteArray &path, Refusal *why);
// The folder the last name of path stands in, and that name (leaf).
Folder folderOf(const QString &path, QByteArray *leaf, Refusal *why);
Folder folderOf(const QByteArray &path, QByteArray *leaf, Refusal *why);
// The same, kept for as long as a Folder of it lives: a later walk to that very path takes the
// descriptor held instead (the engine's files of one database, opened again and again).
Folder heldFolderOf(const QByteArray &path, QByteArray *leaf, Refusal *why);

// How a name is opened. A link at the name is followed by the trust rule unless `NoLink`; a file
// that is no regular file is refused unless `AnyKind` (a folder the engine syncs, the system's
// source of randomness), and a named pipe or a socket always is.
enum OpenHow : unsigned { Plain = 0, NoLink = 1, AnyKind = 2 };

// Opens leaf in folder with flags (O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC added; O_NONBLOCK taken
// away again where flags did not ask for it) and mode: the descriptor, or -1 with why (errno set
// as the system's call set it, or EPERM, ENXIO, EISDIR for what the door refused). A regular file
// in a folder others may write must have this one name: another could be a private file of this
// user's that another user gave a second name there.
int openAt(const Folder &in, const QByteArray &leaf, int flags, mode_t mode, Refusal *why, unsigned how = Plain);
// The same by path: the folder walked to first.
int open(const QString &path, int flags, mode_t mode, Refusal *why, unsigned how = Plain);
// As open, raising the refusal.
int openOrRaise(const QString &path, int flags, mode_t mode = 0666, unsigned how = Plain);

// The file a name leads to (the name itself, or where the links it is lead, by the trust rule):
// its folder and its last name. Nothing needs to be there yet.
Folder targetOf(const QString &path, QByteArray *leaf, Refusal *why);

// Looks at leaf in folder without following a link: false where nothing is there.
bool lookAt(const Folder &in, const QByteArray &leaf, struct stat *st);

// Makes the folder leaf in `in` (mode 0777 under the process's mask): 0, or errno.
int makeFolderAt(const Folder &in, const QByteArray &leaf);
// Makes the folder at path and every folder on its way that is not there yet, each in the one
// above it as walked to: 0, or errno.
int makeFolders(const QString &path);

// Renames between two held folders: renameat2 with flags (0, RENAME_NOREPLACE, RENAME_EXCHANGE).
// 0, or -1 with errno. A test's FileCalls step in on the real paths.
int renameAt(const Folder &from, const QByteArray &fromLeaf, const Folder &to, const QByteArray &toLeaf,
             unsigned flags = 0);
// Gives the file open on fd a second name, leaf in `in` (a file made without a name included):
// 0, or -1 with errno (EEXIST where the name is taken).
int linkAt(int fd, const Folder &in, const QByteArray &leaf);
int linkAt(const Folder &from, const QByteArray &fromLeaf, const Folder &in, const QByteArray &leaf);
// Removes leaf in `in`: 0, or -1 with errno.
int removeAt(const Folder &in, const QByteArray &leaf);
// Removes leaf in `in` only while it is still the file `file` (its device and inode): 0, or -1
// with errno (ESTALE where something else stands there now).
int removeIfStill(const Folder &in, const QByteArray &leaf, const struct stat &file);
// Whether leaf in `in` is still the file `file`.
bool stillThere(const Folder &in, const QByteArray &leaf, const struct stat &file);

// Writes all of bytes into the file open on fd, from where it stands: false where the disk takes
// less (errno set).
bool writeAll(int fd, const QByteArray &bytes);

// The path of leaf in `in`, for texts and for calls that take a path.
QString pathOf(const Folder &in, const QByteArray &leaf);

// For tests: called with the path of each name the door is about to open, rename over or remove,
// at the instant another session could swap that name for something else. Returns the one it
// replaces.
using StepIn = std::function<void(const QByteArray &path)>;
StepIn setStepIn(StepIn step);

// fstat of what the door opened.
int lookFd(int fd, struct stat *st);

}   // namespace door
}   // namespace vnt

namespace vnt::door {

// The first link on the way to path, its last name included, that this user may not follow; where
// the way cannot be looked at any further (a name not there yet, a folder this user may not
// search) the system lets nothing through there either, and the look ends there.
PathRefusal linkRefusal(const QString &path);

// What keeps a file from being written whole at path, replacing what is there: another user's link
// on the way, or something else than a regular file (or nothing) where the file is to stand.
PathRefusal replaceRefusal(const QString &path);

// Whether folder is the user's own: reached by links the user may follow, a real folder of this
// user's that no other user may write, in a folder where no other user may rename or replace it
// (one that others may write needs the sticky bit). On a share that shows every file under one
// account (as a file made there shows it), that account's folder counts as the user's: nothing
// there tells users apart. A folder not there yet is no refusal: it is made so (makeOwnFolder).
PathRefusal ownFolderRefusal(const QString &folder);
// Makes the user's own folder where it is not there yet, and what the user may mend of it: the
// write of the group and others taken from it, and, where this user owns the folder it stands in
// and others may write that, the sticky bit set there. True where it made the folder.
bool makeOwnFolder(const QString &folder);
// Sets the sticky bit on a folder of this user's, so that in it each user may rename and remove
// only their own names (the folder of all users' own folders).
void keepNamesToOwners(const Folder &f);

// Whether the file system of the folder shows every file under one account, whoever made it (a
// file made there for the look shows another owner than this user): the account, or -1.
long oneAccountOf(const Folder &in);

}   // namespace vnt::door

namespace vnt::door {

// The database engine's way in (platform/db's file layer): its paths, opens and removals.
//
// The real path of the file the engine asked for, by the trust rule (the engine would follow
// every link on the way itself): 0, or the system's error number; EPERM where a link of another
// user is on the way, which engineRefusal names then.
int engineFullPath(const char *path, QByteArray *real);
// The engine's open: relative to the folder held for its database (heldFolderOf), without
// following the last name where the engine asks so (its database's files), without waiting, and
// what is not a regular file refused (but for a folder or a device the engine opens without
// asking to follow no link: a folder it syncs, the system's source of randomness). -1 with errno
// where it cannot; what the door refused is kept for engineRefusal.
int engineOpen(const char *path, int flags, int mode);
// The engine's removal of a journal or log, relative to the held folder.
int engineRemove(const char *path);
// What the door last refused this thread's engine at or beside the database at path (its journal,
// log and shared memory), as long as nothing of it was opened since.
PathRefusal engineRefusal(const QString &database);

// Holds the folder of the engine's database at path while the object lives, so that its journal,
// log and shared memory are opened in that very folder without a walk each time.
class EngineFolder {
public:
    explicit EngineFolder(const char *databasePath);

private:
    Folder folder_;
};

}   // namespace vnt::door
