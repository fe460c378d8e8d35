// The captured image's layers as the overlay draws them.

#include "capture/ScreenshotLayer.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The working layer over a grey picture, at that device pixel ratio.
QImage workingLayer(const QRectF &frame, qreal offset, qreal ratio, const QImage &band)
{
    QImage image((QSizeF(frame.right() + 20, frame.bottom() + 20) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(120, 130, 140));
    QPainter painter(&image);
    ScreenshotLayer::paintWorkingLayer(painter, frame, offset, 1, band);
    return image;
}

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

TEST(ScreenshotLayerTest, TheWorkingBandCopiedLooksAsTheGradientPaintedPixelByPixel)
{
    // A frame off the pixel grid, as a selection's centre can put it.
    const QRectF frame(10.5, 20.25, 300, 180);
    for (const qreal ratio : { 1.0, 1.5, 2.0 }) {
        const QImage band = ScreenshotLayer::workingBand(frame, ratio);
        for (const qreal offset : { 0.0, 0.37, 1.0 }) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", offset " << offset);
            // No seam, no corner of the wrong colour, the outline where it was:
            // at most a colour level or two apart anywhere.
            EXPECT_LE(largestDifference(workingLayer(frame, offset, ratio, band),
                          workingLayer(frame, offset, ratio, QImage())),
                3);
        }
    }
}
