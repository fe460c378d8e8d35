/*
 * Shared fixture for the settings view tests. SetUp removes every listed settings key and the
 * autostart entry file, so each test starts from defaults. openWindow builds a fresh top-level
 * window holding one SettingsView bound to PendingWrites::standard(). select and row then drive
 * and inspect that view the way a user would. TearDown deletes the window and flushes deferred
 * deletions, so any save made on destruction happens inside the test, before the autostart file is
 * removed again.
 */
#include "storage/PendingWrites.h"
#include "SettingsTestSupport.h"

#include "platform/AutostartEntry.h"
#include "settings/SidebarItem.h"
#include "storage/SettingsKeys.h"
#include "storage/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QVBoxLayout>

// Removes each key by name so values left by an earlier test cannot appear as loaded values; a key
// that exists in SettingsKeys but is not listed here survives from one test to the next.
void clearStoredSettings()
{
    UserDefaults &defaults = UserDefaults::standard();
    for (const QLatin1StringView key : { SettingsKeys::userName.name, SettingsKeys::autoLaunchAtLogin.name,
             SettingsKeys::keyboardShortcut.name, SettingsKeys::apiKey.name,
             SettingsKeys::preferredModel.name, SettingsKeys::showKeyboardShortcuts.name,
             SettingsKeys::autoSaveScreenshots.name, SettingsKeys::screenshotQuality.name,
             SettingsKeys::enableWorkflowAutomation.name, SettingsKeys::figmaPaletteExtraction.name,
             SettingsKeys::autoCSVExport.name, SettingsKeys::enableScreenshotSearch.name,
             SettingsKeys::hasCompletedOnboarding.name, SettingsKeys::preferredAIModel.name })
        defaults.removeObject(key);
}

void SettingsFixture::SetUp()
{
    clearStoredSettings();
    QFile::remove(AutostartEntry::path());
}

void SettingsFixture::TearDown()
{
    // Deleting the window outright, then delivering posted DeferredDelete events, makes windows
    // that openWindow replaced with deleteLater die within this test rather than leak into the
    // next one.
    delete m_window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QFile::remove(AutostartEntry::path());
}

SettingsView &SettingsFixture::openWindow()
{
    // An earlier window is closed first and only scheduled for deletion, so its close handling
    // runs before it goes; TearDown's sendPostedEvents finishes the deletion.
    if (m_window) {
        m_window->close();
        m_window->deleteLater();
    }
    m_window = new QWidget;
    m_window->setWindowTitle(QStringLiteral("Pexilo Settings"));
    m_window->resize(900, 650);
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new SettingsView(PendingWrites::standard());
    // Adding the view to the layout reparents it to the window, so deleting the window also
    // deletes the view.
    layout->addWidget(m_view);
    m_window->show();
    return *m_view;
}

void SettingsFixture::closeWindow()
{
    m_window->close();
}

void SettingsFixture::select(SettingsCategory category)
{
    // Goes through a real mouse click rather than a setter, so the sidebar's own click handling is
    // exercised; a category with no item is silently ignored.
    for (SidebarItem *item : m_view->sidebarItems()) {
        if (item->category() == category)
            QTest::mouseClick(item, Qt::LeftButton);
    }
}

ModernSettingsRow *SettingsFixture::row(const QString &title) const
{
    // Searches only the rows of the panel shown now and returns the first exact title match, or
    // null when none matches, so the right category must be selected first.
    for (ModernSettingsRow *candidate : m_view->currentPanel()->rows()) {
        if (candidate->title() == title)
            return candidate;
    }
    return nullptr;
}
