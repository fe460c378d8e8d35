#pragma once

#include <QObject>
#include <QPointer>

class FocusRing;
class QWidget;

// Shows the keyboard focus of every window of the application with one
// FocusRing: around whichever control takes a focus that did not come from
// the pointer (Tab, the arrows, a window or page that gives its first
// control the focus). A press of the pointer in the control's window takes
// the ring away, a key pressed on the control brings it back; a focus that
// comes back with its window comes back as it left. Fields being typed into
// show their text cursor instead.
//
// The application makes one and keeps it for as long as it shows windows;
// while one is there, another does nothing.
class FocusRings : public QObject
{
    Q_OBJECT

public:
    explicit FocusRings(QObject *parent = nullptr);
    ~FocusRings() override;

    // The ring while it shows, else null.
    FocusRing *shownRing() const;

    // Whether the control shows its focus with the ring: every control but
    // a field that takes typed text, and not a window, a view that only
    // holds the focus for a moment (one that takes none by itself) or one
    // left out (FocusRing::setDrawn).
    static bool drawsRing(const QWidget *control);
    // Whether a focus for that reason shows, given whether the control's
    // focus showed when it last had it.
    static bool showsFocus(int reason, bool shownBefore);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusIn(QWidget *control, int reason);
    void show(QWidget *control);
    void hide();

    QPointer<FocusRing> m_ring;
    bool m_active = false;
};
