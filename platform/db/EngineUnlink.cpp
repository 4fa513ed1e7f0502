// The engine's removals of files through the program's own call, waiting out a share that still
// holds a file for a moment after its last close.
#include "EngineUnlink.h"
#include "../ScratchFile.h"
#include "DatabaseInternal.h"
#include "platform/door/Door.h"

#include <sqlite3.h>

#include <cerrno>

namespace vnt::db {

namespace {

// The engine removes a journal or log once it has closed it; where a share refuses that for the
// moment it still holds the file, the commit would fail as an I/O error. What the engine removes
// while it still holds it open (the shared memory of a database in WAL mode) is given up at once,
// as the engine itself gives it up.
int engineUnlink(const char *path)
{
    if (door::engineRemove(path) == 0)
        return 0;
    const int error = errno;
    if (error != EBUSY || engineDescriptorOf(path, false) >= 0) {
        errno = error;
        return -1;
    }
    return onceReleased([path] { return door::engineRemove(path); });
}

}   // namespace

void routeEngineUnlink(sqlite3_vfs *systemLayer)
{
    if (systemLayer && systemLayer->iVersion >= 3 && systemLayer->xSetSystemCall)
        systemLayer->xSetSystemCall(systemLayer, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(&engineUnlink));
}

}   // namespace vnt::db
