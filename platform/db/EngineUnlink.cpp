// The engine's removals of files through the program's own call.
#include "EngineUnlink.h"
#include "../ScratchFile.h"

#include <sqlite3.h>

namespace vnt::db {

namespace {

int engineUnlink(const char *path) { return removeFile(path); }

}   // namespace

void routeEngineUnlink(sqlite3_vfs *systemLayer)
{
    if (systemLayer && systemLayer->iVersion >= 3 && systemLayer->xSetSystemCall)
        systemLayer->xSetSystemCall(systemLayer, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(&engineUnlink));
}

}   // namespace vnt::db
