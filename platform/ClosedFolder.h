// A folder on the way to a file that this user may not enter.
#pragma once

#include <QString>

namespace vnt {

// Raises err::PermissionDenied naming the first folder on the way to path that this user may not
// enter, where there is one: what lies behind it is there or not, nobody here can tell. Returns
// otherwise.
void raiseIfFolderClosed(const QString &path);

}   // namespace vnt
