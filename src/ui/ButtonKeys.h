#pragma once

class QAbstractButton;
class QKeyEvent;

// The keys that press a button that has the keyboard focus: the space bar
// (QAbstractButton's own), and Return and Enter as well.
namespace ButtonKeys {

// Presses the button, as a click does, when the key is Return or Enter
// (not a repeat of one held down); true when it was one of them, which the
// button then takes.
bool pressOnReturn(QAbstractButton &button, QKeyEvent &event);

} // namespace ButtonKeys
