/*
 * Tests for OnboardingManager, which loads answers from the standard UserDefaults store when it is
 * made, keeps edits in memory, and writes them when onboarding completes. Each case uses the
 * FirstStart fixture, so it begins with no onboarding key stored and no autostart entry.
 * keysInWriteOrder reads the store's SQLite file directly to show which keys have actually reached
 * disk and in what order. Log sinks and AppEvents listeners check that the login item and the
 * completion notice come only after the writes. Further cases set the manager against
 * SettingsManager, a file lock held by another program, and other manager instances.
 */
#include "onboarding/OnboardingManager.h"

#include "OnboardingTestSupport.h"
#include "platform/AppEvents.h"
#include "platform/AutostartEntry.h"
#include "storage/PendingWrites.h"
#include "storage/SettingsKeys.h"
#include "storage/UserDefaults.h"
#include "store/SettingsManager.h"
#include "support/DatabaseLock.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace OnboardingTestSupport;

namespace {

// The keys that completion writes. The two-round case uses them to clear the store again, because
// the fixture clears it only once per case.
const QStringList &allKeys = onboardingKeys;

// The process-wide store that every manager in these tests loads from and saves to.
UserDefaults &defaults()
{
    return UserDefaults::standard();
}

// The keys of the store in the order they were first written.
QStringList keysInWriteOrder()
{
    // The file is read with SQLite, not through UserDefaults, so values still waiting in memory do
    // not appear. The lock case depends on this.
    QStringList keys;
    sqlite3 *db = nullptr;
    // If the file cannot be opened, the result is an empty list, the same as "nothing written".
    if (sqlite3_open_v2(
            QFile::encodeName(UserDefaults::standardPath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *select = nullptr;
        // If prepare fails, for example because the defaults table does not exist yet, select
        // stays null, the loop is skipped and finalize does nothing.
        sqlite3_prepare_v2(db, "SELECT key FROM defaults ORDER BY rowid", -1, &select, nullptr);
        while (select && sqlite3_step(select) == SQLITE_ROW)
            keys.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, 0))));
        sqlite3_finalize(select);
    }
    // This runs whether or not the open succeeded, because SQLite can return a handle even when
    // opening fails.
    sqlite3_close(db);
    return keys;
}

// Reads a property each time its change signal arrives, so that a test sees
// the value a listener would see.
class PropertyWatcher : public QObject
{
    Q_OBJECT

public:
    // The notify signal is only known at run time as a QMetaMethod, so the slot is also looked up
    // as a QMetaMethod. If the property has no notify signal, the connect fails and seen stays
    // empty.
    PropertyWatcher(QObject *object, const QMetaProperty &property)
        : m_object(object)
        , m_property(property)
    {
        const int slot = metaObject()->indexOfSlot("record()");
        QObject::connect(object, property.notifySignal(), this, metaObject()->method(slot));
    }

    // Holds one entry per emission, in order. Each entry is the value read at the moment the
    // signal arrived.
    QVariantList seen;

public Q_SLOTS:
    // Reads through the property's READ accessor. The connection is direct, so the value is read
    // during the emission.
    void record() { seen.append(m_property.read(m_object)); }

private:
    QObject *m_object;
    QMetaProperty m_property;
};

// Adds nothing to FirstStart. It exists so that each TEST_F case starts from a clean store.
class OnboardingManagerTest : public FirstStart
{
};

} // namespace

TEST_F(OnboardingManagerTest, FirstStartHasTheDefaults)
{
    OnboardingManager manager;
    EXPECT_FALSE(manager.hasCompletedOnboarding());
    EXPECT_EQ(manager.userName(), QString());
    EXPECT_EQ(manager.preferredAIModel(), QStringLiteral("gpt-4o"));
    EXPECT_FALSE(manager.autoLaunchAtLogin());
    EXPECT_FALSE(manager.showKeyboardShortcuts());
    EXPECT_EQ(manager.keyboardShortcut(), QStringLiteral("Ctrl+Shift+2"));
    // Making an instance must only read from the store, never write to it.
    EXPECT_TRUE(keysInWriteOrder().isEmpty()) << "making an instance writes nothing";
}

// The values are stored before the manager is made, because a manager reads the store only when it
// is constructed.
TEST_F(OnboardingManagerTest, LoadsStoredValues)
{
    defaults().setBool(QStringLiteral("hasCompletedOnboarding"), true);
    defaults().setString(QStringLiteral("userName"), QStringLiteral("Ada"));
    defaults().setString(QStringLiteral("preferredAIModel"), QStringLiteral("gpt-4o-mini"));
    defaults().setBool(QStringLiteral("autoLaunchAtLogin"), true);
    defaults().setBool(QStringLiteral("showKeyboardShortcuts"), true);
    defaults().setString(QStringLiteral("keyboardShortcut"), QStringLiteral("Ctrl+Alt+P"));

    OnboardingManager manager;
    EXPECT_TRUE(manager.hasCompletedOnboarding());
    EXPECT_EQ(manager.userName(), QStringLiteral("Ada"));
    EXPECT_EQ(manager.preferredAIModel(), QStringLiteral("gpt-4o-mini"));
    EXPECT_TRUE(manager.autoLaunchAtLogin());
    EXPECT_TRUE(manager.showKeyboardShortcuts());
    EXPECT_EQ(manager.keyboardShortcut(), QStringLiteral("Ctrl+Alt+P"));
}

TEST_F(OnboardingManagerTest, EveryWriteStoresThenAnnouncesEvenWhenUnchanged)
{
    OnboardingManager manager;
    const QMetaObject *meta = manager.metaObject();
    // Counts only the manager's own properties, not QObject's. Exactly six are expected, so adding
    // a seventh fails here before any write happens.
    ASSERT_EQ(meta->propertyCount() - meta->propertyOffset(), 6);
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        SCOPED_TRACE(property.name());
        // Bool properties get true and every other property gets a string. A property that refuses
        // a string fails the write assertion below.
        const QVariant value
            = property.typeId() == QMetaType::Bool ? QVariant(true) : QVariant(QStringLiteral("changed"));

        PropertyWatcher watcher(&manager, property);
        ASSERT_TRUE(property.write(&manager, value));
        // The second write uses the same value. The signal must fire again anyway, so listeners
        // are told even when nothing changed.
        ASSERT_TRUE(property.write(&manager, value));
        // The watcher reads the property inside the signal, so each emission must come after the
        // new value is held.
        EXPECT_EQ(watcher.seen, QVariantList({ value, value }));
    }
    // Setters only change memory; nothing is stored until completion.
    EXPECT_TRUE(keysInWriteOrder().isEmpty()) << "answers are stored only when onboarding completes";
}

TEST_F(OnboardingManagerTest, CompletionWritesTheFlagAndTheAnswersChangedInTheFlow)
{
    OnboardingManager manager;
    manager.setUserName(QStringLiteral("Ada"));
    manager.setAutoLaunchAtLogin(true);
    // autoLaunchAtLogin ends at the value it was loaded with. It therefore counts as unchanged and
    // is not written below.
    manager.setAutoLaunchAtLogin(false); // and back: no change
    QSignalSpy completed(&manager, &OnboardingManager::hasCompletedOnboardingChanged);
    LogCapture log;

    manager.completeOnboarding();

    EXPECT_TRUE(manager.hasCompletedOnboarding());
    EXPECT_EQ(completed.count(), 1);
    // Only the changed answer is written, and the flag comes before it. The keys that were never
    // touched stay absent.
    EXPECT_EQ(keysInWriteOrder(), QStringList({ QStringLiteral("hasCompletedOnboarding"), QStringLiteral("userName") }));
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("hasCompletedOnboarding")));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("userName")), QStringLiteral("Ada"));
    EXPECT_TRUE(log.lines().isEmpty()) << "no login item without launch at login";

    // What a new instance loads is what the flow ended with.
    OnboardingManager next;
    EXPECT_TRUE(next.hasCompletedOnboarding());
    EXPECT_EQ(next.userName(), QStringLiteral("Ada"));
    EXPECT_EQ(next.preferredAIModel(), QStringLiteral("gpt-4o"));
    EXPECT_FALSE(next.autoLaunchAtLogin());
    EXPECT_FALSE(next.showKeyboardShortcuts());
    EXPECT_EQ(next.keyboardShortcut(), QStringLiteral("Ctrl+Shift+2"));
}

// The settings window and the onboarding flow open at once, each saving
// after the other has: neither erases the other's answers, and neither
// takes away the autostart entry that the other put in place.
TEST_F(OnboardingManagerTest, OnboardingAndTheSettingsWindowKeepEachOthersAnswersInBothOrders)
{
    // The same case runs twice. The fixture's clearing is repeated by hand at the top of each
    // round.
    for (const bool settingsFirst : { true, false }) {
        SCOPED_TRACE(settingsFirst ? "settings saved first" : "onboarding completed first");
        for (const QString &key : allKeys)
            defaults().removeObject(key);
        AutostartEntry::remove();

        // Both objects are made before either one saves, so each starts from the same empty store.
        OnboardingManager flow;
        SettingsManager settings;
        flow.setUserName(QStringLiteral("Ada"));
        settings.setAutoLaunchAtLogin(true);
        settings.setShowKeyboardShortcuts(true);
        settings.setApiKey(QStringLiteral("sk-settings"));
        if (settingsFirst) {
            settings.saveSettings();
            flow.completeOnboarding();
        } else {
            flow.completeOnboarding();
            settings.saveSettings();
        }

        EXPECT_TRUE(defaults().boolForKey(QStringLiteral("hasCompletedOnboarding")));
        EXPECT_EQ(defaults().stringForKey(QStringLiteral("userName")), QStringLiteral("Ada"));
        EXPECT_TRUE(defaults().boolForKey(QStringLiteral("autoLaunchAtLogin")));
        EXPECT_TRUE(defaults().boolForKey(QStringLiteral("showKeyboardShortcuts")));
        EXPECT_EQ(defaults().stringForKey(SettingsKeys::apiKey.name), QStringLiteral("sk-settings"));
        // Each side must write only the keys it changed. If either rewrote everything it had
        // loaded, the later save would put back the other's defaults or remove the entry the
        // settings save installed.
        EXPECT_TRUE(AutostartEntry::isInstalled());
    }

    // Both change the same answer: the one saved last holds.
    for (const bool settingsFirst : { true, false }) {
        // This loop does not clear the store. Both sides overwrite userName, so what was left
        // before does not matter.
        OnboardingManager flow;
        SettingsManager settings;
        flow.setUserName(QStringLiteral("From onboarding"));
        settings.setUserName(QStringLiteral("From settings"));
        if (settingsFirst) {
            settings.saveSettings();
            flow.completeOnboarding();
        } else {
            flow.completeOnboarding();
            settings.saveSettings();
        }
        // For settingsFirst true: settings writes "From settings", then the flow writes "From
        // onboarding" last, so the flow's value is expected.
        EXPECT_EQ(defaults().stringForKey(QStringLiteral("userName")),
            settingsFirst ? QStringLiteral("From onboarding") : QStringLiteral("From settings"));
    }
    AutostartEntry::remove();
}

// Another program holds the settings file as onboarding completes: nothing
// is lost and nothing runs ahead of what is stored. The answers wait and are
// written once the file is free, and only then is the autostart entry put in
// place, so that no start at login meets an onboarding that is not stored.
TEST_F(OnboardingManagerTest, CompletionWhileAnotherProgramHoldsTheFileWritesTheEntryOnlyOnceStored)
{
    OnboardingManager manager;
    manager.setUserName(QStringLiteral("Ada"));
    manager.setAutoLaunchAtLogin(true);
    // Another connection holds the store's file, so writes from this process cannot go through.
    // Reading the file, as keysInWriteOrder does, still works.
    DatabaseLock other(UserDefaults::standardPath(), DatabaseLock::Kind::WritesOnly);
    ASSERT_TRUE(other.isHeld());
    QStringList lines;
    bool storedBeforeLoginItem = false;
    // At the moment the login-item line is logged, records whether both keys have already reached
    // the store.
    const Log::Sink previous = Log::setSink([&](const QString &line) {
        lines.append(line);
        if (line == QStringLiteral("Setting up login item..."))
            storedBeforeLoginItem = defaults().boolForKey(QStringLiteral("hasCompletedOnboarding"))
                && defaults().boolForKey(QStringLiteral("autoLaunchAtLogin"));
    });

    manager.completeOnboarding();

    // Completion returns with nothing in the file, no autostart entry and no log line. The login
    // item waits for the write.
    EXPECT_TRUE(keysInWriteOrder().isEmpty());
    EXPECT_FALSE(AutostartEntry::isInstalled());
    EXPECT_FALSE(lines.contains(QStringLiteral("Setting up login item...")));
    // A new instance made now loads the values that are waiting, so inside this process onboarding
    // already reads as completed.
    OnboardingManager application;
    EXPECT_TRUE(application.hasCompletedOnboarding()) << "the process sees the answers that wait";
    EXPECT_EQ(application.userName(), QStringLiteral("Ada"));

    other.release();
    // After the lock is released, the waiting values are written later. QTRY keeps the event loop
    // running for up to 60 seconds while waiting.
    QTRY_VERIFY_WITH_TIMEOUT(!PendingWrites::standard().hasUnsavedValues(), 60000);
    // Restored before lines and storedBeforeLoginItem, which the sink captures by reference, go
    // out of scope.
    Log::setSink(previous);
    // autoLaunchAtLogin is written this time because it changed to true, unlike the case where it
    // was switched back to false.
    EXPECT_EQ(keysInWriteOrder(),
        QStringList({ QStringLiteral("hasCompletedOnboarding"), QStringLiteral("userName"),
            QStringLiteral("autoLaunchAtLogin") }));
    EXPECT_TRUE(AutostartEntry::isInstalled());
    EXPECT_TRUE(storedBeforeLoginItem);
}

TEST_F(OnboardingManagerTest, LaunchAtLoginSetsUpTheLoginItemAfterTheWrites)
{
    OnboardingManager manager;
    manager.setAutoLaunchAtLogin(true);

    QStringList lines;
    bool storedBeforeLine = false;
    // Each logged line overwrites storedBeforeLine. The single line expected below is what decides
    // the result.
    const Log::Sink previous = Log::setSink([&](const QString &line) {
        lines.append(line);
        storedBeforeLine = defaults().boolForKey(QStringLiteral("hasCompletedOnboarding"))
            && defaults().boolForKey(QStringLiteral("autoLaunchAtLogin"));
    });
    manager.completeOnboarding();
    Log::setSink(previous);

    EXPECT_EQ(lines, QStringList { QStringLiteral("Setting up login item...") });
    EXPECT_TRUE(storedBeforeLine);
    EXPECT_TRUE(AutostartEntry::isInstalled()) << "the desktop starts the program at login";
}

TEST_F(OnboardingManagerTest, WithoutLaunchAtLoginNoAutostartEntryIsWritten)
{
    OnboardingManager manager;
    manager.completeOnboarding();
    EXPECT_FALSE(AutostartEntry::isInstalled());
}

TEST_F(OnboardingManagerTest, CompletionWithLaunchAtLoginSwitchedOffTakesOurLoginItemAway)
{
    ASSERT_TRUE(AutostartEntry::install());
    defaults().setBool(QStringLiteral("autoLaunchAtLogin"), true);
    OnboardingManager manager;
    // The manager loads true, so setting false is a real change. Completion then removes the
    // existing entry without logging anything.
    manager.setAutoLaunchAtLogin(false);
    LogCapture log;

    manager.completeOnboarding();

    EXPECT_FALSE(QFile::exists(AutostartEntry::path()));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(OnboardingManagerTest, NotificationIsPostedOnceAfterTheWrites)
{
    OnboardingManager manager;
    manager.setUserName(QStringLiteral("Grace"));

    int posted = 0;
    bool storedWhenPosted = false;
    QObject receiver;
    // The receiver is the connection's context, so the connection ends with this case while the
    // AppEvents instance lives on.
    QObject::connect(&AppEvents::instance(), &AppEvents::onboardingCompleted, &receiver, [&] {
        ++posted;
        storedWhenPosted = defaults().boolForKey(QStringLiteral("hasCompletedOnboarding"))
            && defaults().stringForKey(QStringLiteral("userName")) == QStringLiteral("Grace");
    });

    // The listener runs during this call through a direct connection, so the count can be checked
    // straight after.
    manager.completeOnboardingWithNotification();

    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(storedWhenPosted);
}

TEST_F(OnboardingManagerTest, InstancesShareOnlyWhatCompletionStored)
{
    {
        // Destroyed without completing, so its edits are dropped and never stored.
        OnboardingManager abandoned;
        abandoned.setUserName(QStringLiteral("Not stored"));
        abandoned.setAutoLaunchAtLogin(true);
    }
    OnboardingManager older;
    EXPECT_EQ(older.userName(), QString());
    EXPECT_FALSE(older.autoLaunchAtLogin());

    OnboardingManager flow;
    flow.setUserName(QStringLiteral("Grace"));
    flow.completeOnboarding();

    // older was loaded before completion and keeps its first-start values.
    EXPECT_FALSE(older.hasCompletedOnboarding()) << "an instance never re-reads the store";
    EXPECT_EQ(older.userName(), QString());

    OnboardingManager newer;
    EXPECT_TRUE(newer.hasCompletedOnboarding());
    EXPECT_EQ(newer.userName(), QStringLiteral("Grace"));

    // An owner that outlives onboarding reads the stored answers again.
    QSignalSpy nameChanged(&older, &OnboardingManager::userNameChanged);
    // reload reads the store again and emits userNameChanged once, because the name really
    // changed.
    older.reload();
    EXPECT_TRUE(older.hasCompletedOnboarding());
    EXPECT_EQ(older.userName(), QStringLiteral("Grace"));
    EXPECT_EQ(nameChanged.count(), 1);
}

#include "OnboardingManagerTest.moc"
