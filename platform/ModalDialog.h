// What every window of the program gets: Return presses the focused button, as on the platform
// the windows were designed for; and what a modal window gets before it is shown, whatever made
// it: it cannot be minimised out of reach.
#pragma once

class QDialog;

namespace vnt::ui {

// Fits dlg once; ui::showModal calls it for every modal window, and the real boxes and common
// dialogs for theirs.
void fitModalDialog(QDialog &dlg);

// From the first call on, Return presses the focused push or tool button of every window of
// the program, modal or not; a window with buttons that is not modal calls it when it is made.
void returnPressesFocusedButtons();

} // namespace vnt::ui
