/*
 * Draws and sizes the sidebar button of one settings category, and passes its clicks to the select
 * callback it was built with. The selected state only changes how the button is painted:
 * setSelected repaints it, and a click never sets that state itself, so whoever owns the callback
 * must call setSelected to move the highlight. The size hints and the painting use the same
 * padding, frame and spacing constants, so the title laid out in paintEvent fits the width
 * sizeHint asked for.
 */
#include "SidebarItem.h"

#include "ui/ButtonKeys.h"
#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Symbols.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 10;
constexpr int symbolFrame = 20;
constexpr int symbolSize = 16;
constexpr int spacing = 12;
constexpr qreal cornerRadius = 8;

QFont titleFont()
{
    return Fonts::system(15, QFont::Medium);
}

} // namespace

SidebarItem::SidebarItem(
    SettingsCategory category, bool isSelected, std::function<void()> onSelect, QWidget *parent)
    : QAbstractButton(parent)
    , m_category(category)
    , m_isSelected(isSelected)
    , m_onSelect(std::move(onSelect))
{
    setText(SettingsCategories::title(category));
    setAccessibleName(text());
    setFont(titleFont());
    // Tab focus only: Tab reaches the item, and a mouse click leaves the keyboard focus where it
    // was.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setCornerRadius(this, cornerRadius);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty callback makes a click do nothing beyond emitting the button's own signal.
        if (m_onSelect)
            m_onSelect();
    });
}

void SidebarItem::setSelected(bool selected)
{
    // An unchanged state returns early, so no repaint is scheduled for nothing.
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    update();
}

QSize SidebarItem::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Example: with a title 100 pixels wide, 16 + 20 + 12 + 100 + 16 gives 164; with a font 18
    // pixels high, the height is max(20, 18) + 2 × 10 = 40.
    const int width
        = horizontalPadding + symbolFrame + spacing + metrics.horizontalAdvance(text()) + horizontalPadding;
    return QSize(width, qMax(symbolFrame, metrics.height()) + 2 * verticalPadding);
}

QSize SidebarItem::minimumSizeHint() const
{
    // The minimum keeps only the padding and the symbol frame, 52 pixels, so a narrow sidebar
    // elides the title instead of growing wider.
    return QSize(horizontalPadding + symbolFrame + horizontalPadding, sizeHint().height());
}

void SidebarItem::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter select the focused item as the space bar does.
    if (!ButtonKeys::pressOnReturn(*this, *event))
        QAbstractButton::keyPressEvent(event);
}

void SidebarItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = SettingsCategories::color(m_category);
    if (m_isSelected) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(fill, accent);
    }

    const QRect content
        = rect().adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    QRect icon(0, 0, symbolSize, symbolSize);
    // The 16-pixel symbol is centred in a 20-pixel-wide column at the content's left edge,
    // spanning the content's full height.
    icon.moveCenter(QRect(content.left(), content.top(), symbolFrame, content.height()).center());
    Symbols::icon(SettingsCategories::icon(m_category), m_isSelected ? QColor(Qt::white) : accent, symbolSize)
        .paint(&painter, icon);

    // The title starts 32 pixels right of the content's left edge and is elided to its width, so
    // it never runs into the right padding.
    const QRect title = content.adjusted(symbolFrame + spacing, 0, 0, 0);
    painter.setFont(font());
    painter.setPen(m_isSelected ? QColor(Qt::white) : Palette::primaryLabel());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetrics(font()).elidedText(text(), Qt::ElideRight, title.width()));
}
