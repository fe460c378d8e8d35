/*
 * Lays out an avatar tinted with the caller's colour and a bubble of pulsing dots on the left of a
 * line, with a stretch filling the rest. applyPalette sets the dots' and bubble's greys at
 * construction and again on each application or widget palette change. The avatar's tint is set
 * only once, here.
 */
#include "LoadingBubble.h"

#include "MessageAvatar.h"
#include "chat/BubbleFrame.h"
#include "ui/Palette.h"
#include "ui/PulsingDots.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

LoadingBubble::LoadingBubble(const QColor &primaryColor, QWidget *parent)
    : QWidget(parent)
    , m_primaryColor(primaryColor)
{
    setObjectName(QStringLiteral("loading"));

    m_dots = new PulsingDots({ Palette::withOpacity(Palette::gray(), 0.5), 0.5, 500 });
    BubbleFrame::Look look;
    look.cornerRadius = 20;
    // The dots' overflow is taken off the padding, so the overflow and the padding together make
    // 18 across and 12 down.
    look.padding = QMargins(18, 12, 18, 12) - PulsingDots::overflow;
    m_bubble = new BubbleFrame(m_dots, look);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(
        new MessageAvatar(Palette::withOpacity(primaryColor, 0.8), false, Qt::white), 0, Qt::AlignTop);
    top->addWidget(m_bubble, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    column->addLayout(top);

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addLayout(column);
    line->addStretch(1);
    applyPalette();
}

void LoadingBubble::applyPalette()
{
    m_dots->setFill(Palette::withOpacity(Palette::gray(), 0.5));
    BubbleFrame::Look look = m_bubble->look();
    look.fill = Palette::withOpacity(Palette::gray(), 0.08);
    m_bubble->setLook(look);
}

bool LoadingBubble::event(QEvent *event)
{
    // QWidget handles the event first, then the greys are redone; its result is returned
    // unchanged.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyPalette();
    return handled;
}
