/*
 * Draws and places the focus ring, a transparent widget that takes no input and is laid over the
 * focused control. attach() walks up from the control's parent to the first ancestor with room for
 * the whole ring. It makes the ring a child of that ancestor and installs event filters on the
 * control and on every ancestor below it. eventFilter() moves the ring when any of them moves,
 * resizes, shows or asks for layout. When the control changes parent, attach() runs again.
 * paintEvent() strokes a rounded rectangle just outside the control, using the corner radius that
 * setCornerRadius() stored on the control as a dynamic property.
 */
#include "FocusRing.h"

#include "Palette.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

const char *const radiusProperty = "focusRingCornerRadius";
const char *const drawnProperty = "focusRingDrawn";
constexpr qreal defaultRadius = 4;

// A scroll area's content: a ring around a control in it stays in it, so
// that the viewport clips the ring as it clips the control.
bool isScrolledContent(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    if (!parent)
        return false;
    const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
    return area && area->viewport() == parent;
}

} // namespace

FocusRing::FocusRing(QWidget *control)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("focusRing"));
    setControl(control);
}

void FocusRing::setCornerRadius(QWidget *control, qreal radius)
{
    control->setProperty(radiusProperty, radius);
}

qreal FocusRing::cornerRadius(const QWidget *control)
{
    const QVariant radius = control->property(radiusProperty);
    // A control that never set a radius gets 4 pixels.
    return radius.isValid() ? radius.toReal() : defaultRadius;
}

void FocusRing::setDrawn(QWidget *widget, bool drawn)
{
    widget->setProperty(drawnProperty, drawn);
}

bool FocusRing::isDrawn(const QWidget *widget)
{
    const QVariant drawn = widget->property(drawnProperty);
    // An unset property counts as drawn, so only an explicit false leaves a widget out.
    return !drawn.isValid() || drawn.toBool();
}

QRect FocusRing::ringGeometry(const QRect &control, const QRect &room)
{
    // Example: a control at (10,10) sized 20×20 gives a ring at (6,6) sized 28×28; a control at
    // x=2 in a room starting at 0 gets a ring cut to x=0 on that side.
    return control.adjusted(-reach, -reach, reach, reach).intersected(room);
}

bool FocusRing::fitsIn(const QRect &control, const QRect &room)
{
    return room.contains(control.adjusted(-reach, -reach, reach, reach));
}

void FocusRing::setControl(QWidget *control)
{
    // Re-attaching the same control would only reinstall the same filters.
    if (control == m_control)
        return;
    // The old control's ancestor chain must stop sending events here before the new chain is
    // built.
    detach();
    m_control = control;
    if (m_control)
        attach();
}

void FocusRing::detach()
{
    for (const QPointer<QWidget> &watched : std::as_const(m_watched)) {
        if (watched)
            watched->removeEventFilter(this);
    }
    m_watched.clear();
    if (m_control)
        disconnect(m_control, nullptr, this, nullptr);
}

void FocusRing::attach()
{
    QWidget *parent = m_control->parentWidget();
    m_watched = { m_control };
    if (parent) {
        // Up to the first ancestor with room for the whole ring.
        QRect rect = m_control->geometry();
        // rect is moved into each higher parent's coordinates as the walk goes up. The walk stops
        // at a window, at a scroll area's content or at the top.
        while (!fitsIn(rect, parent->rect()) && !parent->isWindow() && !isScrolledContent(parent)
            && parent->parentWidget()) {
            m_watched.append(parent);
            rect.translate(parent->pos());
            parent = parent->parentWidget();
        }
    } else {
        // A window of its own: the ring keeps inside its edge.
        parent = m_control;
    }
    // Reparenting hides a widget, so the ring's visibility is saved here and restored at the end.
    const bool wasVisible = isVisible();
    if (parentWidget() != parent)
        setParent(parent);
    for (const QPointer<QWidget> &watched : std::as_const(m_watched))
        watched->installEventFilter(this);
    // The ring hides when the control is destroyed; m_control becomes null through QPointer.
    connect(m_control, &QObject::destroyed, this, &QWidget::hide);
    follow();
    setVisible(wasVisible);
}

QRect FocusRing::controlRect() const
{
    if (!m_control || !parentWidget())
        return {};
    // A parentless control is the ring's own parent, so its rectangle starts at the origin.
    if (m_control == parentWidget())
        return m_control->rect();
    return QRect(m_control->mapTo(parentWidget(), QPoint()), m_control->size());
}

void FocusRing::follow()
{
    if (!m_control || !parentWidget())
        return;
    // raise() keeps the ring above siblings that may cover the control.
    setGeometry(ringGeometry(controlRect(), parentWidget()->rect()));
    raise();
    update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::LayoutRequest:
        follow();
        break;
    case QEvent::ParentChange:
        // Somewhere else now: the room around it is another.
        if (m_control) {
            // This rebuilds the watched chain and may pick another ancestor, because the room
            // around the control has changed.
            QPointer<QWidget> control = m_control;
            detach();
            m_control = control;
            attach();
        }
        break;
    default:
        break;
    }
    // Events always pass on; the ring only watches them.
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    if (!m_control)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF control = QRectF(controlRect().translated(-pos()));
    // The ring's middle line, gap and half its thickness outside the control;
    // where the ring had to be cut, as far in from the cut edge.
    const qreal out = gap + thickness / 2.0;
    // With gap 1, thickness 2 and reach 4, out and keepIn are both 2. The 4-pixel edge stroke
    // centred on the line then fits inside the ring widget even where it was cut.
    const qreal keepIn = (reach - gap) - thickness / 2.0;
    const QRectF line = control.adjusted(-out, -out, out, out)
                            .intersected(QRectF(rect()).adjusted(keepIn, keepIn, -keepIn, -keepIn));
    // Nothing is drawn when the cut leaves no line, for example when a control lies entirely
    // outside the room.
    if (line.width() <= 0 || line.height() <= 0)
        return;
    qreal radius = cornerRadius(m_control);
    if (radius < 0)
        radius = qMin(control.width(), control.height()) / 2;
    // Example: the default 4 becomes 6 to stay parallel to the control's corner. A 24-pixel-high
    // capsule gives 12 + 2 = 14, which is capped at half the line's shorter side.
    radius = qMin(radius + out, qMin(line.width(), line.height()) / 2);
    QPainterPath ring;
    ring.addRoundedRect(line, radius, radius);
    // The wider edge stroke goes first, and the ring is drawn over its middle, leaving 1 pixel of
    // edge colour on each side.
    painter.strokePath(ring, QPen(Palette::focusRingEdge(), thickness + 2 * gap));
    painter.strokePath(ring, QPen(Palette::focusRing(), thickness));
}
