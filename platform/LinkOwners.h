// Whose links and folders lie on the way to a file: the trust rule of the door
// (platform/door/Door.h), for callers that look before they act. A link is followed only where it
// belongs to this user, to root, or to the owner of the installation's root folder; the user's own
// folder is one nobody else may write, rename or replace, whatever the group may do in the folder
// above it.
#pragma once

#include "platform/door/Door.h"

#include <QString>
#include <sys/types.h>

namespace vnt {

// The first link on the way to path, its last name included, that this user may not follow.
// Where the way cannot be looked at any further (a name not there yet, a folder this user may not
// search) the system lets nothing through there either, and the look ends there.
PathRefusal refusedLink(const QString &path);

// As refusedLink on the way to folder; then, where it is there, whether it is the user's own
// folder (door::ownFolderRefusal).
PathRefusal refusedOwnFolder(const QString &folder);

// Where path and other are one file under two names (other being there at all).
PathRefusal refusedSecondName(const QString &path, const QString &other);

// Raises the refusal's error with its text, where there is one.
void raiseIfRefused(const PathRefusal &refusal);

} // namespace vnt
