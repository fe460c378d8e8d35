#pragma once

#include "chat/BubbleFrame.h"
#include "chat/ChatMessage.h"

#include <QColor>
#include <QWidget>

class ElidedLabel;
class MarkdownText;
class PlainButton;

// One message in the bubble style, its text drawn from its markup: the
// user's on the right, filled with the caller's colour, at most 300 wide,
// with the time below; the assistant's on the left beside an avatar tinted
// with that colour, at most 350 wide, with the time and a "Copy" button
// below that puts the raw text, marks and all, on the clipboard. The greys
// and label colours follow the palette, light or dark; the caller's colour
// stays as given.
class MessageBubble : public QWidget
{
    Q_OBJECT

public:
    static constexpr int userMaximumWidth = 300;
    static constexpr int assistantMaximumWidth = 350;
    // Where the assistant's footer starts: past the avatar and its spacing.
    static constexpr int footerIndent = 38;

    MessageBubble(const ChatMessage &message, const QColor &primaryColor, QWidget *parent = nullptr);

    const ChatMessage &message() const { return m_message; }
    QColor primaryColor() const { return m_primaryColor; }
    QWidget *bubble() const { return m_bubble; }
    MarkdownText *text() const { return m_text; }
    ElidedLabel *time() const { return m_time; }
    // The assistant's "Copy" button; the user's bubble has none.
    PlainButton *copyButton() const { return m_copyButton; }

protected:
    bool event(QEvent *event) override;

private:
    // Draws every part in the colours of the palette of the moment.
    void applyPalette();

    ChatMessage m_message;
    QColor m_primaryColor;
    BubbleFrame *m_bubble;
    MarkdownText *m_text;
    ElidedLabel *m_time;
    PlainButton *m_copyButton = nullptr;
    ElidedLabel *m_copyLabel = nullptr;
};
