/*
 * Paints a rounded box behind one content widget, kept inset by the look's padding through a
 * spacing-free vertical layout. setLook swaps the look, re-applies that padding and repaints;
 * paintEvent fills the shape, then strokes an outline only when it has width and some opacity.
 */
#include "BubbleFrame.h"

#include "ui/Palette.h"

#include <QPainter>
#include <QVBoxLayout>

BubbleFrame::BubbleFrame(QWidget *content, const Look &look, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_look(look)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(look.padding);
    layout->setSpacing(0);
    layout->addWidget(content);
}

void BubbleFrame::setLook(const Look &look)
{
    m_look = look;
    layout()->setContentsMargins(look.padding);
    update();
}

void BubbleFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(rect());
    // The radius is capped at half the shorter side, so a 40 × 20 box asked for 16 gets 10 and
    // becomes a pill, not a broken shape.
    const qreal radius = qMin(m_look.cornerRadius, qMin(shape.width(), shape.height()) / 2);
    painter.setPen(Qt::NoPen);
    if (m_look.gradient)
        painter.setBrush(Palette::standardGradient(m_look.fill, shape));
    else
        painter.setBrush(m_look.fill);
    painter.drawRoundedRect(shape, radius, radius);
    if (m_look.strokeWidth > 0 && m_look.stroke.alpha() > 0) {
        // The pen is centred on its path, so the outline moves in by half its width to stay inside
        // the widget. A width of 2 gives an inset of 1, and the radius shrinks by 1 so the outline
        // follows the fill's curve.
        const qreal inset = m_look.strokeWidth / 2;
        painter.setPen(QPen(m_look.stroke, m_look.strokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(shape.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }
}
