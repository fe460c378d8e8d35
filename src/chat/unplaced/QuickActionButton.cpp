/*
 * Builds a PlainButton that holds a symbol and a title and runs a given callback when clicked. Its
 * fill, symbol and title colours come from the palette at construction and again on each palette
 * change.
 */
#include "QuickActionButton.h"

#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/SymbolImage.h"

#include <QEvent>
#include <QHBoxLayout>

QuickActionButton::QuickActionButton(
    const QString &title, const QString &systemImage, std::function<void()> action, QWidget *parent)
    : PlainButton(Qt::transparent, 8, parent)
    , m_title(title)
    , m_systemImage(systemImage)
{
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *label = new QHBoxLayout(this);
    label->setContentsMargins(12, 8, 12, 8);
    label->setSpacing(6);
    m_symbol = new SymbolImage(systemImage, Palette::primaryLabel(), 12, 12);
    m_label = new ElidedLabel(title, Fonts::custom(Fonts::hafferMedium, 13), Palette::primaryLabel());
    label->addWidget(m_symbol);
    label->addWidget(m_label);
    // The callback is moved into the lambda; an empty std::function makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    // The transparent fill passed to PlainButton is replaced here by half-opacity quaternary
    // label.
    applyPalette();
}

void QuickActionButton::applyPalette()
{
    setFill(Palette::withOpacity(Palette::quaternaryLabel(), 0.5));
    m_symbol->setSymbol(m_symbol->name(), Palette::primaryLabel());
    m_label->setColour(Palette::primaryLabel());
}

bool QuickActionButton::event(QEvent *event)
{
    // The base handles the event first; its result is returned unchanged after the colours are
    // redrawn.
    const bool handled = PlainButton::event(event);
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyPalette();
    return handled;
}
