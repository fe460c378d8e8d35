// The road of a capture through the capture manager: the delayed
// selection window over a grabbed screen, the capture of the dragged
// rectangle, the overlay, and its close with the save of the conversation.

#include "capture/ScreenshotManager.h"
#include "ai/ExchangeSeed.h"

#include "CaptureTestSupport.h"
#include "ai/AIManager.h"
#include "app/CaseObjects.h"
#include "ui/FocusRings.h"
#include "capture/CustomOverlayView.h"
#include "capture/ScreenSelectionView.h"
#include "chat/ChatWindowManager.h"
#include "storage/SettingsKeys.h"
#include "storage/UserDefaults.h"
#include "store/ConversationManager.h"
#include "store/CurrentConversation.h"
#include "support/FakeAIService.h"
#include "support/FakeScreenSource.h"
#include "support/LogCapture.h"
#include "support/ScopedEndpoints.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace CaptureTestSupport;

namespace {

using Level = KeyableOverlayWindow::Level;

// The line each close of the overlay writes; the tests count how many of these overlayLines holds.
const QString closedLine = QStringLiteral("📸 Overlay closed and new conversation started");

// The question given becomes the title of the conversation saved at the overlay's close, as the
// close tests check.
AIResponse answer(const QString &question)
{
    return AIResponse { QStringLiteral("An answer."), QDateTime::currentDateTime(), std::nullopt, question };
}

// The log is cleared at each start, so each test sees only its own lines.
class ScreenshotManagerTest : public ::testing::Test
{
protected:
    // Each case has objects of its own (caseObjects), made as a new process
    // makes them, and gone with their windows when it ends.
    void SetUp() override { log.clear(); }

    // A main display showing patternFrame, unless another frame is given.
    ScreenDisplay addMainDisplay(
        qreal ratio = 1, const QRectF &bounds = QRectF(0, 0, 800, 600), std::optional<QImage> frame = {})
    {
        // The display is named main, the name the unreadable screen's log line shows; a null
        // QImage as frame makes its grab fail.
        const ScreenDisplay display = FakeScreenSource::display(QStringLiteral("main"), bounds, ratio);
        screens.addDisplay(display, frame.value_or(patternFrame(display)));
        return display;
    }

    // Waits up to two seconds for the selection window and returns its view, or null when none
    // showed.
    ScreenSelectionView *waitForSelectionView()
    {
        if (!QTest::qWaitFor([] { return visibleWindow(Level::ScreenSaver) != nullptr; }, 2000))
            return nullptr;
        // findChild, because the view sits inside the hosting view, not straight in the window.
        return visibleWindow(Level::ScreenSaver)->findChild<ScreenSelectionView *>();
    }

    // Starts a selection and drags over `area` (window coordinates).
    void select(const QRect &area)
    {
        // Presses one pixel above and left of the area, then moves to its top-left and to top-left
        // plus its size, so the selection is exactly `area`: QRect(100, 200, 205, 167) gives press
        // 99,199, moves 100,200 and 305,367.
        manager.startScreenshotSelection();
        ScreenSelectionView *view = waitForSelectionView();
        ASSERT_NE(view, nullptr);
        drag(view, area.topLeft() - QPoint(1, 1),
            { area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()) });
    }

    // The CustomOverlayView in the Floating window, or null when no result window shows.
    static CustomOverlayView *shownOverlay()
    {
        KeyableOverlayWindow *window = visibleWindow(Level::Floating);
        return window ? window->findChild<CustomOverlayView *>() : nullptr;
    }

    // The lines of the overlay; the AI client and the store log their own.
    QStringList overlayLines() const
    {
        // Only the lines that begin with the camera sign, which the overlay writes.
        return log.lines().filter(QRegularExpression(QStringLiteral("^📸")));
    }

    // Tests that need another screen make a further FakeScreenSource in a narrower scope; while it
    // lives, it is what the manager sees.
    FakeScreenSource screens;
    ScreenshotManager &manager = caseObjects().screenshotManager();
    LogCapture log;
};

} // namespace

// A start clears the old state at once and opens nothing yet; the screen is grabbed, and the
// selection window shown over it, only after at least 100 ms.
TEST_F(ScreenshotManagerTest, StartClearsAtOnceAndShowsTheSelectionWindowATenthOfASecondLater)
{
    const ScreenDisplay main = addMainDisplay();
    // A state left from before, so that the clearing at the start has something to change and
    // signal.
    manager.setScreenshotImage(QImage(16, 16, QImage::Format_RGB32));
    manager.setSelectedRect(QRectF(1, 2, 30, 40));
    ExchangeSeed::setResponses(caseObjects().aiManager(), { answer(QStringLiteral("Earlier?")) });
    QSignalSpy showing(&manager, &ScreenshotManager::isShowingOverlayChanged);
    QSignalSpy image(&manager, &ScreenshotManager::screenshotImageChanged);
    QSignalSpy rect(&manager, &ScreenshotManager::selectedRectChanged);

    QElapsedTimer elapsed;
    elapsed.start();
    manager.startScreenshotSelection();
    // Each signal fires exactly once, at the start itself, not after the delay.
    EXPECT_EQ(
        (QList<qsizetype> { showing.size(), image.size(), rect.size() }), (QList<qsizetype> { 1, 1, 1 }));
    EXPECT_FALSE(manager.isShowingOverlay());
    EXPECT_FALSE(manager.screenshotImage().has_value());
    EXPECT_EQ(manager.selectedRect(), QRectF());
    EXPECT_TRUE(visibleOverlayWindows().isEmpty());
    // No grab yet: it waits for the selection window.
    EXPECT_EQ(screens.grabCount(), 0);

    ScreenSelectionView *view = waitForSelectionView();
    ASSERT_NE(view, nullptr);
    EXPECT_GE(elapsed.elapsed(), 100);
    KeyableOverlayWindow *window = visibleWindow(Level::ScreenSaver);
    EXPECT_EQ(window->geometry(), main.bounds.toRect());
    EXPECT_EQ(screens.grabCount(), 1) << "the screen is grabbed once, when the selection shows";
    EXPECT_EQ(window->backgroundFrame(), patternFrame(main)) << "and painted behind the selection";
    // The frame covers the whole window, so the window is opaque, by the same rule the windows
    // test checks.
    EXPECT_FALSE(window->testAttribute(Qt::WA_TranslucentBackground)) << "which covers it: it is opaque";
    EXPECT_TRUE(QTest::qWaitFor([view] { return view->hasFocus(); }));
    EXPECT_EQ(caseObjects().focusRings().shownRing(), nullptr) << "no focus ring around the whole screen";
    EXPECT_EQ(visibleOverlayWindows().size(), 1);
    // The answers are cleared only when an overlay was showing, as
    // StartWhileTheOverlayShowsClosesItAsItsOwnCloseWould shows.
    EXPECT_EQ(caseObjects().aiManager().responses().size(), 1)
        << "a start with no overlay leaves the answers alone";
    EXPECT_TRUE(log.lines().isEmpty());
}

// The selected rectangle is the drag offset by the screen's origin: on the screen at 100,50 the
// drag at 10,20 becomes 110,70. The image has alignedDown of the selected size times the ratio in
// pixels, carries the ratio, and starts at the pattern pixel (selected minus origin) times ratio.
TEST_F(ScreenshotManagerTest, AcceptedDragCapturesTheSelectedPixelsAndShowsTheOverlay)
{
    struct Case
    {
        const char *name;
        qreal ratio;
        QRectF bounds;
        QRect dragged; // window coordinates
        QRectF selected; // global
    };
    const Case cases[] = {
        { "scale 1", 1, QRectF(0, 0, 800, 600), QRect(100, 200, 205, 167), QRectF(100, 200, 205, 167) },
        { "scale 2", 2, QRectF(0, 0, 800, 600), QRect(100, 200, 205, 167), QRectF(100, 200, 205, 167) },
        { "a screen away from the origin", 1, QRectF(100, 50, 640, 480), QRect(10, 20, 200, 100),
            QRectF(110, 70, 200, 100) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A source of this case's own, which the manager sees while it lives; the fixture's
        // screens has no display in this test.
        FakeScreenSource source;
        const ScreenDisplay main = FakeScreenSource::display(QStringLiteral("main"), c.bounds, c.ratio);
        source.addDisplay(main, patternFrame(main));

        select(c.dragged);
        EXPECT_EQ(visibleWindow(Level::ScreenSaver), nullptr) << "the selection window closes";
        EXPECT_EQ(manager.selectedRect(), c.selected);
        ASSERT_TRUE(manager.screenshotImage().has_value());
        const QImage image = *manager.screenshotImage();
        const QSize pixels(ScreenshotManager::alignedDown(c.selected.width() * c.ratio),
            ScreenshotManager::alignedDown(c.selected.height() * c.ratio));
        EXPECT_EQ(image.size(), pixels);
        EXPECT_EQ(image.devicePixelRatio(), c.ratio);
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(pixels) / c.ratio);
        // For scale 2, 100,200 on a screen at the origin is pixel 200,400 of the frame.
        const QPoint origin = ((c.selected.topLeft() - c.bounds.topLeft()) * c.ratio).toPoint();
        for (const QPoint p : { QPoint(0, 0), QPoint(pixels.width() - 1, pixels.height() - 1) })
            EXPECT_EQ(image.pixel(p), patternPixel(origin.x() + p.x(), origin.y() + p.y()));

        EXPECT_TRUE(manager.isShowingOverlay());
        ASSERT_NE(shownOverlay(), nullptr) << "the overlay fills the result window";
        EXPECT_EQ(visibleWindow(Level::Floating)->geometry(), c.bounds.toRect());
        // The overlay draws the image where it was selected on the screen,
        // and the collapsed box 16 below it.
        const QRectF onScreen = c.selected.translated(-c.bounds.topLeft());
        CustomOverlayView *overlay = shownOverlay();
        EXPECT_EQ(overlay->selectedRect(), onScreen);
        EXPECT_EQ(overlay->screenshotFrame().center(), onScreen.center());
        EXPECT_EQ(overlay->screenshotFrame().size(), image.deviceIndependentSize());
        EXPECT_EQ(overlay->textBoxFrame().top(), onScreen.bottom() + 16);
        EXPECT_EQ(visibleOverlayWindows().size(), 1);
        // The image is cut from the frame grabbed when the selection showed, not from a second
        // grab.
        EXPECT_EQ(source.grabCount(), 1) << "the capture comes from the picture taken at the start";

        manager.closeOverlay();
        // Deleted before the next case, so its window counts start from none.
        deleteClosedWindows();
    }
    // The log is not cleared between cases, so the three closes leave three lines.
    EXPECT_EQ(overlayLines(), QStringList(3, closedLine)) << "one line for each close";
}

// A selection 10 wide, as in the windows test, is refused; 11 by 11 is taken. Neither a refused
// nor a cancelled selection writes a log line.
TEST_F(ScreenshotManagerTest, TooSmallOrCancelledSelectionShowsNothingMore)
{
    addMainDisplay();

    select(QRect(100, 100, 10, 50));
    EXPECT_TRUE(visibleOverlayWindows().isEmpty());
    EXPECT_FALSE(manager.screenshotImage().has_value());
    EXPECT_EQ(manager.selectedRect(), QRectF());

    manager.startScreenshotSelection();
    ScreenSelectionView *view = waitForSelectionView();
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(visibleOverlayWindows().isEmpty());
    EXPECT_FALSE(manager.isShowingOverlay());
    EXPECT_FALSE(manager.screenshotImage().has_value());

    select(QRect(100, 100, 11, 11));
    ASSERT_TRUE(manager.screenshotImage().has_value());
    // The 11 by 11 selection gives a 16 by 16 image.
    EXPECT_EQ(manager.screenshotImage()->size(), QSize(16, 16)) << "just over the limit: captured";
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(ScreenshotManagerTest, AScreenThatCannotBeReadStartsNoSelectionAndSaysSo)
{
    // The grab of the screen fails, as on a session that cannot be read: a
    // selection over no picture would end in an overlay with no image to ask
    // about.
    addMainDisplay(1, QRectF(0, 0, 800, 600), QImage());
    manager.startScreenshotSelection();
    // Waits for the failed grab, then 50 ms more, long enough for a window that should not come.
    EXPECT_TRUE(QTest::qWaitFor([this] { return screens.grabCount() == 1; }, 2000));
    QTest::qWait(50);
    EXPECT_TRUE(visibleOverlayWindows().isEmpty());
    EXPECT_FALSE(manager.isShowingOverlay());
    EXPECT_EQ(log.lines(), QStringList { QStringLiteral("❌ Could not read the screen main: no capture") });

    // The next start tries again.
    FakeScreenSource readable;
    const ScreenDisplay main = FakeScreenSource::display(QStringLiteral("main"), QRectF(0, 0, 800, 600));
    readable.addDisplay(main, patternFrame(main));
    select(QRect(100, 100, 200, 100));
    EXPECT_TRUE(manager.isShowingOverlay());
    EXPECT_TRUE(manager.screenshotImage().has_value());
}

// The side display is 640 by 480 at ratio 2, hence its 1280 by 960 frame. Each selection is
// clipped to main's 800 by 600: 500,100 to 1200,400 stops at x 800 giving 300 by 300, and 100,450
// to 300,900 stops at y 600 giving 150 high.
TEST_F(ScreenshotManagerTest, ADragOntoAnotherMonitorStopsAtTheEdgeOfTheCapturedScreen)
{
    // The selection covers the main display; another lies to its right. The
    // pointer goes on past the window's edges with the button down.
    const ScreenDisplay main = addMainDisplay();
    screens.addDisplay(FakeScreenSource::display(QStringLiteral("side"), QRectF(800, 0, 640, 480), 2),
        QImage(1280, 960, QImage::Format_RGB32));
    struct Case
    {
        const char *name;
        QPoint start;
        QPoint end; // window coordinates, outside the window
        QRectF selected;
    };
    const Case cases[] = {
        // Its centre would lie on the other monitor.
        { "onto the monitor to the right", { 500, 100 }, { 1200, 400 }, QRectF(500, 100, 300, 300) },
        { "up and to the left, off every screen", { 300, 200 }, { -150, -90 }, QRectF(0, 0, 300, 200) },
        { "down below the bottom edge", { 100, 450 }, { 300, 900 }, QRectF(100, 450, 200, 150) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        manager.startScreenshotSelection();
        ScreenSelectionView *view = waitForSelectionView();
        ASSERT_NE(view, nullptr);
        // The pointer goes through the midpoint on its way past the window's edge, so there are
        // moves on both sides of it.
        drag(view, c.start - QPoint(1, 1), { c.start, (c.start + c.end) / 2, c.end });

        EXPECT_EQ(manager.selectedRect(), c.selected);
        ASSERT_TRUE(manager.screenshotImage().has_value()) << "the overlay has an image to ask about";
        const QImage image = *manager.screenshotImage();
        // At ratio 1 the image size is the clipped size through alignedDown alone.
        EXPECT_EQ(image.size(),
            QSize(ScreenshotManager::alignedDown(c.selected.width()),
                ScreenshotManager::alignedDown(c.selected.height())));
        const QPoint origin = c.selected.topLeft().toPoint();
        EXPECT_EQ(image.pixel(0, 0), patternPixel(origin.x(), origin.y()));
        EXPECT_TRUE(main.bounds.contains(c.selected));
        manager.closeOverlay();
        deleteClosedWindows();
    }
}

// The screen changes between grab and drag: the image comes from the old picture, while the result
// window takes the screen's new size.
TEST_F(ScreenshotManagerTest, AScreenThatChangedSinceTheGrabIsCapturedAsTheUserSawIt)
{
    addMainDisplay();
    manager.startScreenshotSelection();
    ScreenSelectionView *view = waitForSelectionView();
    ASSERT_NE(view, nullptr);

    // The new frame is all black, so a pattern pixel at 0,0 of the image can only come from the
    // first grab.
    FakeScreenSource changed; // the screen is now larger than the picture taken
    const ScreenDisplay larger = FakeScreenSource::display(QStringLiteral("main"), QRectF(0, 0, 1024, 768));
    changed.addDisplay(larger, FakeScreenSource::filledFrame(larger, Qt::black));
    drag(view, { 99, 99 }, { { 100, 100 }, { 300, 200 } });

    EXPECT_TRUE(manager.isShowingOverlay());
    ASSERT_TRUE(manager.screenshotImage().has_value()) << "cut from the picture the selection was made on";
    EXPECT_EQ(manager.screenshotImage()->pixel(0, 0), patternPixel(100, 100));
    EXPECT_EQ(visibleWindow(Level::Floating)->geometry(), QRect(0, 0, 1024, 768));
}

TEST_F(ScreenshotManagerTest, AnotherWindowTakingTheKeyboardClosesTheOverlayAndSavesItsAnswers)
{
    addMainDisplay();
    select(QRect(100, 100, 200, 100));
    // The overlay must be the active window first, so that the settings window showing next is a
    // change of active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(visibleWindow(Level::Floating)));
    ExchangeSeed::setResponses(caseObjects().aiManager(), { answer(QStringLiteral("What is this?")) });

    QWidget settings; // opened from the tray while the overlay shows
    settings.show();
    settings.activateWindow();
    // With Qt's default timeout for qWaitFor.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !manager.isShowingOverlay(); }));
    EXPECT_EQ(visibleWindow(Level::Floating), nullptr);
    ASSERT_EQ(caseObjects().conversationManager().conversations().size(), 1);
    EXPECT_TRUE(caseObjects().conversationManager().conversations().first().screenshotData().has_value());
    EXPECT_EQ(overlayLines(), QStringList { closedLine });
}

// With no display, a start grabs nothing and shows nothing. A display gone between the selection
// and the result window shows no overlay but keeps the selected rectangle, and neither case logs.
TEST_F(ScreenshotManagerTest, WithoutAScreenNothingShows)
{
    manager.startScreenshotSelection();
    QTest::qWait(200);
    EXPECT_TRUE(visibleOverlayWindows().isEmpty());
    EXPECT_EQ(screens.grabCount(), 0);

    // The screen goes away between the selection and the result window.
    addMainDisplay();
    manager.startScreenshotSelection();
    ScreenSelectionView *view = waitForSelectionView();
    ASSERT_NE(view, nullptr);
    {
        // A source with no display, seen by the manager until the end of this block.
        FakeScreenSource none;
        drag(view, { 99, 99 }, { { 100, 100 }, { 300, 200 } });
        EXPECT_TRUE(visibleOverlayWindows().isEmpty());
        EXPECT_FALSE(manager.isShowingOverlay());
        EXPECT_EQ(manager.selectedRect(), QRectF(100, 100, 200, 100));
    }
    EXPECT_TRUE(log.lines().isEmpty());
}

// A second start within the first one's delay shows one window from one grab; a start while the
// selection window shows closes it at once and grabs again.
TEST_F(ScreenshotManagerTest, QuickStartsShowOneSelectionWindowFromOneGrab)
{
    addMainDisplay();
    manager.startScreenshotSelection();
    QTest::qWait(50);
    manager.startScreenshotSelection();
    ASSERT_NE(waitForSelectionView(), nullptr);
    // Past the 100 ms delay of the second start, so any second window would be on screen by now.
    QTest::qWait(150);
    EXPECT_EQ(visibleOverlayWindows().size(), 1);
    EXPECT_EQ(screens.grabCount(), 1) << "no grab while a selection window of ours is on screen";

    // A start while selecting closes that window first and grabs afresh.
    QPointer<KeyableOverlayWindow> first = visibleWindow(Level::ScreenSaver);
    manager.startScreenshotSelection();
    EXPECT_TRUE(visibleOverlayWindows().isEmpty());
    ASSERT_NE(waitForSelectionView(), nullptr);
    deleteClosedWindows();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(screens.grabCount(), 2);
}

// Closing saves the answers as a conversation titled with the first question, with the capture
// stored as image data, then clears the answers, the image and the rectangle.
TEST_F(ScreenshotManagerTest, ClosingTheOverlaySavesItsAnswersWithTheCaptureThenStartsAfresh)
{
    addMainDisplay();
    select(QRect(100, 100, 200, 100));
    const QImage captured = *manager.screenshotImage();
    ExchangeSeed::setResponses(caseObjects().aiManager(), { answer(QStringLiteral("What is this?")) });
    QSignalSpy image(&manager, &ScreenshotManager::screenshotImageChanged);

    manager.closeOverlay();

    const QList<Conversation> &saved = caseObjects().conversationManager().conversations();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().title(), QStringLiteral("What is this?"));
    ASSERT_TRUE(saved.first().screenshotData().has_value()) << "saved before the image was cleared";
    // Both sides converted to one format, so only the pixels are compared, not how the stored data
    // was encoded.
    EXPECT_EQ(QImage::fromData(*saved.first().screenshotData()).convertToFormat(QImage::Format_RGB32),
        captured.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(caseObjects().aiManager().responses().isEmpty()) << "a new conversation";
    EXPECT_FALSE(manager.isShowingOverlay());
    EXPECT_FALSE(manager.screenshotImage().has_value());
    EXPECT_EQ(manager.selectedRect(), QRectF());
    EXPECT_EQ(image.size(), 1);
    EXPECT_TRUE(visibleOverlayWindows().isEmpty());
    EXPECT_EQ(overlayLines(), QStringList { closedLine });

    // Without answers nothing is saved, but the rest happens all the same.
    select(QRect(100, 100, 200, 100));
    // Cleared so the only line is the one from this close.
    log.clear();
    manager.closeOverlay();
    EXPECT_EQ(caseObjects().conversationManager().conversations().size(), 1);
    EXPECT_EQ(overlayLines(), QStringList { closedLine });
    EXPECT_TRUE(visibleOverlayWindows().isEmpty());
}

// The start saves the overlay's answers with its own image and clears them before the next
// capture, just as closeOverlay does.
TEST_F(ScreenshotManagerTest, StartWhileTheOverlayShowsClosesItAsItsOwnCloseWould)
{
    addMainDisplay();
    select(QRect(100, 100, 200, 100));
    const QImage first = *manager.screenshotImage();
    ExchangeSeed::setResponses(caseObjects().aiManager(), { answer(QStringLiteral("About the first?")) });

    manager.startScreenshotSelection();
    ASSERT_EQ(caseObjects().conversationManager().conversations().size(), 1);
    const Conversation saved = caseObjects().conversationManager().conversations().first();
    EXPECT_EQ(saved.title(), QStringLiteral("About the first?"));
    EXPECT_EQ(QImage::fromData(*saved.screenshotData()).convertToFormat(QImage::Format_RGB32),
        first.convertToFormat(QImage::Format_RGB32))
        << "saved with its own screenshot";
    EXPECT_TRUE(caseObjects().aiManager().responses().isEmpty());
    EXPECT_EQ(overlayLines(), QStringList { closedLine });
    EXPECT_TRUE(visibleOverlayWindows().isEmpty());

    // The next screenshot starts with no answers of the first.
    ScreenSelectionView *view = waitForSelectionView();
    ASSERT_NE(view, nullptr);
    // A second capture at 400,300 to 600,400, with no answers seeded for it.
    drag(view, { 399, 299 }, { { 400, 300 }, { 600, 400 } });
    ASSERT_TRUE(manager.isShowingOverlay());
    manager.closeOverlay();
    // Its close finds no answers, so the count stays at the first conversation's one.
    EXPECT_EQ(caseObjects().conversationManager().conversations().size(), 1) << "nothing of the first saved again";

    // An overlay without answers is closed the same way, saving nothing.
    select(QRect(100, 100, 200, 100));
    log.clear();
    // A start over an overlay with no answers still writes the closed line, but saves nothing.
    manager.startScreenshotSelection();
    EXPECT_EQ(overlayLines(), QStringList { closedLine });
    EXPECT_EQ(caseObjects().conversationManager().conversations().size(), 1);
}

// A capture while the chat shows another conversation saves that conversation with the chat's
// image, closes the chat, and opens the overlay with no answers; a cancelled selection does none
// of this.
TEST_F(ScreenshotManagerTest, ACaptureWhileTheChatIsOpenSavesTheChatFirstAndStartsAfresh)
{
    addMainDisplay();
    // A conversation going on in the chat window, as after the overlay's Chat.
    QImage chatImage(64, 32, QImage::Format_RGB32);
    chatImage.fill(Qt::magenta);
    AIManager &ai = caseObjects().aiManager();
    caseObjects().currentConversation().start(chatImage);
    ExchangeSeed::setResponses(ai, { answer(QStringLiteral("About the chat's image?")) });
    // The last answer is set too, as the chat leaves it, so the check below shows a capture clears
    // both.
    ExchangeSeed::setLastResponse(ai, ai.responses().first());
    ChatWindowManager &chat = caseObjects().chatWindowManager();
    chat.openChatWindowWithHistory(chatImage, ai.responses());
    ASSERT_TRUE(chat.isOpen());

    // A selection given up leaves the chat as it was.
    manager.startScreenshotSelection();
    ScreenSelectionView *view = waitForSelectionView();
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(chat.isOpen());
    EXPECT_EQ(ai.responses().size(), 1);

    select(QRect(100, 100, 200, 100));
    CustomOverlayView *overlay = shownOverlay();
    ASSERT_NE(overlay, nullptr);
    // The question row shows when the overlay is waiting for a question, not showing an answer.
    EXPECT_TRUE(overlay->findChild<QWidget *>(QStringLiteral("questionRow"))->isVisible())
        << "the new capture is asked about afresh, not shown the chat's answer";
    EXPECT_TRUE(ai.responses().isEmpty());
    EXPECT_FALSE(ai.lastResponse().has_value());
    EXPECT_FALSE(chat.isOpen());
    // A reference to the store's list, so it shows the second save after closeOverlay below.
    const QList<Conversation> &saved = caseObjects().conversationManager().conversations();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().title(), QStringLiteral("About the chat's image?"));
    ASSERT_TRUE(saved.first().screenshotData().has_value());
    EXPECT_EQ(
        QImage::fromData(*saved.first().screenshotData()).convertToFormat(QImage::Format_RGB32), chatImage)
        << "saved with the chat's own screenshot";

    // The new capture's answers are saved apart, with its own screenshot.
    ExchangeSeed::setResponses(ai, { answer(QStringLiteral("About the new capture?")) });
    manager.closeOverlay();
    ASSERT_EQ(saved.size(), 2);
    // The newest conversation comes first in the list.
    EXPECT_EQ(saved.first().title(), QStringLiteral("About the new capture?"));
    // Two messages: the question and its answer.
    EXPECT_EQ(saved.first().messages().size(), 2);
    // The chat window goes a moment after its close.
    EXPECT_TRUE(QTest::qWaitFor([&chat] { return !chat.currentScreenshot().has_value(); }, 2000));
}

// A saved conversation reopened while the overlay shows (from the tray
// panel) takes the overlay's place: the overlay's answers are saved with
// its own capture first, and the overlay goes.
TEST_F(ScreenshotManagerTest, AConversationReopenedWhileTheOverlayShowsTakesItsPlace)
{
    // A reopened conversation closes the overlay with its own log line, saves the overlay's
    // answers with its capture, and puts the reopened conversation's messages in the answers'
    // place.
    addMainDisplay();
    select(QRect(100, 100, 200, 100));
    const QImage captured = *manager.screenshotImage();
    ExchangeSeed::setResponses(caseObjects().aiManager(), { answer(QStringLiteral("About the capture?")) });
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // No screenshot, and a question and an answer, which become one response whose question is
    // "Saved question".
    const Conversation saved(QStringLiteral("Saved"), now, std::nullopt,
        { SavedMessage(QStringLiteral("Saved question"), true, now), SavedMessage(QStringLiteral("Saved answer"), false, now) });

    caseObjects().conversationManager().loadConversation(saved);

    EXPECT_FALSE(manager.isShowingOverlay());
    EXPECT_FALSE(manager.screenshotImage().has_value());
    EXPECT_TRUE(visibleOverlayWindows().isEmpty());
    EXPECT_EQ(overlayLines(), QStringList(QStringLiteral("📸 Overlay closed; another conversation took its place")));
    const QList<Conversation> &conversations = caseObjects().conversationManager().conversations();
    ASSERT_EQ(conversations.size(), 1);
    EXPECT_EQ(conversations.first().title(), QStringLiteral("About the capture?"));
    EXPECT_EQ(QImage::fromData(*conversations.first().screenshotData()).convertToFormat(QImage::Format_RGB32),
        captured.convertToFormat(QImage::Format_RGB32));
    ASSERT_EQ(caseObjects().aiManager().responses().size(), 1);
    EXPECT_EQ(caseObjects().aiManager().responses().first().question, QStringLiteral("Saved question"));
}

// A quick action with no captured image sends nothing; with one, it sends exactly one request that
// carries the captured image.
TEST_F(ScreenshotManagerTest, QuickActionAsksTheAIClientAboutTheCapturedImage)
{
    FakeAIService service;
    ScopedEndpoints endpoints(service.baseUrl());
    UserDefaults::standard().setString(SettingsKeys::apiKey.name, QStringLiteral("sk-test-key"));
    addMainDisplay();

    manager.showOverlayWithoutImage();
    manager.handleQuickAction(QuickAction::summarize);
    // Long enough for a request to have reached the fake service had one been sent.
    QTest::qWait(50);
    EXPECT_TRUE(service.requests().isEmpty()) << "nothing to ask about without an image";
    EXPECT_TRUE(caseObjects().aiManager().responses().isEmpty());

    select(QRect(100, 100, 200, 100));
    const QImage captured = *manager.screenshotImage();
    manager.handleQuickAction(QuickAction::summarize);
    ASSERT_TRUE(QTest::qWaitFor([] { return !caseObjects().aiManager().responses().isEmpty(); }, 5000));

    const AIResponse response = caseObjects().aiManager().responses().first();
    EXPECT_EQ(response.action, QuickAction::summarize);
    EXPECT_EQ(response.question, QStringLiteral("Summarize this image"));
    const QList<RecordedRequest> requests = service.requests("POST", "/v1/chat/completions");
    ASSERT_EQ(requests.size(), 1);
    // The image is the second content part of the first message, as an image_url.
    const QString url = QJsonDocument::fromJson(requests.first().body)[QStringLiteral(
        "messages")][0][QStringLiteral("content")][1][QStringLiteral("image_url")][QStringLiteral("url")]
                            .toString();
    // The part after the first comma of the data URL is the base64 of the image that was sent.
    const QByteArray png = QByteArray::fromBase64(url.section(QLatin1Char(','), 1).toLatin1());
    EXPECT_EQ(QImage::fromData(png).convertToFormat(QImage::Format_RGB32),
        captured.convertToFormat(QImage::Format_RGB32));
}
