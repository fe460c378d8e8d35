#pragma once

#include "ChatSamples.h"
#include "ai/ExchangeSeed.h"
#include "ai/AIManager.h"
#include "app/CaseObjects.h"
#include "chat/ChatInputField.h"
#include "chat/ChatPanelView.h"
#include "chat/ChatWindowManager.h"
#include "chat/ChatWindowView.h"
#include "chat/ScreenshotPanelView.h"
#include "chat/SymbolButton.h"
#include "storage/SettingsKeys.h"
#include "storage/UserDefaults.h"
#include "store/ConversationManager.h"
#include "store/CurrentConversation.h"
#include "support/FakeAIService.h"
#include "support/LogCapture.h"
#include "support/ScopedEndpoints.h"
#include "ui/AnimatedValue.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// The chat window as the application wires it (the case's own objects),
// talking through the AI client to a fake service on loopback. Every case
// starts with the chat closed, no current conversation and the sidebar
// hidden. Animations that end do so at once; timers run as they would.
class ChatFixture : public ::testing::Test
{
public:
    ChatFixture()
        : endpoints(service.baseUrl())
    {
        UserDefaults::standard().setString(SettingsKeys::apiKey.name, QStringLiteral("sk-test-key"));
        AnimatedValue::setFinishAtOnce(true);
    }

    ~ChatFixture() override { AnimatedValue::setFinishAtOnce(false); }

    // Within a case, back to where it started: the chat closed, the
    // conversation ended without saving what it holds, the sidebar hidden.
    static void startOver()
    {
        ChatWindowManager &chat = caseObjects().chatWindowManager();
        if (chat.chatWindow() || chat.isOpen()) {
            chat.closeWindow();
            EXPECT_TRUE(QTest::qWaitFor([&chat] { return !chat.chatWindow(); }, 2000));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        chat.setIsProcessing(false);
        ExchangeSeed::reset(caseObjects().aiManager());
        caseObjects().currentConversation().end();
        ConversationManager &conversations = caseObjects().conversationManager();
        if (conversations.isSidebarExpanded())
            conversations.toggleSidebar();
    }

    static QImage image(int seed = 0) { return ChatSamples::screenshot(QSize(320, 200), seed); }

    // A conversation about the screenshot with these answers, as a capture
    // leaves it, handed over to the chat as the overlay's Chat does; waits
    // until the chat window is active.
    ChatWindowView *open(
        const QList<AIResponse> &responses = {}, const std::optional<QImage> &screenshot = image())
    {
        caseObjects().currentConversation().start(screenshot);
        ExchangeSeed::setResponses(caseObjects().aiManager(), responses);
        ChatWindowManager &chat = caseObjects().chatWindowManager();
        chat.openChatWindowWithHistory(screenshot.value_or(QImage()), responses);
        if (!screenshot)
            chat.setCurrentScreenshot(std::nullopt);
        auto *view = qobject_cast<ChatWindowView *>(chat.chatWindow());
        EXPECT_NE(view, nullptr);
        if (view) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(view));
        }
        return view;
    }

    // Saves a conversation about the screenshot (none: without one) with
    // these answers, as a capture's road does; gives it as the list holds it.
    static Conversation saveConversation(const std::optional<QImage> &screenshot, const QList<AIResponse> &answers)
    {
        CurrentConversation &current = caseObjects().currentConversation();
        current.start(screenshot);
        ExchangeSeed::setResponses(caseObjects().aiManager(), answers);
        current.end();
        return caseObjects().conversationManager().conversations().first();
    }

    // The conversation with that identifier as the store holds it now.
    static Conversation stored(const QUuid &id)
    {
        return caseObjects().conversationManager().conversation(id).value_or(
            Conversation(QString(), QDateTime(), std::nullopt, {}));
    }

    static ChatWindowView *view()
    {
        return qobject_cast<ChatWindowView *>(caseObjects().chatWindowManager().chatWindow());
    }
    static ChatInputField *input() { return view()->chatPanel()->inputField(); }

    // Types the text into the input and presses Return.
    static void send(const QString &text)
    {
        input()->setFocus();
        QTest::keyClicks(input(), text);
        QTest::keyClick(input(), Qt::Key_Return);
    }

    static bool waitForAnswer()
    {
        return QTest::qWaitFor([] { return !caseObjects().chatWindowManager().isProcessing(); }, 10000);
    }

    static bool waitForWindowGone()
    {
        return QTest::qWaitFor([] { return !caseObjects().chatWindowManager().chatWindow(); }, 2000);
    }

    static QStringList transcript()
    {
        QStringList lines;
        for (const ChatMessage &message : caseObjects().chatWindowManager().messages())
            lines << (message.isUser() ? QStringLiteral("user:") : QStringLiteral("ai:")) + message.content();
        return lines;
    }

    // The prompt text of the n-th chat request.
    QString sentPrompt(int n) const
    {
        return QJsonDocument::fromJson(service.chatRequests().at(n).body)[QStringLiteral(
            "messages")][0][QStringLiteral("content")][0][QStringLiteral("text")]
            .toString();
    }

    FakeAIService service;
    ScopedEndpoints endpoints;
    LogCapture log;
};
