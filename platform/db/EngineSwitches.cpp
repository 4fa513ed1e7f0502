// The engine's switches of every connection, set as the engine opens it.
#include "EngineSwitches.h"

#include <sqlite3.h>

#include <mutex>

namespace vnt::db {

namespace {

// Run by the engine inside every sqlite3_open_v2 of the process, before the connection reads
// anything of the file's schema; a switch the engine does not take fails the open.
int switchOff(sqlite3 *db, char **error, const sqlite3_api_routines *)
{
    const int switches[][2] = {{SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
                               {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
                               {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
                               {SQLITE_DBCONFIG_DEFENSIVE, 1}};
    for (const auto &[op, value] : switches) {
        int now = -1;
        const int rc = sqlite3_db_config(db, op, value, &now);
        if (rc != SQLITE_OK || now != value) {
            *error = sqlite3_mprintf("the engine refused the switch %d", op);
            return SQLITE_ERROR;
        }
    }
    // CHECK constraints have no switch of their own among these: the flag reads no schema either.
    if (sqlite3_exec(db, "PRAGMA ignore_check_constraints=1", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = sqlite3_mprintf("the engine refused to leave CHECK constraints unchecked");
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

}   // namespace

void useEngineSwitches()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&switchOff)); });
}

}   // namespace vnt::db
