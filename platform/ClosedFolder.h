// A folder on the way to a file that this user may not enter.
#pragma once

#include <QString>

namespace vnt {

// The first folder on the way to path that this user may not enter, or "": what lies behind it is
// there or not, nobody here can tell.
QString closedFolderOnTheWay(const QString &path);

// Raises err::PermissionDenied, as a failure of access, naming that folder where there is one;
// returns otherwise.
void raiseIfFolderClosed(const QString &path);

}   // namespace vnt
