#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>

class QPainter;

// Soft shadows of rounded rectangles (SoftShadow) drawn once into an image
// for each size and painted from it after that: a box at rest repainted
// under a blinking caret or a spinner costs one image drawn, not the dozens
// of outlines that make up its blur. Keeps the last few shadows it drew,
// enough for a box and the pills beside it.
class SoftShadowCache
{
public:
    // As SoftShadow::paintRoundedRect.
    void paintRoundedRect(QPainter &painter, const QRectF &rect, qreal cornerRadius, const QColor &colour,
        qreal blurRadius, const QPointF &offset);

private:
    struct Entry
    {
        QSizeF size;
        qreal cornerRadius;
        QRgb colour;
        qreal blurRadius;
        qreal ratio;
        // Where the shadow's corner falls inside a device pixel.
        QPointF fraction;
        QImage image;
    };

    QList<Entry> m_entries; // the most recently used first
};
