/*
 * Drives the capture overlay, CustomOverlayView, through OverlayFixture. Each case shows the
 * overlay for a selection rectangle and an image on an 800 × 800 primary screen, then works it
 * with typed keys, clicks and pointer events. It checks where the box, the pills and the image are
 * placed, which field holds the keyboard, what the fake chat service was sent, and what answer is
 * shown. Replies are queued on the fake service before a question goes out, and waitForAnswer and
 * waitForFollowUpField let the event loop run until the answer and the follow-up field are in.
 * Cases that show a second overlay delete the host first and reset the AI manager with
 * ExchangeSeed, so that the next exchange starts empty.
 */
#include "OverlayFixture.h"
#include "ai/ExchangeSeed.h"
#include "app/CaseObjects.h"
#include "PointerEvents.h"
#include "capture/OverlayGeometry.h"
#include "capture/QuickActionRow.h"
#include "capture/SpotlightActionButton.h"
#include "chat/ChatWindowManager.h"
#include "ui/FocusRing.h"
#include "ui/FocusRings.h"
#include "ui/Palette.h"
#include "ui/markup/MarkdownText.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleHints>

using namespace std::chrono_literals;

namespace {

// The exact prompt the summarize quick action is expected to send, compared with the first
// request's text when that action runs.
const QString summarizeInstruction
    = QStringLiteral("Summarize what you see in this image. Be concise but comprehensive.");

} // namespace

// Adds two lookups to the overlay fixture, both by object name: the text the answer view holds,
// and one quick action's button in the row.
class CustomOverlayViewTest : public OverlayFixture
{
protected:
    QString answerShown() const { return child<MarkdownText>("answerText")->content(); }
    QAbstractButton *quickAction(QuickAction action) const
    {
        return child<QuickActionRow>("quickActionRow")->button(action);
    }
};

TEST_F(CustomOverlayViewTest, CollapsedOverlayShowsTheImageWhereItWasAndTheBoxBelowIt)
{
    // Every expected number below assumes this screen size: the 20-pixel inset ends at 780 and the
    // screen's centre is at (400, 400).
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
    QElapsedTimer sinceShown;
    sinceShown.start();
    show(QRectF(100, 100, 200, 100), sampleImage());

    EXPECT_FALSE(overlay->isFullScreenOrLargeSelection());
    EXPECT_EQ(overlay->screenshotFrame(), QRectF(100, 100, 200, 100));
    // Collapsed, before any answer: one row 52 high.
    EXPECT_EQ(overlay->textBoxHeight(), 52);
    // Below the selection, clamped to x ≥ 270; the whole group (box, 12,
    // four pills) then starts 20 from the left edge.
    EXPECT_EQ(overlay->controlsPosition(), QPointF(270, 242));
    // The box's top is 216, the selection's bottom (200) plus a 16 gap.
    EXPECT_EQ(overlay->textBoxFrame(), QRectF(20, 216, 460, 52));
    const auto *row = child<QuickActionRow>("quickActionRow");
    EXPECT_TRUE(row->isVisible());
    // The row follows the box with a 12 gap, at x = 20 + 460 + 12 = 492. Being 44 high against the
    // box's 52, it sits 4 lower, at y 220.
    EXPECT_EQ(row->geometry(), QRect(492, 220, QuickActionRow::restingWidth(), 44));
    EXPECT_TRUE(overlay->showActionButtons());
    EXPECT_FALSE(overlay->showFollowUpField());
    EXPECT_EQ(questionField()->placeholderText(), QStringLiteral("Ask about this screenshot..."));

    // The question field takes the keyboard a moment after the overlay shows.
    EXPECT_FALSE(overlay->isTextFieldFocused());
    EXPECT_TRUE(QTest::qWaitFor([this] { return overlay->isTextFieldFocused(); }, 10000));
    // Focus is handed over after a delay, not in the same turn as the show.
    EXPECT_GE(sinceShown.elapsed(), 100);
}

TEST_F(CustomOverlayViewTest, ALargeSelectionShowsOnlyTheBoxCentredOnTheScreen)
{
    // 0.6 of 800 × 800 is 384000; 600 × 640 = 384000 is not large, 601 × 640 is.
    show(QRectF(0, 0, 600, 640), sampleImage(QSize(600, 640)));
    EXPECT_FALSE(overlay->isFullScreenOrLargeSelection());
    // The first overlay's host goes before the second show, so only one overlay is up when the
    // second selection is checked.
    delete host;

    show(QRectF(0, 0, 601, 640), sampleImage(QSize(601, 640)));
    EXPECT_TRUE(overlay->isFullScreenOrLargeSelection());
    // A large selection draws no image at all; only the box is placed.
    EXPECT_TRUE(overlay->screenshotFrame().isEmpty());
    // The group is centred on the screen's centre; on this narrow screen it
    // keeps to the inset instead, with room on its right for a widening pill.
    EXPECT_EQ(overlay->textBoxFrame(), QRectF(20, 400 - 26, 460, 52));
}

TEST_F(CustomOverlayViewTest, AnImageIsDrawnAtItsSizeInPixelsOfTheScreenUpTo600By400)
{
    QImage sharp = sampleImage(QSize(1200, 1000));
    sharp.setDevicePixelRatio(2); // 600 × 500 logical pixels
    show(QRectF(100, 50, 600, 500), sharp);
    // At ratio 2, the 1200 × 1000 image is 600 × 500 logical pixels. That is capped to 600 × 400
    // and centred on the selection (100..700 × 50..550, centre y 300), which puts it at y 300 −
    // 200 = 100.
    EXPECT_EQ(overlay->screenshotFrame(), QRectF(100, 100, 600, 400));
}

TEST_F(CustomOverlayViewTest, ATypedQuestionRunsWithTheFieldDisabledAndTheAnswerGrowsTheBox)
{
    const QString answer = QStringLiteral("A **blue** window with a yellow bar.");
    service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(answer));
    show(QRectF(100, 100, 200, 100), sampleImage());
    ASSERT_TRUE(QTest::qWaitFor([this] { return overlay->isTextFieldFocused(); }, 10000));

    // Typing enters the text and sends it; the analysis is already running at the next line.
    type(questionField(), QStringLiteral("What is this?"));
    // The analysis has started: inputs are off until it ends.
    EXPECT_TRUE(caseObjects().aiManager().isProcessing());
    EXPECT_FALSE(questionField()->isEnabled());
    EXPECT_EQ(overlay->userQuestion(), QStringLiteral("What is this?"));
    EXPECT_TRUE(child<QWidget>("spinner")->isVisible());
    EXPECT_FALSE(overlay->showActionButtons());
    EXPECT_FALSE(quickAction(QuickAction::summarize)->isEnabled());

    ASSERT_TRUE(waitForAnswer());
    ASSERT_EQ(service.chatRequests().size(), 1);
    EXPECT_EQ(sentPrompt(0), QStringLiteral("What is this?"));
    EXPECT_TRUE(sentImageUrl(0).startsWith(QStringLiteral("data:image/png;base64,")));

    // A one-line answer takes 80, and the answered box adds 160 for its fixed parts, so 80 + 160 =
    // 240.
    const qreal height = CustomOverlayView::calculateResponseHeight(answer);
    EXPECT_EQ(height, 80);
    EXPECT_EQ(overlay->responseHeight(), height);
    EXPECT_EQ(overlay->textBoxHeight(), height + 160);
    EXPECT_TRUE(overlay->userQuestion().isEmpty());
    EXPECT_EQ(answerShown(), answer);
    EXPECT_TRUE(child<MarkdownText>("answerText")->isTextSelectable());
    EXPECT_FALSE(child<QWidget>("questionRow")->isVisible());
    EXPECT_FALSE(child<QuickActionRow>("quickActionRow")->isVisible());
    // The grown box is placed again: 240 high, below the selection, and
    // 520 wide it is kept 20 from the screen's edge.
    EXPECT_EQ(overlay->controlsPosition(), QPointF(270, 200 + 16 + 120));
    // Answered, the box is 520 wide instead of the collapsed 460 and keeps its left edge at the
    // inset.
    EXPECT_EQ(overlay->textBoxFrame(), QRectF(20, 216, 520, 240));

    // The follow-up field and the buttons come in a moment later.
    EXPECT_FALSE(overlay->showFollowUpField());
    ASSERT_TRUE(waitForFollowUpField());
    EXPECT_TRUE(overlay->showResponseButtons());
    EXPECT_TRUE(followUpField()->isVisible());
    EXPECT_TRUE(followUpField()->isEnabled());
    EXPECT_EQ(followUpField()->placeholderText(), QStringLiteral("Ask more about this..."));
    EXPECT_TRUE(child<QWidget>("copyButton")->isVisible());
    EXPECT_TRUE(child<QWidget>("chatButton")->isVisible());
    // A typed question never goes through the owner's quick-action callback.
    EXPECT_EQ(quickActionCallbacks, 0);
}

TEST_F(CustomOverlayViewTest, AQuestionOfSpacesIsSentAsItIsAndAnEmptyOneNotAtAll)
{
    show(QRectF(100, 100, 200, 100), sampleImage());
    // Return on an empty field starts nothing.
    QTest::keyClick(questionField(), Qt::Key_Return);
    EXPECT_FALSE(caseObjects().aiManager().isProcessing());

    // Three spaces are not trimmed away: both the request and the stored question keep them
    // exactly.
    type(questionField(), QStringLiteral("   "));
    ASSERT_TRUE(waitForAnswer());
    ASSERT_EQ(service.chatRequests().size(), 1);
    EXPECT_EQ(sentPrompt(0), QStringLiteral("   "));
    EXPECT_EQ(caseObjects().aiManager().lastResponse()->question, QStringLiteral("   "));
}

TEST_F(CustomOverlayViewTest, WithoutAnImageThePlaceholderShowsAndNothingIsSent)
{
    show(QRectF(50, 50, 650, 300), std::nullopt);
    // With no image, the 650-wide selection is capped to 600 and centred: 50 + (650 − 600) / 2 =
    // 75. The height of 300 is kept.
    EXPECT_EQ(overlay->screenshotFrame(), QRectF(75, 50, 600, 300));
    ASSERT_TRUE(QTest::qWaitFor([this] { return overlay->isTextFieldFocused(); }, 10000));

    type(questionField(), QStringLiteral("What is this?"));
    click(quickAction(QuickAction::summarize));
    // Gives any request that was wrongly started time to reach the fake service before the check
    // that none did.
    QTest::qWait(100);
    EXPECT_FALSE(caseObjects().aiManager().isProcessing());
    EXPECT_TRUE(service.requests().isEmpty());
    // The typed question stays in the field and the field stays usable, since nothing was run.
    EXPECT_EQ(overlay->userQuestion(), QStringLiteral("What is this?"));
    EXPECT_TRUE(questionField()->isEnabled());

    // The placeholder: the window-background colour around the symbol.
    const QImage picture = host->grab().toImage();
    const qreal dpr = picture.devicePixelRatio();
    // (90, 70) lies inside the placeholder frame (75..675 × 50..350). The point is scaled by the
    // grab's device pixel ratio, because the grab is in device pixels.
    EXPECT_EQ(picture.pixelColor(QPoint(90, 70) * dpr).rgb(), Palette::windowBackground().rgb());
}

TEST_F(CustomOverlayViewTest, AQuickActionRunsOnTheImageAndItsAnswerIsShown)
{
    service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("A summary.")));
    show(QRectF(100, 100, 200, 100), sampleImage());

    click(quickAction(QuickAction::summarize));
    EXPECT_TRUE(caseObjects().aiManager().isProcessing());
    // While one action runs, every other quick action is off, not only the one clicked.
    EXPECT_FALSE(quickAction(QuickAction::explain)->isEnabled());
    EXPECT_FALSE(questionField()->isEnabled());

    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(sentPrompt(0), summarizeInstruction);
    EXPECT_EQ(caseObjects().aiManager().lastResponse()->action, QuickAction::summarize);
    EXPECT_EQ(answerShown(), QStringLiteral("A summary."));
    // The one-line summary grows the box to the same 80 + 160 as a typed question's answer.
    EXPECT_EQ(overlay->textBoxHeight(), 240);
    // The overlay runs the action itself; the owner's callback stays unused.
    EXPECT_EQ(quickActionCallbacks, 0);
}

TEST_F(CustomOverlayViewTest, AFollowUpCarriesTheContextAndKeepsItsTextUntilTheAnswerIsIn)
{
    // By the end of this, "What is this?" has been answered with "First answer", and the next
    // reply is queued so that it arrives only later. The prompt check at the end shows both.
    ASSERT_TRUE(answerFirstWithASlowSecondQueued(QStringLiteral("Second answer\nwith\nmore\nlines")));

    followUpField()->setFocus();
    type(followUpField(), QStringLiteral("And the colours?"));
    EXPECT_TRUE(caseObjects().aiManager().isProcessing());
    EXPECT_FALSE(followUpField()->isEnabled());
    EXPECT_EQ(overlay->followUpQuestion(), QStringLiteral("And the colours?"));
    // The previous answer stays while the follow-up runs.
    EXPECT_EQ(answerShown(), QStringLiteral("First answer"));

    ASSERT_TRUE(waitForAnswer());
    // The follow-up is not sent alone: the original question, the answer then shown, and the new
    // question are wrapped in a fixed template.
    EXPECT_EQ(sentPrompt(1),
        QStringLiteral("Previous conversation context:\nOriginal question: What is this?\n"
                       "Previous AI response: First answer\n\nFollow-up question: And the colours?\n\n"
                       "Please answer the follow-up question while considering the previous conversation "
                       "context. Reference specific details from your previous response when relevant."));
    EXPECT_TRUE(overlay->followUpQuestion().isEmpty());
    EXPECT_EQ(answerShown(), QStringLiteral("Second answer\nwith\nmore\nlines"));
    EXPECT_EQ(caseObjects().aiManager().responses().size(), 2);
    const qreal height = CustomOverlayView::calculateResponseHeight(answerShown());
    // Four lines of text take more room than the 80 of a single line.
    EXPECT_GT(height, 80);
    EXPECT_EQ(overlay->textBoxHeight(), height + 160);
    EXPECT_TRUE(overlay->showFollowUpField());
    // Whoever sent the follow-up goes on typing in the same field.
    EXPECT_TRUE(overlay->isFollowUpFocused());
}

TEST_F(CustomOverlayViewTest, CopyPutsTheAnswerAsWrittenOnTheClipboard)
{
    service.enqueue("POST", "/v1/chat/completions",
        FakeReply::chatCompletion(QStringLiteral("# Title\nThe **bold** word")));
    show(QRectF(100, 100, 200, 100), sampleImage());
    type(questionField(), QStringLiteral("What is this?"));
    ASSERT_TRUE(waitForAnswer());
    ASSERT_TRUE(waitForFollowUpField());

    // A known text is placed first, so a Copy that did nothing would leave "before" and fail the
    // check.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    click(child<QWidget>("copyButton"));
    // The answer's markdown source is copied, not the rendered text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("# Title\nThe **bold** word"));
    // Copy leaves the overlay open.
    EXPECT_EQ(closes, 0);
}

TEST_F(CustomOverlayViewTest, AFailureArrivesAsAnAnswerThatShowsAndCopiesLikeAnyOther)
{
    // A default rather than a queued reply, so every chat request gets the 500.
    service.setDefault("POST", "/v1/chat/completions", FakeReply::withStatus(500));
    show(QRectF(100, 100, 200, 100), sampleImage());
    type(questionField(), QStringLiteral("What is this?"));
    ASSERT_TRUE(waitForAnswer());

    const QString error = QStringLiteral("OpenAI server error. Please try again later.");
    EXPECT_EQ(answerShown(), error);
    // The error text sizes the box like any one-line answer: 240.
    EXPECT_EQ(overlay->textBoxHeight(), 240);
    ASSERT_TRUE(waitForFollowUpField());
    click(child<QWidget>("copyButton"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), error);
}

TEST_F(CustomOverlayViewTest, ChatHandsTheImageAndEveryAnswerToTheChatWindowThenCloses)
{
    service.enqueue(
        "POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("First answer")));
    service.enqueue(
        "POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("Second answer")));
    const QImage image = sampleImage();
    show(QRectF(100, 100, 200, 100), image);
    type(questionField(), QStringLiteral("What is this?"));
    ASSERT_TRUE(waitForAnswer());
    ASSERT_TRUE(waitForFollowUpField());
    type(followUpField(), QStringLiteral("More?"));
    ASSERT_TRUE(waitForAnswer());

    ChatWindowManager &chat = caseObjects().chatWindowManager();
    QStringList order;
    QObject listening; // the manager outlives this case
    QObject::connect(
        &chat, &ChatWindowManager::currentScreenshotChanged, &listening, [&] { order.append("screenshot"); });
    QObject::connect(&chat, &ChatWindowManager::isOpenChanged, &listening, [&] { order.append("open"); });
    QObject::connect(host, &QObject::destroyed, [] {});
    // The close count is taken before the click, because earlier steps could have moved it.
    const int closesBefore = closes;
    click(child<QWidget>("chatButton"));

    EXPECT_EQ(closes, closesBefore + 1);
    // The screenshot is set before the window opens, so the chat window opens with the picture
    // already in place.
    EXPECT_EQ(order.first(), QStringLiteral("screenshot"));
    EXPECT_EQ(order.last(), QStringLiteral("open"));
    EXPECT_TRUE(chat.isOpen());
    ASSERT_TRUE(chat.currentScreenshot().has_value());
    EXPECT_EQ(*chat.currentScreenshot(), image);
    QStringList transcript;
    for (const ChatMessage &message : chat.messages())
        transcript.append(
            (message.isUser() ? QStringLiteral("user: ") : QStringLiteral("ai: ")) + message.content());
    // Both exchanges are handed over in order, each question followed by its answer.
    EXPECT_EQ(transcript,
        QStringList({ "user: What is this?", "ai: First answer", "user: More?", "ai: Second answer" }));
}

TEST_F(CustomOverlayViewTest, ChatWaitsForAFollowUpOnItsWaySoThatTheChatShowsItsAnswer)
{
    ASSERT_TRUE(answerFirstWithASlowSecondQueued(QStringLiteral("Second answer")));
    type(followUpField(), QStringLiteral("More?"));
    ASSERT_TRUE(caseObjects().aiManager().isProcessing());

    ChatWindowManager &chat = caseObjects().chatWindowManager();
    click(child<QWidget>("chatButton"));
    // While the follow-up is still running, Chat neither opens the window nor closes the overlay.
    // After the answer, the same button hands over all four messages.
    EXPECT_FALSE(chat.isOpen());
    EXPECT_EQ(closes, 0);

    ASSERT_TRUE(waitForAnswer());
    click(child<QWidget>("chatButton"));
    EXPECT_TRUE(chat.isOpen());
    ASSERT_EQ(chat.messages().size(), 4);
    EXPECT_EQ(chat.messages().last().content(), QStringLiteral("Second answer"));
}

TEST_F(CustomOverlayViewTest, ChatWithoutAnImageHandsNothingOverAndTheOverlayStays)
{
    show(QRectF(100, 100, 200, 100), std::nullopt);
    // A restored answer, as the conversation manager writes it.
    const AIResponse restored { QStringLiteral("Restored"), QDateTime::currentDateTime(), std::nullopt,
        QStringLiteral("Q") };
    // The exchange is seeded straight into the AI manager, so no request is made. Without an
    // image, Chat then has nothing to hand over.
    ExchangeSeed::setResponses(caseObjects().aiManager(), { restored });
    ExchangeSeed::setLastResponse(caseObjects().aiManager(), restored);
    ASSERT_TRUE(waitForFollowUpField());

    click(child<QWidget>("chatButton"));
    EXPECT_FALSE(caseObjects().chatWindowManager().isOpen());
    EXPECT_FALSE(caseObjects().chatWindowManager().currentScreenshot().has_value());
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(host->isVisible());
}

TEST_F(CustomOverlayViewTest, EscapeClosesFromTheFocusedFieldWhileOtherKeysReachIt)
{
    show(QRectF(100, 100, 200, 100), sampleImage());
    ASSERT_TRUE(QTest::qWaitFor([this] { return overlay->isTextFieldFocused(); }, 10000));
    QTest::keyClicks(questionField(), QStringLiteral("ab"));
    EXPECT_EQ(overlay->userQuestion(), QStringLiteral("ab"));
    EXPECT_EQ(closes, 0);

    QTest::keyClick(questionField(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    // Escape closes the overlay but leaves the typed text as it was.
    EXPECT_EQ(overlay->userQuestion(), QStringLiteral("ab"));

    // Once the overlay is gone from the screen, Escape is no longer its.
    ASSERT_FALSE(host->isVisible());
    QWidget other;
    other.show();
    QTest::keyClick(&other, Qt::Key_Escape);
    // Escape sent to another window does not raise the count.
    EXPECT_EQ(closes, 1);
}

TEST_F(CustomOverlayViewTest, AClickOnTheBackdropClosesButNotOnTheImageOrTheBox)
{
    show(QRectF(100, 100, 200, 100), sampleImage());
    // (150, 150) lies inside the image frame (100..300 × 100..200). (5, 26) lies in the box's left
    // padding at half its 52 height.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(150, 150)); // the image
    QTest::mouseClick(child<QWidget>("textBox"), Qt::LeftButton, {}, QPoint(5, 26));
    EXPECT_EQ(closes, 0);
    // (700, 500) is outside both the image and the box: bare backdrop.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(700, 500));
    EXPECT_EQ(closes, 1);
}

TEST_F(CustomOverlayViewTest, OnlyAClickClosesFromTheBackdropNotADragThatStartsThere)
{
    show(QRectF(100, 100, 200, 100), sampleImage());
    const int dragDistance = QGuiApplication::styleHints()->startDragDistance();
    const QPoint backdrop(700, 600);
    const QPoint onTheBox = child<QWidget>("textBox")->geometry().center();
    // The pointer's moves go to the overlay, which took the press.
    const auto pressMoveRelease = [this](QPoint press, const QList<QPoint> &moves) {
        QTest::mousePress(overlay, Qt::LeftButton, {}, press);
        for (const QPoint &move : moves)
            QTest::mouseMove(overlay, move);
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, moves.isEmpty() ? press : moves.last());
    };

    // The release is on the box, far from the press, so the gesture is a drag.
    pressMoveRelease(backdrop, { QPoint(500, 400), onTheBox });
    EXPECT_EQ(closes, 0) << "a long drag let go on the box";
    // Going past the drag distance makes it a drag, even when the release comes back to the press
    // point.
    pressMoveRelease(backdrop, { backdrop + QPoint(dragDistance + 5, 0), backdrop });
    EXPECT_EQ(closes, 0) << "dragged away and back";
    // A move of exactly the drag distance already counts as a drag. With a distance of 10, a
    // 10-pixel move keeps the overlay, while the 9 of the next step closes it.
    pressMoveRelease(backdrop, { backdrop + QPoint(0, dragDistance) });
    EXPECT_EQ(closes, 0) << "let go just at the drag distance";
    pressMoveRelease(backdrop, { backdrop + QPoint(dragDistance - 1, 0) });
    EXPECT_EQ(closes, 1) << "a click that trembled less than the drag distance";
}

TEST_F(CustomOverlayViewTest, AnotherWindowTakingTheKeyboardClosesTheOverlayButAPopupDoesNot)
{
    show(QRectF(100, 100, 200, 100), sampleImage());
    // The overlay has to hold the keyboard first, or the popup's taking and returning it would
    // prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.data()));

    // A menu takes the keyboard for a moment and hands it back.
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.popup(QPoint(400, 400));
    ASSERT_TRUE(QTest::qWaitFor([&menu] { return QGuiApplication::focusWindow() == menu.windowHandle(); }));
    menu.close();
    host->activateWindow(); // as the window system hands it back
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.data()));
    // Leaves time for any close that would follow the popup's brief activation.
    QTest::qWait(500);
    EXPECT_EQ(closes, 0);

    // A window of ours opens (Settings, say): hidden under the overlay, it
    // would take the keys unseen.
    QWidget other;
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    // Activating an ordinary window closes the overlay exactly once, and that window keeps the
    // keyboard.
    EXPECT_TRUE(QTest::qWaitFor([this] { return closes == 1; }));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(closes, 1);
}

TEST_F(CustomOverlayViewTest, OnASmallScreenTheAnsweredBoxStandsBesideItsImageNotOverIt)
{
    // 800 × 800: 230 free above and below the image, 180 on either side.
    // The answered box, 240 high, fits in neither; lowered to an answer area
    // of 230 - 16 - 160 = 54 it goes below.
    service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("An answer.")));
    // The selection spans 200..600 × 250..550. That leaves 250 − 20 = 230 above, 800 − 20 − 550 =
    // 230 below, and 200 − 20 = 180 on each side.
    show(QRectF(200, 250, 400, 300), sampleImage(QSize(400, 300)));
    type(questionField(), QStringLiteral("What is this?"));
    ASSERT_TRUE(waitForAnswer());
    ASSERT_TRUE(waitForFollowUpField());

    EXPECT_EQ(overlay->responseHeight(), 54);
    EXPECT_EQ(overlay->textBoxHeight(), 54 + 160);
    const QRectF box = overlay->textBoxFrame();
    EXPECT_FALSE(box.intersects(overlay->screenshotFrame())) << "the box covers its image";
    // Below the image: 550 + 16 = 566.
    EXPECT_EQ(box.top(), 550 + 16);
    // The whole box stays within the screen's 20-pixel inset.
    EXPECT_TRUE(QRectF(20, 20, 760, 760).contains(box));
    // The answer scrolls in what is left of it.
    EXPECT_EQ(child<QWidget>("answerScroll")->height(), 54);
}

TEST_F(CustomOverlayViewTest, AnAnswerKeepsTheBoxsPaddingOnBothSidesWhicheverWayItsTextRuns)
{
    // Long enough to scroll: the bar shows beside the answer.
    const QString leftToRight = QStringLiteral("Hello world, this is a long answer. ").repeated(40);
    // Right-to-left text starts at the right edge, so its ink shows where the right padding ends.
    // The left-to-right text shows the left padding.
    const QString rightToLeft = QStringLiteral("שלום עולם, זו תשובה ארוכה מאוד. ").repeated(40);
    // Where the answer's ink lies across the box, and where its bar is.
    struct Ink
    {
        int left = -1;
        int right = -1;
        QRect bar;
    };
    const auto inkOf = [this](const QString &answer) {
        service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(answer));
        show(QRectF(100, 100, 200, 100), sampleImage());
        type(questionField(), QStringLiteral("What is this?"));
        Ink ink;
        if (!waitForAnswer() || !waitForFollowUpField())
            return ink;
        QWidget *box = child<QWidget>("textBox");
        QWidget *area = child<QWidget>("answerScroll");
        QWidget *bar = child<QWidget>("answerScrollBar");
        // With no scroll bar, the -1 values are returned and the assertions below fail.
        if (!bar)
            return ink;
        EXPECT_TRUE(QTest::qWaitFor([bar] { return bar->isVisible(); }));
        ink.bar = bar->geometry().translated(bar->parentWidget()->mapTo(box, QPoint()));
        const QImage picture = box->grab().toImage();
        const qreal ratio = picture.devicePixelRatio();
        const QRect rows(area->mapTo(box, QPoint()), area->size());
        for (int y = rows.top(); y <= rows.bottom(); ++y) {
            // Only columns left of the bar are scanned, so the bar's own dark pixels do not count
            // as text.
            for (int x = 0; x < ink.bar.left(); ++x) {
                // The text is dark on the light box.
                if (picture.pixelColor(QPoint(x, y) * ratio).lightness() < 100) {
                    // Keeps the leftmost and rightmost dark columns seen across every row of the
                    // answer area.
                    ink.left = ink.left < 0 ? x : qMin(ink.left, x);
                    ink.right = qMax(ink.right, x);
                }
            }
        }
        // Clears the overlay and the exchange so that the second call starts as the first did.
        delete host;
        ExchangeSeed::reset(caseObjects().aiManager());
        return ink;
    };

    const Ink ltr = inkOf(leftToRight);
    const Ink rtl = inkOf(rightToLeft);
    ASSERT_GE(ltr.left, 0);
    ASSERT_GE(rtl.right, 0);
    const int boxWidth = 520;
    const int leftMargin = ltr.left;
    // The right margin is counted from the box's last column. If the ink ends at column 497, the
    // margin is 520 − 1 − 497 = 22.
    const int rightMargin = boxWidth - 1 - rtl.right;
    // The same padding on both sides, give or take a glyph's bearing.
    EXPECT_GE(leftMargin, 20);
    EXPECT_NEAR(rightMargin, leftMargin, 3);
    // The bar stands clear of the text, in the padding.
    EXPECT_GE(rtl.bar.left() - rtl.right, 4);
    EXPECT_LE(rtl.bar.right(), boxWidth - 1);
}

TEST_F(CustomOverlayViewTest, TheLastHoverEventOfTheResponseButtonsDecidesWhichIsHovered)
{
    service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("Answer")));
    show(QRectF(100, 100, 200, 100), sampleImage());
    type(questionField(), QStringLiteral("What is this?"));
    ASSERT_TRUE(waitForAnswer());
    ASSERT_TRUE(waitForFollowUpField());
    QWidget *copy = child<QWidget>("copyButton");
    QWidget *chat = child<QWidget>("chatButton");

    pointerEnters(copy);
    EXPECT_EQ(overlay->hoveredResponseButton(), QStringLiteral("copy"));
    pointerLeaves(copy);
    pointerEnters(chat);
    EXPECT_EQ(overlay->hoveredResponseButton(), QStringLiteral("chat"));
    pointerLeaves(chat);
    EXPECT_EQ(overlay->hoveredResponseButton(), std::nullopt);

    // Entering Chat before leaving Copy still ends with nothing hovered: the last event, Copy's
    // leave, clears the state, although the pointer is on Chat.
    pointerEnters(copy);
    pointerEnters(chat);
    pointerLeaves(copy);
    EXPECT_EQ(overlay->hoveredResponseButton(), std::nullopt);
}

TEST_F(CustomOverlayViewTest, HoveringAQuickActionMarksItAndWidensItToTheRight)
{
    show(QRectF(100, 100, 200, 100), sampleImage());
    QAbstractButton *explain = quickAction(QuickAction::explain);
    const QRectF boxBefore = overlay->textBoxFrame();
    pointerEnters(explain);
    EXPECT_EQ(overlay->hoveredAction(), QuickAction::explain);
    // Delivers the posted layout events so the widened width can be read at once.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(explain->width(), 160);
    // The text box stays where it is; the row grows away from it, and no
    // further than the screen's inset.
    EXPECT_EQ(overlay->textBoxFrame(), boxBefore);
    // Even widened, the row's right edge stays at or inside the 780 inset.
    EXPECT_LE(child<QuickActionRow>("quickActionRow")->geometry().right() + 1, 780);
    pointerLeaves(explain);
    EXPECT_EQ(overlay->hoveredAction(), std::nullopt);
}

TEST_F(CustomOverlayViewTest, TheColourBandRunsOverTheImageWhileAnAnalysisRuns)
{
    FakeReply slow = FakeReply::chatCompletion(QStringLiteral("Answer"));
    // The delay keeps the analysis running long enough for the band to be seen moving.
    slow.delay = 600ms;
    service.enqueue("POST", "/v1/chat/completions", slow);
    show(QRectF(100, 100, 200, 100), sampleImage());
    EXPECT_EQ(overlay->gradientOffset(), 0);

    // The image region before any analysis, kept to compare against during and after it.
    const QImage idle = host->grab(QRect(100, 100, 200, 100)).toImage();
    type(questionField(), QStringLiteral("What is this?"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return overlay->gradientOffset() > 0.05; }, 10000));
    EXPECT_NE(host->grab(QRect(100, 100, 200, 100)).toImage(), idle);

    ASSERT_TRUE(waitForAnswer());
    // Once answered, the band stops and the image looks exactly as it did before.
    EXPECT_EQ(overlay->gradientOffset(), 0);
    EXPECT_EQ(host->grab(QRect(100, 100, 200, 100)).toImage(), idle);
}

TEST_F(CustomOverlayViewTest, ResettingTheClientBringsBackTheQuestionFieldAndKeepsTheSize)
{
    service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("Answer")));
    show(QRectF(100, 100, 200, 100), sampleImage());
    type(questionField(), QStringLiteral("What is this?"));
    ASSERT_TRUE(waitForAnswer());

    // The reset takes the answer away, and the question row comes back.
    ExchangeSeed::reset(caseObjects().aiManager());
    EXPECT_TRUE(child<QWidget>("questionRow")->isVisible());
    EXPECT_FALSE(child<QWidget>("answerPane")->isVisible());
    // The box keeps its answered height of 240 and does not shrink back to 52.
    EXPECT_EQ(overlay->textBoxHeight(), 240);
}

TEST_F(CustomOverlayViewTest, ClicksInTheOverlayNeverTakeTheKeyboardFromTheFieldsUnlessOnAField)
{
    service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("Answer")));
    show(QRectF(100, 100, 200, 100), sampleImage());
    ASSERT_TRUE(QTest::qWaitFor([this] { return overlay->isTextFieldFocused(); }, 10000));
    QWidget *box = child<QWidget>("textBox");
    // A click through the window system, then keys typed wherever the
    // keyboard is.
    const auto clickThenType = [this](QWidget *target, QPoint at, const QString &text) {
        // The click goes through the window handle, so it takes the same path a real click does,
        // focus handling included. The key clicks then go to whichever widget holds the keyboard.
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, target->mapTo(host.data(), at));
        QTest::keyClicks(nullptr, text);
    };

    // The question pill's padding and its magnifier belong to the field; the
    // image is elsewhere.
    clickThenType(box, QPoint(4, 26), QStringLiteral("a"));
    clickThenType(box, QPoint(29, 26), QStringLiteral("b"));
    clickThenType(overlay, QPoint(150, 150), QStringLiteral("c"));
    // All three letters land in the question field, so none of the clicks moved the keyboard
    // elsewhere.
    EXPECT_EQ(overlay->userQuestion(), QStringLiteral("abc"));
    EXPECT_EQ(closes, 0);

    QTest::keyClick(questionField(), Qt::Key_Return);
    ASSERT_TRUE(waitForAnswer());
    ASSERT_TRUE(waitForFollowUpField());
    // The follow-up pill around the field takes the keyboard to it; the box's
    // background, the answer, a pill and the image leave it there.
    QWidget *pill = followUpField()->parentWidget();
    // Two points in the follow-up pill's padding, at its vertical middle.
    clickThenType(pill, QPoint(6, pill->height() / 2), QStringLiteral("d"));
    clickThenType(pill, QPoint(24, pill->height() / 2), QStringLiteral("e"));
    // Near the box's top-right corner, clear of the controls: the box's bare background.
    clickThenType(box, QPoint(box->width() - 30, 30), QStringLiteral("f"));
    clickThenType(child<QWidget>("answerScroll"), QPoint(300, 5), QStringLiteral("g"));
    clickThenType(child<QWidget>("copyButton"), QPoint(20, 20), QStringLiteral("h"));
    clickThenType(overlay, QPoint(150, 150), QStringLiteral("i"));
    // Every letter reached the follow-up field, whichever of the six places was clicked.
    EXPECT_EQ(overlay->followUpQuestion(), QStringLiteral("defghi"));
    EXPECT_TRUE(overlay->isFollowUpFocused());
    EXPECT_EQ(closes, 0);
}

TEST_F(CustomOverlayViewTest, KeysTypedAfterTheFirstAnswerGoToTheFollowUpField)
{
    // Asked by typing, and by a quick action with the question field focused.
    for (const bool byQuickAction : { false, true }) {
        SCOPED_TRACE(byQuickAction ? "quick action" : "question");
        service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("Answer")));
        show(QRectF(100, 100, 200, 100), sampleImage());
        // Shorter wait than elsewhere; the field takes focus shortly after the show in both
        // passes.
        ASSERT_TRUE(QTest::qWaitFor([this] { return overlay->isTextFieldFocused(); }, 1000));
        if (byQuickAction)
            click(quickAction(QuickAction::summarize));
        else
            type(questionField(), QStringLiteral("What is this?"));
        ASSERT_TRUE(waitForAnswer());
        ASSERT_TRUE(waitForFollowUpField());

        // Whether the question was typed or a quick action was clicked, the keyboard ends in the
        // follow-up field.
        EXPECT_TRUE(QTest::qWaitFor([this] { return overlay->isFollowUpFocused(); }, 1000));
        QTest::keyClicks(nullptr, QStringLiteral("and more?"));
        EXPECT_EQ(overlay->followUpQuestion(), QStringLiteral("and more?"));
        // Clears the overlay and the exchange so the second pass starts as the first did.
        delete host;
        ExchangeSeed::reset(caseObjects().aiManager());
    }
}

// Tab goes round what can be used: the question field and the quick
// actions, then, answered, the follow-up field, Copy and Chat; each stop
// shows the focus ring, and Space or Return presses a button.
TEST_F(CustomOverlayViewTest, TabReachesEveryControlAndTheKeysPressThem)
{
    service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("**Answer**")));
    show(QRectF(100, 100, 200, 100), sampleImage());
    ASSERT_TRUE(QTest::qWaitFor([this] { return overlay->isTextFieldFocused(); }, 1000));
    const auto tab = [](Qt::Key key = Qt::Key_Tab) {
        // Backtab is sent with Shift held, as a keyboard produces it.
        QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        return QApplication::focusWidget();
    };
    const auto ringAround = [](const QWidget *control) {
        const FocusRing *ring = caseObjects().focusRings().shownRing();
        return ring && ring->control() == control;
    };
    EXPECT_FALSE(caseObjects().focusRings().shownRing()) << "the field shows its text cursor";
    // Forward from the question field, the focus visits the quick actions in allCases order, with
    // a ring on each.
    for (const QuickAction action : QuickActions::allCases) {
        EXPECT_EQ(tab(), quickAction(action)) << QuickActions::rawValue(action).toStdString();
        EXPECT_TRUE(ringAround(quickAction(action)));
    }
    EXPECT_EQ(tab(), questionField());
    // Back from the question field lands on identify, so identify is the last quick action in the
    // round. A second Backtab lands on explain, the one before it.
    EXPECT_EQ(tab(Qt::Key_Backtab), quickAction(QuickAction::identify));
    tab(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), quickAction(QuickAction::explain));

    // Space on a quick action runs it, as a click does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitForAnswer());
    ASSERT_EQ(service.chatRequests().size(), 1);
    EXPECT_EQ(caseObjects().aiManager().lastResponse()->action, QuickAction::explain);
    ASSERT_TRUE(waitForFollowUpField());

    // Answered: the keyboard goes on in the follow-up field, then Copy and
    // Chat, round again.
    QWidget *copy = overlay->findChild<QWidget *>(QStringLiteral("copyButton"));
    QWidget *chat = overlay->findChild<QWidget *>(QStringLiteral("chatButton"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return overlay->isFollowUpFocused(); }, 2000));
    EXPECT_EQ(tab(), copy);
    EXPECT_TRUE(ringAround(copy));
    EXPECT_EQ(tab(), chat);
    EXPECT_TRUE(ringAround(chat));
    EXPECT_EQ(tab(), followUpField());
    EXPECT_EQ(tab(Qt::Key_Backtab), chat);
    tab(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), copy);
    // Emptied first, so only the Return on Copy can produce the expected text.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(copy, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return QGuiApplication::clipboard()->text() == QStringLiteral("**Answer**"); }, 2000));
}

TEST_F(CustomOverlayViewTest, TheBoxAndThePillsHideWhateverTheScreenShowsBehindThem)
{
    // The same overlay over a black and over a white screen: what lies
    // behind may tint the box and the pills but never show through them
    // enough to read (a few levels at most).
    const auto look = [this](const QColor &screen) {
        // Each look builds a new host over a plain screen image of one colour, with the same
        // selection and no-op callbacks.
        delete host;
        QImage plain(QGuiApplication::primaryScreen()->size(), QImage::Format_RGB32);
        plain.fill(screen);
        host = new OverlayHost(plain);
        overlay = new CustomOverlayView(caseObjects().currentConversation(), caseObjects().chatWindowManager(),
            QRectF(100, 100, 200, 100), sampleImage(),
            [](QuickAction) {}, [] {});
        host->setOverlay(overlay);
        host->show();
        return host->grab().toImage();
    };
    const QImage overBlack = look(Qt::black);
    // Sample points in the box near its top-right corner and in the first pill. They are taken
    // from the layout over black and reused for white, since the geometry is the same.
    const QPoint inBox = child<QWidget>("textBox")->geometry().topRight() + QPoint(-30, 26);
    const QPoint inPill = child<QuickActionRow>("quickActionRow")->geometry().topLeft() + QPoint(22, 4);
    const QImage overWhite = look(Qt::white);
    const qreal ratio = overBlack.devicePixelRatio();
    for (const QPoint &point : { inBox, inPill }) {
        const QColor black = overBlack.pixelColor(point * ratio);
        const QColor white = overWhite.pixelColor(point * ratio);
        // Lightness may differ by at most 6 levels between the two backgrounds.
        EXPECT_LE(white.lightness() - black.lightness(), 6) << point.x() << "," << point.y();
        // The material stays light over the black screen too.
        EXPECT_GT(black.lightness(), 200) << "still the light material";
    }
}

TEST_F(CustomOverlayViewTest, BesideTheSelectionTheGroupLeavesItUncovered)
{
    // No room above or below; 682 to the right is just room for the group
    // as it is drawn (460 + 12 + 194) and the 16 gap.
    const QRectF selection(30, 40, 68, 720);
    show(selection, sampleImage(QSize(68, 720)));
    const QRectF box = overlay->textBoxFrame();
    // The selection's right edge is 30 + 68 = 98, so the box starts at 98 + 16 = 114.
    EXPECT_EQ(box.left(), selection.right() + 16);
    // The group is centred on the selection's vertical centre: 40 + 720 / 2 = 400.
    EXPECT_EQ(box.center().y(), selection.center().y());
    const QRect row = child<QuickActionRow>("quickActionRow")->geometry();
    // 114 + 460 + 12 + 194 = 780: the row ends exactly at the inset.
    EXPECT_LE(row.right() + 1, 780);
}
