// The overlay windows and the selection view: one window per controller,
// keyboard and content, and what a drag or a key reports.

#include "CaptureTestSupport.h"
#include "capture/FirstResponderHostingView.h"
#include "capture/OverlayWindowController.h"
#include "capture/ScreenSelectionView.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace CaptureTestSupport;

namespace {

using Level = KeyableOverlayWindow::Level;

// Records the calls of a selection view's two callbacks.
struct SelectionOutcome
{
    // Each rectangle the completion callback received, in order; a single drag is expected to add
    // at most one.
    QList<QRectF> completed;
    int cancelled = 0;
    // Both kinds of report summed, so a test can check that a gesture ended in exactly one
    // callback, whichever it was.
    int calls() const { return completed.size() + cancelled; }
};

// A selection view hosted as the capture shows it, in a window over `area`.
struct SelectionWindow
{
    // The default area is an 800 by 600 screen at the origin; the window is waited for until
    // exposed, so the mouse and key events a test sends next reach a shown view.
    explicit SelectionWindow(const QRect &area = QRect(0, 0, 800, 600))
    {
        KeyableOverlayWindow *window = controller.createWindow(area, Level::ScreenSaver);
        // The callbacks write through this, so each SelectionWindow is used where it was made and
        // its outcome is the one they fill.
        view = new ScreenSelectionView(
            [this](const QRectF &rect) { outcome.completed.append(rect); }, [this] { ++outcome.cancelled; });
        // The view goes in through a FirstResponderHostingView, as the capture hosts it;
        // HostedSelectionViewTakesTheKeyboard relies on that for focus and the keyboard grab.
        window->setContentView(new FirstResponderHostingView(view));
        window->present();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    // Owns the window, and the window its content, so view is only a pointer that goes with the
    // window when the controller lets it go.
    OverlayWindowController controller;
    ScreenSelectionView *view = nullptr;
    SelectionOutcome outcome;
};

// Stands in for what a window shows: a parent that sees the keys its child
// lets through.
class KeyRecorder : public QWidget
{
public:
    // The keys that reached this parent, in the order they came.
    QList<int> keys;

protected:
    // Records only, without passing the event on: the keys a child ignores reach here by Qt's
    // propagation to the parent.
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

} // namespace

// Creating a window while another is presented replaces it: the controller then points at the
// second window only, and the first goes together with its content.
TEST(OverlayWindowsTest, ControllerOwnsOneWindowAtATime)
{
    OverlayWindowController controller;
    controller.closeWindow();
    EXPECT_EQ(controller.window(), nullptr) << "closing without a window is harmless";

    // QPointer turns null when its object is deleted, which is how the test sees that the window
    // and its content are released.
    QPointer<KeyableOverlayWindow> first = controller.createWindow(QRect(0, 0, 800, 600), Level::Floating);
    QPointer<QWidget> firstContent = new QWidget;
    first->setContentView(firstContent);
    first->present();
    QPointer<KeyableOverlayWindow> second
        = controller.createWindow(QRect(0, 0, 800, 600), Level::ScreenSaver);
    second->present();

    EXPECT_EQ(controller.window(), second);
    EXPECT_EQ(visibleOverlayWindows(), QList<KeyableOverlayWindow *> { second });
    // The replaced window is deleted only once deleteClosedWindows has run, so the QPointers are
    // checked after it.
    deleteClosedWindows();
    EXPECT_TRUE(first.isNull()) << "the first window is let go";
    EXPECT_TRUE(firstContent.isNull()) << "with its content";

    controller.closeWindow();
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_TRUE(visibleOverlayWindows().isEmpty());
    deleteClosedWindows();
    EXPECT_TRUE(second.isNull());
}

TEST(OverlayWindowsTest, WindowsAreFramelessOnTopAndCoverTheirRectangle)
{
    OverlayWindowController selection;
    OverlayWindowController result;
    KeyableOverlayWindow *top = selection.createWindow(QRect(0, 0, 800, 600), Level::ScreenSaver);
    KeyableOverlayWindow *floating = result.createWindow(QRect(0, 0, 800, 600), Level::Floating);

    for (KeyableOverlayWindow *window : { top, floating }) {
        EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_TRUE(window->hasMouseTracking());
        EXPECT_EQ(window->geometry(), QRect(0, 0, 800, 600));
    }
    // Only the ScreenSaver level bypasses the window manager; the Floating one is a Tool window
    // instead.
    EXPECT_TRUE(top->windowFlags() & Qt::X11BypassWindowManagerHint) << "above panels too";
    EXPECT_EQ(floating->windowType(), Qt::Tool) << "out of the task bar";
}

// A frame of 800 by 600 pixels at ratio 2 is 400 by 300 in window units, so it covers the 400 by
// 300 window exactly and the window turns opaque.
TEST(OverlayWindowsTest, WindowPaintsTheScreenPictureBehindItsContent)
{
    OverlayWindowController controller;
    KeyableOverlayWindow *window = controller.createWindow(QRect(0, 0, 400, 300), Level::Floating);
    QImage frame(800, 600, QImage::Format_RGB32);
    frame.fill(Qt::darkGreen);
    frame.setDevicePixelRatio(2);
    window->setBackgroundFrame(frame, QPointF(0, 0));
    // With content that paints nothing, the centre pixel of the grab can only come from the frame.
    auto *content = new QWidget; // draws nothing of its own
    window->setContentView(content);
    // The content follows the window's size; it must fill the window's rect after a resize.
    window->resize(400, 300);

    EXPECT_EQ(content->geometry(), window->rect()) << "the content fills the window";
    const QImage shown = window->grab().toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::darkGreen));
    EXPECT_FALSE(window->testAttribute(Qt::WA_TranslucentBackground)) << "covered, it is opaque";

    // A picture that leaves part of the window uncovered leaves it
    // transparent there.
    KeyableOverlayWindow *wider = controller.createWindow(QRect(0, 0, 500, 300), Level::Floating);
    // The same 400 wide picture leaves 100 of this window's 500 uncovered, so it keeps its
    // translucent background.
    wider->setBackgroundFrame(frame, QPointF(0, 0));
    EXPECT_TRUE(wider->testAttribute(Qt::WA_TranslucentBackground));
}

// The hosted view gets both focus and the keyboard grab as soon as the window shows.
TEST(OverlayWindowsTest, HostedSelectionViewTakesTheKeyboard)
{
    SelectionWindow selection;
    EXPECT_TRUE(selection.view->hasFocus());
    EXPECT_EQ(QWidget::keyboardGrabber(), selection.view);

    // The grab is released at the close itself, before the window is deleted.
    selection.controller.closeWindow();
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr) << "the grab ends with the window";
    QPointer<ScreenSelectionView> view = selection.view;
    deleteClosedWindows();
    EXPECT_TRUE(view.isNull());
}

// The rectangle runs from the first move to the last, normalised whichever way the pointer went,
// and needs at least 11 in both width and height. For example, press 98,198, moves 100,200 then
// 400,350 give x 100, y 200, width 300, height 150.
TEST(OverlayWindowsTest, DragReportsTheRectangleBetweenItsFirstAndLastMovesOrCancels)
{
    struct Case
    {
        const char *name;
        QPoint press;
        QList<QPoint> moves;
        // Left empty when the drag must end in the cancel callback instead.
        std::optional<QRectF> reported; // absent: cancelled
    };
    const Case cases[] = {
        { "down and right", { 98, 198 }, { { 100, 200 }, { 250, 300 }, { 400, 350 } },
            QRectF(100, 200, 300, 150) },
        { "up and left", { 402, 352 }, { { 400, 350 }, { 100, 200 } }, QRectF(100, 200, 300, 150) },
        { "up and right", { 100, 352 }, { { 100, 350 }, { 400, 200 } }, QRectF(100, 200, 300, 150) },
        { "starts at the first move, not the press", { 50, 50 }, { { 100, 200 }, { 400, 350 } },
            QRectF(100, 200, 300, 150) },
        { "11 by 11 is enough", { 99, 99 }, { { 100, 100 }, { 111, 111 } }, QRectF(100, 100, 11, 11) },
        { "10 wide is not", { 99, 99 }, { { 100, 100 }, { 110, 150 } }, std::nullopt },
        { "200 by 10 is not", { 99, 99 }, { { 100, 100 }, { 300, 110 } }, std::nullopt },
        { "purely horizontal", { 99, 100 }, { { 100, 100 }, { 300, 100 } }, std::nullopt },
    };
    // A new window for each case, so every outcome starts with no calls.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SelectionWindow selection;
        drag(selection.view, c.press, c.moves);
        // Every drag, accepted or not, ends in exactly one callback.
        ASSERT_EQ(selection.outcome.calls(), 1);
        if (c.reported)
            EXPECT_EQ(selection.outcome.completed, QList<QRectF> { *c.reported });
        else
            EXPECT_EQ(selection.outcome.cancelled, 1);
    }
}

// A press and release with no move reports neither a rectangle nor a cancel; a release away from
// the last move is not used either.
TEST(OverlayWindowsTest, ReleaseUsesTheLastMoveAndAClickReportsNothing)
{
    SelectionWindow selection;
    QTest::mouseClick(selection.view, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_EQ(selection.outcome.calls(), 0) << "a click is no drag";

    QTest::mousePress(selection.view, Qt::LeftButton, {}, QPoint(99, 99));
    QTest::mouseMove(selection.view, QPoint(100, 100));
    QTest::mouseMove(selection.view, QPoint(200, 150));
    // Released at 500,500, but the rectangle ends at the last move, 200,150: from 100,100 that is
    // 100 by 50.
    QTest::mouseRelease(selection.view, Qt::LeftButton, {}, QPoint(500, 500));
    EXPECT_EQ(selection.outcome.completed, QList<QRectF> { QRectF(100, 100, 100, 50) });
}

// The window lies at 200,100, so the drag from 10,20 to 210,120 in window units is reported as
// 210,120 with size 200 by 100 on the screen.
TEST(OverlayWindowsTest, ReportsGlobalCoordinatesWhereverTheWindowLies)
{
    SelectionWindow selection(QRect(200, 100, 640, 480));
    drag(selection.view, { 9, 19 }, { { 10, 20 }, { 210, 120 } });
    EXPECT_EQ(selection.outcome.completed, QList<QRectF> { QRectF(210, 120, 200, 100) });
}

// The view sits straight in a plain parent here, with no overlay window, so the keys it lets
// through can be seen.
TEST(OverlayWindowsTest, EscapeCancelsAtOnceEvenDuringADragAndOtherKeysPassThrough)
{
    KeyRecorder parent;
    SelectionOutcome outcome;
    auto *view = new ScreenSelectionView(
        [&](const QRectF &rect) { outcome.completed.append(rect); }, [&] { ++outcome.cancelled; }, &parent);
    parent.resize(800, 600);
    view->resize(800, 600);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    // Escape cancels even with no drag under way.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(outcome.cancelled, 1);

    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(99, 99));
    QTest::mouseMove(view, QPoint(100, 100));
    QTest::mouseMove(view, QPoint(300, 300));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(outcome.cancelled, 2) << "Escape during the drag";
    // Without the Escape, this release would have completed a 200 by 200 rectangle.
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_EQ(outcome.calls(), 2) << "the drag that Escape ended reports nothing more";

    QTest::keyClick(view, Qt::Key_A);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(outcome.calls(), 2);
    // The view takes Escape itself; A and Return go unhandled to the parent.
    EXPECT_EQ(parent.keys, (QList<int> { Qt::Key_A, Qt::Key_Return }))
        << "Escape is not passed on, others are";
}

TEST(OverlayWindowsTest, HintsShowWhileWaitingAndTheRectangleWhileDragging)
{
    QWidget parent;
    auto *view = new ScreenSelectionView([](const QRectF &) {}, [] {}, &parent);
    parent.resize(800, 600);
    view->resize(800, 600);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    const QPoint corner(5, 5);
    const auto shown = [view] { return view->grab().toImage(); };
    // The grey level of a corner, far from hints and drag, taken as the plain dimmed screen.
    const int dimmed = qGray(shown().pixel(corner));
    // How many pixels around the centre, where the hints lie, are not plain dim.
    const auto hintPixels = [dimmed](const QImage &image) {
        int count = 0;
        for (int y = 270; y < 330; ++y) {
            for (int x = 300; x < 500; ++x)
                count += std::abs(qGray(image.pixel(x, y)) - dimmed) > 20;
        }
        return count;
    };

    const QImage waiting = shown();
    EXPECT_GT(hintPixels(waiting), 1000);

    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(99, 99));
    QTest::mouseMove(view, QPoint(100, 100));
    // The rectangle is now 100,100 to 200,200: 150,100 lies on its top edge and 150,150 inside it.
    QTest::mouseMove(view, QPoint(200, 200));
    const QImage dragging = shown();
    EXPECT_EQ(hintPixels(dragging), 0) << "no hints while dragging";
    const QColor edge = dragging.pixelColor(150, 100);
    EXPECT_GT(edge.blue(), edge.red() + 40) << "the blue outline";
    EXPECT_GT(dragging.pixelColor(150, 150).blue(), waiting.pixelColor(150, 150).blue()) << "the blue fill";

    // Moves 100,100 then 300,100 give height 0, so the top edge pixel must be as plain as the
    // corner.
    QTest::mouseMove(view, QPoint(300, 100)); // height 0: no rectangle
    EXPECT_EQ(shown().pixel(150, 100), shown().pixel(corner));

    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(300, 100));
    // After the release the same count of hint pixels as before the drag.
    EXPECT_EQ(hintPixels(shown()), hintPixels(waiting)) << "the hints return";
}
