#pragma once

#include <QColor>
#include <QString>

// The colour that a hexadecimal text names, in the forms RGB, RRGGBB and
// AARRGGBB (alpha first), any letter case, with anything that is neither a
// letter, a mark nor a digit at either end left out ("#FFF", " #12ab34 ").
//
// The form is chosen by the number of characters left (characters as the
// reader sees them: a letter with its accent is one), and the number is read
// as a hexadecimal scanner reads it: an optional 0x or 0X, then hexadecimal
// digits up to the first other character, 0 when there is none. So "FGH" is
// three characters that read as F, an opaque blue; "FF FF FF" is eight that
// read as FF, blue at opacity 0; and "0xFFFFFF" is eight, white at opacity 0.
//
// It never fails. A text of another length (none at all included) gives a
// colour that is all but invisible: red and green 1/255, blue 0, opacity 1/255.
QColor colorFromHex(const QString &hex);
