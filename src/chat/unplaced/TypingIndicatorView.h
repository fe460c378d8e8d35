#pragma once

#include <QWidget>

class BubbleFrame;
class ElidedLabel;
class MessageAvatar;
class PulsingDots;

// The assistant at work, as a bubble line: its avatar beside a bubble of
// three pulsing dots, with "AI is thinking..." below. The dots step every
// 0.4 s while the view is on screen. Its colours follow the palette, light
// or dark.
class TypingIndicatorView : public QWidget
{
    Q_OBJECT

public:
    explicit TypingIndicatorView(QWidget *parent = nullptr);

    PulsingDots *dots() const { return m_dots; }

protected:
    bool event(QEvent *event) override;

private:
    // Draws every part in the colours of the palette of the moment.
    void applyPalette();

    PulsingDots *m_dots;
    BubbleFrame *m_bubble;
    ElidedLabel *m_caption;
    MessageAvatar *m_avatar;
};
