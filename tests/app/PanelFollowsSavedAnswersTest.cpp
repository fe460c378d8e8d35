// The tray panel reads the application's own onboarding answers; what the
// settings window saves and what the onboarding flow completes shows in it
// the next time it opens, without a restart.

#include "MenuBarTestSupport.h"
#include "app/PexiloApp.h"
#include "onboarding/OnboardingManager.h"
#include "settings/SettingsPanel.h"
#include "settings/SettingsView.h"
#include "storage/SettingsKeys.h"
#include "storage/UserDefaults.h"
#include "ui/ToggleSwitch.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace MenuBarTestSupport;

namespace {

class PanelFollowsSavedAnswersTest : public ::testing::Test
{
protected:
    // Clears the name and both switches in the shared defaults. Each case then starts with no
    // greeting and no shortcut line, whatever an earlier case saved.
    void SetUp() override
    {
        UserDefaults &defaults = UserDefaults::standard();
        defaults.setString(SettingsKeys::userName.name, QString());
        defaults.setBool(SettingsKeys::showKeyboardShortcuts.name, false);
        defaults.setBool(SettingsKeys::autoLaunchAtLogin.name, false);
    }

    // What the panel shows when the tray icon opens it.
    QStringList panelTexts()
    {
        // Opens and then closes the panel, leaving it as found. Each call reads the panel as
        // freshly opened with the current saved values.
        app.toggleMenuBarWindow();
        const QStringList texts = visibleTexts(&app.menuBarWindow());
        app.toggleMenuBarWindow();
        return texts;
    }

    // The greeting is recognised by any text ending in ", " and the name, without fixing the rest
    // of its wording.
    static bool greets(const QStringList &texts, const QString &name)
    {
        return std::any_of(
            texts.cbegin(), texts.cend(), [&](const QString &text) { return text.endsWith(QStringLiteral(", ") + name); });
    }

    PexiloApp app;
};

} // namespace

TEST_F(PanelFollowsSavedAnswersTest, ANameAndTheShortcutSwitchSavedInSettings)
{
    QStringList before = panelTexts();
    EXPECT_FALSE(before.contains(QStringLiteral("Ctrl+Shift+2")));
    EXPECT_FALSE(greets(before, QStringLiteral("Ada")));

    app.appDelegate().showSettingsWindow();
    QWidget *window = app.appDelegate().settingsWindow();
    auto *settings = window->findChild<SettingsView *>();
    ASSERT_NE(settings, nullptr);
    settings->selectCategory(SettingsCategory::account);
    QTest::keyClicks(settings->currentPanel()->findChild<QLineEdit *>(), QStringLiteral("Ada"));
    settings->selectCategory(SettingsCategory::general);
    // The test takes the last switch in the general panel as the keyboard-shortcut one. The
    // shortcut text appearing afterwards confirms that it was.
    QTest::mouseClick(settings->currentPanel()->findChildren<ToggleSwitch *>().last(), Qt::LeftButton);
    EXPECT_FALSE(greets(panelTexts(), QStringLiteral("Ada"))) << "unsaved edits stay in the window";

    // Closing the settings window is what saves the typed name and the switch. Until then, the
    // panel showed neither.
    window->close();
    const QStringList after = panelTexts();
    EXPECT_TRUE(greets(after, QStringLiteral("Ada"))) << after.join(u'|').toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("Ctrl+Shift+2")));
}

TEST_F(PanelFollowsSavedAnswersTest, AnswersOfACompletedOnboarding)
{
    EXPECT_FALSE(greets(panelTexts(), QStringLiteral("Grace")));

    // A separate OnboardingManager from the app's own. The app's manager sees the completion only
    // through what this one saves.
    OnboardingManager flow;
    flow.setUserName(QStringLiteral("Grace"));
    flow.completeOnboardingWithNotification();

    EXPECT_TRUE(app.onboardingManager().hasCompletedOnboarding());
    EXPECT_TRUE(greets(panelTexts(), QStringLiteral("Grace")));
}
