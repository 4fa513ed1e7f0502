// For a test that makes the engine refuse a write by a trigger of its own: no connection of the
// program fires a trigger (platform/db/EngineSwitches.h); the one given does from now on.
#pragma once

#include "platform/db/Database.h"

#include <sqlite3.h>

namespace vnt::test {

inline void letTriggersFire(const db::ConnectionPtr &cnn)
{
    sqlite3_db_config(cnn->handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
}

} // namespace vnt::test
