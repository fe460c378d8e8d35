/*
 * Checks that a rounded-rect shadow painted through SoftShadowCache matches, to within one colour
 * level, the same shadow painted directly by SoftShadow. The comparison is made at device pixel
 * ratios 1, 1.5 and 2, for boxes on and off whole pixels, moved and resized. Because one cache
 * serves every case, the repeated boxes and the second pass on each also test shadows taken from
 * images kept by earlier paints.
 */
#include "ui/SoftShadowCache.h"

#include "ui/SoftShadow.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage canvas(qreal ratio)
{
    // The size is given in logical pixels and scaled by the ratio, so at 1.5 the image is 450 by
    // 300 pixels.
    QImage image((QSizeF(300, 200) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(230, 235, 240));
    return image;
}

// Compares only red, green and blue, not alpha, and expects both images to be the same size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)) });
        }
    }
    return largest;
}

} // namespace

TEST(SoftShadowCacheTest, AShadowPaintedFromTheCacheLooksAsOnePaintedDirectly)
{
    SoftShadowCache cache;
    const QColor colour(0, 0, 0, 38);
    // Boxes on and off the pixel grid, moved and resized as a springing box
    // is, each painted twice (the second time from the image kept).
    const QRectF boxes[] = { QRectF(40, 30, 180, 90), QRectF(40.5, 30.25, 180, 90), QRectF(60, 50, 200, 100),
        QRectF(40, 30, 180, 90) };
    for (const qreal ratio : { 1.0, 1.5, 2.0 }) {
        for (const QRectF &box : boxes) {
            for (int time = 0; time < 2; ++time) {
                SCOPED_TRACE(
                    testing::Message() << "ratio " << ratio << ", box " << box.x() << "," << box.y());
                QImage direct = canvas(ratio);
                {
                    QPainter painter(&direct);
                    SoftShadow::paintRoundedRect(painter, box, 24, colour, 20, QPointF(0, 8));
                }
                QImage cached = canvas(ratio);
                {
                    QPainter painter(&cached);
                    cache.paintRoundedRect(painter, box, 24, colour, 20, QPointF(0, 8));
                }
                // A difference of one level allows for rounding between the two ways of painting.
                EXPECT_LE(largestDifference(direct, cached), 1);
            }
        }
    }
}
