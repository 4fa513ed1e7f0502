// A record page's read of the preset file, which other sessions and programs rewrite while the
// page loads: every rig comment, cost and unit-cost set the page shows comes from one committed
// state of it.
#pragma once

#include "platform/WholeRead.h"

#include <optional>

namespace vnt {

class RunContext;

// Begins `read` on cnn for a page's load. Where no state of the file can be taken (held past the
// wait), the user is told once and the load is given up: raises err::DialogCancelled, on which
// the commands that load pages end without a box of their own and without the page.
void beginPagePresetsRead(std::optional<WholeRead> &read, RunContext &ctx, const db::ConnectionPtr &cnn);

// The same for figures drawn again on a page already shown, from one state of each file they read
// again (the working copy's options, the presets): false, once told, where one cannot be taken,
// and the page keeps what it shows.
bool beginRedrawReads(std::optional<WholeRead> &options, std::optional<WholeRead> &presets, RunContext &ctx,
                      const db::ConnectionPtr &optionsCnn, const db::ConnectionPtr &presetsCnn);

} // namespace vnt
