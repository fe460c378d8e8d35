/*
 * A fixed-size button showing a symbol and a title on a rounded plate. Its colours are blended by
 * the value hoverLook() gives, clamped to 0..1: the plate goes from a half-opaque quaternary grey
 * to orange, and the symbol and title go from the primary label colour to white. sizeHint and
 * paintEvent use the same paddings and title font, so the plate is just large enough for its
 * contents. The focus ring's corners match the plate's 8-point radius.
 */
#include "HoverActionButton.h"

#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr int symbolSize = 12;
constexpr int spacing = 6;
constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 8;
constexpr qreal cornerRadius = 8;

QFont titleFont()
{
    return Fonts::custom(QString::fromLatin1(Fonts::hafferMedium), 13);
}

// Linear blend of each channel, alpha included: t = 0 gives from, t = 1 gives to. For example, red
// going from 0 to 1 at t = 0.25 gives 0.25. Callers clamp t, so each channel stays within 0..1.
QColor mix(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
        float(from.greenF() + (to.greenF() - from.greenF()) * t),
        float(from.blueF() + (to.blueF() - from.blueF()) * t),
        float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

} // namespace

HoverActionButton::HoverActionButton(
    const QString &title, const QString &systemImage, std::function<void()> action, QWidget *parent)
    : HoverButton(false, std::move(action), nullptr, Motion::spring(0.15, 1), parent)
    , m_title(title)
    , m_systemImage(systemImage)
{
    setFont(titleFont());
    setAccessibleName(title);
    FocusRing::setCornerRadius(this, cornerRadius);
    // A fixed policy keeps the button at its sizeHint, so the stretches of a row lay around it
    // rather than widen it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor HoverActionButton::foregroundColour() const
{
    return mix(Palette::primaryLabel(), Qt::white, qBound(0.0, hoverLook(), 1.0));
}

QColor HoverActionButton::backgroundColour() const
{
    return mix(Palette::withOpacity(Palette::quaternaryLabel(), 0.5), Palette::orange(),
        qBound(0.0, hoverLook(), 1.0));
}

QSize HoverActionButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // For a title 30.4 wide: 24 of padding + 12 of symbol + 6 of gap + 30.4 = 72.4, which qCeil
    // rounds up to 73 so the title is never clipped.
    const qreal width = horizontalPadding * 2 + symbolSize + spacing + metrics.horizontalAdvance(m_title);
    const qreal height = verticalPadding * 2 + qMax<qreal>(symbolSize, metrics.height());
    return QSize(qCeil(width), qCeil(height));
}

void HoverActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(plate, backgroundColour());

    const QColor foreground = foregroundColour();
    // The symbol sits at the left padding, centred vertically; integer division puts any odd pixel
    // below it.
    const QRect symbol(horizontalPadding, (height() - symbolSize) / 2, symbolSize, symbolSize);
    Symbols::icon(m_systemImage, foreground, symbolSize).paint(&painter, symbol);
    painter.setFont(titleFont());
    painter.setPen(foreground);
    // QRect::right() is left + width − 1, hence the + 1. The text therefore starts at 12 + 12 + 6
    // = 30 and takes the rest of the width, centred over the full height.
    const QRectF text(symbol.right() + 1 + spacing, 0, width() - symbol.right() - 1 - spacing, height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_title);
}
