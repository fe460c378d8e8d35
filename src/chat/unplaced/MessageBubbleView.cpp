/*
 * Builds one transcript line in the bubble style from a ChatMessage and keeps its colours and its
 * hover-only copy button current. The constructor lays out the text, bubble, copy button, time
 * and, for the assistant, the avatar, then paints them once with applyPalette; event() paints them
 * again on each palette change. Pointer entry and exit go through setHovering, which drives
 * m_copyButtonPresence, and every step of that value lands in showCopyButtonPresence, which shows,
 * hides and fades the button.
 */
#include "MessageBubbleView.h"

#include "MessageAvatar.h"
#include "chat/BubbleFrame.h"
#include "chat/MessageTime.h"
#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/PlainButton.h"
#include "ui/SymbolImage.h"
#include "ui/TransitionEffect.h"
#include "ui/markup/TextBlock.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The smooth animation of 0.15 s: a spring that does not swing past.
Motion hoverMotion()
{
    return Motion::spring(0.15, 1);
}

// Each call makes a new spacer, because a layout owns the items added to it. MinimumExpanding lets
// the spacer take all spare width but never less than minimumFreeWidth.
QSpacerItem *freeSpace()
{
    return new QSpacerItem(
        MessageBubbleView::minimumFreeWidth, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
}

} // namespace

// Presence starts at 0 and the button starts hidden, so a new line shows no copy button until the
// pointer enters it.
MessageBubbleView::MessageBubbleView(const ChatMessage &message, QWidget *parent)
    : QWidget(parent)
    , m_message(message)
    , m_copyButtonPresence(0)
{
    const bool isUser = message.isUser();

    m_text = new TextBlock(message.content());
    m_text->setFont(Fonts::custom(Fonts::hafferRegular, 15));
    // Only the assistant's text is selectable; the user's bubble is the one drawn with the
    // gradient.
    m_text->setTextSelectable(!isUser);
    BubbleFrame::Look look;
    look.gradient = isUser;
    look.cornerRadius = 18;
    look.padding = QMargins(16, 10, 16, 10);
    m_bubble = new BubbleFrame(m_text, look);

    m_copyButton = new PlainButton;
    m_copyButton->setAccessibleName(QStringLiteral("Copy"));
    m_copyButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *copyLabel = new QHBoxLayout(m_copyButton);
    copyLabel->setContentsMargins(0, 0, 0, 0);
    m_copySymbol = new SymbolImage(QStringLiteral("doc.on.doc"), Palette::secondaryLabel(), 12, 12);
    copyLabel->addWidget(m_copySymbol);
    // The click copies m_message.content() as stored, not the text as it is shown.
    connect(m_copyButton, &QAbstractButton::clicked, this,
        [this] { QGuiApplication::clipboard()->setText(m_message.content()); });
    m_copyButton->hide();
    // Each step of the animation runs showCopyButtonPresence again, so the button's visibility and
    // look follow the value frame by frame.
    connect(&m_copyButtonPresence, &AnimatedValue::valueChanged, this,
        &MessageBubbleView::showCopyButtonPresence);

    auto *bubbleRow = new QHBoxLayout;
    bubbleRow->setSpacing(8);
    // The button sits on the bubble's inner side: left of the user's right-aligned bubble, and
    // right of the assistant's.
    if (isUser)
        bubbleRow->addWidget(m_copyButton, 0, Qt::AlignVCenter);
    bubbleRow->addWidget(m_bubble);
    if (!isUser)
        bubbleRow->addWidget(m_copyButton, 0, Qt::AlignVCenter);

    m_time = new ElidedLabel(formatMessageTime(message.timestamp()), Fonts::custom(Fonts::hafferRegular, 11),
        Palette::tertiaryLabel());
    auto *timeRow = new QHBoxLayout;
    timeRow->setContentsMargins(isUser ? 0 : 4, 0, isUser ? 4 : 0, 0);
    timeRow->addWidget(m_time);

    const Qt::Alignment side = isUser ? Qt::AlignRight : Qt::AlignLeft;
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addLayout(bubbleRow);
    column->setAlignment(bubbleRow, side);
    column->addLayout(timeRow);
    column->setAlignment(timeRow, side);

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(16, 4, 16, 4);
    line->setSpacing(12);
    // The free spacer goes on the side away from the speaker. It pushes the user's column to the
    // right and keeps the assistant's beside its avatar.
    if (isUser) {
        line->addItem(freeSpace());
        line->addLayout(column);
    } else {
        m_avatar = new MessageAvatar(Palette::blue(), true, Qt::white);
        line->addWidget(m_avatar, 0, Qt::AlignBottom);
        line->addLayout(column);
        line->addItem(freeSpace());
    }
    applyPalette();
}

void MessageBubbleView::applyPalette()
{
    // Colours are read from Palette on every call, so the same call yields the new colours after a
    // light or dark switch. The user's white text stays fixed.
    const bool isUser = m_message.isUser();
    m_text->setTextColor(isUser ? QColor(Qt::white) : Palette::primaryLabel());
    BubbleFrame::Look look = m_bubble->look();
    look.fill = isUser ? Palette::blue() : Palette::regularMaterial();
    m_bubble->setLook(look);
    m_copySymbol->setSymbol(m_copySymbol->name(), Palette::secondaryLabel());
    m_time->setColour(Palette::tertiaryLabel());
    // m_avatar is null for the user's lines, which have no avatar.
    if (m_avatar)
        m_avatar->setColours(Palette::blue(), Qt::white);
}

bool MessageBubbleView::event(QEvent *event)
{
    // The base class handles the event first; the palette is reapplied after it, and the base
    // result is returned unchanged.
    const bool handled = QWidget::event(event);
    // Light or dark: the application's palette changed, or the one it
    // inherits from its window.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyPalette();
    return handled;
}

void MessageBubbleView::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void MessageBubbleView::leaveEvent(QEvent *event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void MessageBubbleView::setHovering(bool hovering)
{
    // m_isHovering is set before showCopyButtonPresence runs. On entry this shows the button at
    // once while presence is still 0; on exit the button stays shown only until presence falls
    // back to 0.
    m_isHovering = hovering;
    m_copyButtonPresence.animateTo(hovering ? 1 : 0, hoverMotion());
    showCopyButtonPresence();
}

void MessageBubbleView::showCopyButtonPresence()
{
    // The button fades and grows in from nothing, and shrinks and fades out;
    // gone, it leaves no room beside the bubble.
    const qreal presence = qBound<qreal>(0, m_copyButtonPresence.value(), 1);
    // Example: the pointer leaves at presence 1. The value passes 0.5 (shown, effect at 0.5 and
    // 0.5) and reaches 0, where the button is hidden and gives up its room in the row.
    m_copyButton->setVisible(presence > 0 || m_isHovering);
    // The effect draws the button through a picture of it; only while it moves.
    if (presence >= 1) {
        // At full presence the effect is removed, which also deletes it, and the button is drawn
        // directly; the next fade creates a new effect.
        m_copyButton->setGraphicsEffect(nullptr);
        return;
    }
    auto *look = qobject_cast<TransitionEffect *>(m_copyButton->graphicsEffect());
    if (!look) {
        // Once installed, the effect belongs to the button and is reused for every later step
        // until presence reaches 1.
        look = new TransitionEffect(m_copyButton);
        m_copyButton->setGraphicsEffect(look);
    }
    look->setLook(presence, presence);
}
