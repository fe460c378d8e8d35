/*
 * Shows one chat message. A user's message is a bubble in the caller's colour, aligned right, with
 * its time beneath. The assistant's is a grey outlined bubble beside an avatar, with its time and
 * a Copy button under it. The markdown text sits in a BubbleFrame whose width is capped per role.
 * applyPalette sets the palette greys at construction and on each palette change. The user branch
 * returns early, so the Copy button and its label exist only for assistant messages; applyPalette
 * returns before touching them for user messages.
 */
#include "MessageBubble.h"

#include "MessageAvatar.h"
#include "chat/BubbleFrame.h"
#include "chat/MessageTime.h"
#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/PlainButton.h"
#include "ui/markup/MarkdownText.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

MessageBubble::MessageBubble(const ChatMessage &message, const QColor &primaryColor, QWidget *parent)
    : QWidget(parent)
    , m_message(message)
    , m_primaryColor(primaryColor)
{
    const bool isUser = message.isUser();

    // The rows of the markup set their own fonts and colours; this font is
    // what they leave unset.
    m_text = new MarkdownText(message.content());
    m_text->setFont(Fonts::system(14));
    m_text->setTextSelectable(true);

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);

    BubbleFrame::Look look;
    look.cornerRadius = 18;
    look.padding = QMargins(16, 10, 16, 10);
    // The user's bubble is filled with the caller's colour; the assistant's
    // greys come from the palette.
    if (isUser)
        look.fill = primaryColor;
    else
        look.strokeWidth = 0.5;
    m_bubble = new BubbleFrame(m_text, look);
    // The bubble grows with its text only up to the cap for its role; past that, the text has to
    // fit within it.
    m_bubble->setMaximumWidth(isUser ? userMaximumWidth : assistantMaximumWidth);

    m_time = new ElidedLabel(formatMessageTime(message.timestamp()), Fonts::system(10),
        Palette::withOpacity(Palette::secondaryLabel(), 0.7));

    if (isUser) {
        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(m_bubble, 0, Qt::AlignRight);
        column->addWidget(m_time, 0, Qt::AlignRight);
        // The stretch before the column pushes a user's message to the right.
        line->addStretch(1);
        line->addLayout(column);
        applyPalette();
        // Before this return, applyPalette only recolours the time for a user's message.
        return;
    }

    // Transparent at first; applyPalette gives it its grey.
    m_copyButton = new PlainButton(Qt::transparent, 4);
    m_copyButton->setAccessibleName(QStringLiteral("Copy"));
    m_copyButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *copyLabel = new QHBoxLayout(m_copyButton);
    copyLabel->setContentsMargins(6, 3, 6, 3);
    m_copyLabel = new ElidedLabel(
        QStringLiteral("Copy"), Fonts::system(10, QFont::Medium), Palette::secondaryLabel());
    copyLabel->addWidget(m_copyLabel);
    // The raw text, marks and all: what was written, not what is drawn.
    connect(m_copyButton, &QAbstractButton::clicked, this,
        [this] { QGuiApplication::clipboard()->setText(m_message.content()); });

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(
        new MessageAvatar(Palette::withOpacity(primaryColor, 0.1), false, primaryColor), 0, Qt::AlignTop);
    top->addWidget(m_bubble, 0, Qt::AlignLeft | Qt::AlignTop);

    auto *footer = new QHBoxLayout;
    // The time and Copy start footerIndent in from the left of the line.
    footer->setContentsMargins(footerIndent, 0, 0, 0);
    footer->setSpacing(12);
    footer->addWidget(m_time);
    footer->addWidget(m_copyButton);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    column->addLayout(top);
    column->addLayout(footer);
    // Left alignment keeps the footer at its own width instead of filling the column.
    column->setAlignment(footer, Qt::AlignLeft);

    line->addLayout(column);
    // The trailing stretch keeps the assistant's messages at the left.
    line->addStretch(1);
    applyPalette();
}

void MessageBubble::applyPalette()
{
    m_time->setColour(Palette::withOpacity(Palette::secondaryLabel(), 0.7));
    if (m_message.isUser())
        return;
    // Starting from the current look keeps its corner radius, padding and stroke width.
    BubbleFrame::Look look = m_bubble->look();
    look.fill = Palette::withOpacity(Palette::gray(), 0.06);
    look.stroke = Palette::withOpacity(Palette::gray(), 0.1);
    m_bubble->setLook(look);
    // Only assistant messages reach this point, so the Copy button and its label exist here.
    m_copyButton->setFill(Palette::withOpacity(Palette::gray(), 0.08));
    m_copyLabel->setColour(Palette::secondaryLabel());
}

bool MessageBubble::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Light or dark: the application's palette changed, or the one it
    // inherits from its window. The markup's rows follow by themselves.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyPalette();
    return handled;
}
