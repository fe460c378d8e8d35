/*
 * Builds the onboarding window's content: a rounded card that holds the header and a scrolling
 * stack of step pages, with a soft shadow painted around the card. Each page is built fresh by
 * makeStepView when its step comes up, and is handed a callback that calls nextStep.
 * showCurrentStep stacks the new page over the outgoing one and animates m_transition from 0 to 1.
 * Each change of that value cross-fades the two pages through fadeStep, until finishTransition
 * deletes the outgoing page and gives clicks back to the new one. Without compositing, the window
 * is masked to the card's shape on show and on each resize.
 */
#include "ModernOnboardingView.h"

#include "onboarding/CompleteStepView.h"
#include "onboarding/FeedbackStepView.h"
#include "onboarding/OnboardingHeader.h"
#include "onboarding/OnboardingManager.h"
#include "onboarding/OnboardingPage.h"
#include "onboarding/PermissionsStepView.h"
#include "onboarding/SettingsStepView.h"
#include "onboarding/WelcomeStepView.h"
#include "platform/AppEvents.h"
#include "platform/Compositing.h"
#include "ui/Palette.h"
#include "ui/SoftShadow.h"
#include "ui/Surface.h"
#include "ui/TransitionEffect.h"
#include "ui/VerticalScrollArea.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Shared by the card surface, the window mask and the shadow, so all three keep the same corners.
constexpr qreal cornerRadius = 12;
// Used both for the page fade and the header's step indicator, so the two move together.
const Motion stepTransition = Motion::easeInOut(0.3);

// Fades the page; it takes no clicks until it is fully in.
void setPageLook(QWidget *page, qreal opacity)
{
    // Reuses the page's TransitionEffect if it has one, because fadeStep calls this on every
    // animation tick and must not stack up effects.
    auto *effect = qobject_cast<TransitionEffect *>(page->graphicsEffect());
    if (!effect) {
        effect = new TransitionEffect(page);
        page->setGraphicsEffect(effect);
    }
    effect->setLook(opacity, 1);
    // Set on every call, even at opacity 1. Only finishTransition clears it.
    page->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

} // namespace

// The index of a step in this list is its position in the flow, which the header and nextStep both
// rely on.
const QList<ModernOnboardingView::OnboardingStep> &ModernOnboardingView::allCases()
{
    static const QList<OnboardingStep> steps = { OnboardingStep::welcome, OnboardingStep::permissions,
        OnboardingStep::settings, OnboardingStep::complete, OnboardingStep::feedback };
    return steps;
}

QSize ModernOnboardingView::windowSize()
{
    // For example, 520×640 grown by 28 on each side gives 576×696.
    return cardSize.grownBy(QMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin));
}

ModernOnboardingView::ModernOnboardingView(AppEvents &events, QWidget *parent)
    : QWidget(parent)
    , m_onboardingManager(new OnboardingManager(this))
    , m_card(new Surface(Palette::regularMaterial(), cornerRadius))
    , m_header(new OnboardingHeader(int(allCases().size())))
    , m_steps(new QStackedLayout)
{
    // Not put in a layout: resizeEvent places the card by hand with cardRect.
    m_card->setParent(this);

    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);
    card->addWidget(m_header);
    // Both pages show while one fades into the other. On a screen lower than
    // the card they scroll under the header, which stays.
    m_steps->setStackingMode(QStackedLayout::StackAll);
    auto *pages = new QWidget;
    pages->setLayout(m_steps);
    auto *scroller = new VerticalScrollArea;
    scroller->setObjectName(QStringLiteral("onboardingPages"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    // None of these paint a background, so the card's material shows behind the pages.
    scroller->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);
    pages->setAutoFillBackground(false);
    scroller->setWidget(pages);
    card->addWidget(scroller, 1);
    // The minimum size hint reads the header's hint, so it can only be set after the header is in
    // the card.
    setMinimumSize(minimumSizeHint());
    m_card->setGeometry(cardRect());

    // The red dot leaves without storing anything: the next start shows
    // onboarding again.
    connect(m_header, &OnboardingHeader::closeClicked, &events, &AppEvents::postOnboardingCompleted);
    // While m_restartingTransition is set, any signals from resetting the value to 0 are ignored.
    // Otherwise they would fade or finish pages mid-reset.
    connect(&m_transition, &AnimatedValue::valueChanged, this, [this] {
        if (!m_restartingTransition)
            fadeStep(m_transition.value());
    });
    // Reaching 1 ends the fade: the leaving page goes and the new one takes clicks.
    connect(&m_transition, &AnimatedValue::arrived, this, [this] {
        if (!m_restartingTransition)
            finishTransition();
    });
    // Builds the welcome page at once, with no fade and no leaving page.
    showCurrentStep(false);
}

ModernOnboardingView::~ModernOnboardingView() = default;

QSize ModernOnboardingView::minimumSizeHint() const
{
    // For example, the width is 576, and the height is 56 plus the header's minimum height plus
    // the scroll area's minimum.
    return QSize(windowSize().width(),
        2 * shadowMargin + m_header->minimumSizeHint().height() + VerticalScrollArea::minimumHeight);
}

QRect ModernOnboardingView::cardRect() const
{
    // The card keeps its width but shrinks to fit the height minus the shadow margins. In a
    // 576×600 view this gives a 520×544 card at (28, 28).
    const QSize card(cardSize.width(), qMin(cardSize.height(), height() - 2 * shadowMargin));
    return QRect(QPoint((width() - card.width()) / 2, (height() - card.height()) / 2), card);
}

void ModernOnboardingView::resizeEvent(QResizeEvent *event)
{
    m_card->setGeometry(cardRect());
    // The mask is only recut while the view is visible; showEvent cuts it the first time.
    if (isVisible())
        shapeWindow();
    QWidget::resizeEvent(event);
}

QWidget *ModernOnboardingView::makeStepView(OnboardingStep step)
{
    // Each page gets this to move on; only the feedback page gets a callback that completes
    // onboarding instead.
    const auto next = [this] { nextStep(); };
    switch (step) {
    case OnboardingStep::welcome:
        return new WelcomeStepView(next);
    case OnboardingStep::permissions:
        return new PermissionsStepView(next);
    case OnboardingStep::settings:
        // Gets the view's manager itself, so its edits are what the later steps and
        // completeOnboarding read.
        return new SettingsStepView(*m_onboardingManager, next);
    case OnboardingStep::complete:
        // The name and shortcut are read when this page is built, after the settings step, so they
        // show the answers given there.
        return new CompleteStepView(
            m_onboardingManager->userName(), m_onboardingManager->keyboardShortcut(), next);
    case OnboardingStep::feedback:
        return new FeedbackStepView(
            [manager = m_onboardingManager] { manager->completeOnboardingWithNotification(); });
    }
    // Reached only for a value outside the enum.
    return nullptr;
}

void ModernOnboardingView::nextStep()
{
    const qsizetype index = allCases().indexOf(m_currentStep);
    // No step follows the last one (index 4 of 5), nor an unknown one.
    if (index < 0 || index >= allCases().size() - 1)
        return;
    m_currentStep = allCases().at(index + 1);
    showCurrentStep(true);
}

void ModernOnboardingView::showCurrentStep(bool animated)
{
    // Ends any fade still running first, so there is never more than one leaving page. A quick
    // second continue drops the older page at once.
    finishTransition();
    m_leavingStepView = m_stepView;
    // The keyboard focus leaves with the page rather than moving on to the
    // next page's first field; the new page's main button then takes it,
    // so that Return goes on. A page without one gives its focus itself (the
    // name field takes it a moment later).
    if (m_leavingStepView && m_leavingStepView->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    // The new page is added last, so under StackAll it is drawn over the leaving page.
    m_stepView = makeStepView(m_currentStep);
    m_steps->addWidget(m_stepView);
    m_steps->setCurrentWidget(m_stepView);
    const auto *page = qobject_cast<OnboardingPage *>(m_stepView.data());
    if (QWidget *first = page ? page->firstFocus() : nullptr)
        first->setFocus(Qt::OtherFocusReason);

    const int index = int(allCases().indexOf(m_currentStep));
    // Without animation the header jumps to the step, and finishTransition clears the page's look
    // straight away.
    if (!animated) {
        m_header->setCurrentStep(index);
        finishTransition();
        return;
    }
    m_header->setCurrentStep(index, &stepTransition);
    // Guards the reset to 0 so the handlers set up in the constructor skip whatever signals it
    // sends.
    m_restartingTransition = true;
    m_transition.setValue(0);
    m_restartingTransition = false;
    // Sets the start look by hand, since the reset's own change was ignored: the new page at 0 and
    // the leaving page at 1.
    fadeStep(0);
    m_transition.animateTo(1, stepTransition);
}

void ModernOnboardingView::fadeStep(qreal progress)
{
    // Opposite opacities: at progress 0.25 the new page is at 0.25 and the leaving one at 0.75.
    // The QPointer checks skip a page already deleted.
    if (m_stepView)
        setPageLook(m_stepView, progress);
    if (m_leavingStepView)
        setPageLook(m_leavingStepView, 1 - progress);
}

void ModernOnboardingView::finishTransition()
{
    if (m_leavingStepView) {
        // Taken out of the stack and hidden now, so it neither lays out nor shows while it waits
        // for its deferred delete.
        m_steps->removeWidget(m_leavingStepView);
        m_leavingStepView->hide();
        m_leavingStepView->deleteLater();
        m_leavingStepView = nullptr;
    }
    if (m_stepView) {
        // Setting no effect deletes the current one, and the page takes clicks again.
        m_stepView->setGraphicsEffect(nullptr);
        m_stepView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
}

QPainterPath ModernOnboardingView::cardShape() const
{
    QPainterPath card;
    card.addRoundedRect(QRectF(cardRect()), cornerRadius, cornerRadius);
    return card;
}

void ModernOnboardingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Called after the base showEvent, so the window is shown when it is masked.
    shapeWindow();
}

void ModernOnboardingView::shapeWindow()
{
    QWidget *window = this->window();
    if (Compositing::isActive()) {
        // With compositing, the clear shadow area blends with the desktop, so any earlier mask is
        // dropped.
        window->clearMask();
        return;
    }
    // The rounded path is flattened to a polygon and moved into the window's coordinates, since
    // the view may sit inside another widget.
    const QPolygon card = cardShape().toFillPolygon().toPolygon().translated(mapTo(window, QPoint()));
    window->setMask(QRegion(card));
}

void ModernOnboardingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only around the card: the card's material is not quite opaque.
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    // Clips out the card so the shadow never shows through its see-through material.
    painter.setClipPath(outside.subtracted(cardShape()));
    // The shadow is 10% black and offset 8 pixels down.
    SoftShadow::paintRoundedRect(
        painter, QRectF(cardRect()), cornerRadius, Palette::withOpacity(Qt::black, 0.1), 20, QPointF(0, 8));
}
