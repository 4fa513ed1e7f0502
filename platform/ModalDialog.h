// What every modal window of the program gets before it is shown, whatever made it: Return
// presses the focused button, as on the platform the windows were designed for, and the
// window cannot be minimised out of reach.
#pragma once

class QDialog;

namespace vnt::ui {

// Fits dlg once; ui::showModal calls it for every modal window, and the real boxes and common
// dialogs for theirs.
void fitModalDialog(QDialog &dlg);

} // namespace vnt::ui
