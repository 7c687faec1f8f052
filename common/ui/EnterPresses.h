#pragma once

class QAbstractButton;

namespace oa {

// On Windows, Enter presses the focused button; Qt takes only Space unless the button is a dialog's default
// (and a default button would also take the Enter meant for a line edit). This makes Enter and the keypad's
// Enter press this button while it has the focus, and nothing else.
void pressOnEnter(QAbstractButton* button);

}  // namespace oa
