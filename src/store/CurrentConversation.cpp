#include "CurrentConversation.h"

#include "ConversationManager.h"
#include "MessagePairing.h"
#include "ai/AIManager.h"
#include "platform/ImageData.h"
#include "platform/Log.h"

#include <QPointer>

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

CurrentConversation::CurrentConversation(AIManager &aiManager, ConversationManager &store, QObject *parent)
    : QObject(parent)
    , m_ai(aiManager)
    , m_store(store)
{
    connect(&store, &ConversationManager::conversationDeleted, this, &CurrentConversation::conversationDeleted);
    store.setCurrent(this);
}

CurrentConversation::~CurrentConversation()
{
    if (m_store.current() == this)
        m_store.setCurrent(nullptr);
}

std::optional<QByteArray> CurrentConversation::screenshotData()
{
    if (!m_screenshotDataKnown && m_screenshotImage) {
        // Usually known already: the AI client encoded the same image for
        // its request, and the shared helper hands back those bytes.
        const QByteArray png = ImageData::pngData(*m_screenshotImage);
        if (png.isEmpty()) {
            Log::line(QStringLiteral("❌ Failed to convert image to PNG data"));
            m_screenshotData.reset();
        } else {
            Log::line(QStringLiteral("✅ Converted screenshot to PNG data (%1 bytes)").arg(png.size()));
            m_screenshotData = png;
        }
    }
    m_screenshotDataKnown = true;
    return m_screenshotData;
}

const QList<AIResponse> &CurrentConversation::answers() const
{
    return m_ai.responses();
}

QList<SavedMessage> CurrentConversation::messages() const
{
    const QList<AIResponse> &answers = m_ai.responses();
    QList<SavedMessage> lines = m_saved
        ? m_saved->messages() + MessagePairing::messages(answers.mid(qMin(m_savedAnswers, answers.size())))
        : MessagePairing::messages(answers);
    for (const AskedQuestion &question : awaited())
        lines.append(SavedMessage(question.text, true, question.askedAt));
    return lines;
}

bool CurrentConversation::isAwaitingAnswer() const
{
    return m_ai.isProcessing();
}

bool CurrentConversation::hasUnsavedAnswers() const
{
    return m_ai.responses().size() > m_savedAnswers || !awaited().isEmpty();
}

QList<CurrentConversation::AskedQuestion> CurrentConversation::awaited() const
{
    QList<AskedQuestion> questions;
    for (const AskedQuestion &question : m_asked) {
        if (question.exchange == m_ai.exchange() && !question.leftIn)
            questions.append(question);
    }
    return questions;
}

void CurrentConversation::start(const std::optional<QImage> &screenshot)
{
    if (holdsAnything())
        finish();
    forgetDraft();
    m_screenshotImage = screenshot;
    m_screenshotData.reset();
    m_screenshotDataKnown = !screenshot;
    Q_EMIT savedConversationChanged();
    Q_EMIT replaced();
}

QCoro::Task<std::optional<AIResponse>> CurrentConversation::ask(QString question)
{
    return analyze(std::move(question), std::nullopt);
}

QCoro::Task<std::optional<AIResponse>> CurrentConversation::askFollowUp(QString question)
{
    return analyze(std::move(question), std::nullopt);
}

QCoro::Task<std::optional<AIResponse>> CurrentConversation::runQuickAction(QuickAction action)
{
    return analyze(AIManager::getQuestionForAction(action), action);
}

QCoro::Task<std::optional<AIResponse>> CurrentConversation::analyze(
    QString question, std::optional<QuickAction> action)
{
    if (!m_screenshotImage)
        co_return std::nullopt;
    const QPointer<CurrentConversation> alive(this);
    const quint64 exchange = m_ai.exchange();
    const quint64 ticket = ++m_lastTicket;
    m_asked.append(AskedQuestion { ticket, exchange, question, DateEnvironment::current().now(), std::nullopt });
    // The question belongs to the conversation from now on, whatever ends.
    keepOnScreen();
    const AIResponse answer = co_await m_ai.analyzeImage(*m_screenshotImage, question, action);
    if (!alive)
        co_return std::nullopt;
    const auto asked = std::find_if(
        m_asked.cbegin(), m_asked.cend(), [ticket](const AskedQuestion &entry) { return entry.ticket == ticket; });
    const AskedQuestion leftQuestion = *asked;
    m_asked.erase(asked);
    if (m_ai.exchange() == exchange) {
        keepOnScreen();
        co_return answer;
    }
    if (leftQuestion.leftIn)
        answerLeftQuestion(leftQuestion, answer);
    co_return std::nullopt;
}

void CurrentConversation::answerLeftQuestion(const AskedQuestion &question, const AIResponse &answer)
{
    // Reopened meanwhile: what was asked since is written first, and the
    // conversation is continued as the store then holds it.
    const bool current = m_saved && m_saved->id() == *question.leftIn;
    if (current && hasUnsavedAnswers())
        save();
    if (!m_store.addLateAnswer(*question.leftIn, answer))
        return;
    if (current) {
        if (const std::optional<Conversation> stored = m_store.conversation(*question.leftIn)) {
            m_saved = *stored;
            Q_EMIT savedConversationChanged();
        }
    }
}

void CurrentConversation::reopen(const Conversation &conversation)
{
    leave();
    forgetDraft();
    // As the store holds it now: a list read before the save just made may
    // lack the follow-ups it wrote into this very conversation.
    const Conversation record = m_store.conversation(conversation.id()).value_or(conversation);
    const QList<AIResponse> answers = MessagePairing::answers(record.messages());
    m_saved = record;
    m_savedAnswers = answers.size();
    m_screenshotData = m_store.screenshotData(record);
    m_screenshotDataKnown = true;
    // Bytes that are no image show none; they are still kept with the
    // conversation when its follow-ups are saved.
    const QImage image = m_screenshotData ? ImageData::imageFromPng(*m_screenshotData) : QImage();
    m_screenshotImage = image.isNull() ? std::nullopt : std::optional<QImage>(image);
    m_ai.restoreExchange(answers);
    Q_EMIT savedConversationChanged();
    Q_EMIT replaced();
}

bool CurrentConversation::save()
{
    const QList<AIResponse> answers = m_ai.responses();
    const QList<AskedQuestion> awaiting = awaited();
    if (answers.isEmpty() && awaiting.isEmpty()) {
        Log::line(QStringLiteral("💾 No AI responses to save"));
        return false;
    }
    // Saved, it needs no keeping on screen: both in the save's one write.
    m_store.dropOnScreen();
    m_keptOnScreen = false;
    if (m_saved)
        return saveFollowUps();

    if (!m_screenshotImage && m_screenshotDataKnown && !m_screenshotData)
        Log::line(QStringLiteral("⚠️ No screenshot found in either manager"));
    const std::optional<QByteArray> png = screenshotData();
    Log::line(QStringLiteral("💾 Screenshot data available: %1").arg(yesNo(png.has_value())));
    if (png)
        Log::line(QStringLiteral("💾 Screenshot data size: %1 bytes").arg(png->size()));

    // Named after its first question, answered or not.
    const QList<AIResponse> asked = answers.isEmpty()
        ? QList<AIResponse> { AIResponse { QString(), awaiting.first().askedAt, std::nullopt, awaiting.first().text } }
        : answers;
    const Conversation record(ConversationManager::generateConversationTitle(asked),
        DateEnvironment::current().now(), std::nullopt, messages());
    const bool written = m_store.insertConversation(record, png);
    // The list holds it from now on, written or not: what follows goes into
    // it. A question still awaiting its answer is in the list's record, and
    // gets its answer there; what follows here is paired after the answers.
    m_saved = record.withMessages(MessagePairing::messages(answers)).withScreenshotData(png);
    m_savedAnswers = answers.size();
    Q_EMIT savedConversationChanged();
    if (written)
        Log::line(QStringLiteral("💾 Saved conversation: '%1' with %2 messages and screenshot: %3")
                      .arg(record.title())
                      .arg(record.messages().size())
                      .arg(yesNo(png.has_value())));
    return written;
}

bool CurrentConversation::saveFollowUps()
{
    const QList<AIResponse> &answers = m_ai.responses();
    if (answers.size() <= m_savedAnswers && awaited().isEmpty()) {
        Log::line(QStringLiteral("💾 Skipping save - viewing existing conversation: '%1'").arg(m_saved->title()));
        return false;
    }
    // Every saved line stays as it was, an unpaired last one included: the
    // conversation reads on as it was shown.
    const Conversation updated = m_saved->withMessages(messages());
    m_saved = m_saved->withMessages(
        m_saved->messages() + MessagePairing::messages(answers.mid(qMin(m_savedAnswers, answers.size()))));
    m_savedAnswers = answers.size();
    const bool written = m_store.updateConversation(updated, screenshotData());
    Q_EMIT savedConversationChanged();
    if (written)
        Log::line(QStringLiteral("💾 Saved follow-ups to conversation: '%1', now with %2 messages")
                      .arg(updated.title())
                      .arg(updated.messages().size()));
    return written;
}

void CurrentConversation::end()
{
    finish();
    Q_EMIT savedConversationChanged();
    Q_EMIT replaced();
}

void CurrentConversation::clear()
{
    m_ai.setResponses({});
    m_ai.setLastResponse(std::nullopt);
    m_saved.reset();
    m_savedAnswers = 0;
    forgetDraft();
    keepOnScreen();
    Q_EMIT savedConversationChanged();
}

bool CurrentConversation::holdsAnything() const
{
    return m_saved || m_screenshotImage || m_screenshotData || !m_ai.responses().isEmpty()
        || m_ai.lastResponse() || m_ai.conversationContext() || m_ai.isProcessing();
}

void CurrentConversation::keepOnScreen()
{
    if (!hasUnsavedAnswers()) {
        if (m_keptOnScreen) {
            m_store.dropOnScreen();
            m_store.writeUnsaved();
            m_keptOnScreen = false;
        }
        return;
    }
    Conversation shown = m_saved ? m_saved->withMessages(messages()) : [this] {
        if (!m_draft) {
            // Named as a save names it: after its first question.
            const QList<AIResponse> &answers = m_ai.responses();
            const QList<AskedQuestion> awaiting = awaited();
            const QList<AIResponse> asked = !answers.isEmpty() ? answers
                : QList<AIResponse> { AIResponse { QString(), QDateTime(), std::nullopt, awaiting.first().text } };
            m_draft = Conversation(ConversationManager::generateConversationTitle(asked),
                DateEnvironment::current().now(), std::nullopt, {});
        }
        return m_draft->withMessages(messages());
    }();
    m_store.keepOnScreen(shown, screenshotData(), m_saved.has_value());
    m_keptOnScreen = true;
}

void CurrentConversation::forgetDraft()
{
    m_draft.reset();
}

void CurrentConversation::leave()
{
    if (hasUnsavedAnswers())
        save();
    else
        keepOnScreen(); // keeps nothing, and says so to the file
    // The conversation they were asked in gets their answers; without one
    // saved (the store refused the record), they have nowhere to go.
    for (AskedQuestion &question : m_asked) {
        if (question.exchange == m_ai.exchange() && !question.leftIn && m_saved)
            question.leftIn = m_saved->id();
    }
}

void CurrentConversation::finish()
{
    leave();
    m_saved.reset();
    m_savedAnswers = 0;
    m_screenshotImage.reset();
    m_screenshotData.reset();
    m_screenshotDataKnown = true;
    m_ai.resetForNewScreenshot();
}

void CurrentConversation::conversationDeleted(const QUuid &id)
{
    if (!m_saved || m_saved->id() != id)
        return;
    // Gone from the store: the screenshot stays, and what is asked about it
    // next is saved as a new conversation.
    m_saved.reset();
    m_savedAnswers = 0;
    m_ai.resetForNewScreenshot();
    // The store dropped it from the screen with its deletion.
    m_keptOnScreen = false;
    Q_EMIT savedConversationChanged();
    Q_EMIT replaced();
}
