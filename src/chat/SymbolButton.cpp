/*
 * Paints one symbol centred in a square frame, optionally over a filled circle with an outline and
 * a shadow. Fading and scaling are applied to the painter, not to the widget. Each setter stores
 * its value and repaints. pressed and released also repaint, so the dimmed look while held follows
 * isDown(). Key presses go to ButtonKeys first, then to QAbstractButton.
 */
#include "SymbolButton.h"

#include "ui/ButtonKeys.h"
#include "ui/FocusRing.h"
#include "ui/SoftShadow.h"
#include "ui/Symbols.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr qreal pressedOpacity = 0.6;

} // namespace

SymbolButton::SymbolButton(const Look &look, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    // No focus by default; the owner turns it on with setFocusPolicy.
    setFocusPolicy(Qt::NoFocus);
    FocusRing::setCornerRadius(this, -1);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(look.frameSide, look.frameSide);
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void SymbolButton::setColour(const QColor &colour)
{
    m_look.colour = colour;
    update();
}

void SymbolButton::setScale(qreal scale)
{
    m_scale = scale;
    update();
}

void SymbolButton::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    // Nothing is drawn when the button is fully faded or scaled to nothing.
    if (m_opacity <= 0 || m_scale <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Opacity is capped at 1 and dimmed by 0.6 while held: opacity 0.5, held down, paints at 0.3.
    painter.setOpacity(qMin<qreal>(m_opacity, 1) * (isDown() ? pressedOpacity : 1));
    const QPointF centre = QRectF(rect()).center();
    // Translate, scale and translate back to scale about the centre, so a scale of 0.5 shrinks the
    // button toward its middle rather than its top-left corner.
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);

    if (m_look.circleFill) {
        // One less than the diameter, or the frame's side when it is 0: a 22 frame gives a 21
        // circle, which leaves room for the outer half of the 1-pixel outline.
        const qreal diameter = (m_look.circleDiameter > 0 ? m_look.circleDiameter : m_look.frameSide) - 1;
        QRectF circle(0, 0, diameter, diameter);
        circle.moveCenter(centre);
        if (m_look.shadow)
            SoftShadow::paintRoundedRect(
                painter, circle, circle.width() / 2, QColor(0, 0, 0, 51), 2, QPointF(0, 1));
        painter.setPen(m_look.circleOutline ? QPen(*m_look.circleOutline, 1) : QPen(Qt::NoPen));
        painter.setBrush(*m_look.circleFill);
        painter.drawEllipse(circle);
    }
    QRect symbol(0, 0, m_look.symbolSize, m_look.symbolSize);
    symbol.moveCenter(rect().center());
    Symbols::icon(m_look.symbol, m_look.colour, m_look.symbolSize, m_look.detailColour)
        .paint(&painter, symbol);
}

void SymbolButton::keyPressEvent(QKeyEvent *event)
{
    // Keys that ButtonKeys does not take, Space among them, go to QAbstractButton.
    if (!ButtonKeys::pressOnReturn(*this, *event))
        QAbstractButton::keyPressEvent(event);
}
