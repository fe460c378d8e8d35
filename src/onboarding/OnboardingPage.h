#pragma once

#include <QPointer>
#include <QWidget>

class IconBadge;
class QVBoxLayout;

// What every onboarding step's page shares: one column of centred content, 40
// pixels in from the sides and 32 from the top and bottom, the shadow of
// its badge, and the control that takes the keyboard focus when it shows
// (its main button, so that Return goes on).
class OnboardingPage : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingPage(QWidget *parent = nullptr);

    // The control that takes the focus when the page shows; none when the
    // page gives its focus itself.
    QWidget *firstFocus() const { return m_firstFocus; }

protected:
    QVBoxLayout *column() const { return m_column; }
    // Adds the badge, centred, and paints its shadow from now on.
    void addBadge(IconBadge *badge);
    void addFixedSpace(int height);
    void setFirstFocus(QWidget *control) { m_firstFocus = control; }

    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
    QPointer<IconBadge> m_badge;
    QPointer<QWidget> m_firstFocus;
};
