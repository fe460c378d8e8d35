/*
 * Builds the button's face from a layout holding a symbol and an elided title in fixed grey, on a
 * PlainButton filled with fixed beige. A click runs the given action.
 */
#include "ActionButton.h"

#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/SymbolImage.h"

#include <QHBoxLayout>

// Fixed values, not taken from the palette, so the button looks the same in light and dark.
const QColor ActionButton::textSecondary = QColor::fromRgbF(0.5f, 0.5f, 0.55f);
const QColor ActionButton::accentBeige = QColor::fromRgbF(0.96f, 0.94f, 0.90f);

ActionButton::ActionButton(
    const QString &title, const QString &icon, std::function<void()> action, QWidget *parent)
    : PlainButton(accentBeige, 6, parent)
    , m_title(title)
    , m_icon(icon)
{
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *label = new QHBoxLayout(this);
    label->setContentsMargins(12, 8, 12, 8);
    label->setSpacing(6);
    label->addWidget(new SymbolImage(icon, textSecondary, 11, 11));
    label->addWidget(new ElidedLabel(title, Fonts::custom(Fonts::hafferTrialRegular, 12), textSecondary));
    // The action is moved into the lambda; if it is empty, a click does nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}
