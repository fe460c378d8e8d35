/*
 * Tests ChatWindowManager through the shared ChatFixture. The cases cover opening with a history
 * of answers, every way of closing, the delayed teardown after a close, answers that arrive late,
 * and the hand-over from the capture overlay. The manager, the conversation store and the AI
 * client all come from caseObjects(). Saving is therefore observed through the store's
 * conversation count and through log lines, while the fixture's service returns delayed replies.
 * The fixture's open, send, transcript and waitForWindowGone helpers drive the window, and
 * startOver is called between loop iterations.
 */
#include "ChatFixture.h"
#include "ai/ExchangeSeed.h"
#include "app/CaseObjects.h"
#include "capture/CustomOverlayView.h"
#include "capture/ScreenshotManager.h"

#include <QSignalSpy>
#include <QWindow>

namespace {

// A fixed UTC time serves as the default answer timestamp, so timestamps compare exactly.
const QDateTime first(QDate(2024, 3, 15), QTime(9, 0), Qt::UTC);

// Builds an answer without a quick action; its question becomes the user line shown before it.
AIResponse answer(const QString &question, const QString &content, const QDateTime &when = first)
{
    return AIResponse { content, when, std::nullopt, question };
}

// The number of conversations in the store, used to see whether a close saved one.
qsizetype savedCount()
{
    return caseObjects().conversationManager().conversations().size();
}

} // namespace

using ChatWindowManagerTest = ChatFixture;

TEST(ChatMessageTest, MessagesAreEqualOnlyByIdentity)
{
    const QDateTime when = QDateTime::currentDateTimeUtc();
    // Messages compare by identity: two built from the same text, role and time are unequal, while
    // a copy equals its original.
    const ChatMessage message(QStringLiteral("same"), true, when);
    const ChatMessage twin(QStringLiteral("same"), true, when);
    const ChatMessage copy = message;
    EXPECT_FALSE(message == twin);
    EXPECT_TRUE(message == copy);
}

TEST_F(ChatWindowManagerTest, OpensWithTwoLinesPerAnswerInOneWindow)
{
    ChatWindowManager &manager = caseObjects().chatWindowManager();
    QStringList order;
    QObject context;
    // Records the order of the three change signals. The connections end with context at the end
    // of the test.
    QObject::connect(
        &manager, &ChatWindowManager::currentScreenshotChanged, &context, [&] { order << "screenshot"; });
    QObject::connect(&manager, &ChatWindowManager::messagesChanged, &context, [&] { order << "messages"; });
    QObject::connect(&manager, &ChatWindowManager::isOpenChanged, &context, [&] { order << "isOpen"; });
    const QDateTime second = first.addSecs(60);
    const QImage picture = image(1);

    // Each answer becomes a user line followed by an AI line. The quick-action answer shows its
    // question text, and an empty question still yields an empty user line.
    manager.openChatWindowWithHistory(picture,
        { AIResponse { QStringLiteral("A cat."), first, QuickAction::identify, QStringLiteral("Identify") },
            answer(QStringLiteral("Colour?"), QStringLiteral("Grey."), second),
            answer(QString(), QStringLiteral("Error text"), second) });

    // The screenshot is set before the messages, and isOpen changes last.
    EXPECT_EQ(order, QStringList({ "screenshot", "messages", "isOpen" }));
    EXPECT_TRUE(manager.isOpen());
    EXPECT_FALSE(manager.isProcessing());
    EXPECT_EQ(manager.currentScreenshot(), picture);
    EXPECT_EQ(transcript(),
        QStringList({ "user:Identify", "ai:A cat.", "user:Colour?", "ai:Grey.", "user:", "ai:Error text" }));
    // Timestamps are kept per answer: message 0 carries first, and message 3 ("Grey.") carries
    // second.
    EXPECT_EQ(manager.messages().at(0).timestamp(), first);
    EXPECT_EQ(manager.messages().at(3).timestamp(), second);

    QWidget *window = manager.chatWindow();
    ASSERT_NE(qobject_cast<ChatWindowView *>(window), nullptr);
    // It asks for 1200 × 800; the test screen of 800 × 800 leaves it what
    // fits with the frame around it.
    ASSERT_NE(window->windowHandle(), nullptr);
    // shrunkBy subtracts the frame margins from each side, so the window plus its frame fills the
    // whole screen.
    EXPECT_EQ(window->size(), QSize(800, 800).shrunkBy(window->windowHandle()->frameMargins()));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pexilo Chat"));
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor::fromRgbF(0.96f, 0.96f, 0.97f));
    EXPECT_TRUE(window->isVisible());

    // Opening again replaces the transcript and the window; no answers
    // give an empty transcript beside the image.
    QPointer<QWidget> old = window;
    manager.openChatWindowWithHistory(picture, {});
    EXPECT_TRUE(manager.messages().isEmpty());
    EXPECT_NE(manager.chatWindow(), old.data());
    // Delivering the posted deferred deletes removes the old window, so the QPointer turning null
    // shows it was deleted, not just hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(manager.currentScreenshot(), picture);

    // A single question and answer gives a two-line transcript.
    manager.openChatWindow(picture, QStringLiteral("Hi"), QStringLiteral("Hello"));
    EXPECT_EQ(transcript(), QStringList({ "user:Hi", "ai:Hello" }));
}

// Every way of closing (Ctrl+W, Escape, the close button and the title bar)
// saves once and resets the AI client at once; the window goes 0.1 s later
// with the transcript and the image.
TEST_F(ChatWindowManagerTest, EveryCloseSavesOnceResetsAndTakesTheWindowDown)
{
    using Close = std::function<void(ChatWindowView *)>;
    // Each entry names one close path and performs it on the view; the loop opens a fresh window
    // for each.
    const QList<std::pair<const char *, Close>> closes {
        { "Ctrl+W",
            [](ChatWindowView *view) {
                QTest::keyClick(view->chatPanel()->inputField(), Qt::Key_W, Qt::ControlModifier);
            } },
        { "Escape",
            [](ChatWindowView *view) { QTest::keyClick(view->chatPanel()->inputField(), Qt::Key_Escape); } },
        { "close button",
            [](ChatWindowView *view) {
                QTest::mouseClick(view->screenshotPanel()->closeButton(), Qt::LeftButton);
            } },
        // What the window manager's close request does to the window.
        { "title bar", [](ChatWindowView *view) { view->close(); } },
    };
    for (const auto &[name, close] : closes) {
        SCOPED_TRACE(name);
        ChatWindowView *chat = open({ answer(QStringLiteral("What is it?"), QStringLiteral("A chart.")) });
        ASSERT_NE(chat, nullptr);
        QPointer<QWidget> window = chat;
        const qsizetype before = savedCount();
        // Clearing the log lets the counts below see only what this close wrote.
        log.clear();

        close(chat);
        // A second request before the window has gone changes nothing.
        if (window)
            window->close();
        caseObjects().chatWindowManager().closeWindow();

        // Exactly one new conversation, holding the single exchange as two messages.
        EXPECT_EQ(savedCount(), before + 1);
        EXPECT_EQ(caseObjects().conversationManager().conversations().first().messages().size(), 2);
        EXPECT_EQ(log.lines().count(QStringLiteral("💬 Chat window closed and conversation saved")), 1);
        EXPECT_EQ(log.lines().count(QStringLiteral("🔄 AI Manager reset - cleared all responses")), 1);
        EXPECT_TRUE(caseObjects().aiManager().responses().isEmpty());
        EXPECT_FALSE(caseObjects().chatWindowManager().isOpen());
        // The transcript and screenshot are cleared only once the window has gone.
        ASSERT_TRUE(waitForWindowGone());
        EXPECT_TRUE(caseObjects().chatWindowManager().messages().isEmpty());
        EXPECT_FALSE(caseObjects().chatWindowManager().currentScreenshot().has_value());
    }

    // A close after the window has gone finds nothing more to save.
    log.clear();
    const qsizetype before = savedCount();
    // With the window gone and the AI client already reset, the manager finds no responses and
    // logs that instead of saving.
    caseObjects().chatWindowManager().closeWindow();
    EXPECT_EQ(savedCount(), before);
    EXPECT_TRUE(log.contains(QStringLiteral("💾 No AI responses to save")));
}

// An open within 0.1 s of a close cancels the pending step: the new window
// stays with its transcript and image.
TEST_F(ChatWindowManagerTest, AnOpenRightAfterACloseKeepsTheNewWindow)
{
    open({ answer(QStringLiteral("old"), QStringLiteral("old answer")) });
    ChatWindowManager &manager = caseObjects().chatWindowManager();
    // The close schedules the teardown for 0.1 s later; the open that follows at once must cancel
    // it.
    manager.closeWindow();
    const QImage second = image(7);
    manager.openChatWindowWithHistory(
        second, { answer(QStringLiteral("new"), QStringLiteral("new answer")) });
    QWidget *window = manager.chatWindow();

    // 300 ms is well past the 0.1 s delay, so an uncancelled teardown would already have run.
    QTest::qWait(300);
    EXPECT_EQ(manager.chatWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(manager.isOpen());
    EXPECT_EQ(transcript(), QStringList({ "user:new", "ai:new answer" }));
    EXPECT_EQ(manager.currentScreenshot(), second);
}

// An answer that arrives after the chat closed, opened anew (with or
// without a close first) or moved to another saved conversation is not
// added to the transcript shown then, nor to the AI client's answers that
// the next close saves; the chat stops waiting for it at once.
TEST_F(ChatWindowManagerTest, ALateAnswerIsDroppedAfterACloseOrAReopen)
{
    // Five ways the chat moves on while an answer is pending. DeleteShown opens an empty chat,
    // loads the saved conversation into it, and deletes that conversation while the request is in
    // flight.
    enum class MoveOn { Close, CloseAndReopen, Reopen, OpenSaved, DeleteShown };
    ConversationManager &store = caseObjects().conversationManager();
    // Saves one conversation up front so that OpenSaved and DeleteShown have one to load.
    caseObjects().currentConversation().start(image(3));
    ExchangeSeed::setResponses(caseObjects().aiManager(), { answer(QStringLiteral("saved q"), QStringLiteral("saved a")) });
    store.saveCurrentConversation();
    const Conversation saved = store.conversations().first();
    startOver();

    for (const MoveOn moveOn :
        { MoveOn::Close, MoveOn::CloseAndReopen, MoveOn::Reopen, MoveOn::OpenSaved, MoveOn::DeleteShown }) {
        SCOPED_TRACE(int(moveOn));
        // The service answers the next chat request after 600 ms, leaving time to move on before
        // the reply arrives.
        service.enqueue("POST", "/v1/chat/completions", [] {
            FakeReply reply = FakeReply::chatCompletion(QStringLiteral("Too late."));
            reply.delay = std::chrono::milliseconds(600);
            return reply;
        }());
        if (moveOn == MoveOn::DeleteShown) {
            open();
            store.loadConversation(saved);
        } else {
            open({ answer(QStringLiteral("q"), QStringLiteral("a")) });
        }
        const qsizetype requests = service.chatRequests().size();
        send(QStringLiteral("Anything else?"));
        ASSERT_TRUE(caseObjects().chatWindowManager().isProcessing());
        // Waits until the request has reached the service, so the move happens while it is in
        // flight.
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.chatRequests().size() == requests + 1; }, 5000));

        // The transcript expected once the late reply has arrived; it stays empty for Close and
        // DeleteShown.
        QStringList expected;
        switch (moveOn) {
        case MoveOn::Close:
            caseObjects().chatWindowManager().closeWindow();
            break;
        case MoveOn::CloseAndReopen:
            caseObjects().chatWindowManager().closeWindow();
            open({ answer(QStringLiteral("next"), QStringLiteral("screenshot")) });
            expected = QStringList({ "user:next", "ai:screenshot" });
            break;
        case MoveOn::Reopen:
            open({ answer(QStringLiteral("next"), QStringLiteral("screenshot")) });
            expected = QStringList({ "user:next", "ai:screenshot" });
            break;
        case MoveOn::OpenSaved:
            store.loadConversation(saved);
            expected = QStringList({ "user:saved q", "ai:saved a" });
            break;
        case MoveOn::DeleteShown:
            store.deleteConversation(saved);
            break;
        }
        // Processing must stop at once, in both the window manager and the AI client, before the
        // reply arrives.
        EXPECT_FALSE(caseObjects().chatWindowManager().isProcessing());
        EXPECT_FALSE(caseObjects().aiManager().isProcessing());
        const QList<AIResponse> answersBefore = caseObjects().aiManager().responses();

        // The answer comes back to the AI client, which drops it too.
        QTest::qWait(1200);
        // Still only the one request; the late reply leads to no further request.
        EXPECT_EQ(service.chatRequests().size(), requests + 1);
        EXPECT_FALSE(caseObjects().chatWindowManager().isProcessing());
        EXPECT_EQ(transcript(), expected);
        // The AI client's answers are unchanged, so the next close cannot save the late reply.
        EXPECT_EQ(caseObjects().aiManager().responses().size(), answersBefore.size());
        if (moveOn == MoveOn::OpenSaved) {
            // Closing stores nothing new in the saved conversation.
            caseObjects().chatWindowManager().closeWindow();
            // Finds the saved conversation by id; it must still hold its original two messages.
            const auto kept = std::find_if(store.conversations().cbegin(), store.conversations().cend(),
                [&saved](const Conversation &conversation) { return conversation.id() == saved.id(); });
            ASSERT_NE(kept, store.conversations().cend());
            EXPECT_EQ(kept->messages().size(), 2);
        }
        startOver();
    }
}

TEST_F(ChatWindowManagerTest, ClosingWithoutAnswersOrWhileViewingStoresNothingButCloses)
{
    // Opening with no answers shows the chat but gives the AI client nothing to save.
    open();
    const qsizetype before = savedCount();
    caseObjects().chatWindowManager().closeWindow();
    EXPECT_EQ(savedCount(), before);
    EXPECT_TRUE(log.contains(QStringLiteral("💾 No AI responses to save")));
    ASSERT_TRUE(waitForWindowGone());
}

// The overlay's Chat hands the exchange over: nothing is saved and the AI
// client keeps its answers until the chat window closes, which saves them
// all as one conversation.
TEST_F(ChatWindowManagerTest, TheOverlaysChatHandsTheConversationOverWithoutSavingIt)
{
    ScreenshotManager &capture = caseObjects().screenshotManager();
    // Shows an overlay over a test image and seeds the AI client with one answer, standing for the
    // overlay's exchange.
    capture.setScreenshotImage(image(3));
    capture.showOverlay();
    ExchangeSeed::setResponses(caseObjects().aiManager(), { answer(QStringLiteral("What is it?"), QStringLiteral("A chart.")) });
    ASSERT_TRUE(capture.isShowingOverlay());
    CustomOverlayView *overlay = nullptr;
    // Looks for the overlay view among the top-level widgets; if more than one matches, the last
    // one wins.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *found = window->findChild<CustomOverlayView *>())
            overlay = found;
    ASSERT_NE(overlay, nullptr);
    const qsizetype before = savedCount();

    // Handing the last answer over closes the overlay without saving and leaves the AI client's
    // answers in place for the chat.
    overlay->openChatWindow(caseObjects().aiManager().responses().last());

    EXPECT_FALSE(capture.isShowingOverlay());
    EXPECT_EQ(savedCount(), before);
    EXPECT_EQ(caseObjects().aiManager().responses().size(), 1);
    EXPECT_TRUE(
        log.contains(QStringLiteral("📸 Overlay closed; the conversation goes on in the chat window")));
    EXPECT_EQ(transcript(), QStringList({ "user:What is it?", "ai:A chart." }));

    // Only the chat window's close saves: one conversation of two messages.
    caseObjects().chatWindowManager().closeWindow();
    EXPECT_EQ(savedCount(), before + 1);
    EXPECT_EQ(caseObjects().conversationManager().conversations().first().messages().size(), 2);
}
