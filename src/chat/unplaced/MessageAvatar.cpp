/*
 * A BubbleFrame that holds a sparkles SymbolImage, with its padding and corner radius worked out
 * from the fixed sizes so that it draws a disc.
 */
#include "MessageAvatar.h"

#include "ui/SymbolImage.h"

namespace {

BubbleFrame::Look discLook(const QColor &fill, bool gradient)
{
    // (28 − 12) / 2 = 8 on each side centres the 12-pixel symbol in 28.
    const int padding = (MessageAvatar::side - MessageAvatar::symbolSize) / 2;
    BubbleFrame::Look look;
    look.fill = fill;
    look.gradient = gradient;
    // A radius of half the side, 14, turns the rounded square into a circle.
    look.cornerRadius = MessageAvatar::side / 2.0;
    look.padding = QMargins(padding, padding, padding, padding);
    return look;
}

} // namespace

MessageAvatar::MessageAvatar(const QColor &fill, bool gradient, const QColor &symbolColour, QWidget *parent)
    : BubbleFrame(new SymbolImage(QStringLiteral("sparkles"), symbolColour, symbolSize, symbolSize),
        discLook(fill, gradient), parent)
{
    setFixedSize(side, side);
}

void MessageAvatar::setColours(const QColor &fill, const QColor &symbolColour)
{
    // The gradient choice from construction is kept.
    setLook(discLook(fill, look().gradient));
    // The cast relies on the content being the SymbolImage the constructor made.
    auto *symbol = static_cast<SymbolImage *>(content());
    symbol->setSymbol(symbol->name(), symbolColour);
}
