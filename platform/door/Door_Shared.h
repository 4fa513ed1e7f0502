// What the door's own files share, and no caller sees.
#pragma once

#include "platform/door/Door.h"

namespace vnt::door {

// The system's refusal of name (error), with the owner of what lies there where known (-1: looked
// at when the text is made).
PathRefusal systemRefusal(int error, const QString &name, long owner = -1);
// The walk from a held folder (or, where it is empty or way absolute, from the root).
Folder walkFrom(const Folder &from, const QByteArray &way, Refusal *why);
// The folder held at exactly path (heldFolderOf's), where one is; empty otherwise.
Folder heldAt(const QByteArray &path);
// The test's step at the instant before a name is opened, renamed over or removed.
void stepIn(const Folder &in, const QByteArray &leaf);
// fstatat without following.
int lookAtRaw(int dir, const QByteArray &leaf, struct stat *st);

}   // namespace vnt::door
