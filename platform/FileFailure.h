// An error of the system met while a file was reached, classified once as the failure it is.
#pragma once

#include "FailureTexts.h"
#include "errors.h"

#include <QString>
#include <memory>

namespace vnt {

// The failure the system's error number `error` is, met as the file at path (a database where
// `database`) was made, written or read: no room, no access (the folder on the way this user may not
// enter, the folder that takes no file, the file this user may not read or write, a disk that can
// only be read), a fault of the device, no memory, a file held open elsewhere (EBUSY); null where it
// is none of them (a name not there, or there already), which the caller tells as its own error.
// `outcome` says what became of the work.
std::shared_ptr<Failure> systemFailure(int error, const QString &path, bool database = false,
                                       texts::Outcome outcome = texts::Outcome::Unsaid);

// Raises that failure where there is one; returns otherwise.
void raiseIfSystemFailure(int error, const QString &path, bool database = false,
                          texts::Outcome outcome = texts::Outcome::Unsaid);

}   // namespace vnt
