#include "SnapshotStore.h"

namespace vnt::db {

namespace {

// Enough for a snapshot of some hundred thousand values; what a larger one held goes back to the
// system.
constexpr size_t kPooledBlocks = 256;

// A recordset closed while the thread ends, after its pool: its blocks go back to the system.
thread_local bool poolGone = false;

struct Pool {
    std::vector<SnapshotBlock> blocks;
    ~Pool() { poolGone = true; }
};

Pool *pool()
{
    if (poolGone)
        return nullptr;
    thread_local Pool p;
    return &p;
}

} // namespace

SnapshotBlock takeSnapshotBlock()
{
    Pool *p = pool();
    if (!p || p->blocks.empty())
        return std::make_unique_for_overwrite<std::byte[]>(kSnapshotBlockBytes);
    SnapshotBlock b = std::move(p->blocks.back());
    p->blocks.pop_back();
    return b;
}

void giveSnapshotBlock(SnapshotBlock block)
{
    Pool *p = pool();
    if (p && block && p->blocks.size() < kPooledBlocks)
        p->blocks.push_back(std::move(block));
}

} // namespace vnt::db
