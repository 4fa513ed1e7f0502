/*
 * Runs the writes as guarded steps inside one transaction that takes the write lock at its
 * beginning, and commits only when every write returned true with no message box shown and no
 * guard failure.
 */
#include "platform/WholeWrite.h"

#include "platform/Guard.h"
#include "platform/db/Database.h"
#include "platform/ui.h"

#include <optional>

namespace vnt {

bool writeWhole(Guard &g, db::Connection &cnn, int count, const std::function<bool(int)> &write, bool *failureTold)
{
    if (failureTold)
        *failureTold = false;
    std::optional<db::TransactionScope> unit;
    g.step([&] { unit.emplace(cnn, db::TransactionScope::Unchanged::Keep, db::TransactionScope::Lock::AtBegin); });
    if (!unit) {
        if (failureTold)
            *failureTold = g.failure() != nullptr;
        return false;
    }
    ui::CountingBoxes boxes;
    bool complete = true;
    for (int i = 0; i < count && complete; ++i) {
        bool written = false;
        g.step([&] { written = write(i); });
        // Checked after each write, so the loop ends at the first one that fails in any of these
        // ways and commit is then never attempted.
        complete = written && boxes.shown() == 0 && !g.failed();
    }
    if (complete)
        g.step([&] { unit->commit(); });
    if (failureTold)
        *failureTold = unit->failed() || g.failure() != nullptr;
    return complete && !g.failed() && boxes.shown() == 0;
}

} // namespace vnt
