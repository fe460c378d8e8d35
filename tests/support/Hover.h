#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

// The pointer entering a widget near its top left corner, or leaving it, as
// the window system reports it.
inline void hover(QWidget *widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}
