/*
 * Keeps a most-recently-used list of prerendered shadow images. Each is keyed by everything that
 * changes its pixels, including where the shadow's corner falls within a device pixel. The
 * matching image is drawn at the whole device pixel below that corner; when none matches, a new
 * one is rendered and inserted.
 */
#include "SoftShadowCache.h"

#include "SoftShadow.h"

#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace {

constexpr qsizetype keptShadows = 8;

} // namespace

void SoftShadowCache::paintRoundedRect(QPainter &painter, const QRectF &rect, qreal cornerRadius,
    const QColor &colour, qreal blurRadius, const QPointF &offset)
{
    if (rect.isEmpty() || colour.alpha() == 0)
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The image's corner in device pixels of the painter's device, and the
    // part of a pixel by which the shadow's own corner lies past it.
    const QPointF corner
        = painter.transform().map(rect.topLeft() + offset - QPointF(blurRadius, blurRadius)) * ratio;
    const QPointF whole(std::floor(corner.x()), std::floor(corner.y()));
    // For example, a logical corner of 10.3 at ratio 2 is device 20.6, so whole is 20 and fraction
    // is (20.6 - 20) / 2 = 0.3. Moving the box by whole pixels keeps the fraction and reuses the
    // image.
    const QPointF fraction = (corner - whole) / ratio;

    const auto sameShadow = [&](const Entry &entry) {
        return entry.size == rect.size() && entry.cornerRadius == cornerRadius
            && entry.colour == colour.rgba() && entry.blurRadius == blurRadius && entry.ratio == ratio
            && entry.fraction == fraction;
    };
    qsizetype found = 0;
    while (found < m_entries.size() && !sameShadow(m_entries.at(found)))
        ++found;
    if (found == m_entries.size()) {
        // This leaves room for the blur on both sides, plus one for the fraction, and one device
        // pixel more for rounding. For example, 100 × 40 with blur 8 at ratio 2 gives 235 × 115
        // pixels.
        const QSizeF logical = rect.size() + QSizeF(2 * blurRadius + 1, 2 * blurRadius + 1);
        QImage image((logical * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter shadow(&image);
        SoftShadow::paintRoundedRect(shadow, QRectF(fraction + QPointF(blurRadius, blurRadius), rect.size()),
            cornerRadius, colour, blurRadius, QPointF());
        shadow.end();
        // Newest first, and at most eight are kept. A hit moves to the front, so first() is always
        // the entry to draw.
        m_entries.prepend(
            Entry { rect.size(), cornerRadius, colour.rgba(), blurRadius, ratio, fraction, image });
        if (m_entries.size() > keptShadows)
            m_entries.removeLast();
    } else if (found > 0) {
        m_entries.move(found, 0);
    }

    // Drawn pixel for pixel at the device position it was made for.
    painter.save();
    painter.setTransform(QTransform::fromTranslate(whole.x() / ratio, whole.y() / ratio));
    painter.drawImage(QPointF(0, 0), m_entries.first().image);
    painter.restore();
}
