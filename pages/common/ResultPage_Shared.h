// What only the parts of ResultPage share, not its callers.
#pragma once

#include <cmath>

namespace vnt {

// A length on the page in whole pixels at the page's scale.
inline int pixels(double mm, double perMm) { return int(std::lround(mm * perMm)); }

} // namespace vnt
