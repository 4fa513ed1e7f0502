// The database files as files that several sessions share: the start-up's check and copy of a
// project, the presets and the archive, Save's write into the project, the versions by which a
// Save knows another's change, and a unit of work that waits its turn among other sessions'
// writers. What the windows read and write row by row goes through the connection and its
// recordsets (platform/db/Database.h) instead; the pieces behind this header are this room's own.
#pragma once

#include "DatabaseFile.h"
#include "KeptVersion.h"
#include "WriteTurn.h"
