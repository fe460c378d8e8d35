/*
 * Builds the assistant's typing line to match the assistant layout of MessageBubbleView. It uses
 * the same 16/4 margins, 12 spacing, bottom-aligned avatar and free spacer of
 * MessageBubbleView::minimumFreeWidth, with a bubble of PulsingDots in place of text and a caption
 * below. applyPalette runs once at construction and again on each palette change.
 */
#include "TypingIndicatorView.h"

#include "MessageAvatar.h"
#include "MessageBubbleView.h"
#include "chat/BubbleFrame.h"
#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/PulsingDots.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

TypingIndicatorView::TypingIndicatorView(QWidget *parent)
    : QWidget(parent)
{
    m_dots = new PulsingDots({ Palette::tertiaryLabel(), 0.4, 400 });
    BubbleFrame::Look look;
    look.cornerRadius = 18;
    // Subtracting an int from QMargins takes it off all four sides. Because the dots draw overflow
    // beyond their box, the visible padding stays at the 16 by 10 of a message bubble.
    look.padding = QMargins(16, 10, 16, 10) - PulsingDots::overflow;
    m_bubble = new BubbleFrame(m_dots, look);

    m_caption = new ElidedLabel(QStringLiteral("AI is thinking..."), Fonts::custom(Fonts::hafferRegular, 11),
        Palette::tertiaryLabel());
    auto *captionRow = new QHBoxLayout;
    // The caption is inset 4 on the left, like the assistant's message time.
    captionRow->setContentsMargins(4, 0, 0, 0);
    captionRow->addWidget(m_caption);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(m_bubble, 0, Qt::AlignLeft);
    column->addLayout(captionRow);
    column->setAlignment(captionRow, Qt::AlignLeft);

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(16, 4, 16, 4);
    line->setSpacing(12);
    m_avatar = new MessageAvatar(Palette::blue(), true, Qt::white);
    line->addWidget(m_avatar, 0, Qt::AlignBottom);
    line->addLayout(column);
    line->addItem(new QSpacerItem(
        MessageBubbleView::minimumFreeWidth, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    applyPalette();
}

void TypingIndicatorView::applyPalette()
{
    m_dots->setFill(Palette::tertiaryLabel());
    BubbleFrame::Look look = m_bubble->look();
    look.fill = Palette::regularMaterial();
    m_bubble->setLook(look);
    m_caption->setColour(Palette::tertiaryLabel());
    // The avatar always exists in this view, so it needs no null check.
    m_avatar->setColours(Palette::blue(), Qt::white);
}

bool TypingIndicatorView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyPalette();
    return handled;
}
