#include "ScreenshotLayer.h"

#include "OverlayGeometry.h"
#include "ui/Palette.h"
#include "ui/SoftShadow.h"
#include "ui/Symbols.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The share of the frame's width by which the band slides.
constexpr qreal bandTravel = 0.6;

QLinearGradient workingGradient(const QRectF &frame, qreal gradientOffset)
{
    const auto unitPoint = [&frame](qreal x, qreal y) {
        return QPointF(frame.left() + x * frame.width(), frame.top() + y * frame.height());
    };
    QLinearGradient gradient(
        unitPoint(-0.3 + bandTravel * gradientOffset, 0), unitPoint(0.7 + bandTravel * gradientOffset, 1));
    gradient.setColorAt(0, Palette::withOpacity(Palette::blue(), 0.15));
    gradient.setColorAt(0.5, Palette::withOpacity(Palette::purple(), 0.2));
    gradient.setColorAt(1, Palette::withOpacity(Palette::blue(), 0.15));
    return gradient;
}

// The working layer fully there: the band copied into the frame but for its
// rounded corners, the corners filled from the gradient itself, and the
// outline, each drawn where it lies alone. Antialiasing the whole rounded
// shape at every frame would cost more than all of that together.
qreal onDevicePixel(const QPainter &painter, qreal value)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return std::round(value * ratio) / ratio;
}

// The frame on whole device pixels, so that the parts the layer is painted
// in meet without seams.
QRectF onDevicePixels(const QPainter &painter, const QRectF &frame)
{
    return QRectF(QPointF(onDevicePixel(painter, frame.left()), onDevicePixel(painter, frame.top())),
        QPointF(onDevicePixel(painter, frame.right()), onDevicePixel(painter, frame.bottom())));
}

void paintSettledWorkingLayer(QPainter &painter, const QRectF &frame, qreal gradientOffset,
    const QLinearGradient &gradient, const QImage &band)
{
    const auto snap = [&painter](qreal value) { return onDevicePixel(painter, value); };
    const QRectF f = onDevicePixels(painter, frame);
    const qreal r = snap(qMin(ScreenshotLayer::cornerRadius, qMin(f.width(), f.height()) / 2));

    painter.save();
    const QPointF bandAt(
        snap(frame.left() - bandTravel * frame.width() * (1 - gradientOffset)), snap(frame.top()));
    for (const QRectF &part : { QRectF(f.left(), f.top() + r, f.width(), f.height() - 2 * r),
             QRectF(f.left() + r, f.top(), f.width() - 2 * r, r),
             QRectF(f.left() + r, f.bottom() - r, f.width() - 2 * r, r) }) {
        painter.setClipRect(part, Qt::IntersectClip);
        painter.drawImage(bandAt, band);
        painter.restore();
        painter.save();
    }

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Each corner: its square but for what lies outside the arc.
    const struct
    {
        QPointF arcCorner; // the top-left corner of the arc's square
        qreal startAngle;
        QPointF inner; // the corner of the square inside the frame
    } corners[] = {
        { f.topLeft(), 180, QPointF(f.left() + r, f.top() + r) },
        { QPointF(f.right() - 2 * r, f.top()), 90, QPointF(f.right() - r, f.top() + r) },
        { QPointF(f.right() - 2 * r, f.bottom() - 2 * r), 0, QPointF(f.right() - r, f.bottom() - r) },
        { QPointF(f.left(), f.bottom() - 2 * r), 270, QPointF(f.left() + r, f.bottom() - r) },
    };
    QPen outline(Palette::withOpacity(Palette::blue(), 0.3), 1);
    outline.setCapStyle(Qt::FlatCap);
    for (const auto &corner : corners) {
        const QRectF arcSquare(corner.arcCorner, QSizeF(2 * r, 2 * r));
        QPainterPath piece;
        piece.arcMoveTo(arcSquare, corner.startAngle);
        piece.arcTo(arcSquare, corner.startAngle, -90);
        piece.lineTo(corner.inner);
        piece.closeSubpath();
        painter.fillPath(piece, gradient);
        QPainterPath arc;
        arc.arcMoveTo(arcSquare, corner.startAngle);
        arc.arcTo(arcSquare, corner.startAngle, -90);
        painter.strokePath(arc, outline);
    }
    // The straight edges of the outline: rectangles a pixel wide on the edge,
    // which cost less to fill than lines to stroke.
    const QColor edge = outline.color();
    const qreal half = outline.widthF() / 2;
    painter.fillRect(QRectF(f.left() + r, f.top() - half, f.width() - 2 * r, 2 * half), edge);
    painter.fillRect(QRectF(f.left() + r, f.bottom() - half, f.width() - 2 * r, 2 * half), edge);
    painter.fillRect(QRectF(f.left() - half, f.top() + r, 2 * half, f.height() - 2 * r), edge);
    painter.fillRect(QRectF(f.right() - half, f.top() + r, 2 * half, f.height() - 2 * r), edge);
    painter.restore();
}

QPainterPath roundedFrame(const QRectF &frame)
{
    QPainterPath path;
    path.addRoundedRect(frame, ScreenshotLayer::cornerRadius, ScreenshotLayer::cornerRadius);
    return path;
}

void paintPlaceholder(QPainter &painter, const QRectF &frame)
{
    painter.fillRect(frame, Palette::windowBackground());
    // A symbol at a 32-pixel font is about 36 pixels across.
    constexpr int side = 36;
    QRectF symbol(0, 0, side, side);
    symbol.moveCenter(frame.center());
    Symbols::icon(QStringLiteral("photo"), Palette::secondaryLabel(), side).paint(&painter, symbol.toRect());
}

} // namespace

namespace ScreenshotLayer {

void paint(QPainter &painter, const QRectF &frame, const std::optional<QImage> &image)
{
    SoftShadow::paintRoundedRect(
        painter, frame, cornerRadius, Palette::withOpacity(Qt::black, 0.25), 12, QPointF(0, 4));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(roundedFrame(frame));
    if (image) {
        // Nearest pixel: a capture shown at its own size stays sharp.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(OverlayGeometry::fittedImageRect(image->deviceIndependentSize(), frame), *image);
    } else {
        paintPlaceholder(painter, frame);
    }
    painter.restore();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::withOpacity(Qt::white, 0.3), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedFrame(frame));
    painter.restore();
}

void paintWorkingLayer(
    QPainter &painter, const QRectF &frame, qreal gradientOffset, qreal presence, const QImage &band)
{
    if (presence <= 0)
        return;
    const QLinearGradient gradient = workingGradient(frame, gradientOffset);
    if (presence >= 1 && !band.isNull()) {
        paintSettledWorkingLayer(painter, frame, gradientOffset, gradient, band);
        return;
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * presence);
    painter.translate(frame.center());
    painter.scale(presence, presence);
    painter.translate(-frame.center());
    painter.setPen(QPen(Palette::withOpacity(Palette::blue(), 0.3), 1));
    painter.setBrush(gradient);
    painter.drawPath(roundedFrame(onDevicePixels(painter, frame)));
    painter.restore();
}

QImage workingBand(const QRectF &frame, qreal devicePixelRatio)
{
    const QRectF area(frame.left() - bandTravel * frame.width(), frame.top(),
        (1 + bandTravel) * frame.width(), frame.height());
    QImage band((area.size() * devicePixelRatio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(devicePixelRatio);
    band.fill(Qt::transparent);
    QPainter painter(&band);
    painter.translate(-area.topLeft());
    painter.fillRect(area.adjusted(0, 0, 1, 1), workingGradient(frame, 0));
    return band;
}

} // namespace ScreenshotLayer
