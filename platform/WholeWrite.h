// Writes that belong together land whole or not at all.
#pragma once

#include <functional>

namespace vnt {

class Guard;
namespace db {
class Connection;
}

// Runs write(0) to write(count - 1) as steps of `g` inside one transaction on `cnn`. It stops
// at the first write that returns false, raises, or shows a message box (the accessors report a
// refused value that way and go on), and commits only when every write went through; otherwise
// the transaction rolls back and no table keeps a part of it. True when committed. A failure of
// its kind (the file held past the wait, a disk without room, a refused write) has told the user
// by itself, in one box that says nothing was stored; failureTold, when given, says whether one did.
// The transaction holds the database's write lock from its beginning: the writes read what
// they replace first, and another run's writes to the same file wait for these or these for
// them, rather than one of them being refused.
bool writeWhole(Guard &g, db::Connection &cnn, int count, const std::function<bool(int)> &write,
                bool *failureTold = nullptr);

} // namespace vnt
