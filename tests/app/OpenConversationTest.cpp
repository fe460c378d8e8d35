// Reopening a saved conversation in the chat window: its messages paired
// into answers, its screenshot, and the log of both; what is asked in it
// then goes into it.

#include "AppTestSupport.h"
#include "app/CaseObjects.h"
#include "MenuBarTestSupport.h"
#include "app/AppDelegate.h"
#include "app/ConversationThumbnail.h"
#include "app/MenuBarView.h"
#include "chat/ConversationThumbnails.h"
#include "onboarding/OnboardingManager.h"
#include "chat/ChatWindowManager.h"
#include "storage/SettingsKeys.h"
#include "storage/Storage.h"
#include "storage/UserDefaults.h"
#include "store/ConversationManager.h"
#include "support/FakeAIService.h"
#include "support/ScopedEndpoints.h"

#include <QApplication>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace MenuBarTestSupport;

namespace {

// Fixed start time for every case. The expected timestamps below assume that message k of the
// helper's conversations is k minutes after it.
const QDateTime start(QDate(2024, 3, 15), QTime(9, 0), Qt::UTC);

// Builds a conversation titled "Saved" from messages given one by one. It is used where a case
// needs an order or a text that the numbered Question/Answer helper does not give.
Conversation withMessages(const QList<SavedMessage> &messages, const std::optional<QByteArray> &screenshot)
{
    return Conversation(QStringLiteral("Saved"), start, screenshot, messages);
}

// Looks for a visible top-level window by its title. This checks that the chat is really on
// screen, not only that the manager reports it open.
bool chatWindowShown()
{
    for (const QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == QLatin1String("Pexilo Chat"))
            return true;
    return false;
}

// A 40×30 solid-colour image. The last test stores one per conversation, so each stored screenshot
// can be told apart by its bytes.
QImage filled(const QColor &colour)
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The saved conversation with that title, as a new start of the program
// reads it from the defaults file.
std::optional<Conversation> storedNamed(const QString &title)
{
    // Reads through a fresh Storage and manager instead of the case's store. What is checked is
    // what reached the defaults file, not the in-memory list.
    Storage storage(Storage::standardPath());
    ConversationManager reader(storage);
    reader.loadConversations();
    for (const Conversation &conversation : reader.conversations())
        if (conversation.title() == title)
            return conversation;
    return std::nullopt;
}

// Contents in stored order. A missing conversation gives an empty list, so a comparison fails
// instead of dereferencing nothing.
QStringList contentsOf(const std::optional<Conversation> &conversation)
{
    QStringList contents;
    for (const SavedMessage &message : conversation ? conversation->messages() : QList<SavedMessage>())
        contents << message.content();
    return contents;
}

// The tray panel that reopens conversations, over the case's objects; it
// is not shown.
class OpenConversationTest : public ::testing::Test
{
protected:
    // The members are built in declaration order. The delegate, onboarding manager and thumbnails
    // therefore exist before the panel that takes references to them.
    AppDelegate delegate { caseObjects() };
    OnboardingManager onboarding;
    ConversationThumbnails thumbnails { ConversationThumbnail::side };
    MenuBarView panel { caseObjects(), delegate, onboarding, thumbnails };
};

} // namespace

TEST(ConversationToAIResponsesTest, PairsMessagesByPositionAndDropsALastOneWithoutPartner)
{
    const QString warning = QStringLiteral("⚠️ Odd number of messages, skipping last message");
    // Each case gives a message count, the answers expected and whether the odd-count warning is
    // logged. For example, 5 messages pair as 1–2 and 3–4, and the fifth is dropped with the
    // warning. A single message makes no pair at all.
    const struct
    {
        int messages;
        int answers;
        bool warns;
    } cases[] = { { 0, 0, false }, { 1, 0, true }, { 4, 2, false }, { 5, 2, true } };
    for (const auto &c : cases) {
        // A new capture for each case, so first() and last() are that case's own lines.
        LogCapture log;
        const QList<AIResponse> responses
            = MenuBarView::conversationToAIResponses(conversation(QStringLiteral("T"), start, c.messages));
        ASSERT_EQ(responses.size(), c.answers) << c.messages;
        for (qsizetype i = 0; i < responses.size(); ++i) {
            // Pair i (from 0) is made of messages 2i and 2i+1. For i = 1 that is messages 2 and 3,
            // which the helper titles "Question 2" and "Answer 2".
            EXPECT_EQ(responses[i].question, QStringLiteral("Question %1").arg(i + 1));
            EXPECT_EQ(responses[i].content, QStringLiteral("Answer %1").arg(i + 1));
            // The time of the answer, the second of its pair.
            EXPECT_EQ(responses[i].timestamp, start.addSecs(60 * (2 * i + 1)));
            EXPECT_FALSE(responses[i].action.has_value());
        }
        // Only the first and last lines are fixed. The per-pair lines between them vary with the
        // count and are checked in the fifty-character test.
        EXPECT_EQ(log.lines().first(),
            QStringLiteral("🔄 Converting conversation with %1 messages").arg(c.messages));
        EXPECT_EQ(log.lines().contains(warning), c.warns) << c.messages;
        EXPECT_EQ(log.lines().last(), QStringLiteral("✅ Converted to %1 AI responses").arg(c.answers));
    }
}

TEST(ConversationToAIResponsesTest, TakesTheFirstOfEachPairAsTheQuestionWhoeverWroteIt)
{
    // The stored question flags are opposite to the positions. The result shows that position
    // alone decides the roles. The timestamp comes from the second message, here 30 seconds after
    // start.
    const QDateTime later = start.addSecs(30);
    const QList<AIResponse> responses = MenuBarView::conversationToAIResponses(
        withMessages({ SavedMessage(QStringLiteral("An answer stored first"), false, start),
                         SavedMessage(QStringLiteral("A question stored second"), true, later) },
            std::nullopt));

    ASSERT_EQ(responses.size(), 1);
    EXPECT_EQ(responses[0].question, QStringLiteral("An answer stored first"));
    EXPECT_EQ(responses[0].content, QStringLiteral("A question stored second"));
    EXPECT_EQ(responses[0].timestamp, later);
}

TEST(ConversationToAIResponsesTest, LogsEachPairCutAfterFiftyCharactersAsTheUserSeesThem)
{
    // Fifty characters, one of them an emoji of two UTF-16 units, another a
    // letter with a combining accent; then more.
    const QString fifty = QStringLiteral("😀e\u0301") + QString(48, QLatin1Char('x'));
    LogCapture log;
    MenuBarView::conversationToAIResponses(
        withMessages({ SavedMessage(QStringLiteral("Ten chars!"), true, start),
                         SavedMessage(fifty + QStringLiteral(" and the rest"), false, start) },
            std::nullopt));

    // The cut counts characters as the user sees them: the emoji and the accented e each count as
    // one, so the whole of fifty survives. "..." is added even to a text shorter than fifty, as
    // with "Ten chars!".
    EXPECT_EQ(log.lines(),
        QStringList({ QStringLiteral("🔄 Converting conversation with 2 messages"),
            QStringLiteral("🔄 Converting pair: 'Ten chars!...' -> '") + fifty + QStringLiteral("...'"),
            QStringLiteral("✅ Converted to 1 AI responses") }));
}

TEST_F(OpenConversationTest, OpensTheChatWindowWithTheScreenshotAndTheAnswers)
{
    // Four messages give two answers, and the helper's screenshot is 40×30.
    const Conversation saved = conversation(QStringLiteral("A chart"), start, 4);
    // The chat window lists the saved conversations: the store has loaded
    // them before, as the application's start does.
    caseObjects().conversationManager();
    LogCapture log;

    panel.openConversation(saved);

    // The order is fixed: the screenshot is decoded before any conversion, and the window opens
    // only after the answers exist.
    EXPECT_EQ(log.lines(),
        QStringList({ QStringLiteral("🔍 Opening conversation: A chart"),
            QStringLiteral("🔍 Messages count: 4"), QStringLiteral("🔍 Has screenshot data: true"),
            QStringLiteral("✅ Screenshot loaded successfully, size: (40.0, 30.0)"),
            QStringLiteral("🔄 Converting conversation with 4 messages"),
            QStringLiteral("🔄 Converting pair: 'Question 1...' -> 'Answer 1...'"),
            QStringLiteral("🔄 Converting pair: 'Question 2...' -> 'Answer 2...'"),
            QStringLiteral("✅ Converted to 2 AI responses"), QStringLiteral("🔄 Created 2 AI responses"),
            QStringLiteral("🪟 Opening chat window..."), QStringLiteral("✅ Chat window opened") }));
    const ChatWindowManager &chat = caseObjects().chatWindowManager();
    EXPECT_TRUE(chat.isOpen());
    EXPECT_TRUE(chatWindowShown());
    ASSERT_TRUE(chat.currentScreenshot().has_value());
    EXPECT_EQ(chat.currentScreenshot()->size(), QSize(40, 30));
    QStringList transcript;
    for (const ChatMessage &message : chat.messages())
        transcript.append(message.content());
    // Each answer comes back as two chat messages, its question followed by its content, in the
    // saved order.
    EXPECT_EQ(transcript, QStringList({ "Question 1", "Answer 1", "Question 2", "Answer 2" }));
}

TEST_F(OpenConversationTest, OpensWithNoAnswersWhenThereAreNoMessages)
{
    // Zero messages still open the window, since the helper's conversation carries its default
    // screenshot. The window simply starts with no messages.
    panel.openConversation(conversation(QStringLiteral("Empty"), start, 0));

    EXPECT_TRUE(caseObjects().chatWindowManager().isOpen());
    EXPECT_TRUE(caseObjects().chatWindowManager().messages().isEmpty());
    EXPECT_TRUE(caseObjects().chatWindowManager().currentScreenshot().has_value());
}

TEST_F(OpenConversationTest, OpensNothingWithoutAScreenshotThatIsAnImage)
{
    const struct
    {
        const char *name;
        // The screenshot can fail three ways: absent, present but undecodable (a PNG-like prefix
        // is not enough), or an empty array. hasData reflects only whether bytes are present, so
        // the empty array still logs "true".
        std::optional<QByteArray> bytes;
        const char *hasData;
    } cases[] = {
        { "no bytes", std::nullopt, "false" },
        { "not an image", QByteArrayLiteral("\x89PNG but not really"), "true" },
        { "empty", QByteArray(), "true" },
    };
    for (const auto &c : cases) {
        LogCapture log;
        panel.openConversation(conversation(QStringLiteral("Broken"), start, 2, c.bytes));

        // The log ends at the screenshot failure, so no conversion runs and no window is opened.
        EXPECT_EQ(log.lines(),
            QStringList(
                { QStringLiteral("🔍 Opening conversation: Broken"), QStringLiteral("🔍 Messages count: 2"),
                    QStringLiteral("🔍 Has screenshot data: ") + QLatin1String(c.hasData),
                    QStringLiteral("❌ No screenshot data available for conversation") }))
            << c.name;
        // All cases share one panel. Checking after each case shows that no earlier case left the
        // chat open or a screenshot behind.
        EXPECT_FALSE(caseObjects().chatWindowManager().isOpen()) << c.name;
        EXPECT_FALSE(caseObjects().chatWindowManager().currentScreenshot().has_value()) << c.name;
        EXPECT_FALSE(chatWindowShown()) << c.name;
    }
}

// Questions asked in a conversation reopened from the tray panel go into it,
// sent with its own exchange as context. Opening another one from the panel
// while the chat is open saves the shown one first; each keeps its own
// screenshot, and no conversation is added.
TEST_F(OpenConversationTest, QuestionsInAReopenedConversationGoIntoItWithItsOwnScreenshot)
{
    FakeAIService service;
    // Points the AI endpoints at the fake service for this test's scope. The API key is set so
    // that sending is not refused for lack of one.
    ScopedEndpoints endpoints(service.baseUrl());
    UserDefaults::standard().setString(SettingsKeys::apiKey.name, QStringLiteral("sk-test-key"));
    const QByteArray redPng = pngBytes(filled(Qt::red));
    const QByteArray greenPng = pngBytes(filled(Qt::green));
    // Red starts at the fixed start time and Green a minute earlier. The at(0) and at(1) below
    // rely on the store listing the newer one first.
    storeConversations({ conversation(QStringLiteral("Red"), start, 4, redPng),
        conversation(QStringLiteral("Green"), start.addSecs(-60), 2, greenPng) });
    ConversationManager &store = caseObjects().conversationManager();
    const Conversation red = store.conversations().at(0);
    const Conversation green = store.conversations().at(1);
    ChatWindowManager &chat = caseObjects().chatWindowManager();
    // Each question must be accepted, and the wait (up to 10 s) lets its answer finish before the
    // next step reads the store or opens another conversation.
    const auto ask = [&](const QString &question) {
        ASSERT_TRUE(chat.sendMessage(question));
        ASSERT_TRUE(QTest::qWaitFor([&chat] { return !chat.isProcessing(); }, 10000));
    };
    // Extracts the text of the first content part of the first message in the index-th recorded
    // completion request. A missing request gives an empty body, so the checks fail instead of
    // crashing.
    const auto prompt = [&service](int index) {
        const QList<RecordedRequest> requests = service.requests("POST", "/v1/chat/completions");
        return QJsonDocument::fromJson(requests.value(index).body)[QStringLiteral("messages")][0][QStringLiteral(
            "content")][0][QStringLiteral("text")]
            .toString();
    };

    panel.openConversation(red);
    ask(QStringLiteral("About red?"));
    // The context sent for Red names its first question and its last answer, which is Answer 2 of
    // four messages.
    EXPECT_TRUE(prompt(0).contains(QStringLiteral("Original question: Question 1\n"))) << prompt(0).toStdString();
    EXPECT_TRUE(prompt(0).contains(QStringLiteral("Previous AI response: Answer 2\n")));

    // Another one from the panel while the chat is open.
    panel.openConversation(green);
    // Opening Green saved Red first. Red's fifth stored message, after its original four, is the
    // question just asked.
    EXPECT_EQ(contentsOf(storedNamed(QStringLiteral("Red"))).mid(4).value(0), QStringLiteral("About red?"));
    ask(QStringLiteral("About green?"));
    // Green has only two messages, so its last answer is Answer 1.
    EXPECT_TRUE(prompt(1).contains(QStringLiteral("Previous AI response: Answer 1\n")));
    // Closing the window saves Green's new exchange. The reads below depend on it.
    chat.closeWindow(); // as Escape does

    const std::optional<Conversation> storedRed = storedNamed(QStringLiteral("Red"));
    const std::optional<Conversation> storedGreen = storedNamed(QStringLiteral("Green"));
    ASSERT_TRUE(storedRed && storedGreen);
    // Still two: questions go into the reopened conversations rather than into a new one.
    EXPECT_EQ(store.conversations().size(), 2);
    // Red holds six messages: its four, plus the question and the fake service's answer.
    EXPECT_EQ(contentsOf(storedRed).size(), 6);
    EXPECT_EQ(storedRed->screenshotData(), redPng);
    EXPECT_EQ(contentsOf(storedGreen),
        QStringList({ "Question 1", "Answer 1", "About green?", contentsOf(storedGreen).value(3) }));
    EXPECT_EQ(storedGreen->screenshotData(), greenPng);
}
