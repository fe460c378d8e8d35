// The six panels: their rows, their controls and what each control edits,
// and what saving the settings does beyond the defaults.

#include "SettingsTestSupport.h"
#include "ai/AIManager.h"
#include "platform/AutostartEntry.h"
#include "settings/SegmentedPicker.h"
#include "storage/SettingsKeys.h"
#include "storage/UserDefaults.h"
#include "store/SettingsManager.h"
#include "support/DatabaseLock.h"
#include "support/DesktopEntryCheck.h"
#include "support/FakeAIService.h"
#include "support/LogCapture.h"
#include "support/OpenedLinks.h"
#include "support/ReadOnlyFolder.h"
#include "support/ScopedEndpoints.h"
#include "ui/ToggleSwitch.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The one shared store the view reads and writes; tests seed values here before opening a window
// and read them back after closing it.
UserDefaults &defaults()
{
    return UserDefaults::standard();
}

using SettingsPanelsTest = SettingsFixture;

// Expected title, subtitle and control class of one row; the class is tested with
// QMetaObject::inherits, so a QWidget entry accepts any control.
struct RowCase
{
    QString title;
    QString subtitle;
    const QMetaObject *control;
};

// Counts every change signal of the settings store.
class SettingsChanges : public QObject
{
    Q_OBJECT

public:
    // Connects the notify signal of each property the store itself declares (from propertyOffset,
    // which leaves out QObject's own) to count(). The slot is fetched as a QMetaMethod because a
    // signal known only at run time needs the connect overload that takes two QMetaMethods.
    explicit SettingsChanges(SettingsManager &settings)
    {
        const QMetaObject *meta = settings.metaObject();
        const QMetaMethod count = metaObject()->method(metaObject()->indexOfSlot("count()"));
        for (int index = meta->propertyOffset(); index < meta->propertyCount(); ++index)
            connect(&settings, meta->property(index).notifySignal(), this, count);
    }

    // Notify signals seen since construction; a test compares it with zero to show that an action
    // changed no setting.
    int changes = 0;

public Q_SLOTS:
    void count() { ++changes; }
};

} // namespace

// Walks the six categories and compares each panel's rows with the table by position, so a
// reordered, missing or extra row fails.
TEST_F(SettingsPanelsTest, EveryPanelShowsItsRowsInOrder)
{
    const QList<std::pair<SettingsCategory, QList<RowCase>>> panels = {
        { SettingsCategory::general,
            {
                { "Launch at Login", "Start Pexilo when you log in", &ToggleSwitch::staticMetaObject },
                { "Keyboard Shortcut", "Quick screenshot capture", &QWidget::staticMetaObject },
                { "Show Keyboard Shortcuts", "Display shortcuts in menu bar",
                    &ToggleSwitch::staticMetaObject },
            } },
        { SettingsCategory::account,
            { { "Name", "Used to personalize your experience", &QLineEdit::staticMetaObject } } },
        { SettingsCategory::ai,
            {
                { "Preferred AI Model", "Choose your default AI model", &QWidget::staticMetaObject },
                { "OpenAI API Key", "Your personal API key for AI analysis", &QLineEdit::staticMetaObject },
            } },
        { SettingsCategory::screenshots,
            {
                { "Auto-save Screenshots", "Automatically save captured screenshots",
                    &ToggleSwitch::staticMetaObject },
                { "Screenshot Quality", "Balance between file size and quality", &QWidget::staticMetaObject },
            } },
        { SettingsCategory::automation,
            {
                { "Workflow Automation", "Enable smart automation features",
                    &ToggleSwitch::staticMetaObject },
                { "Figma Palette Extraction", "Auto-extract color palettes from Figma screenshots",
                    &ToggleSwitch::staticMetaObject },
                { "Auto CSV Export", "Automatically export tables to CSV", &ToggleSwitch::staticMetaObject },
                { "Screenshot Search", "Enable searching through saved screenshots",
                    &ToggleSwitch::staticMetaObject },
            } },
        { SettingsCategory::about,
            {
                { "Version", "Pexilo for Linux", &QLabel::staticMetaObject },
                { "Support", "Get help and send feedback", &QPushButton::staticMetaObject },
                { "Privacy", "Your data and privacy matter", &QPushButton::staticMetaObject },
            } },
    };

    SettingsView &view = openWindow();
    for (const auto &[category, expected] : panels) {
        SCOPED_TRACE(SettingsCategories::title(category).toStdString());
        select(category);
        const QList<ModernSettingsRow *> rows = view.currentPanel()->rows();
        // ASSERT rather than EXPECT stops the test before the loop indexes past the end of either
        // list.
        ASSERT_EQ(rows.size(), expected.size());
        for (qsizetype index = 0; index < rows.size(); ++index) {
            EXPECT_EQ(rows[index]->title(), expected[index].title);
            EXPECT_EQ(rows[index]->subtitle(), expected[index].subtitle);
            // inherits also accepts subclasses, so any control derived from the expected class
            // passes.
            EXPECT_TRUE(rows[index]->content()->metaObject()->inherits(expected[index].control))
                << rows[index]->content()->metaObject()->className();
            EXPECT_TRUE(rows[index]->isVisible());
        }
    }
    EXPECT_EQ(control<QLabel>(QStringLiteral("Version"))->text(), QStringLiteral("1.0.0"));
}

// The stored shortcut is shown exactly as stored, and its Change button has no effect: no setting
// changes, no link opens and no window appears.
TEST_F(SettingsPanelsTest, TheShortcutShowsTheStoredTextAndChangeDoesNothing)
{
    defaults().setString(SettingsKeys::keyboardShortcut.name, QStringLiteral("<b>⌘⇧2</b>"));
    SettingsView &view = openWindow();
    auto *shortcut = control<QLabel>(QStringLiteral("Keyboard Shortcut"));
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->text(), QStringLiteral("<b>⌘⇧2</b>"));
    // PlainText keeps the stored tags from being rendered as rich text, so the user sees them
    // literally.
    EXPECT_EQ(shortcut->textFormat(), Qt::PlainText);

    SettingsChanges changes(view.settings());
    OpenedLinks links;
    // Top-level widget count before the click; the same count afterwards shows that no dialog or
    // window opened.
    const qsizetype windows = QApplication::topLevelWidgets().size();
    auto *change = control<QPushButton>(QStringLiteral("Keyboard Shortcut"));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->text(), QStringLiteral("Change"));
    QTest::mouseClick(change, Qt::LeftButton);
    // Lets any reaction the click queued run before the checks.
    QCoreApplication::processEvents();

    EXPECT_EQ(changes.changes, 0);
    EXPECT_TRUE(links.urls.isEmpty());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    EXPECT_EQ(shortcut->text(), QStringLiteral("<b>⌘⇧2</b>"));
}

// The Figma and CSV switches are greyed out while Workflow Automation is off, yet keep their own
// positions; Screenshot Search does not depend on it.
TEST_F(SettingsPanelsTest, TheTwoWorkflowSwitchesFollowWorkflowAutomationAndKeepTheirPositions)
{
    defaults().setBool(SettingsKeys::figmaPaletteExtraction.name, true);
    SettingsView &view = openWindow();
    select(SettingsCategory::automation);
    auto *workflow = control<ToggleSwitch>(QStringLiteral("Workflow Automation"));
    auto *figma = control<ToggleSwitch>(QStringLiteral("Figma Palette Extraction"));
    auto *csv = control<ToggleSwitch>(QStringLiteral("Auto CSV Export"));
    auto *search = control<ToggleSwitch>(QStringLiteral("Screenshot Search"));

    // Order: figma enabled, figma checked, csv enabled, csv checked, search enabled. So {false,
    // true, false, false, true} reads: figma greyed and on, csv greyed and off, search usable.
    const auto state = [&] {
        return QList<bool> { figma->isEnabled(), figma->isChecked(), csv->isEnabled(), csv->isChecked(),
            search->isEnabled() };
    };
    EXPECT_EQ(state(), QList<bool>({ false, true, false, false, true }));
    QTest::mouseClick(figma, Qt::LeftButton);
    QTest::mouseClick(csv, Qt::LeftButton);
    EXPECT_EQ(state(), QList<bool>({ false, true, false, false, true }))
        << "a greyed switch cannot be changed";
    EXPECT_TRUE(view.settings().figmaPaletteExtraction());

    // Turning the main switch on enables both without moving them; only then can the CSV click
    // take effect.
    QTest::mouseClick(workflow, Qt::LeftButton);
    EXPECT_TRUE(view.settings().enableWorkflowAutomation());
    EXPECT_EQ(state(), QList<bool>({ true, true, true, false, true }));
    QTest::mouseClick(csv, Qt::LeftButton);
    EXPECT_TRUE(view.settings().autoCSVExport());

    // Turning it off greys both again but leaves them on, both on screen and in the store.
    QTest::mouseClick(workflow, Qt::LeftButton);
    EXPECT_EQ(state(), QList<bool>({ false, true, false, true, true }));
    EXPECT_TRUE(view.settings().figmaPaletteExtraction());
    EXPECT_TRUE(view.settings().autoCSVExport());
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_TRUE(view.settings().enableScreenshotSearch());
}

TEST_F(SettingsPanelsTest, TheModelMenuOffersFourModelsAndLeavesAnUnknownStoredModelAlone)
{
    // stored nullopt stores nothing, and an empty string stores an empty value. An index of -1
    // means no entry is selected, so the placeholder is what the user sees. For example,
    // "gpt-5-vision" is not in the list: the menu selects nothing and shows it as the placeholder
    // instead of replacing it with a listed model.
    const struct
    {
        std::optional<QString> stored;
        int index;
        QString shown;
    } cases[] = {
        { std::nullopt, 0, QStringLiteral("gpt-4o") },
        { QStringLiteral("claude-3-opus"), 2, QStringLiteral("claude-3-opus") },
        { QStringLiteral("gpt-5-vision"), -1, QStringLiteral("gpt-5-vision") },
        { QString(), -1, QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("(nothing)")).toStdString());
        // Each case starts from empty defaults, so a value stored by the previous case cannot
        // carry over.
        clearStoredSettings();
        if (c.stored)
            defaults().setString(SettingsKeys::preferredModel.name, *c.stored);
        openWindow();
        select(SettingsCategory::ai);
        auto *menu = control<QComboBox>(QStringLiteral("Preferred AI Model"));
        ASSERT_NE(menu, nullptr);
        QStringList entries;
        for (int index = 0; index < menu->count(); ++index)
            entries.append(menu->itemText(index));
        EXPECT_EQ(entries,
            QStringList({ QStringLiteral("gpt-4o"), QStringLiteral("gpt-4"), QStringLiteral("claude-3-opus"),
                QStringLiteral("claude-3-sonnet") }));
        EXPECT_EQ(menu->currentIndex(), c.index);
        EXPECT_EQ(c.index < 0 ? menu->placeholderText() : menu->currentText(), c.shown);
        // The menu's parent holds a label beside it that reads Model.
        ASSERT_NE(menu->parentWidget()->findChild<QLabel *>(), nullptr);
        EXPECT_EQ(menu->parentWidget()->findChild<QLabel *>()->text(), QStringLiteral("Model"));

        // Closing the window saves the settings, so the stored value afterwards shows whether
        // opening and closing rewrote it; for nullopt the key must still be absent.
        closeWindow();
        EXPECT_EQ(defaults().stringForKey(SettingsKeys::preferredModel.name), c.stored)
            << "opening and closing the window keeps the stored model";
    }

    // Picking an entry chooses it.
    openWindow();
    select(SettingsCategory::ai);
    auto *menu = control<QComboBox>(QStringLiteral("Preferred AI Model"));
    menu->setCurrentIndex(3);
    // QComboBox emits activated only for user choices and not for setCurrentIndex, so the test
    // emits it to act as a pick.
    Q_EMIT menu->activated(3);
    closeWindow();
    EXPECT_EQ(defaults().stringForKey(SettingsKeys::preferredModel.name), QStringLiteral("claude-3-sonnet"));
}

TEST_F(SettingsPanelsTest, TheQualityPickerHasThreeSegmentsLeftToRight)
{
    defaults().setString(SettingsKeys::screenshotQuality.name, QStringLiteral("Medium"));
    SettingsView &view = openWindow();
    select(SettingsCategory::screenshots);
    auto *picker = control<SegmentedPicker>(QStringLiteral("Screenshot Quality"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->options(),
        QStringList({ QStringLiteral("High"), QStringLiteral("Medium"), QStringLiteral("Low") }));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Medium"));
    // The picker sits in a container 220 pixels wide.
    EXPECT_EQ(picker->parentWidget()->width(), 220);
    // Segments must not overlap and must run High, Medium, Low from left to right.
    EXPECT_LT(picker->segmentRect(0).right(), picker->segmentRect(1).left());
    EXPECT_LT(picker->segmentRect(1).right(), picker->segmentRect(2).left());

    // A click at the centre of the third segment picks Low in both the store and the picker.
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(2).center());
    EXPECT_EQ(view.settings().screenshotQuality(), QStringLiteral("Low"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Low"));
}

TEST_F(SettingsPanelsTest, TheKeyIsMaskedStoredAsTypedInThePrivateFileAndNeverLogged)
{
    const QString key = QStringLiteral("sk-proj-Secret_Key-0123456789");
    LogCapture log;
    openWindow();
    select(SettingsCategory::ai);
    auto *field = control<QLineEdit>(QStringLiteral("OpenAI API Key"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Enter API key"));
    EXPECT_EQ(field->width(), 300);

    QTest::keyClicks(field, key);
    EXPECT_EQ(field->text(), key);
    // displayText is what gets painted; in Password mode it shows mask characters, so no part of
    // the key appears.
    EXPECT_FALSE(field->displayText().contains(QStringLiteral("Secret")));
    closeWindow();

    EXPECT_EQ(defaults().stringForKey(SettingsKeys::apiKey.name), key);
    // 0x0077 selects the group and other bits of QFile permissions, so the result is zero only
    // when the owner alone has access.
    EXPECT_EQ(QFileInfo(UserDefaults::standardPath()).permissions() & 0x0077, 0)
        << "only the user may read the file that holds the key";
    // Every line captured since LogCapture was created is searched for a distinctive part of the
    // key.
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("Secret"))) << line.toStdString();

    // The next window shows it masked again.
    openWindow();
    select(SettingsCategory::ai);
    // A new window loads the stored key and masks it again.
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("OpenAI API Key"))->text(), key);
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("OpenAI API Key"))->echoMode(), QLineEdit::Password);
}

namespace {

// A small solid image; any image lets the client send a question.
QImage questionImage()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// The key that the AI client sends with its next question.
QByteArray keySentWithTheNextQuestion(const FakeAIService &service)
{
    // A new client for each question, so no client lives across a change of key.
    AIManager client;
    // waitFor runs the event loop until the coroutine finishes, so the fake service has recorded
    // the request by the next line.
    const AIResponse answer = QCoro::waitFor(client.analyzeImage(questionImage(), QStringLiteral("What?")));
    const QList<RecordedRequest> requests = service.requests("POST", "/v1/chat/completions");
    // An empty list means no request arrived; the answer's content is printed to explain why, and
    // an empty array is returned so the caller's comparison fails instead of indexing an empty
    // list.
    EXPECT_FALSE(requests.isEmpty()) << answer.content.toStdString();
    // The service keeps every earlier request, so only the last one counts.
    return requests.isEmpty() ? QByteArray() : requests.last().header("Authorization");
}

} // namespace

// The key is stored as it is typed: a question asked while the window is
// still open uses it, and so does one after the window has closed.
TEST_F(SettingsPanelsTest, AKeyTypedIntoTheOpenWindowIsUsedByTheNextQuestion)
{
    FakeAIService service;
    // Built from the fake service's base URL and kept for the whole test.
    ScopedEndpoints endpoints(service.baseUrl());

    // Two keys in turn show that a later key replaces the earlier one; selectAll makes the typed
    // text replace the field's contents.
    for (const QString &key : { QStringLiteral("sk-first"), QStringLiteral("sk-second") }) {
        openWindow();
        select(SettingsCategory::ai);
        auto *field = control<QLineEdit>(QStringLiteral("OpenAI API Key"));
        field->selectAll();
        QTest::keyClicks(field, key);
        // The key is stored as it is typed, before the window closes, and is checked again after
        // closing.
        EXPECT_EQ(defaults().stringForKey(SettingsKeys::apiKey.name), key);
        EXPECT_EQ(keySentWithTheNextQuestion(service), "Bearer " + key.toUtf8());
        closeWindow();
        EXPECT_EQ(keySentWithTheNextQuestion(service), "Bearer " + key.toUtf8());
    }
    // Runs pending deleteLater calls, so objects scheduled for deletion during the test are
    // destroyed before the fixture tears down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A key copied from a web page often ends with a line break, or has one
// inside where the page wrapped it: the field takes the key without them.
TEST_F(SettingsPanelsTest, APastedKeyLosesItsLineBreaksAndTheSpaceAroundIt)
{
    openWindow();
    select(SettingsCategory::ai);
    auto *field = control<QLineEdit>(QStringLiteral("OpenAI API Key"));
    field->setFocus();
    // "  sk-proj-abc\ndef\r\n" must become "sk-proj-abcdef": the leading spaces, the inner line
    // break and the trailing CR LF are all dropped.
    QApplication::clipboard()->setText(QStringLiteral("  sk-proj-abc\ndef\r\n"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);

    EXPECT_EQ(field->text(), QStringLiteral("sk-proj-abcdef"));
    EXPECT_EQ(defaults().stringForKey(SettingsKeys::apiKey.name), QStringLiteral("sk-proj-abcdef"));
    // A new client reports a key, so the cleaned value is visible outside the view.
    EXPECT_TRUE(AIManager().hasAPIKey());
}

// Another program holds the settings file while the key is typed: the key
// is used at once all the same, the window says that settings wait to be
// stored, and they are stored once the file is free.
TEST_F(SettingsPanelsTest, AKeyTypedWhileAnotherProgramHoldsTheFileIsUsedAndStoredOnceItIsFree)
{
    FakeAIService service;
    ScopedEndpoints endpoints(service.baseUrl());
    const QString key = QStringLiteral("sk-while-busy");
    openWindow();
    select(SettingsCategory::ai);
    auto *notice = view().findChild<QLabel *>(QStringLiteral("unsavedNotice"));
    ASSERT_NE(notice, nullptr);
    // No notice while nothing is waiting to be saved.
    EXPECT_FALSE(notice->isVisible());

    // Another connection holds the settings file for writing, so the view's saves cannot finish.
    DatabaseLock other(UserDefaults::standardPath(), DatabaseLock::Kind::WritesOnly);
    ASSERT_TRUE(other.isHeld());
    QTest::keyClicks(control<QLineEdit>(QStringLiteral("OpenAI API Key")), key);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().startsWith(QStringLiteral("⚠️ Settings not saved yet: ")));
    // The key is not in the file yet, but the next question already sends it.
    EXPECT_FALSE(defaults().contains(SettingsKeys::apiKey.name));
    EXPECT_EQ(keySentWithTheNextQuestion(service), "Bearer " + key.toUtf8());

    // Once the lock is released, the waiting write is expected to succeed. QTRY polls for up to 60
    // seconds until the notice hides, which marks the save.
    other.release();
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 60000);
    EXPECT_EQ(defaults().stringForKey(SettingsKeys::apiKey.name), key);
}

// A notch of the wheel over the model menu, meant to scroll the panel,
// changes nothing; once the menu has the focus, the wheel turns it.
TEST_F(SettingsPanelsTest, TheWheelTurnsTheModelMenuOnlyOnceItHasTheFocus)
{
    // "gpt-5-vision" is not listed, so the menu starts with nothing selected; one notch down then
    // selects the first entry, gpt-4o.
    defaults().setString(SettingsKeys::preferredModel.name, QStringLiteral("gpt-5-vision"));
    SettingsView &view = openWindow();
    select(SettingsCategory::ai);
    auto *menu = control<QComboBox>(QStringLiteral("Preferred AI Model"));
    ASSERT_NE(menu, nullptr);
    // A vertical wheel event at the menu's centre; 120 angleDelta units make one notch, and a
    // negative y scrolls down.
    const auto wheel = [menu](int notches) {
        const QPointF at = QRectF(menu->rect()).center();
        QWheelEvent event(at, menu->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(menu, &event);
    };

    // The window must be active before focus can be given to the menu and checked.
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    ASSERT_FALSE(menu->hasFocus());
    wheel(1);
    EXPECT_EQ(view.settings().preferredModel(), QStringLiteral("gpt-5-vision"));
    EXPECT_FALSE(menu->hasFocus());
    // StrongFocus, unlike WheelFocus, means a wheel event does not give the menu focus.
    EXPECT_EQ(menu->focusPolicy(), Qt::StrongFocus);

    menu->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(menu->hasFocus());
    wheel(1);
    EXPECT_EQ(view.settings().preferredModel(), QStringLiteral("gpt-4o"));

    closeWindow();
    EXPECT_EQ(defaults().stringForKey(SettingsKeys::preferredModel.name), QStringLiteral("gpt-4o"));
}

TEST_F(SettingsPanelsTest, AboutOpensTheSupportMailAndThePrivacyPage)
{
    OpenedLinks links;
    openWindow();
    select(SettingsCategory::about);
    QTest::mouseClick(control<QPushButton>(QStringLiteral("Support")), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(QStringLiteral("Privacy")), Qt::LeftButton);

    // Exactly two links must open, in the order of the clicks.
    ASSERT_EQ(links.urls.size(), 2);
    EXPECT_EQ(links.urls[0].toString(QUrl::FullyEncoded),
        QStringLiteral("mailto:support@pexilo.example.com?subject=Pexilo%20Support"));
    EXPECT_EQ(
        links.urls[1].toString(QUrl::FullyEncoded), QStringLiteral("https://pexilo.example.com/privacy"));
    EXPECT_EQ(control<QPushButton>(QStringLiteral("Support"))->text(), QStringLiteral("Contact Support"));
    EXPECT_EQ(control<QPushButton>(QStringLiteral("Privacy"))->text(), QStringLiteral("Privacy Policy"));
}

TEST_F(SettingsPanelsTest, LaunchAtLoginSavedOnWritesTheAutostartEntryAndSavedOffRemovesIt)
{
    // The written entry is checked by desktop-file-validate, so the test stops at once when that
    // tool is absent.
    ASSERT_TRUE(DesktopEntryCheck::validatorInstalled()) << "desktop-file-validate is not installed";
    openWindow();
    QTest::mouseClick(control<ToggleSwitch>(QStringLiteral("Launch at Login")), Qt::LeftButton);
    // Only closing the window saves and writes the entry; the click alone creates no file.
    EXPECT_FALSE(QFile::exists(AutostartEntry::path())) << "nothing happens before the window closes";
    closeWindow();

    EXPECT_TRUE(defaults().boolForKey(SettingsKeys::autoLaunchAtLogin.name));
    ASSERT_TRUE(AutostartEntry::isInstalled());
    EXPECT_EQ(DesktopEntryCheck::validationErrors(AutostartEntry::path()), QString());
    QFile entry(AutostartEntry::path());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The Exec line must name this test binary's path; the newlines on both sides keep a longer
    // path with the same prefix from matching.
    EXPECT_TRUE(entry.readAll().contains(
        "\nExec=" + QFile::encodeName(QCoreApplication::applicationFilePath()) + '\n'));
    entry.close();

    openWindow();
    auto *launch = control<ToggleSwitch>(QStringLiteral("Launch at Login"));
    EXPECT_TRUE(launch->isChecked());
    EXPECT_EQ(row(QStringLiteral("Launch at Login"))->note(), QString());
    QTest::mouseClick(launch, Qt::LeftButton);
    closeWindow();
    EXPECT_FALSE(QFile::exists(AutostartEntry::path()));
}

// "Launch at Login" shows whether Pexilo really starts at login. A choice
// that cannot be carried out (a pexilo.desktop of another program, which is
// left alone, or a folder that takes no file) leaves the switch as it is,
// with the reason under it, and stores nothing; a switch stored on whose
// entry could not be written shows off, with the reason.
TEST_F(SettingsPanelsTest, LaunchAtLoginShowsWhatIsInstalledAndWhyNot)
{
    const QString folder = QFileInfo(AutostartEntry::path()).absolutePath();
    // Contents of the foreign entry, compared byte for byte afterwards to show it was left
    // untouched.
    const QByteArray theirs = "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/true\n";
    const auto writeTheirs = [&] {
        QDir().mkpath(folder);
        QFile foreign(AutostartEntry::path());
        ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
        foreign.write(theirs);
    };
    const auto readTheirs = [] {
        QFile file(AutostartEntry::path());
        // Returns an empty array when the file cannot be opened, so a removed entry also fails the
        // comparison with theirs.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QString foreignReason
        = QStringLiteral("Pexilo cannot start at login: %1 belongs to another program.").arg(AutostartEntry::path());
    const QString folderReason
        = QStringLiteral("Pexilo cannot start at login: the folder %1 cannot be written.").arg(folder);

    // Another program's entry under our name.
    writeTheirs();
    openWindow();
    auto *launch = control<ToggleSwitch>(QStringLiteral("Launch at Login"));
    EXPECT_FALSE(launch->isChecked());
    EXPECT_EQ(row(QStringLiteral("Launch at Login"))->note(), QString());
    QTest::mouseClick(launch, Qt::LeftButton);
    // The click is refused: the switch stays off and the note gives the reason.
    EXPECT_FALSE(launch->isChecked());
    EXPECT_EQ(row(QStringLiteral("Launch at Login"))->note(), foreignReason);
    const auto *note = row(QStringLiteral("Launch at Login"))->findChild<QLabel *>(QStringLiteral("rowNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    closeWindow();
    // A refused choice stores nothing, so the key stays absent.
    EXPECT_FALSE(defaults().contains(SettingsKeys::autoLaunchAtLogin.name));
    EXPECT_EQ(readTheirs(), theirs);

    // Stored on (as onboarding stores it) over another program's entry.
    defaults().setBool(SettingsKeys::autoLaunchAtLogin.name, true);
    openWindow();
    // Stored on, but with a foreign entry in place the switch shows off and the note explains why.
    EXPECT_FALSE(control<ToggleSwitch>(QStringLiteral("Launch at Login"))->isChecked());
    EXPECT_EQ(row(QStringLiteral("Launch at Login"))->note(), foreignReason);
    closeWindow();
    // The stored value is left as it was, and the foreign entry is not replaced.
    EXPECT_TRUE(defaults().boolForKey(SettingsKeys::autoLaunchAtLogin.name)) << "nothing was changed";
    EXPECT_EQ(readTheirs(), theirs);
    // Removes the entry and the stored choice, so the next part starts with neither.
    QFile::remove(AutostartEntry::path());
    defaults().removeObject(SettingsKeys::autoLaunchAtLogin.name);

    // A folder that takes no file.
    {
        // Write permission is taken away only for this block. When the folder can still be
        // written, as it can for the superuser, the test is skipped rather than failed.
        const ReadOnlyFolder readOnly(folder);
        if (!readOnly.isReadOnly())
            GTEST_SKIP() << "this file system lets the superuser write into any folder";
        openWindow();
        launch = control<ToggleSwitch>(QStringLiteral("Launch at Login"));
        QTest::mouseClick(launch, Qt::LeftButton);
        EXPECT_FALSE(launch->isChecked());
        EXPECT_EQ(row(QStringLiteral("Launch at Login"))->note(), folderReason);
        closeWindow();
        // As with the foreign entry, a refused choice stores nothing.
        EXPECT_FALSE(defaults().contains(SettingsKeys::autoLaunchAtLogin.name));

        defaults().setBool(SettingsKeys::autoLaunchAtLogin.name, true);
        openWindow();
        EXPECT_FALSE(control<ToggleSwitch>(QStringLiteral("Launch at Login"))->isChecked());
        EXPECT_EQ(row(QStringLiteral("Launch at Login"))->note(), folderReason);
        closeWindow();
    }
    // The folder open again: the same switch works.
    openWindow();
    // With the folder writable again, no note carries over from the last window, and a click now
    // installs the entry.
    EXPECT_EQ(row(QStringLiteral("Launch at Login"))->note(), QString());
    QTest::mouseClick(control<ToggleSwitch>(QStringLiteral("Launch at Login")), Qt::LeftButton);
    EXPECT_TRUE(control<ToggleSwitch>(QStringLiteral("Launch at Login"))->isChecked());
    closeWindow();
    EXPECT_TRUE(AutostartEntry::isInstalled());
}

#include "SettingsPanelsTest.moc"
