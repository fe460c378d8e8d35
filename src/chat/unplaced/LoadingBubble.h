#pragma once

#include <QColor>
#include <QWidget>

class BubbleFrame;
class PulsingDots;

// A reply on its way, in the bubble style: an avatar tinted with the
// caller's colour beside a grey bubble of three pulsing dots that step
// every 0.5 s while the bubble is on screen. Every loading bubble has the
// object name "loading". The greys follow the palette, light or dark.
class LoadingBubble : public QWidget
{
    Q_OBJECT

public:
    explicit LoadingBubble(const QColor &primaryColor, QWidget *parent = nullptr);

    QColor primaryColor() const { return m_primaryColor; }
    PulsingDots *dots() const { return m_dots; }

protected:
    bool event(QEvent *event) override;

private:
    // Draws the greys in the colours of the palette of the moment.
    void applyPalette();

    QColor m_primaryColor;
    PulsingDots *m_dots;
    BubbleFrame *m_bubble;
};
