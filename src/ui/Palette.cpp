/*
 * Gives the colours the interface draws with, each picked for a light or a dark look. The choice
 * follows the lightness of the application palette's Window colour and is read on each call, so a
 * palette change takes effect without a restart. It also gives helpers that scale opacity, mix two
 * colours, measure contrast and build a top-to-bottom gradient.
 */
#include "Palette.h"

#include <QGuiApplication>
#include <QPalette>

#include <cmath>

namespace {

// Both colours are built on every call, but only the one matching the current look is returned.
QColor pick(const QColor &light, const QColor &dark)
{
    return Palette::isDark() ? dark : light;
}

QColor withAlpha(int red, int green, int blue, qreal alpha)
{
    // The alpha is a fraction from 0 to 1, while the channels are 0 to 255.
    QColor colour(red, green, blue);
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

namespace Palette {

bool isDark()
{
    // HSL lightness below the middle counts as dark. For example, a window colour of (50,50,50)
    // has lightness 50 and is dark, while (236,236,236) is light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QColor primaryLabel()
{
    return pick(withAlpha(0, 0, 0, 0.85), withAlpha(255, 255, 255, 0.85));
}
QColor secondaryLabel()
{
    return pick(withAlpha(0, 0, 0, 0.5), withAlpha(255, 255, 255, 0.55));
}
QColor tertiaryLabel()
{
    return pick(withAlpha(0, 0, 0, 0.26), withAlpha(255, 255, 255, 0.25));
}
QColor quaternaryLabel()
{
    return pick(withAlpha(0, 0, 0, 0.1), withAlpha(255, 255, 255, 0.1));
}

QColor blue()
{
    return pick(QColor(0, 122, 255), QColor(10, 132, 255));
}
QColor orange()
{
    return pick(QColor(255, 149, 0), QColor(255, 159, 10));
}
QColor green()
{
    return pick(QColor(40, 205, 65), QColor(50, 215, 75));
}
QColor red()
{
    return pick(QColor(255, 59, 48), QColor(255, 69, 58));
}
QColor yellow()
{
    return pick(QColor(255, 204, 0), QColor(255, 214, 10));
}
QColor purple()
{
    return pick(QColor(175, 82, 222), QColor(191, 90, 242));
}
QColor gray()
{
    return pick(QColor(142, 142, 147), QColor(152, 152, 157));
}

QColor focusRing()
{
    // White in the dark, where the accent colours are light enough that a
    // grey would not stand out from them.
    return pick(QColor(20, 20, 20), QColor(255, 255, 255));
}
QColor focusRingEdge()
{
    return pick(QColor(255, 255, 255), QColor(20, 20, 20));
}

QColor settingsAccent()
{
    return QColor::fromRgbF(0.93f, 0.4f, 0.14f);
}

QColor windowBackground()
{
    return pick(QColor(236, 236, 236), QColor(50, 50, 50));
}
QColor controlBackground()
{
    return pick(QColor(255, 255, 255), QColor(30, 30, 30));
}
QColor separator()
{
    return pick(withAlpha(0, 0, 0, 0.1), withAlpha(255, 255, 255, 0.1));
}

QColor regularMaterial()
{
    return pick(withAlpha(246, 246, 246, 0.92), withAlpha(40, 40, 40, 0.92));
}
QColor thinMaterial()
{
    return pick(withAlpha(250, 250, 250, 0.85), withAlpha(48, 48, 48, 0.85));
}
QColor ultraThinMaterial()
{
    return pick(withAlpha(252, 252, 252, 0.75), withAlpha(30, 30, 30, 0.75));
}

QColor screenFill(const QColor &material, qreal opacity)
{
    QColor fill = withOpacity(material, opacity);
    // The fill keeps at least screenFillMinimumAlpha. For example, a material with alpha 0.92 at
    // opacity 0.5 gives 0.46, which is raised if the minimum is higher.
    fill.setAlphaF(float(qMax<qreal>(fill.alphaF(), screenFillMinimumAlpha)));
    return fill;
}

QColor withOpacity(QColor colour, qreal opacity)
{
    // This multiplies the colour's own alpha: 0.85 at opacity 0.5 becomes 0.425.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QColor mix(const QColor &from, const QColor &to, qreal amount)
{
    // This interpolates each channel, alpha included, linearly: amount 0 gives `from`, 1 gives
    // `to`, 0.5 lands halfway.
    const auto blend = [amount](float a, float b) { return a + (b - a) * float(amount); };
    return QColor::fromRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
        blend(from.blueF(), to.blueF()), blend(from.alphaF(), to.alphaF()));
}

qreal contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &colour) {
        const auto linear = [](float channel) {
            // Each channel is turned into linear light before weighting: values up to 0.04045
            // scale straight down, and higher ones follow the power curve.
            return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
            + 0.0722 * linear(colour.blueF());
    };
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    // The ratio runs from 1 for equal luminances to 21 for black against white: (1 + 0.05) / (0 +
    // 0.05) = 21.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QLinearGradient standardGradient(const QColor &colour, const QRectF &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    // The top is drawn 15% lighter and the bottom in the colour itself, running down the
    // rectangle's height.
    gradient.setColorAt(0, colour.lighter(115));
    gradient.setColorAt(1, colour);
    return gradient;
}

} // namespace Palette
