/*
 * Builds the placeholder row shown while a reply is pending, in the ModernMessageRow layout. It
 * has a header with a symbol, "AI" and "thinking...", a row of PulsingDots under the header, and
 * at the bottom the divider from ModernMessageRow::createDivider.
 */
#include "ModernLoadingRow.h"

#include "ModernMessageRow.h"
#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/PulsingDots.h"
#include "ui/SymbolImage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ModernLoadingRow::ModernLoadingRow(const QColor &textSecondary, const QColor &accentBeige, QWidget *parent)
    : QWidget(parent)
    , m_accentBeige(accentBeige)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(
        new SymbolImage(QStringLiteral("sparkles"), QColor::fromRgbF(0.8f, 0.6f, 0.4f), 14, 14));
    header->addWidget(
        new ElidedLabel(QStringLiteral("AI"), Fonts::custom(Fonts::hafferTrialMedium, 13), textSecondary));
    header->addWidget(new ElidedLabel(
        QStringLiteral("thinking..."), Fonts::custom(Fonts::hafferTrialRegular, 11), textSecondary));
    header->addStretch(1);

    // The dots use the given secondary text colour at 40% opacity.
    m_dots = new PulsingDots({ Palette::withOpacity(textSecondary, 0.4), 0.4, 400 });
    auto *dotsRow = new QHBoxLayout;
    // 22 is the header's 14-wide symbol plus its 8 spacing, so the dots start under "AI". Overflow
    // is subtracted because the dots draw that far outside their box.
    dotsRow->setContentsMargins(22 - PulsingDots::overflow, 0, 0, 0);
    dotsRow->addWidget(m_dots);
    dotsRow->addStretch(1);

    // The dots are drawn with room around them; the spacing and padding
    // around them are that much less, so that they sit where they belong.
    auto *column = new QVBoxLayout;
    column->setContentsMargins(32, 16, 32, 16 - PulsingDots::overflow);
    column->setSpacing(12 - PulsingDots::overflow);
    column->addLayout(header);
    column->addLayout(dotsRow);

    auto *row = new QVBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addLayout(column);
    row->addWidget(ModernMessageRow::createDivider());
}
