#include "store/CurrentConversation.h"

#include "StoreTestSupport.h"
#include "ai/AIManager.h"
#include "ai/ExchangeSeed.h"
#include "platform/ImageData.h"
#include "storage/SettingsKeys.h"
#include "storage/Storage.h"
#include "storage/UserDefaults.h"
#include "store/ConversationManager.h"
#include "store/MessagePairing.h"
#include "support/FakeAIService.h"
#include "support/LogCapture.h"
#include "support/ScopedEndpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace StoreTestSupport;

namespace {

QStringList linesOf(const QList<SavedMessage> &messages)
{
    QStringList lines;
    for (const SavedMessage &message : messages)
        lines << QStringLiteral("%1:%2").arg(message.isUser() ? "user" : "ai", message.content());
    return lines;
}

// A store of its own over a defaults file of the case's own, and an AI
// client of the case's own talking to a fake service on loopback.
class CurrentConversationTest : public ::testing::Test
{
protected:
    CurrentConversationTest()
        : endpoints(service.baseUrl())
    {
        UserDefaults::standard().setString(SettingsKeys::apiKey.name, QStringLiteral("sk-test-key"));
        DateEnvironment::setCurrent(berlinEnvironment(now));
        store.loadConversations();
    }

    ~CurrentConversationTest() override { DateEnvironment::setCurrent(DateEnvironment::system()); }

    CurrentConversation &current() { return conversation; }

    // Saves a conversation about the screenshot with these answers, as a
    // capture's road does, and ends it; gives it as the list holds it.
    Conversation saveConversation(const QImage &screenshot, const QList<AIResponse> &answers)
    {
        current().start(screenshot);
        ExchangeSeed::setResponses(ai, answers);
        current().end();
        return store.conversations().first();
    }

    std::optional<Conversation> inStore(const QUuid &id) { return store.conversation(id); }

    QString sentPrompt(qsizetype index) const
    {
        const QList<RecordedRequest> requests = service.requests("POST", "/v1/chat/completions");
        const QJsonObject body = QJsonDocument::fromJson(requests.value(index).body).object();
        return body[QLatin1String("messages")][0][QLatin1String("content")][0][QLatin1String("text")].toString();
    }

    const QDateTime now = berlinTime(2024, 3, 15, 10, 0);
    FakeAIService service;
    ScopedEndpoints endpoints;
    CaseStore caseStore;
    AIManager ai;
    ConversationManager store { caseStore.storage() };
    CurrentConversation conversation { ai, store };
};

} // namespace

// Follow-ups asked in a reopened conversation are written into it where it
// stands, with its own screenshot; with nothing new nothing is written.
TEST_F(CurrentConversationTest, FollowUpsOfAReopenedConversationAreWrittenIntoItInPlace)
{
    const QImage chart = sampleImage(24, 16, 5);
    const Conversation older = saveConversation(
        chart, { answer(QStringLiteral("What is this?"), QStringLiteral("A chart."), now.addSecs(-600)) });
    saveConversation(sampleImage(12, 12, 7), { answer(QStringLiteral("newer"), QStringLiteral("b"), now) });
    ASSERT_EQ(store.conversations().at(1).id(), older.id());

    store.loadConversation(older);
    EXPECT_FALSE(current().hasUnsavedAnswers());
    QSignalSpy changed(&store, &ConversationManager::conversationsChanged);
    EXPECT_FALSE(current().save());
    EXPECT_EQ(changed.count(), 0);

    service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("Upwards.")));
    const std::optional<AIResponse> followUp = QCoro::waitFor(current().askFollowUp(QStringLiteral("And the trend?")));
    ASSERT_TRUE(followUp.has_value());
    EXPECT_EQ(followUp->content, QStringLiteral("Upwards."));
    EXPECT_TRUE(current().hasUnsavedAnswers());
    LogCapture log;
    ASSERT_TRUE(current().save());

    ASSERT_EQ(store.conversations().size(), 2);
    const Conversation updated = store.conversations().at(1);
    EXPECT_EQ(updated.id(), older.id());
    EXPECT_EQ(updated.title(), older.title());
    EXPECT_EQ(updated.createdAt(), older.createdAt());
    EXPECT_EQ(updated.screenshotData(), ImageData::pngData(chart));
    EXPECT_EQ(linesOf(updated.messages()),
        QStringList({ "user:What is this?", "ai:A chart.", "user:And the trend?", "ai:Upwards." }));
    EXPECT_EQ(current().savedConversation()->messages().size(), 4);
    EXPECT_TRUE(log.contains(
        QStringLiteral("💾 Saved follow-ups to conversation: 'What is this?', now with 4 messages")));

    // What the next start of the program finds: the same place, four messages.
    const QJsonArray stored = readStoreInNewProcess(caseStore.configHome()).state[QLatin1String("conversations")].toArray();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(1)[QLatin1String("messages")].toArray().size(), 4);
    EXPECT_EQ(stored.at(1)[QLatin1String("createdAtMsecs")].toInteger(), older.createdAt().toMSecsSinceEpoch());

    // Nothing new since: nothing written.
    changed.clear();
    EXPECT_FALSE(current().save());
    EXPECT_EQ(changed.count(), 0);
}

// A conversation that takes the current one's place saves it first; an
// answer still awaited for it never turns up in the one that follows (it
// goes into the one that asked), and the one reopened asks with its own
// context.
TEST_F(CurrentConversationTest, WhatTakesItsPlaceSavesItFirstAndAnAnswerAwaitedIsDropped)
{
    const QImage red = sampleImage(10, 10, 1);
    const QImage green = sampleImage(10, 10, 2);
    const Conversation saved = saveConversation(red,
        { answer(QStringLiteral("Q1"), QStringLiteral("A1"), now), answer(QStringLiteral("Q2"), QStringLiteral("A2"), now) });

    current().start(green);
    QCoro::waitFor(current().ask(QStringLiteral("What is green?")));
    ASSERT_TRUE(current().hasUnsavedAnswers());
    FakeReply slow = FakeReply::chatCompletion(QStringLiteral("Too late."));
    slow.delay = std::chrono::milliseconds(400);
    service.enqueue("POST", "/v1/chat/completions", slow);
    QCoro::Task<std::optional<AIResponse>> late = current().askFollowUp(QStringLiteral("And more?"));
    ASSERT_TRUE(current().isAwaitingAnswer());
    QSignalSpy replaced(&current(), &CurrentConversation::replaced);

    store.loadConversation(saved);

    EXPECT_EQ(replaced.count(), 1);
    EXPECT_FALSE(current().isAwaitingAnswer());
    // The capture about green went into the store first, with green.
    ASSERT_EQ(store.conversations().size(), 2);
    EXPECT_EQ(store.conversations().first().title(), QStringLiteral("What is green?"));
    EXPECT_EQ(store.conversations().first().screenshotData(), ImageData::pngData(green));
    EXPECT_EQ(current().savedConversation()->id(), saved.id());
    EXPECT_EQ(current().screenshotData(), ImageData::pngData(red));

    EXPECT_FALSE(QCoro::waitFor(std::move(late)).has_value());
    EXPECT_EQ(MessagePairing::messages(current().answers()).size(), 4);
    // The question went with the capture about green, and so did its answer.
    EXPECT_EQ(linesOf(store.conversations().first().messages()).mid(2),
        QStringList({ "user:And more?", "ai:Too late." }));

    QCoro::waitFor(current().askFollowUp(QStringLiteral("Q3")));
    const QString prompt = sentPrompt(2);
    EXPECT_TRUE(prompt.contains(QStringLiteral("Original question: Q1\n"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("Previous AI response: A2\n"))) << prompt.toStdString();
    current().end();
    EXPECT_EQ(inStore(saved.id())->messages().size(), 6);
    EXPECT_EQ(inStore(saved.id())->screenshotData(), ImageData::pngData(red));
    EXPECT_EQ(store.conversations().size(), 2);
}

// Clear drops the answers and leaves the saved conversation: what follows is
// a new conversation about the same screenshot, still asked with the context.
TEST_F(CurrentConversationTest, AfterAClearWhatFollowsIsANewConversationAboutTheSameScreenshot)
{
    const QImage image = sampleImage(10, 10, 3);
    const Conversation saved = saveConversation(image, { answer(QStringLiteral("Q1"), QStringLiteral("A1"), now) });
    store.loadConversation(saved);

    current().clear();

    EXPECT_TRUE(current().answers().isEmpty());
    EXPECT_FALSE(current().savedConversation().has_value());
    EXPECT_FALSE(store.currentConversation().has_value());
    ASSERT_TRUE(current().screenshotImage().has_value());
    QCoro::waitFor(current().askFollowUp(QStringLiteral("Q2")));
    EXPECT_TRUE(sentPrompt(0).contains(QStringLiteral("Previous AI response: A1")));
    current().end();
    ASSERT_EQ(store.conversations().size(), 2);
    EXPECT_EQ(store.conversations().first().title(), QStringLiteral("Q2"));
    EXPECT_EQ(store.conversations().first().screenshotData(), ImageData::pngData(image));
    EXPECT_EQ(inStore(saved.id())->messages().size(), 2);
}

// A question belongs to its conversation from the moment it is asked: left
// before its answer comes (another conversation reopened, the window closed,
// a new capture), it is saved with its conversation, and its answer, or the
// failure text shown in its place, is written there when it comes.
TEST_F(CurrentConversationTest, AQuestionLeftAwaitingItsAnswerGetsItInItsOwnConversation)
{
    enum class Road { Reopen, End, Capture };
    const Conversation saved = saveConversation(sampleImage(10, 10, 1), { answer(QStringLiteral("Q1"), QStringLiteral("A1"), now) });
    const struct
    {
        const char *name;
        Road road;
        bool answeredBefore;
        FakeReply reply;
        QStringList lines;
    } cases[] = {
        { "a sidebar or tray panel reopen", Road::Reopen, true, FakeReply::chatCompletion(QStringLiteral("Late.")),
            { "user:First?", "ai:Fast.", "user:And more?", "ai:Late." } },
        { "Escape or Ctrl+W", Road::End, true, FakeReply::chatCompletion(QStringLiteral("Late.")),
            { "user:First?", "ai:Fast.", "user:And more?", "ai:Late." } },
        { "a new capture, with no answer before", Road::Capture, false,
            FakeReply::chatCompletion(QStringLiteral("Late.")), { "user:And more?", "ai:Late." } },
        { "a failure", Road::End, true, FakeReply::withStatus(500),
            { "user:First?", "ai:Fast.", "user:And more?", "ai:OpenAI server error. Please try again later." } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        current().start(sampleImage(10, 10, 2));
        if (c.answeredBefore) {
            service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("Fast.")));
            QCoro::waitFor(current().ask(QStringLiteral("First?")));
        }
        FakeReply slow = c.reply;
        slow.delay = std::chrono::milliseconds(400);
        service.enqueue("POST", "/v1/chat/completions", slow);
        QCoro::Task<std::optional<AIResponse>> late = current().askFollowUp(QStringLiteral("And more?"));
        ASSERT_TRUE(current().isAwaitingAnswer());

        if (c.road == Road::Reopen)
            store.loadConversation(saved);
        else if (c.road == Road::End)
            current().end();
        else
            current().start(sampleImage(10, 10, 3));

        // Saved at once with the question, which awaits its answer there.
        const Conversation left = store.conversations().first();
        QStringList asked = c.lines.mid(0, c.lines.size() - 1);
        EXPECT_EQ(linesOf(left.messages()), asked);
        EXPECT_EQ(left.title(), c.answeredBefore ? QStringLiteral("First?") : QStringLiteral("And more?"));

        EXPECT_FALSE(QCoro::waitFor(std::move(late)).has_value());
        EXPECT_EQ(linesOf(inStore(left.id())->messages()), c.lines);
        EXPECT_TRUE(current().answers().isEmpty() || c.road == Road::Reopen);
        EXPECT_EQ(inStore(saved.id())->messages().size(), 2);
        current().end();
    }
}

// Reopened before the answer of a question left in it comes, a conversation
// takes follow-ups as ever; the late answer goes after its own question.
TEST_F(CurrentConversationTest, ALateAnswerFindsItsQuestionInAConversationReopenedMeanwhile)
{
    current().start(sampleImage(10, 10, 4));
    service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("Fast.")));
    QCoro::waitFor(current().ask(QStringLiteral("First?")));
    FakeReply slow = FakeReply::chatCompletion(QStringLiteral("Late."));
    slow.delay = std::chrono::milliseconds(800);
    service.enqueue("POST", "/v1/chat/completions", slow);
    QCoro::Task<std::optional<AIResponse>> late = current().askFollowUp(QStringLiteral("And more?"));
    ASSERT_TRUE(service.waitForRequests(4)); // probe, chat, probe, chat
    current().end();
    const Conversation left = store.conversations().first();

    store.loadConversation(left);
    service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("Third.")));
    ASSERT_TRUE(QCoro::waitFor(current().askFollowUp(QStringLiteral("Third?"))).has_value());
    EXPECT_FALSE(QCoro::waitFor(std::move(late)).has_value());
    current().end();

    EXPECT_EQ(linesOf(inStore(left.id())->messages()),
        QStringList({ "user:First?", "ai:Fast.", "user:And more?", "ai:Late.", "user:Third?", "ai:Third." }));
    EXPECT_EQ(MessagePairing::answers(inStore(left.id())->messages()).size(), 3);
}

// A reopened conversation's next question quotes its latest real answer,
// never a failure text shown in place of one.
TEST_F(CurrentConversationTest, AReopenedConversationQuotesItsLastRealAnswerNotAFailureText)
{
    AIResponse failed = answer(QStringLiteral("Q2"), QStringLiteral("❌ Request timed out. Please try again."), now);
    failed.isFailure = true;
    const Conversation saved = saveConversation(sampleImage(10, 10, 5),
        { answer(QStringLiteral("Q1"), QStringLiteral("A1"), now.addSecs(-60)), failed });
    ASSERT_TRUE(inStore(saved.id())->messages().last().isFailure());

    store.loadConversation(saved);
    service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("A3")));
    QCoro::waitFor(current().askFollowUp(QStringLiteral("Q3")));
    EXPECT_TRUE(sentPrompt(0).contains(QStringLiteral("Previous AI response: A1\n"))) << sentPrompt(0).toStdString();
}

namespace {

// What the next start of the application, on the same file, lists once it
// has saved what was on screen when the program before ended.
QList<Conversation> listedAtNextStart(const QString &path, bool recovers = true)
{
    Storage next(path);
    ConversationManager store(next);
    store.setRecoversOnScreen(recovers);
    store.loadConversations();
    return store.conversations();
}

} // namespace

// What is shown is in the file from the moment it shows, the question still
// awaiting its answer included: a program that ends without a save (killed,
// crashed, its display gone) loses none of it, and the next start saves it.
TEST_F(CurrentConversationTest, WhatIsShownSurvivesAnEndWithoutASave)
{
    const QImage image = sampleImage(16, 12, 8);
    current().start(image);
    service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("A1")));
    ASSERT_TRUE(QCoro::waitFor(current().ask(QStringLiteral("Q1"))).has_value());
    FakeReply slow = FakeReply::chatCompletion(QStringLiteral("Late."));
    slow.delay = std::chrono::milliseconds(3000);
    service.enqueue("POST", "/v1/chat/completions", slow);
    QCoro::Task<std::optional<AIResponse>> awaited = current().askFollowUp(QStringLiteral("Q2"));
    ASSERT_TRUE(service.waitForRequests(4));
    ASSERT_TRUE(store.conversations().isEmpty()) << "not saved: the list keeps its moment of saving";

    EXPECT_TRUE(listedAtNextStart(caseStore.path(), false).isEmpty()) << "only the application's start saves it";
    LogCapture log;
    const QList<Conversation> listed = listedAtNextStart(caseStore.path());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().title(), QStringLiteral("Q1"));
    EXPECT_EQ(linesOf(listed.first().messages()), QStringList({ "user:Q1", "ai:A1", "user:Q2" }));
    EXPECT_EQ(listed.first().screenshotData(), ImageData::pngData(image));
    EXPECT_TRUE(log.contains(QStringLiteral("📂 Saved the conversation 'Q1' that was on screen when Pexilo last ended")));
    EXPECT_EQ(listedAtNextStart(caseStore.path()).size(), 1) << "saved once";
    QCoro::waitFor(std::move(awaited));
}

// A reopened conversation that was continued comes back in its own place
// with what was asked in it; one that was deleted meanwhile stays deleted.
TEST_F(CurrentConversationTest, AContinuedConversationComesBackInPlaceAndADeletedOneDoesNot)
{
    const Conversation older = saveConversation(sampleImage(10, 10, 1), { answer(QStringLiteral("Old"), QStringLiteral("a"), now) });
    saveConversation(sampleImage(10, 10, 2), { answer(QStringLiteral("Newer"), QStringLiteral("b"), now) });
    store.loadConversation(older);
    service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("More.")));
    ASSERT_TRUE(QCoro::waitFor(current().askFollowUp(QStringLiteral("More?"))).has_value());

    QList<Conversation> listed = listedAtNextStart(caseStore.path());
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.at(1).title(), QStringLiteral("Old"));
    EXPECT_EQ(linesOf(listed.at(1).messages()), QStringList({ "user:Old", "ai:a", "user:More?", "ai:More." }));

    // Kept on screen again, then deleted: the deletion holds.
    service.enqueue("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("Again.")));
    store.loadConversation(*inStore(older.id()));
    ASSERT_TRUE(QCoro::waitFor(current().askFollowUp(QStringLiteral("Again?"))).has_value());
    store.deleteConversation(*inStore(older.id()));
    listed = listedAtNextStart(caseStore.path());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().title(), QStringLiteral("Newer"));
}
