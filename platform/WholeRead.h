// What a window loads from a file other sessions write too, read whole from one state of it.
#pragma once

#include "platform/db/Database.h"

#include <QString>
#include <optional>

namespace vnt {

struct VbError;

// One read of a file other sessions or programs write too (the presets), for a window's load:
// the file's state is taken at once, with the one wait for a file another holds locked, and
// every read through the connection until the object is left sees that state without waiting
// again. Raises VbError where no state can be taken (err::DatabaseHeld past the wait): then
// nothing was read. Without an open connection it takes nothing, and the reads fail by
// themselves.
class WholeRead {
public:
    explicit WholeRead(const db::ConnectionPtr &cnn);
    // Nothing was written: a commit ends the read as a rollback would, and keeps whatever the
    // events let in meanwhile wrote through this connection.
    ~WholeRead();
    WholeRead(const WholeRead &) = delete;
    WholeRead &operator=(const WholeRead &) = delete;

private:
    std::optional<db::TransactionScope> scope_;
};

// Begins `read` on cnn, or, where no state can be taken, tells it in one box and returns false:
// the error's own text, which names the file and why (held by another session, no access ...),
// then `consequence`, what the window does without it. A file held past the wait that its
// command told already (NoSecondWait, HeldFiles.h) is not told again.
bool beginWholeRead(std::optional<WholeRead> &read, const db::ConnectionPtr &cnn, const QString &consequence,
                    const QString &title);

}   // namespace vnt
