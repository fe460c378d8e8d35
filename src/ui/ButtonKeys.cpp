/*
 * Lets Return and Enter press a focused button as a click does, while the button takes every such
 * key.
 */
#include "ButtonKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace ButtonKeys {

bool pressOnReturn(QAbstractButton &button, QKeyEvent &event)
{
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        return false;
    event.accept();
    if (!event.isAutoRepeat())
        button.animateClick();
    return true;
}

} // namespace ButtonKeys
