/*
 * Tests of the settings store: each case builds SettingsManager objects over the shared
 * UserDefaults store and checks what they load, which keys a save writes, and how a refused or
 * blocked write waits in PendingWrites until a retry stores it. The cases also check that the
 * autostart entry follows only a stored switch. The values helper reads every property
 * SettingsManager itself declares through Qt's meta-object, so whole sets of settings can be
 * compared in one expectation. One case reads the saved store back from a separate process through
 * readStoreInNewProcess. Cases that compare against defaultsWithNothingStored rely on the store
 * being empty when they begin.
 */
#include "store/SettingsManager.h"

#include "StoreTestSupport.h"
#include "ai/AIManager.h"
#include "platform/AutostartEntry.h"
#include "storage/PendingWrites.h"
#include "storage/SettingsKeys.h"
#include "storage/UserDefaults.h"
#include "support/DatabaseLock.h"
#include "support/LogCapture.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

using namespace StoreTestSupport;

namespace {

// Every setting's name and value, in declaration order.
QVariantMap values(const SettingsManager &settings)
{
    QVariantMap result;
    const QMetaObject *meta = settings.metaObject();
    // Starting at propertyOffset skips QObject's own properties such as objectName, so only the
    // settings themselves are read.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        result.insert(QLatin1String(meta->property(i).name()), meta->property(i).read(&settings));
    return result;
}

const QVariantMap defaultsWithNothingStored {
    { QStringLiteral("userName"), QString() },
    { QStringLiteral("autoLaunchAtLogin"), false },
    { QStringLiteral("keyboardShortcut"), QStringLiteral("Ctrl+Shift+2") },
    { QStringLiteral("apiKey"), QString() },
    { QStringLiteral("preferredModel"), QStringLiteral("gpt-4o") },
    { QStringLiteral("showKeyboardShortcuts"), false },
    { QStringLiteral("autoSaveScreenshots"), false },
    { QStringLiteral("screenshotQuality"), QStringLiteral("High") },
    { QStringLiteral("enableWorkflowAutomation"), false },
    { QStringLiteral("figmaPaletteExtraction"), false },
    { QStringLiteral("autoCSVExport"), false },
    { QStringLiteral("enableScreenshotSearch"), false },
};

} // namespace

TEST(SettingsManagerTest, WithNothingStoredTextsHaveTheirDefaultsAndSwitchesAreOff)
{
    SettingsManager settings;
    EXPECT_EQ(values(settings), defaultsWithNothingStored);
    // Guards the property count separately, so a setting added to the class without a default here
    // fails with a clear count.
    EXPECT_EQ(settings.metaObject()->propertyCount() - settings.metaObject()->propertyOffset(), 12);
}

TEST(SettingsManagerTest, AStoredEmptyTextStaysEmptyAndOtherKindsFallBack)
{
    UserDefaults &defaults = UserDefaults::standard();
    // An empty text is stored on purpose, so the test can check that it is not replaced by the
    // default shortcut.
    defaults.setString(QStringLiteral("keyboardShortcut"), QString());
    defaults.setString(QStringLiteral("preferredModel"), QString());
    defaults.setString(QStringLiteral("screenshotQuality"), QString());
    defaults.setBool(QStringLiteral("userName"), true); // not a text: the default
    // A text value under a switch key; the test expects it to read as on.
    defaults.setString(QStringLiteral("showKeyboardShortcuts"), QStringLiteral("YES"));

    SettingsManager settings;
    EXPECT_EQ(settings.keyboardShortcut(), QString());
    EXPECT_EQ(settings.preferredModel(), QString());
    EXPECT_EQ(settings.screenshotQuality(), QString());
    EXPECT_EQ(settings.userName(), QString());
    EXPECT_TRUE(settings.showKeyboardShortcuts());
}

TEST(SettingsManagerTest, SaveWritesWhatChangedForAnotherProcessToLoad)
{
    // Each differs from what a first start loads, so that each is written.
    const QVariantMap chosen {
        { QStringLiteral("userName"), QStringLiteral("Zoë") },
        { QStringLiteral("autoLaunchAtLogin"), true },
        { QStringLiteral("keyboardShortcut"), QStringLiteral("") },
        { QStringLiteral("apiKey"), QStringLiteral("sk-test") },
        { QStringLiteral("preferredModel"), QStringLiteral("claude-3-opus") },
        { QStringLiteral("showKeyboardShortcuts"), true },
        { QStringLiteral("autoSaveScreenshots"), true },
        { QStringLiteral("screenshotQuality"), QStringLiteral("Low") },
        { QStringLiteral("enableWorkflowAutomation"), true },
        { QStringLiteral("figmaPaletteExtraction"), true },
        { QStringLiteral("autoCSVExport"), true },
        { QStringLiteral("enableScreenshotSearch"), true },
    };
    // Each property is assigned by name, so the write goes through the property's own setter, like
    // a QML binding would.
    SettingsManager settings;
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
        settings.setProperty(it.key().toLatin1().constData(), it.value());
    settings.saveSettings();

    // Each key holds its own kind: a text, or a Boolean stored as 0 or 1.
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const std::optional<QVariant> stored = UserDefaults::standard().objectForKey(it.key());
        ASSERT_TRUE(stored.has_value());
        // Switches come back as integers, so a true value is compared with QVariant(qlonglong(1))
        // and false with 0.
        if (it.value().typeId() == QMetaType::Bool)
            EXPECT_EQ(*stored, QVariant(qlonglong(it.value().toBool())));
        else
            EXPECT_EQ(*stored, it.value());
    }
    // A save that succeeded leaves nothing waiting for a retry.
    EXPECT_FALSE(PendingWrites::standard().hasUnsavedValues());

    // The store-reader process loads its own SettingsManager from the same file, so this checks
    // what a later start of the application sees.
    const QJsonObject loaded = readStoreInNewProcess().state[QLatin1String("settings")].toObject();
    EXPECT_EQ(loaded.toVariantMap(), chosen);
    // Saving the switch on installs the login entry, as the next case asserts, so it is removed to
    // keep later cases unaffected.
    AutostartEntry::remove();
}

TEST(SettingsManagerTest, TheLoginEntryFollowsOnlyAStoredSwitch)
{
    SettingsManager settings;
    settings.setAutoLaunchAtLogin(true);
    settings.saveSettings();
    ASSERT_TRUE(AutostartEntry::isInstalled());

    // Switched off while the store refuses the write (as a full disk does):
    // the entry stays until the choice is stored, by a retry.
    settings.setAutoLaunchAtLogin(false);
    {
        // Adds triggers that abort every write to the defaults table whose new row has this key,
        // only for as long as this block lasts.
        const FailingWrites failing(UserDefaults::standard().path(), QStringLiteral("defaults"),
            QStringLiteral("NEW.key = 'autoLaunchAtLogin'"));
        settings.saveSettings();
        // The stored value is still the earlier on, because the write was aborted.
        EXPECT_TRUE(UserDefaults::standard().boolForKey(QStringLiteral("autoLaunchAtLogin")));
        EXPECT_TRUE(AutostartEntry::isInstalled());
        EXPECT_TRUE(PendingWrites::standard().hasUnsavedValues());
        // A fresh store reads the waiting value, so loading consults the pending writes as well as
        // the file.
        EXPECT_FALSE(SettingsManager().autoLaunchAtLogin()) << "the choice shows while it waits";
    }
    // The triggers are dropped when the block ends; the loop processes events for up to sixty
    // seconds while the retry runs.
    QTRY_VERIFY_WITH_TIMEOUT(!PendingWrites::standard().hasUnsavedValues(), 60000);
    EXPECT_FALSE(UserDefaults::standard().boolForKey(QStringLiteral("autoLaunchAtLogin")));
    EXPECT_FALSE(AutostartEntry::isInstalled());
    // Switching off removes the entry's file, not just its installed state.
    EXPECT_FALSE(QFileInfo::exists(AutostartEntry::path()));
}

// Two stores open at once, as the settings window and the menu bar's are:
// each writes only what it changed, so neither erases what the other saved.
TEST(SettingsManagerTest, ASaveKeepsWhatAnotherStoreSavedSinceItLoaded)
{
    SettingsManager first;
    SettingsManager second;
    first.setUserName(QStringLiteral("Ada"));
    first.setApiKey(QStringLiteral("key-from-first"));
    first.saveSettings();
    // The second store loaded before the first saved, and saving does not push values into other
    // open stores.
    EXPECT_EQ(second.userName(), QString()) << "a store sees a save only when it loads again";

    second.setPreferredModel(QStringLiteral("gpt-4"));
    // Only the model is written here, so the name and key that the first store saved survive.
    second.saveSettings();
    first.setApiKey(QStringLiteral("newer"));
    // The first store writes only the key it changed again, so the second store's model is kept.
    first.saveSettings();

    SettingsManager later;
    EXPECT_EQ(later.userName(), QStringLiteral("Ada"));
    EXPECT_EQ(later.apiKey(), QStringLiteral("newer"));
    EXPECT_EQ(later.preferredModel(), QStringLiteral("gpt-4"));
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("enableScreenshotSearch")))
        << "a setting nobody changed is not written";

    // A value changed and changed back is no change.
    second.loadSettings();
    // After the reload, this store's baseline name is the one the first store saved, so setting it
    // and back leaves nothing to write.
    second.setUserName(QStringLiteral("Grace"));
    second.setUserName(QStringLiteral("Ada"));
    first.setUserName(QStringLiteral("Lin"));
    first.saveSettings();
    // This save writes no name, so it does not overwrite the name that the other store saved just
    // before.
    second.saveSettings();
    EXPECT_EQ(SettingsManager().userName(), QStringLiteral("Lin"));
}

// Another program holds the settings file while the user's settings are
// saved: they are not lost. They wait, every reader in the process sees them
// at once (the AI client's key above all), the autostart entry waits for
// them, and once the file is free a retry stores them.
TEST(SettingsManagerTest, SettingsSavedWhileAnotherProgramHoldsTheFileAreStoredOnceItIsFree)
{
    SettingsManager settings;
    settings.setUserName(QStringLiteral("Ada"));
    settings.setApiKey(QStringLiteral("sk-new"));
    settings.setAutoLaunchAtLogin(true);
    QSignalSpy unsavedChanged(&PendingWrites::standard(), &PendingWrites::hasUnsavedValuesChanged);

    // A write lock held on the defaults file makes the save unable to write, as another program
    // holding it would.
    DatabaseLock other(UserDefaults::standardPath(), DatabaseLock::Kind::WritesOnly);
    ASSERT_TRUE(other.isHeld());
    settings.saveSettings();

    EXPECT_TRUE(PendingWrites::standard().hasUnsavedValues());
    EXPECT_EQ(unsavedChanged.count(), 1);
    // The exact order in which the test expects the waiting keys to be reported.
    const QStringList unsaved { SettingsKeys::userName.name, SettingsKeys::autoLaunchAtLogin.name,
        SettingsKeys::apiKey.name };
    EXPECT_EQ(PendingWrites::standard().unsavedKeys(), unsaved);
    for (const QString &key : unsaved)
        EXPECT_FALSE(UserDefaults::standard().contains(key)) << key.toStdString();
    // The entry is installed only once the switch is actually stored.
    EXPECT_FALSE(AutostartEntry::isInstalled()) << "no entry for a choice that is not stored";
    // The AI client sees the key while it still waits, without reading the file.
    EXPECT_TRUE(AIManager().hasAPIKey());
    SettingsManager reader;
    EXPECT_EQ(reader.userName(), QStringLiteral("Ada"));
    EXPECT_EQ(reader.apiKey(), QStringLiteral("sk-new"));
    EXPECT_TRUE(reader.autoLaunchAtLogin());

    // Releasing the lock lets the retry store everything that waits.
    other.release();
    QTRY_VERIFY_WITH_TIMEOUT(!PendingWrites::standard().hasUnsavedValues(), 60000);
    EXPECT_EQ(unsavedChanged.count(), 2);
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("userName")), QStringLiteral("Ada"));
    EXPECT_EQ(UserDefaults::standard().stringForKey(SettingsKeys::apiKey.name), QStringLiteral("sk-new"));
    EXPECT_TRUE(UserDefaults::standard().boolForKey(QStringLiteral("autoLaunchAtLogin")));
    EXPECT_TRUE(AutostartEntry::isInstalled());
    // Removes the entry installed by the retry so later cases start without it.
    AutostartEntry::remove();
}

TEST(SettingsManagerTest, LoadUndoesAnUnsavedAssignment)
{
    SettingsManager settings;
    settings.setPreferredModel(QStringLiteral("other"));
    settings.setAutoCSVExport(true);
    // Loading replaces both unsaved assignments with the stored values, here the defaults.
    settings.loadSettings();
    EXPECT_EQ(values(settings), defaultsWithNothingStored);
    // The discarded assignment was never written.
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("preferredModel")));
}

TEST(SettingsManagerTest, EveryLoadSignalsEverySettingOnce)
{
    SettingsManager settings;
    const QMetaObject *meta = settings.metaObject();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // One spy per setting's notify signal, in property order.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        spies.push_back(std::make_unique<QSignalSpy>(&settings, meta->property(i).notifySignal()));

    settings.loadSettings();
    for (const auto &spy : spies)
        EXPECT_EQ(spy->count(), 1);

    // An assignment of the same value signals too.
    settings.setUserName(settings.userName());
    // The first spy belongs to the first declared property, the user name, so it has now counted
    // two signals.
    EXPECT_EQ(spies.front()->count(), 2);
}

TEST(SettingsManagerTest, AnEnteredKeyLosesItsLineBreaksAndTheSpaceAroundIt)
{
    const struct
    {
        QString entered;
        QString key;
    } cases[] = {
        { QStringLiteral("sk-abc"), QStringLiteral("sk-abc") },
        { QStringLiteral("  sk-abc\t\n"), QStringLiteral("sk-abc") },
        { QStringLiteral("sk-ab\ncd"), QStringLiteral("sk-abcd") },
        { QStringLiteral("sk-ab\r\ncd\r\n"), QStringLiteral("sk-abcd") },
        { QStringLiteral("sk-ab") + QChar(0x2028) + QStringLiteral("cd") + QChar(0x85), QStringLiteral("sk-abcd") },
        { QStringLiteral("\n \n"), QString() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(SettingsManager::enteredAPIKey(c.entered), c.key) << c.entered.toStdString();

    // As entered, the key is stored at once, and alone.
    SettingsManager settings;
    settings.setUserName(QStringLiteral("not saved"));
    // The pasted key is cleaned and written at once; the unsaved user name set just before is not
    // written with it.
    settings.saveAPIKey(QStringLiteral(" sk-pasted\nrest "));
    EXPECT_EQ(settings.apiKey(), QStringLiteral("sk-pastedrest"));
    EXPECT_EQ(
        UserDefaults::standard().stringForKey(SettingsKeys::apiKey.name), QStringLiteral("sk-pastedrest"));
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("userName")));
}
