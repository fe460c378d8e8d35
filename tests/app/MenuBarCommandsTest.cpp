// The tray panel's commands: each closes the panel first (all but Quit) and
// then acts, most after a short delay.

#include "AppTestSupport.h"
#include "app/CaseObjects.h"
#include "MenuBarTestSupport.h"
#include "app/AppDelegate.h"
#include "app/MenuBarView.h"
#include "capture/ScreenSelectionView.h"
#include "capture/ScreenshotManager.h"
#include "chat/ChatWindowManager.h"
#include "support/FakeScreenSource.h"
#include "support/OpenedLinks.h"
#include "ui/FocusRing.h"
#include "ui/RingContrast.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace MenuBarTestSupport;

namespace {

// True when any visible top-level window holds a ScreenSelectionView, which finds the selection
// overlay without needing a handle to it.
bool selectionWindowShown()
{
    for (const QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->findChild<ScreenSelectionView *>())
            return true;
    return false;
}

// Each case starts with two stored conversations: "Newest", a minute before morning() with two
// messages, and "Older", an hour before with four. The message count then tells which one a
// command opened.
class MenuBarCommandsTest : public MenuBarFixture
{
protected:
    void SetUp() override
    {
        MenuBarFixture::SetUp();
        storeConversations({ conversation(QStringLiteral("Newest"), morning().addSecs(-60), 2),
            conversation(QStringLiteral("Older"), morning().addSecs(-3600), 4) });
    }

    // Clicks the button of the open panel and checks that the panel closed at once.
    void clickAndExpectClosed(const QString &buttonName)
    {
        MenuBarWindow &window = openPanel();
        click(buttonName);
        EXPECT_FALSE(window.isVisible()) << buttonName.toStdString() << " leaves the panel open";
        // The timer starts only after the click has returned, so each elapsed-time bound below is
        // measured from when the panel had already closed.
        sinceClick.start();
    }

    QElapsedTimer sinceClick;
};

} // namespace

TEST_F(MenuBarCommandsTest, TakeScreenshotStartsASelectionATenthOfASecondAfterClosing)
{
    // A single fake display of 800 × 800 gives the selection a frame to grab; grabCount then shows
    // that the command grabbed exactly once.
    FakeScreenSource screens;
    const ScreenDisplay display = FakeScreenSource::display(QStringLiteral("main"), QRectF(0, 0, 800, 800));
    screens.addDisplay(display, FakeScreenSource::filledFrame(display, Qt::darkCyan));
    QSignalSpy started(&caseObjects().screenshotManager(), &ScreenshotManager::selectedRectChanged);

    clickAndExpectClosed(QStringLiteral("Take Screenshot"));

    // Checked right after the click. A selection that started synchronously would already have
    // emitted here, before the delay.
    EXPECT_TRUE(started.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !started.isEmpty(); }, 10000));
    EXPECT_GE(sinceClick.elapsed(), 100);
    EXPECT_TRUE(QTest::qWaitFor(selectionWindowShown, 10000));
    EXPECT_EQ(screens.grabCount(), 1);
    // Cancelled so that the selection window doesn't carry over into later cases.
    caseObjects().screenshotManager().handleSelectionCancel();
}

TEST_F(MenuBarCommandsTest, ARecentRowOpensItsOwnConversationAFifthOfASecondLater)
{
    // The panel is opened before the log capture starts, so the lines logged by this first
    // appearance stay out of the captured log.
    openPanel();
    LogCapture log;
    clickAndExpectClosed(QStringLiteral("Older"));

    EXPECT_EQ(log.lines().value(0), QStringLiteral("🖱️ Clicked on conversation: Older"));
    // At 150 ms the chat must still be closed, and it must open no sooner than 200 ms after the
    // click; together these bound the delay from both sides.
    QTest::qWait(150);
    EXPECT_FALSE(caseObjects().chatWindowManager().isOpen());
    ASSERT_TRUE(QTest::qWaitFor([] { return caseObjects().chatWindowManager().isOpen(); }, 10000));
    EXPECT_GE(sinceClick.elapsed(), 200);
    EXPECT_TRUE(log.contains(QStringLiteral("🔍 Opening conversation: Older")));
    // Four messages identify "Older"; the newest conversation has two.
    EXPECT_EQ(caseObjects().chatWindowManager().messages().size(), 4);
}

TEST_F(MenuBarCommandsTest, ViewAllAndRecentConversationsOpenTheNewestConversation)
{
    // Both buttons run the same steps. The chat is marked closed first so that each pass waits for
    // its own opening rather than the previous one.
    for (const QString &button : { QStringLiteral("View All"), QStringLiteral("Recent Conversations") }) {
        caseObjects().chatWindowManager().setIsOpen(false);
        openPanel();
        LogCapture log;
        clickAndExpectClosed(button);

        ASSERT_TRUE(QTest::qWaitFor([] { return caseObjects().chatWindowManager().isOpen(); }, 10000));
        EXPECT_GE(sinceClick.elapsed(), 100);
        EXPECT_EQ(log.lines().value(0), QStringLiteral("🔍 Opening conversation: Newest"));
        EXPECT_EQ(caseObjects().chatWindowManager().messages().size(), 2);
    }
}

TEST_F(MenuBarCommandsTest, RecentConversationsWithoutConversationsOnlyCloses)
{
    // An empty store: the button must only close the panel, with no chat and no log line even
    // after 300 ms, longer than the other commands' delays.
    storeConversations({});
    openPanel();
    LogCapture log;
    clickAndExpectClosed(QStringLiteral("Recent Conversations"));

    QTest::qWait(300);
    EXPECT_FALSE(caseObjects().chatWindowManager().isOpen());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(MenuBarCommandsTest, SettingsOpensTheSettingsWindowATenthOfASecondLater)
{
    // The delegate is made before the click, so its settings window can be checked to be null
    // right after the panel closes.
    AppDelegate &delegate = this->delegate();
    clickAndExpectClosed(QStringLiteral("Settings"));

    EXPECT_EQ(delegate.settingsWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.settingsWindow() != nullptr; }, 10000));
    EXPECT_GE(sinceClick.elapsed(), 100);
    EXPECT_TRUE(delegate.settingsWindow()->isVisible());
}

TEST_F(MenuBarCommandsTest, TheKeyboardAloneReachesSettingsWithAVisibleFocus)
{
    AppDelegate &delegate = this->delegate();
    const auto focusedName = [] {
        const auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        return button ? button->accessibleName() : QString();
    };
    // The key goes to the focused widget when it belongs to the panel, and otherwise to the panel
    // itself, so the first Down reaches the panel before any button has focus.
    const auto press = [](MenuBarWindow &window, int key) {
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused && window.isAncestorOf(focused) ? focused : &window, Qt::Key(key));
    };

    // Down reaches the first button, which shows its focus; Tab and Down go
    // on in reading order, Backtab and Up go back.
    MenuBarWindow &window = openPanel();
    QAbstractButton *capture = buttonNamed(&window, QStringLiteral("Take Screenshot"));
    ASSERT_NE(capture, nullptr);
    press(window, Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("Take Screenshot"));
    ASSERT_NE(caseObjects().focusRings().shownRing(), nullptr) << "no focus to be seen";
    EXPECT_EQ(caseObjects().focusRings().shownRing()->control(), capture);
    // Around the orange button, standing out from it and from the panel.
    const QRect at(capture->mapTo(&window, QPoint()), capture->size());
    // The panel is grabbed as an RGB image and the ring's contrast is measured against the
    // button's colour and against what surrounds it. Both must be at least 3; the colours are
    // printed on failure.
    const RingContrast contrast
        = RingContrast::at(window.grab().toImage().convertToFormat(QImage::Format_RGB32), at);
    EXPECT_GE(contrast.againstControl, 3) << contrast.control.name().toStdString();
    EXPECT_GE(contrast.againstAround, 3) << contrast.around.name().toStdString();
    const QStringList order = { QStringLiteral("Take Screenshot"), QStringLiteral("View All"),
        QStringLiteral("Newest"), QStringLiteral("Older"), QStringLiteral("Recent Conversations"),
        QStringLiteral("Settings") };
    // Odd steps press Tab and even steps press Down, so both keys are shown moving forward through
    // the listed order. For example, i = 1 is Tab to "View All" and i = 2 is Down to "Newest".
    for (qsizetype i = 1; i < order.size(); ++i) {
        press(window, i % 2 ? Qt::Key_Tab : Qt::Key_Down);
        EXPECT_EQ(focusedName(), order.at(i));
    }
    press(window, Qt::Key_Up);
    EXPECT_EQ(focusedName(), QStringLiteral("Recent Conversations"));
    press(window, Qt::Key_Backtab);
    EXPECT_EQ(focusedName(), QStringLiteral("Older"));
    // From "Older", Down reaches "Recent Conversations" and Right then moves on to "Settings".
    press(window, Qt::Key_Down);
    press(window, Qt::Key_Right);
    ASSERT_EQ(focusedName(), QStringLiteral("Settings"));
    press(window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.settingsWindow() != nullptr; }, 10000));
    delegate.settingsWindow()->close();

    // From the bottom, round to Settings again, and Space presses it.
    openPanel();
    // The panel was reopened with nothing focused inside it, so Up starts from the bottom, at the
    // quit button.
    press(window, Qt::Key_Up);
    EXPECT_EQ(focusedName(), QStringLiteral("Quit Pexilo"));
    // The loop walks up until Settings, but also stops at the top button, so a missing Settings
    // ends the loop instead of cycling forever.
    while (focusedName() != QStringLiteral("Settings") && focusedName() != QStringLiteral("Take Screenshot"))
        press(window, Qt::Key_Up);
    ASSERT_EQ(focusedName(), QStringLiteral("Settings"));
    // The window that Return opened was closed above. The wait needs it deleted and a new one
    // present, so the window checked afterwards is the one Space opened.
    const QPointer<QWidget> first = delegate.settingsWindow();
    press(window, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull() && delegate.settingsWindow(); }, 10000));
    EXPECT_TRUE(delegate.settingsWindow()->isVisible());
}

TEST_F(MenuBarCommandsTest, HelpAndSupportOpensTheSupportMailWithItsSubjectEncoded)
{
    // links.urls collects the URLs that the command opens during the case.
    OpenedLinks links;
    clickAndExpectClosed(QStringLiteral("Help & Support"));

    ASSERT_EQ(links.urls.size(), 1);
    // Fully encoded, the space in the subject appears as %20 in the query; the next check decodes
    // it back.
    EXPECT_EQ(links.urls.first().toString(QUrl::FullyEncoded),
        QStringLiteral("mailto:support@pexilo.example.com?subject=Pexilo%20Support"));
    EXPECT_EQ(QUrlQuery(links.urls.first()).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
        QStringLiteral("Pexilo Support"));
}

TEST_F(MenuBarCommandsTest, AboutShowsItsBoxAfterClosingWithoutALoopOfItsOwn)
{
    // The click returns with the box already up, which is why the box can be looked for right
    // away, with no wait.
    clickAndExpectClosed(QStringLiteral("About Pexilo"));

    // The click has returned with the box on screen: nothing waits for OK.
    const auto aboutBoxes = [] {
        // Only visible message boxes are counted, so a hidden box left over from earlier would not
        // count.
        QList<QMessageBox *> boxes;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                boxes.append(box);
        return boxes;
    };
    ASSERT_EQ(aboutBoxes().size(), 1);
    QPointer<QMessageBox> box = aboutBoxes().first();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Pexilo"));
    EXPECT_EQ(box->text(), QStringLiteral("About Pexilo"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Pexilo v1.0.0 Beta\nAI-powered screenshot analysis"));
    QStringList buttons;
    for (const QAbstractButton *button : box->buttons())
        buttons.append(button->text());
    EXPECT_EQ(buttons, QStringList { "OK" });
    // The box must not be application-modal, so the rest of the application stays usable while it
    // is up.
    EXPECT_NE(box->windowModality(), Qt::ApplicationModal);

    // A second click brings back the same box.
    clickAndExpectClosed(QStringLiteral("About Pexilo"));
    // A second click reuses the same box instead of adding one.
    EXPECT_EQ(aboutBoxes(), QList<QMessageBox *> { box.data() });

    box->button(QMessageBox::Ok)->click();
    // Passes only once the box has been deleted after OK, not merely hidden.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); })) << "OK leaves the box behind";
}

TEST_F(MenuBarCommandsTest, QuitEndsTheApplication)
{
    openPanel();
    // The click is queued until exec runs its loop, so Quit is handled inside a running event
    // loop.
    QTimer::singleShot(0, [&] { click(QStringLiteral("Quit Pexilo")); });
    // A fallback exit with code 7 after two seconds. exec returning 0 shows that Quit ended the
    // loop first, with its own code.
    QTimer::singleShot(2000, [] { QCoreApplication::exit(7); });

    EXPECT_EQ(QApplication::exec(), 0);
}
