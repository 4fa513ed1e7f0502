// A function of SQL that counts its calls on every connection of the process, and that the engine
// lets a database's schema call: put into SQL another user wrote into a database (an index on
// spy(KEN), a CHECK that calls it), the count tells whether any connection of the program
// evaluated that SQL.
#pragma once

#include <sqlite3.h>

#include <atomic>

namespace vnt::test {

inline std::atomic<int> &spyCalls()
{
    static std::atomic<int> calls{0};
    return calls;
}

inline void spyFunction(sqlite3_context *context, int, sqlite3_value **)
{
    ++spyCalls();
    sqlite3_result_int(context, 1);
}

inline int addSpy(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    return sqlite3_create_function(db, "spy", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   &spyFunction, nullptr, nullptr);
}

// Every connection opened from now on knows spy(); the count starts again at 0.
inline void watchSpy()
{
    static const bool added = sqlite3_auto_extension(reinterpret_cast<void (*)()>(&addSpy)) == SQLITE_OK;
    (void)added;
    spyCalls() = 0;
}

}   // namespace vnt::test
