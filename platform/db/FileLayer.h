// The file layer every connection of the program opens its files through: the system's own, with
// the shared memory of a database in WAL mode given its room on the disk before the engine
// touches it, or for reading only where the file system may refuse that room afterwards.
#pragma once

#include <functional>

namespace vnt::db {

// Makes the program's layer the default for every connection opened from now on, and has each
// get the engine's switches (EngineSwitches.h). Done once, when the database layer is loaded; a
// layer a test installs afterwards lies over it.
void useProgramFileLayer();

// What makes room on the disk for the first `length` bytes of the shared memory at path, open on
// the descriptor `fd`: 0, or the error number of the system.
using RoomMaker = int (*)(int fd, const char *path, long long length);
// For tests: makes room with `maker` from now on (null: the system's own); returns the one it
// replaces.
RoomMaker setRoomMaker(RoomMaker maker);

// Whether the file system of the file open on fd keeps a page of a file mapped and written its
// room on the disk for sure.
using RoomKept = bool (*)(int fd);
// For tests: looks with `look` from now on (null: the system's own); returns the one it replaces.
RoomKept setRoomKept(RoomKept look);

// For tests: the file system makes no file without a name (as a network share), so that a
// database's log and shared memory are made under a scratch name before they take theirs;
// returns what it replaces.
bool setNamelessFilesRefused(bool refused);

// For tests: a sync of the file named that the disk fails with the system's error number the
// function returns for it (0: the sync is made), below the layer, as a full disk of a file system
// that gives a written block its room only as it syncs it does; returns the one it replaces.
using SyncFault = std::function<int(const char *name)>;
SyncFault setSyncFault(SyncFault fault);

}   // namespace vnt::db
