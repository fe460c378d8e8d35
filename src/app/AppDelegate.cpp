#include "AppDelegate.h"

#include "app/AppObjects.h"
#include "app/GlobalHotkeyManager.h"
#include "storage/PendingWrites.h"
#include "app/StartupDefaultsReader.h"
#include "onboarding/ModernOnboardingView.h"
#include "onboarding/OnboardingManager.h"
#include "platform/AppEvents.h"
#include "platform/Log.h"
#include "platform/ScreenCapturePermission.h"
#include "settings/SettingsView.h"
#include "storage/SettingsKeys.h"
#include "storage/UserDefaults.h"
#include "ui/Palette.h"
#include "ui/WindowPlacement.h"

#include <QPointer>
#include <QTimer>

#include <functional>

namespace {

// Borderless: the page draws its own rounded card and its shadow, and the
// window holds both; the corners outside the card stay clear. Nothing shows
// the title; it names the window to task switchers.
WindowOwner::Style onboardingWindowStyle()
{
    WindowOwner::Style style;
    style.size = QSizeF(ModernOnboardingView::windowSize());
    style.flags = Qt::Window | Qt::FramelessWindowHint;
    style.title = QStringLiteral("Pexilo");
    style.translucent = true;
    style.movableByBackground = true;
    return style;
}

// Titled, closable and resizable, with no minimise button.
WindowOwner::Style settingsWindowStyle()
{
    WindowOwner::Style style;
    style.size = QSizeF(900, 650);
    style.flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
        | Qt::WindowMaximizeButtonHint;
    style.title = QStringLiteral("Pexilo Settings");
    style.background = Palette::windowBackground();
    return style;
}

// What showing a window of each kind logs, step by step.
struct ShowWindowLines
{
    QString called;
    QString closingExisting;
    QString creatingWithFrame; // followed by the window's frame
    QString settingUpContent;
    QString makingKeyAndFront;
    QString visible;
};

// Closes the owner's window, if any, then makes a new one in the style with
// a fresh content view (made once the window is there) and brings it to the
// front, logging each step.
void showWindow(WindowOwner &owner, const WindowOwner::Style &style,
    const std::function<QWidget *()> &makeContent, const ShowWindowLines &lines)
{
    Log::line(lines.called);
    if (owner.window()) {
        Log::line(lines.closingExisting);
        owner.closeWindow();
    }

    const QWidget *window = owner.createWindow(style);
    Log::line(lines.creatingWithFrame + WindowPlacement::describe(window->geometry()));

    Log::line(lines.settingUpContent);
    owner.setContentView(makeContent());

    Log::line(lines.makingKeyAndFront);
    owner.bringToFront();
    Log::line(lines.visible);
}

constexpr int hotKeyDelayAfterLaunchMs = 1000;
constexpr int hotKeyDelayAfterOnboardingMs = 500;

QPointer<AppDelegate> &sharedDelegate()
{
    static QPointer<AppDelegate> delegate;
    return delegate;
}

// The hot key lives for the whole process, so work deferred on it runs even
// when whoever scheduled it is gone.
void registerHotKeyAfter(int delayMs)
{
    QTimer::singleShot(delayMs, &GlobalHotkeyManager::shared(),
        [] { GlobalHotkeyManager::shared().registerGlobalHotkey(); });
}

} // namespace

AppDelegate::AppDelegate(AppObjects &objects, QObject *parent)
    : QObject(parent)
    , m_objects(objects)
{
    sharedDelegate() = this;
}

AppDelegate::~AppDelegate() = default;

AppDelegate *AppDelegate::shared()
{
    return sharedDelegate();
}

void AppDelegate::applicationDidFinishLaunching()
{
    // The tray icon is the application's only presence besides its windows;
    // there is nothing further to switch off here. The settings file may be
    // held by another program, or unreadable for a while: it is read off
    // the GUI thread, and the window it decides follows the read.
    if (!m_startupRead) {
        m_startupRead = new StartupDefaultsReader(UserDefaults::standard(), startupKeys(), this);
        connect(m_startupRead, &StartupDefaultsReader::valuesRead, this, &AppDelegate::finishLaunching);
    }
    m_startupRead->start();
    registerHotKeyAfter(hotKeyDelayAfterLaunchMs);
}

QStringList AppDelegate::startupKeys()
{
    QStringList keys = OnboardingManager::storedKeys();
    if (!keys.contains(SettingsKeys::hasCompletedOnboarding.name))
        keys.prepend(SettingsKeys::hasCompletedOnboarding.name);
    return keys;
}

void AppDelegate::finishLaunching(const StoredValues &values)
{
    if (SettingsKeys::hasCompletedOnboarding.read(values.value(SettingsKeys::hasCompletedOnboarding.name))) {
        QTimer::singleShot(0, [] {
            if (!ScreenCapturePermission::preflight())
                ScreenCapturePermission::request();
        });
    } else {
        showOnboardingWindow();
    }
    Q_EMIT startupSettingsRead(values);
}

void AppDelegate::applicationWillTerminate()
{
    // An exchange is saved when its window closes. Quitting (or the session
    // ending) with an answered capture or a chat on screen keeps it the same
    // way rather than losing it with the process; the capture goes first,
    // as closing the chat starts the next exchange.
    if (ScreenshotManager &capture = m_objects.screenshotManager(); capture.isShowingOverlay())
        capture.closeOverlay();
    if (ChatWindowManager &chat = m_objects.chatWindowManager(); chat.isOpen())
        chat.closeWindow();
    // The settings window saves what it holds as it goes.
    m_settingsWindow.closeWindow();
    GlobalHotkeyManager::shared().unregisterGlobalHotkey();
    // Only now, with everything handed over: the last attempt at the file,
    // and what it still refuses kept beside it for the next start.
    m_objects.pendingWrites().finishAtQuit();
}

void AppDelegate::applicationEndsWithoutQuitting()
{
    CurrentConversation &current = m_objects.currentConversation();
    if (!current.hasUnsavedAnswers()) {
        m_objects.pendingWrites().finishAtQuit();
        return;
    }
    Log::line(QStringLiteral("⚠️ Pexilo is ending without a quit (its display went away); saving the "
                             "conversation on screen"));
    current.save();
    m_objects.pendingWrites().finishAtQuit();
}

void AppDelegate::showOnboardingWindow()
{
    showWindow(m_onboardingWindow, onboardingWindowStyle(),
        [] { return new ModernOnboardingView(AppEvents::instance()); },
        {
            .called = QStringLiteral("🔧 showOnboardingWindow called"),
            .closingExisting = QStringLiteral("🔧 Closing existing onboarding window"),
            .creatingWithFrame = QStringLiteral("🔧 Creating window with frame: "),
            .settingUpContent = QStringLiteral("🔧 Window created, setting up content view"),
            .makingKeyAndFront = QStringLiteral("🔧 Making window key and front"),
            .visible = QStringLiteral("🔧 Window should now be visible"),
        });

    // One more follower per call, as long as the process lives: the hot key
    // must come back after onboarding even if the delegate is gone by then.
    connect(&AppEvents::instance(), &AppEvents::onboardingCompleted, &AppEvents::instance(),
        [delegate = QPointer<AppDelegate>(this)] { onboardingCompleted(delegate); });
}

void AppDelegate::onboardingCompleted(AppDelegate *delegate)
{
    Log::line(QStringLiteral("🔧 Onboarding completed, closing window"));
    if (delegate)
        delegate->m_onboardingWindow.closeWindow();
    registerHotKeyAfter(hotKeyDelayAfterOnboardingMs);
}

void AppDelegate::showSettingsWindow()
{
    showWindow(m_settingsWindow, settingsWindowStyle(),
        [this] { return new SettingsView(m_objects.pendingSettings()); },
        {
            .called = QStringLiteral("🔧 showSettingsWindow called"),
            .closingExisting = QStringLiteral("🔧 Closing existing settings window"),
            .creatingWithFrame = QStringLiteral("🔧 Creating settings window with frame: "),
            .settingUpContent = QStringLiteral("Settings window created, setting up content view"),
            .makingKeyAndFront = QStringLiteral("🔧 Making settings window key and front"),
            .visible = QStringLiteral("🔧 Settings window should now be visible"),
        });
}
