/*
 * Implements a button that reports pointer entry and exit to its owner's callback and animates its
 * look between 0 and 1. A click calls the owner's tap callback. Entering or leaving sets the hover
 * progress at once and starts m_look toward it with the given motion. Every animation step updates
 * both geometry and paint, so size hints may depend on hoverLook().
 */
#include "HoverButton.h"

#include "ButtonKeys.h"
#include "FocusRing.h"

#include <QKeyEvent>
#include <QPainter>

HoverButton::HoverButton(bool isHovered, std::function<void()> onTap, std::function<void(bool)> onHover,
    const Motion &hoverMotion, QWidget *parent)
    : QAbstractButton(parent)
    , m_isHovered(isHovered)
    , m_onHover(std::move(onHover))
    , m_hoverMotion(hoverMotion)
{
    // With TabFocus only, a click does not take the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    // A negative radius makes the focus ring a capsule.
    FocusRing::setCornerRadius(this, -1);
    setCursor(Qt::PointingHandCursor);
    // The callback is moved into the lambda, and an empty callback is ignored.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    connect(&m_look, &AnimatedValue::valueChanged, this, [this] {
        // The size follows the look, so the owner's layout moves with it.
        updateGeometry();
        update();
    });
}

void HoverButton::enterEvent(QEnterEvent *event)
{
    setPointerInside(true);
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent *event)
{
    setPointerInside(false);
    QAbstractButton::leaveEvent(event);
}

void HoverButton::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter are handled here; every other key, Space included, goes to QAbstractButton.
    if (!ButtonKeys::pressOnReturn(*this, *event))
        QAbstractButton::keyPressEvent(event);
}

void HoverButton::setPointerInside(bool inside)
{
    // The owner hears first; the look then moves from wherever it stands.
    if (m_onHover)
        m_onHover(inside);
    // The progress jumps to its target, while m_look springs toward it from its current value,
    // even in mid-animation.
    m_hoverProgress = inside ? 1 : 0;
    m_look.animateTo(m_hoverProgress, m_hoverMotion);
}

void HoverButton::paintCapsule(
    QPainter &painter, const QRectF &capsule, const QColor &fill, const QColor &outline, qreal outlineWidth)
{
    const qreal radius = capsule.height() / 2;
    // Half the pen width inset keeps the stroke inside the capsule. For example, a 2-pixel outline
    // is drawn on a rectangle 1 pixel smaller with its radius 1 pixel smaller.
    const qreal inset = outlineWidth / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setPen(QPen(outline, outlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(capsule.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
}
