/*
 * A QAbstractButton that paints only a rounded fill under its child widgets and dims itself while
 * held. The pressed and released signals drive setDimmed, which adds or removes an opacity effect.
 * keyPressEvent adds Return and the arrow keys to the keys the base class already handles.
 */
#include "PlainButton.h"

#include "ButtonKeys.h"
#include "FocusRing.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal pressedOpacity = 0.6;

} // namespace

PlainButton::PlainButton(const QColor &fill, qreal cornerRadius, QWidget *parent)
    : QAbstractButton(parent)
    , m_fill(fill)
    , m_cornerRadius(cornerRadius)
{
    // The owner lets in those that the keyboard should reach (the tray
    // panel's, the chat's Clear); most others show only under the pointer.
    setFocusPolicy(Qt::NoFocus);
    // Only a rounded button passes its radius on to the focus ring.
    if (cornerRadius > 0)
        FocusRing::setCornerRadius(this, cornerRadius);
    connect(this, &QAbstractButton::pressed, this, [this] { setDimmed(true); });
    connect(this, &QAbstractButton::released, this, [this] { setDimmed(false); });
}

void PlainButton::setDimmed(bool dimmed)
{
    if (!dimmed) {
        setGraphicsEffect(nullptr);
        return;
    }
    // Each press makes a new effect; setGraphicsEffect deletes the one it replaces. The effect
    // also covers the child widgets that make up the label.
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(pressedOpacity);
    setGraphicsEffect(effect);
}

void PlainButton::setFill(const QColor &fill)
{
    m_fill = fill;
    update();
}

void PlainButton::paintEvent(QPaintEvent *)
{
    // A transparent fill draws nothing; the label's child widgets paint themselves.
    if (m_fill.alpha() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(shape, m_fill);
}

void PlainButton::keyPressEvent(QKeyEvent *event)
{
    if (ButtonKeys::pressOnReturn(*this, *event))
        return;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        // Down and Right move to the next focusable widget, as Tab does; Up and Left move to the
        // previous one.
        focusNextPrevChild(true);
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
        focusNextPrevChild(false);
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}
