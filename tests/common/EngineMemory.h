// The engine running out of memory at a chosen allocation: from the n-th allocation the engine
// asks for on, every one fails, as they all do near the process's memory limit, until the count
// is disarmed. The engine takes an allocator only while it is shut down, so this is installed in
// a child process before its first connection; the file layer that was the default stays so.
#pragma once

#include <sqlite3.h>

#include <atomic>

namespace vnt::test {

class EngineMemory {
public:
    // False where the engine refuses the allocator.
    static bool install()
    {
        sqlite3_vfs *layer = sqlite3_vfs_find(nullptr);
        if (sqlite3_shutdown() != SQLITE_OK || sqlite3_config(SQLITE_CONFIG_GETMALLOC, &real()) != SQLITE_OK)
            return false;
        static sqlite3_mem_methods failing = [] {
            sqlite3_mem_methods m = real();
            m.xMalloc = [](int n) { return hit() ? nullptr : real().xMalloc(n); };
            m.xRealloc = [](void *p, int n) { return hit() ? nullptr : real().xRealloc(p, n); };
            return m;
        }();
        if (sqlite3_config(SQLITE_CONFIG_MALLOC, &failing) != SQLITE_OK || sqlite3_initialize() != SQLITE_OK)
            return false;
        // Starting again, the engine makes its own layer the default.
        sqlite3_vfs_register(layer, 1);
        return true;
    }
    // Allocations from the n-th on fail, counted from now; 0: none.
    static void failFrom(long n)
    {
        counted() = 0;
        failAt() = n;
    }
    // The allocations counted since failFrom.
    static long allocations() { return counted(); }

private:
    static sqlite3_mem_methods &real()
    {
        static sqlite3_mem_methods m{};
        return m;
    }
    static std::atomic<long> &failAt()
    {
        static std::atomic<long> n{0};
        return n;
    }
    static std::atomic<long> &counted()
    {
        static std::atomic<long> n{0};
        return n;
    }
    static bool hit()
    {
        const long at = failAt();
        return ++counted() >= at && at > 0;
    }
};

}   // namespace vnt::test
