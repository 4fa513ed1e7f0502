// The desktop's session bus, opened for the toolkit at the start of the run.
#pragma once

namespace vnt {

// Opens the session bus where the toolkit's connection thread for it started; true when it did.
// The toolkit waits for that thread at every use of the bus, for good if it never started: where
// the system gives no thread (a limit on threads, no room for another stack), the bus is left
// closed and the window's menu bar kept in the window, so that showing it asks nothing of the bus.
bool openSessionBus();

}   // namespace vnt
