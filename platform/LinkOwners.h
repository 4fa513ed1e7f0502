// Whose links and folders lie on the way to a file. The installation's folders are written by
// every user of a group, so anyone of them may put a link where this user's run writes, leading
// to a file of this user's elsewhere (a private home, say), which the run would then replace or
// copy out to the others. A link is therefore followed only where it belongs to this user, to
// root, or to the owner of the folder it stands in, the rule the kernel keeps in shared sticky
// folders; it is kept here in every folder, since a link in a folder only its owner may write
// now was put there while others still could. The user's own folder is one nobody else may
// write, whatever the group may do in the folder above it.
#pragma once

#include <QString>
#include <sys/types.h>

namespace vnt {

struct PathRefusal {
    enum Kind {
        None,
        OthersLink,          // name: a link of owner's that this user does not follow
        OthersFolder,        // name: the user's folder, but owner's
        OthersMayWrite,      // name: the user's folder, which others may write too
        NotAFolder,          // name: no folder where the user's folder belongs
        SecondName,          // name and other: one file under two names (a hard link)
    };
    Kind kind = None;
    QString name, other;
    uid_t owner = 0;

    explicit operator bool() const { return kind != None; }
    // The box's words, in the run's language: what the name is and whose.
    QString text() const;
};

// The first link on the way to path, its last name included, that this user may not follow.
// Where the way cannot be looked at any further (a name not there yet, a folder this user may not
// search) the system lets nothing through there either, and the look ends there.
PathRefusal refusedLink(const QString &path);

// As refusedLink on the way to folder; then, where it is there, whether it is a folder of this
// user's that nobody else may write.
PathRefusal refusedOwnFolder(const QString &folder);

// Where path and other are one file under two names (other being there at all).
PathRefusal refusedSecondName(const QString &path, const QString &other);

// Raises 70 (permission denied) with the refusal's text, where there is one.
void raiseIfRefused(const PathRefusal &refusal);

// Takes the write of the group and others from a folder of this user's that was just made: the
// folder a user's files stay in is that user's alone.
void keepToOwner(const QString &folder);

} // namespace vnt
