/*
 * Draws three dots, each with one AnimatedValue that runs from 0 at rest to 1 when emphasised and
 * sets the dot's size and opacity. The timer advances the phase, and setPhase retargets all three
 * values, so the old dot fades out while the new one grows. Showing starts the timer and ticks at
 * once; hiding stops it and resets the phase without animation.
 */
#include "PulsingDots.h"

#include <QPainter>

namespace {

constexpr int dotCount = 3;

Motion phaseMotion()
{
    return Motion::easeInOut(0.3);
}

} // namespace

PulsingDots::PulsingDots(const Style &style, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int index = 0; index < dotCount; ++index) {
        // Phase 0 starts emphasised, so the first tick after showing animates from dot 0 to dot 1.
        // Every change of a value repaints.
        m_emphasis[index] = new AnimatedValue(index == m_phase ? 1 : 0, this);
        connect(m_emphasis[index], &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    }
    m_timer.setInterval(style.intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &PulsingDots::tick);
}

void PulsingDots::setFill(const QColor &fill)
{
    m_style.fill = fill;
    update();
}

qreal PulsingDots::dotScale(int index) const
{
    // Linear in the emphasis: at 0.5 the scale is 0.8 + 0.4 × 0.5 = 1.0, and dotOpacity gives 0.4
    // + 0.6 × 0.5 = 0.7 with the default rest opacity.
    return restScale + (emphasisedScale - restScale) * m_emphasis.at(index)->value();
}

qreal PulsingDots::dotOpacity(int index) const
{
    return m_style.restOpacity + (1 - m_style.restOpacity) * m_emphasis.at(index)->value();
}

QSize PulsingDots::sizeHint() const
{
    // 3 × 6 + 2 × 4 + 2 × 1 = 28 wide and 6 + 2 = 8 high.
    return QSize(dotCount * dotSide + (dotCount - 1) * dotSpacing + 2 * overflow, dotSide + 2 * overflow);
}

void PulsingDots::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window coming back from being minimised may be told twice.
    if (m_timer.isActive())
        return;
    m_timer.start();
    tick();
}

void PulsingDots::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    setPhase(0, false);
    QWidget::hideEvent(event);
}

void PulsingDots::tick()
{
    // Wraps from dot 2 back to dot 0.
    setPhase((m_phase + 1) % dotCount, true);
}

void PulsingDots::setPhase(int phase, bool animated)
{
    m_phase = phase;
    for (int index = 0; index < dotCount; ++index) {
        const qreal target = index == phase ? 1 : 0;
        if (animated)
            m_emphasis[index]->animateTo(target, phaseMotion());
        else
            m_emphasis[index]->setValue(target);
    }
    Q_EMIT phaseChanged();
}

void PulsingDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.fill);
    for (int index = 0; index < dotCount; ++index) {
        const QPointF centre(
            overflow + index * (dotSide + dotSpacing) + dotSide / 2.0, overflow + dotSide / 2.0);
        // Centres fall at x 4, 14 and 24, y 4; an emphasised radius of 3.6 stops 0.4 from the
        // edge, inside the overflow.
        const qreal radius = dotSide / 2.0 * dotScale(index);
        painter.setOpacity(dotOpacity(index));
        painter.drawEllipse(centre, radius, radius);
    }
}
