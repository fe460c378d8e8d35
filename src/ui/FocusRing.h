#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// The ring that shows which control has the keyboard focus: 2 pixels in the
// label colour, 1 pixel outside the control's edge and following its corners,
// with a 1-pixel edge of the window colour on both sides of it, so that it
// stands out from the control and from whatever lies around it (a coloured
// button, a switch that is on, a screenshot behind the overlay).
//
// It is a widget of its own laid over the control's parent, so that it can
// lie outside the control; where the parent leaves no room for it, it goes
// up to the first ancestor that does (never out of a scroll area's content,
// whose viewport clips it as it clips the control), and where none does,
// it keeps inside that side of the control's edge. It follows the control
// as it moves, resizes, shows and hides.
class FocusRing : public QWidget
{
    Q_OBJECT

public:
    // The pixels from the control's edge: the gap (edge colour), the ring,
    // the outer edge.
    static constexpr int gap = 1;
    static constexpr int thickness = 2;
    static constexpr int reach = gap + thickness + 1;

    explicit FocusRing(QWidget *control);

    QWidget *control() const { return m_control; }
    // Puts the ring around another control.
    void setControl(QWidget *control);

    // The corners the ring follows: those of the control's own shape. A
    // negative radius is a capsule (half the control's shorter side); a
    // control that says nothing has slightly rounded corners.
    static void setCornerRadius(QWidget *control, qreal radius);
    static qreal cornerRadius(const QWidget *control);

    // Whether a widget that takes the focus shows the ring: every one but
    // a view that is its window's whole content (a full-screen selection),
    // whose window shows that it has the keyboard.
    static void setDrawn(QWidget *widget, bool drawn);
    static bool isDrawn(const QWidget *widget);

    // Where the ring goes for a control at `control`, within `room` (both in
    // the ring's parent's coordinates): `reach` pixels around the control,
    // cut to the room on each side where the room ends sooner.
    static QRect ringGeometry(const QRect &control, const QRect &room);
    // Whether the parent leaves room for the whole ring around the control.
    static bool fitsIn(const QRect &control, const QRect &room);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void attach();
    void detach();
    void follow();
    // The control's rectangle in the ring's parent.
    QRect controlRect() const;

    QPointer<QWidget> m_control;
    // The control and its ancestors below the ring's parent: a move or a
    // hide of any of them moves or hides the ring.
    QList<QPointer<QWidget>> m_watched;
};
