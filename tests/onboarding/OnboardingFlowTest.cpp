// The onboarding card as a new user goes through it: the header, one step
// after the other, the answers reaching the flow's own manager, and the two
// ways out (the red dot and "Continue to App").

#include "OnboardingTestSupport.h"
#include "onboarding/CleanButton.h"
#include "onboarding/CompleteStepView.h"
#include "onboarding/FeedbackStepView.h"
#include "onboarding/ModernOnboardingView.h"
#include "onboarding/OnboardingHeader.h"
#include "onboarding/OnboardingManager.h"
#include "onboarding/PermissionsStepView.h"
#include "onboarding/SettingsStepView.h"
#include "onboarding/WelcomeStepView.h"
#include "platform/AppEvents.h"
#include "storage/UserDefaults.h"
#include "support/FakeScreenCapturePermission.h"
#include "support/OpenedLinks.h"
#include "ui/ElidedLabel.h"
#include "ui/FocusRing.h"
#include "ui/FocusRings.h"
#include "ui/ToggleSwitch.h"
#include "ui/TransitionEffect.h"
#include "ui/markup/TextBlock.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace OnboardingTestSupport;
using Step = ModernOnboardingView::OnboardingStep;

namespace {

// Returns null when the current page is of another class.
template<class View> View *page(const ModernOnboardingView &view)
{
    return qobject_cast<View *>(view.currentStepView());
}

// The texts a page shows, plain as they are drawn.
QStringList shownTexts(const QWidget *page)
{
    // Collects text from TextBlock and ElidedLabel children at any depth; callers only test
    // membership, so the order of the list does not matter.
    QStringList texts;
    for (const TextBlock *block : page->findChildren<TextBlock *>())
        texts.append(block->plainText());
    for (const ElidedLabel *label : page->findChildren<ElidedLabel *>())
        texts.append(label->text());
    return texts;
}

// How many progress dots are fully blue, and that the others are not blue at all.
int blueDots(const OnboardingHeader &header)
{
    // Counts dots at exactly 1 and records a test failure for any other dot not at exactly 0, so a
    // dot caught part way shows as an error: on the second step the expected result is two blue
    // dots and the rest at 0.
    int blue = 0;
    for (int dot = 0; dot < header.stepCount(); ++dot) {
        if (header.dotProgress(dot) == 1)
            ++blue;
        else
            EXPECT_EQ(header.dotProgress(dot), 0) << "dot " << dot;
    }
    return blue;
}

class OnboardingFlowTest : public FirstStart
{
protected:
    // Both members are built with the fixture, before SetUp runs; permission is declared first, so
    // the granted fake is already in place when the view is constructed.
    void SetUp() override
    {
        FirstStart::SetUp();
        view.resize(ModernOnboardingView::windowSize());
        view.show();
    }

    // Clicks the page's button that continues, as the user would.
    void continueFrom(Step step)
    {
        // An ASSERT here returns only from this helper, not from the calling test.
        ASSERT_EQ(view.currentStep(), step);
        QAbstractButton *button = nullptr;
        switch (step) {
        case Step::welcome:
            button = page<WelcomeStepView>(view)->getStartedButton();
            break;
        case Step::permissions:
            button = page<PermissionsStepView>(view)->button();
            break;
        case Step::settings:
            button = page<SettingsStepView>(view)->completeSetupButton();
            break;
        case Step::complete:
            button = page<CompleteStepView>(view)->startButton();
            break;
        case Step::feedback:
            button = page<FeedbackStepView>(view)->continueButton();
            break;
        }
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void advanceTo(Step step)
    {
        // Stops at the feedback step as well, so a step that can never be reached ends the loop
        // instead of spinning, and the assert below reports it.
        while (view.currentStep() != step && view.currentStep() != Step::feedback)
            continueFrom(view.currentStep());
        ASSERT_EQ(view.currentStep(), step);
    }

    FakeScreenCapturePermission permission { true };
    ModernOnboardingView view { AppEvents::instance() };
};

} // namespace

TEST_F(OnboardingFlowTest, ANewUserGoesThroughEveryStepAndCompletes)
{
    QSignalSpy completed(&AppEvents::instance(), &AppEvents::onboardingCompleted);
    const struct
    {
        Step step;
        const char *pageClass;
    } flow[] = {
        { Step::welcome, "WelcomeStepView" },
        { Step::permissions, "PermissionsStepView" },
        { Step::settings, "SettingsStepView" },
        { Step::complete, "CompleteStepView" },
        { Step::feedback, "FeedbackStepView" },
    };
    ASSERT_EQ(ModernOnboardingView::allCases().size(), 5);
    // For each step, the page class is checked by meta-object name and the header must show index
    // + 1 blue dots, so on the first page exactly one dot is blue.
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(flow[index].pageClass);
        EXPECT_EQ(view.currentStep(), flow[index].step);
        EXPECT_EQ(ModernOnboardingView::allCases().at(index), flow[index].step);
        EXPECT_STREQ(view.currentStepView()->metaObject()->className(), flow[index].pageClass);
        EXPECT_EQ(blueDots(*view.header()), index + 1);

        // The name and the switch reach the manager as soon as they change, yet nothing may be
        // written to storage until the flow completes.
        if (flow[index].step == Step::settings) {
            SettingsStepView *settings = page<SettingsStepView>(view);
            QTest::keyClicks(settings->nameField(), QStringLiteral("Ada"));
            QTest::mouseClick(settings->launchAtLoginSwitch(), Qt::LeftButton);
            EXPECT_EQ(view.onboardingManager().userName(), QStringLiteral("Ada")) << "typing edits at once";
            EXPECT_TRUE(view.onboardingManager().autoLaunchAtLogin());
            EXPECT_TRUE(noOnboardingKeyStored()) << "nothing is stored before completion";
        }
        if (flow[index].step == Step::complete) {
            EXPECT_TRUE(shownTexts(view.currentStepView()).contains(QStringLiteral("You're all set, Ada!")));
        }
        if (flow[index].step != Step::feedback)
            continueFrom(flow[index].step);
    }

    // nextStep on the last step must stay on feedback and must not emit completion; only the
    // feedback page's own continue button completes.
    view.nextStep();
    EXPECT_EQ(view.currentStep(), Step::feedback) << "the last step goes nowhere";
    EXPECT_EQ(completed.count(), 0);

    continueFrom(Step::feedback);
    EXPECT_EQ(completed.count(), 1);
    UserDefaults &defaults = UserDefaults::standard();
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("hasCompletedOnboarding")));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("userName")), QStringLiteral("Ada"));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("autoLaunchAtLogin")));
    // These keys must be absent, not merely false, so completing writes only the answers the flow
    // gathered.
    for (const char *untouched : { "preferredAIModel", "showKeyboardShortcuts", "keyboardShortcut" })
        EXPECT_FALSE(defaults.contains(QLatin1String(untouched))) << untouched << " was not changed in the flow";
    EXPECT_TRUE(AutostartEntry::isInstalled());
}

// With the keyboard alone: each step's main button has the focus, with the
// ring, as the step shows, so that Return goes on; on the name step the name
// field takes it, and Return there goes on as well.
TEST_F(OnboardingFlowTest, ReturnAloneGoesThroughEveryStep)
{
    FocusRings rings;
    QSignalSpy completed(&AppEvents::instance(), &AppEvents::onboardingCompleted);
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // True only when the focused widget is a button with this title and the shown ring belongs to
    // that very button.
    const auto focusedWithRing = [&](const QString &title) {
        const auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        return button && button->text() == title && rings.shownRing()
            && rings.shownRing()->control() == button;
    };
    const auto returnOn = [&](const QString &title, Step next) {
        SCOPED_TRACE(title.toStdString());
        // Waits up to 2000 ms, as focus and its ring arrive some time after the page shows.
        ASSERT_TRUE(QTest::qWaitFor([&] { return focusedWithRing(title); }, 2000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.currentStep() == next; }, 2000));
    };
    returnOn(QStringLiteral("Get Started"), Step::permissions);
    returnOn(QStringLiteral("Continue"), Step::settings);

    QLineEdit *name = page<SettingsStepView>(view)->nameField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }, 2000));
    QTest::keyClicks(name, QStringLiteral("Ada"));
    // Return in the name field continues straight away; the check below does not wait.
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(view.currentStep(), Step::complete);
    EXPECT_EQ(view.onboardingManager().userName(), QStringLiteral("Ada"));

    returnOn(QStringLiteral("Start Using Pexilo"), Step::feedback);
    // On the feedback page Send Feedback takes the focus first, so one Tab is needed to reach the
    // button that completes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedWithRing(QStringLiteral("Send Feedback")); }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(focusedWithRing(QStringLiteral("Continue to App")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed.count() == 1; }, 2000));
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("userName")), QStringLiteral("Ada"));
}

TEST_F(OnboardingFlowTest, TheRedDotLeavesFromAnyStepWithoutStoringAnything)
{
    for (const Step step : ModernOnboardingView::allCases()) {
        // A fresh view per step, moved forward with nextStep, so each close starts from a page
        // that has not been left before.
        ModernOnboardingView flow { AppEvents::instance() };
        flow.resize(ModernOnboardingView::windowSize());
        flow.show();
        while (flow.currentStep() != step)
            flow.nextStep();
        flow.onboardingManager().setUserName(QStringLiteral("Not stored"));
        // Made after the flow reaches its step, so the spy counts only what the close does.
        QSignalSpy completed(&AppEvents::instance(), &AppEvents::onboardingCompleted);

        QTest::mouseClick(flow.header()->closeButton(), Qt::LeftButton);

        EXPECT_EQ(completed.count(), 1) << int(step);
        EXPECT_TRUE(noOnboardingKeyStored()) << int(step);
        EXPECT_FALSE(flow.onboardingManager().hasCompletedOnboarding());
    }
    // A new manager reads the stored state, so nothing stored means onboarding shows again on the
    // next start.
    EXPECT_FALSE(OnboardingManager().hasCompletedOnboarding()) << "the next start shows onboarding again";
}

TEST_F(OnboardingFlowTest, TheCompletionTitleTakesTheNameAsTyped)
{
    // No comma when the name is empty; spaces and markup characters are kept exactly as typed.
    const struct
    {
        const char *name;
        const char *title;
    } cases[] = {
        { "", "You're all set!" },
        { "   ", "You're all set,    !" },
        { "Ada", "You're all set, Ada!" },
        { "<b>Ada</b> & co", "You're all set, <b>Ada</b> & co!" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompleteStepView::title(QString::fromUtf8(c.name)), QString::fromUtf8(c.title)) << c.name;

    // Shown as plain text, whatever the name holds.
    advanceTo(Step::settings);
    QTest::keyClicks(page<SettingsStepView>(view)->nameField(), QStringLiteral("<i>Grace</i>"));
    continueFrom(Step::settings);
    EXPECT_TRUE(shownTexts(view.currentStepView()).contains(QStringLiteral("You're all set, <i>Grace</i>!")));
}

TEST_F(OnboardingFlowTest, ThePersonalisationStepShowsWhatIsStoredAndTheShortcutVerbatim)
{
    // Stored before the view is built, so the settings page must show these values when it
    // appears.
    UserDefaults::standard().setBool(QStringLiteral("autoLaunchAtLogin"), true);
    UserDefaults::standard().setString(QStringLiteral("userName"), QStringLiteral("Grace"));
    UserDefaults::standard().setString(QStringLiteral("keyboardShortcut"), QStringLiteral("⌘⇧2"));
    ModernOnboardingView flow { AppEvents::instance() };
    while (flow.currentStep() != Step::settings)
        flow.nextStep();
    SettingsStepView *settings = page<SettingsStepView>(flow);

    EXPECT_TRUE(settings->launchAtLoginSwitch()->isChecked());
    EXPECT_EQ(settings->launchAtLoginSwitch()->knobPosition(), 1);
    EXPECT_EQ(settings->nameField()->text(), QStringLiteral("Grace"));
    EXPECT_EQ(settings->nameField()->placeholderText(), QStringLiteral("Enter your name"));
    EXPECT_TRUE(shownTexts(settings).contains(QStringLiteral("⌘⇧2")));

    QTest::mouseClick(settings->launchAtLoginSwitch(), Qt::LeftButton);
    EXPECT_FALSE(flow.onboardingManager().autoLaunchAtLogin()) << "the switch changes the answer at once";

    // The shortcut string must also appear unchanged on the next page.
    flow.nextStep();
    EXPECT_TRUE(shownTexts(flow.currentStepView()).contains(QStringLiteral("⌘⇧2")));
}

TEST_F(OnboardingFlowTest, TheNameFieldTakesTheFocusHalfASecondAfterItsStepShows)
{
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    advanceTo(Step::permissions);
    QElapsedTimer sinceShown;
    sinceShown.start();
    continueFrom(Step::permissions);
    QLineEdit *field = page<SettingsStepView>(view)->nameField();

    EXPECT_FALSE(field->hasFocus());
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    // At least 450 ms after the click, leaving 50 ms of tolerance under half a second.
    EXPECT_GE(sinceShown.elapsed(), 450);
    // Typing now goes straight into the field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Lin"));
    EXPECT_EQ(view.onboardingManager().userName(), QStringLiteral("Lin"));
}

TEST_F(OnboardingFlowTest, SendFeedbackOpensTheEncodedMailAndStaysOnTheStep)
{
    OpenedLinks links;
    QSignalSpy completed(&AppEvents::instance(), &AppEvents::onboardingCompleted);
    advanceTo(Step::feedback);

    QTest::mouseClick(page<FeedbackStepView>(view)->sendFeedbackButton(), Qt::LeftButton);
    QTest::mouseClick(page<FeedbackStepView>(view)->sendFeedbackButton(), Qt::LeftButton);

    // Compared both as URLs and in fully encoded form, so the spaces in the subject must go out
    // percent-encoded.
    const QUrl expected(
        QStringLiteral("mailto:feedback@pexilo.example.com?subject=Pexilo%20Beta%20Feedback"));
    EXPECT_EQ(links.urls, QList<QUrl>({ expected, expected }));
    EXPECT_EQ(links.urls.value(0).toString(QUrl::FullyEncoded), expected.toString(QUrl::FullyEncoded));
    EXPECT_EQ(view.currentStep(), Step::feedback);
    EXPECT_EQ(completed.count(), 0);
    EXPECT_TRUE(noOnboardingKeyStored());
}

TEST_F(OnboardingFlowTest, AStepFadesIntoTheNextAndTakesNoClicksUntilItIsIn)
{
    // Turns real animation on, so the fade and its timing can be seen in this test.
    AnimatedValue::setFinishAtOnce(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Held through QPointer so the test can see the old page deleted once the fade ends.
    QPointer<QWidget> welcome = view.currentStepView();
    QElapsedTimer sinceClick;
    sinceClick.start();
    continueFrom(Step::welcome);
    QWidget *permissions = view.currentStepView();

    // Both pages show while one fades into the other; the dots change with them.
    ASSERT_FALSE(welcome.isNull());
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_NE(qobject_cast<TransitionEffect *>(permissions->graphicsEffect()), nullptr);
    EXPECT_LT(view.header()->dotProgress(1), 1);
    // A click on the new page's button lands on nothing yet.
    const QPoint button = page<PermissionsStepView>(view)->button()->mapTo(&view, QPoint(20, 20));
    QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, button);
    EXPECT_EQ(view.currentStep(), Step::permissions);

    ASSERT_TRUE(QTest::qWaitFor([&] { return welcome.isNull(); }, 5000));
    // The fade takes at least 300 ms; once it ends the new page drops its TransitionEffect and the
    // second dot is fully blue.
    EXPECT_GE(sinceClick.elapsed(), 300);
    EXPECT_EQ(permissions->graphicsEffect(), nullptr);
    EXPECT_EQ(blueDots(*view.header()), 2);
    QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, button);
    EXPECT_EQ(view.currentStep(), Step::settings) << "once in, the page takes clicks";
}

TEST(OnboardingWindowTest, TheWindowHoldsTheWholeCardAndItsShadow)
{
    ModernOnboardingView view { AppEvents::instance() };
    // A translucent background lets the corner pixel of the window be checked as fully clear.
    view.setAttribute(Qt::WA_TranslucentBackground);
    view.resize(ModernOnboardingView::windowSize());
    view.show();
    EXPECT_EQ(view.cardRect().size(), QSize(520, 640));
    // The shadow reaches 20 pixels around the card, 8 further down.
    const QRect shadow = view.cardRect().adjusted(-20, -20 + 8, 20, 20 + 8);
    EXPECT_TRUE(view.rect().contains(shadow)) << "window " << view.width() << "x" << view.height();
    EXPECT_EQ(view.rect().center(), view.cardRect().center());

    const QImage picture = view.grab().toImage();
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "clear outside the shadow";
    EXPECT_GT(qAlpha(picture.pixel(view.width() / 2, view.cardRect().bottom() + 10)), 0)
        << "the shadow below";
    EXPECT_GT(qAlpha(picture.pixel(view.cardRect().center())), 200) << "the card";
    // The card's top-left corner must be almost clear, which only holds when the corner is drawn
    // rounded.
    EXPECT_LT(qAlpha(picture.pixel(view.cardRect().topLeft())), 30) << "the card's corner is round";
}
