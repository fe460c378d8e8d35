/*
 * Paints a capsule track and a sliding knob. The knob's place and the track's colour both follow
 * one AnimatedValue, which the toggled signal drives; every change of that value repaints.
 */
#include "ToggleSwitch.h"

#include "FocusRing.h"
#include "Palette.h"

#include <QPainter>

namespace {

constexpr qreal knobInset = 2;
constexpr qreal disabledOpacity = 0.5;

} // namespace

ToggleSwitch::ToggleSwitch(const QColor &tint, QWidget *parent)
    : QAbstractButton(parent)
    , m_tint(tint)
{
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setCornerRadius(this, -1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // A state set while hidden jumps, so the switch first appears already in place.
        if (isVisible())
            m_knob.animateTo(on ? 1 : 0, Motion::easeInOut(0.2));
        else
            m_knob.setValue(on ? 1 : 0);
    });
    connect(&m_knob, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);

    const QSizeF size = sizeHint();
    // The track is always the 38 × 22 hint, centred in whatever room the widget has; its radius of
    // 11 gives round ends.
    const QRectF track(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    const qreal radius = track.height() / 2;
    const qreal on = m_knob.value();

    painter.setPen(Qt::NoPen);
    // Halfway through a slide, the track is an even blend of the faint off colour and the tint.
    painter.setBrush(Palette::mix(Palette::withOpacity(Palette::primaryLabel(), 0.15), m_tint, on));
    painter.drawRoundedRect(track, radius, radius);

    const qreal knobSide = track.height() - 2 * knobInset;
    const qreal travel = track.width() - 2 * knobInset - knobSide;
    // The knob is 22 - 4 = 18 across and travels 38 - 4 - 18 = 16, so it stands at left + 2 when
    // off and at left + 18 when on.
    const QRectF knob(track.left() + knobInset + travel * on, track.top() + knobInset, knobSide, knobSide);
    painter.setBrush(QColor(0, 0, 0, 40));
    // A faint disc, half a pixel larger and lower, is drawn first so that it shows under the
    // knob's lower edge.
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}
