/*
 * Watches every event in the application through one filter and moves a single FocusRing to the
 * control that should show the focus. A focus-in decides from its reason and from the control's
 * "focusRingShown" property whether to show the ring. A focus-out of the ringed control hides it.
 * A pointer press in its window hides it and clears that property. The next non-modifier key on
 * the focused control shows it again. Only the first instance installs the filter and owns the
 * ring.
 */
#include "FocusRings.h"

#include "FocusRing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Whether the control's focus showed when it last had it.
const char *const shownProperty = "focusRingShown";

// The one that acts while several are alive.
FocusRings *activeRings = nullptr;

// Modifiers alone, such as Shift held before Shift+Tab, do not bring the ring back.
bool isModifier(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

} // namespace

FocusRings::FocusRings(QObject *parent)
    : QObject(parent)
{
    // Later instances stay inactive: no filter is installed and the destructor does nothing.
    if (activeRings)
        return;
    activeRings = this;
    m_active = true;
    qApp->installEventFilter(this);
}

FocusRings::~FocusRings()
{
    if (!m_active)
        return;
    qApp->removeEventFilter(this);
    activeRings = nullptr;
    // The ring is parented to some widget, not to this object, so it is deleted here explicitly;
    // QPointer has made it null if that widget deleted it first.
    delete m_ring.data();
}

FocusRing *FocusRings::shownRing() const
{
    // isVisibleTo() checks the ring's own shown state against its parent, so a ring in a hidden
    // window still counts as shown.
    return m_ring && m_ring->isVisibleTo(m_ring->parentWidget()) ? m_ring.data() : nullptr;
}

bool FocusRings::drawsRing(const QWidget *control)
{
    // A window or a view that holds the focus for a moment (until its field
    // takes it) is no control.
    if (control->isWindow() || control->focusPolicy() == Qt::NoFocus || !FocusRing::isDrawn(control))
        return false;
    // Line edits and spin boxes show their text cursor instead. Read-only text views and
    // non-editable combo boxes get the ring.
    if (qobject_cast<const QLineEdit *>(control) || qobject_cast<const QAbstractSpinBox *>(control))
        return false;
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(control))
        return edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QTextEdit *>(control))
        return edit->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return !combo->isEditable();
    return true;
}

bool FocusRings::showsFocus(int reason, bool shownBefore)
{
    // A mouse focus never shows the ring. A focus returning with its window or after a popup shows
    // as it did before. Tab, Backtab, shortcuts and other reasons always show it.
    switch (Qt::FocusReason(reason)) {
    case Qt::MouseFocusReason:
        return false;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        return shownBefore;
    default:
        return true;
    }
}

bool FocusRings::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // Only the widget that really holds the focus is handled.
        if (watched->isWidgetType() && watched == QApplication::focusWidget())
            focusIn(static_cast<QWidget *>(watched), static_cast<QFocusEvent *>(event)->reason());
        break;
    case QEvent::FocusOut:
        if (m_ring && watched == m_ring->control())
            hide();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The pointer is in use: the ring goes until the keyboard is again.
        if (m_ring && m_ring->control() && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_ring->control()->window()) {
            // The control is marked as not shown, so re-activating its window keeps the ring
            // hidden.
            m_ring->control()->setProperty(shownProperty, false);
            hide();
        }
        break;
    case QEvent::KeyPress:
        if (watched->isWidgetType() && watched == QApplication::focusWidget()
            && !isModifier(static_cast<QKeyEvent *>(event)->key())) {
            auto *control = static_cast<QWidget *>(watched);
            // The property makes only the first key after a press show the ring, not every key
            // after it.
            if (!control->property(shownProperty).toBool() && drawsRing(control)) {
                control->setProperty(shownProperty, true);
                show(control);
            }
        }
        break;
    default:
        break;
    }
    // The filter never consumes events.
    return false;
}

void FocusRings::focusIn(QWidget *control, int reason)
{
    const QVariant before = control->property(shownProperty);
    // A control that has never had the focus counts as shown before, so a window's first control
    // shows the ring when the window activates.
    const bool shown = showsFocus(reason, !before.isValid() || before.toBool());
    control->setProperty(shownProperty, shown);
    if (shown && drawsRing(control))
        show(control);
    else
        hide();
}

void FocusRings::show(QWidget *control)
{
    // The ring is created lazily around the first control; FocusRing chooses its parent.
    if (!m_ring)
        m_ring = new FocusRing(control);
    else
        m_ring->setControl(control);
    m_ring->show();
}

void FocusRings::hide()
{
    if (m_ring)
        m_ring->hide();
}
