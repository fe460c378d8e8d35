/*
 * Implements the AI client that sends a screenshot and a question to the chat completions service
 * and publishes each outcome as a record. Every public analysis entry point goes into runAnalysis.
 * It reads the stored key, probes the network, encodes the image as base64 PNG on a worker thread,
 * builds the prompt and sends it, retrying once at the fixed address when the name does not
 * resolve. The exchange counter, bumped by reset and restore, decides whether an arriving answer
 * may still change the published properties. Otherwise it only goes back to its caller.
 */
#include "AIManager.h"

#include "OpenAIRequest.h"
#include "OpenAIResponse.h"
#include "QtHttpTransport.h"
#include "platform/Background.h"
#include "platform/ImageData.h"
#include "platform/Log.h"
#include "platform/NetworkEndpoints.h"
#include "storage/SettingsKeys.h"
#include "storage/UserDefaults.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// A probe that runs into this timeout fails like any other network error, and testConnectivity
// moves on to the next probe address.
constexpr auto probeTimeout = 5s;
constexpr auto modelListTimeout = 10s;
constexpr auto requestTimeout = 60s;

// Shown as the answer both when no key is stored and when usableAPIKey refuses the stored one.
const QString noKeyText
    = QStringLiteral("⚠️ OpenAI API key not configured. Please set your API key in Settings.");

// The answer when testConnectivity yields false; both resolver addresses come from
// NetworkEndpoints.
QString connectivityAdvice()
{
    return QStringLiteral("❌ Network connectivity issue. Your computer appears to have DNS problems. Try:\n\n"
                          "1. Open your network settings (DNS)\n"
                          "2. Add these DNS servers: %1 and %2\n"
                          "3. Click OK and restart the app\n\n"
                          "Alternatively, try restarting your computer or resetting network settings.")
        .arg(QLatin1String(NetworkEndpoints::dnsAdviceAddressA),
            QLatin1String(NetworkEndpoints::dnsAdviceAddressB));
}

// The shorter advice that formatError gives for cannotFindHost and dnsLookupFailed.
QString dnsAdvice()
{
    return QStringLiteral("❌ DNS issue detected. Try:\n"
                          "1. your network settings (DNS)\n"
                          "2. Add %1 and %2\n"
                          "3. Restart the app")
        .arg(QLatin1String(NetworkEndpoints::dnsAdviceAddressA),
            QLatin1String(NetworkEndpoints::dnsAdviceAddressB));
}

// Maps a non-200 status to the user's text. For example, 503 falls in the 500–599 range and gets
// the server error text, while 404 matches no case and gives "API error (status: 404)".
QString refusalText(int status)
{
    if (status == 401)
        return QStringLiteral("Invalid API key. Please check your OpenAI API key in Settings.");
    if (status == 429)
        return QStringLiteral("Rate limit exceeded. Please try again later.");
    if (status >= 500 && status <= 599)
        return QStringLiteral("OpenAI server error. Please try again later.");
    return QStringLiteral("API error (status: %1)").arg(status);
}

// The first character of the trimmed key that a key cannot hold, or nothing.
std::optional<char32_t> refusedKeyCharacter(const QString &stored)
{
    // Trimming first means surrounding white space, such as a trailing line break from a paste, is
    // not refused; only characters inside the key count.
    const QString key = stored.trimmed();
    // Working on UCS-4 checks a character outside the BMP as one code point, so the log names it
    // once rather than as two surrogate halves.
    for (const char32_t character : key.toUcs4()) {
        // 0x20 to 0x7e is printable ASCII including the ordinary space. A no-break space U+00A0
        // inside the key is refused here, but an ordinary space is not.
        if (character < 0x20 || character > 0x7e)
            return character;
    }
    return std::nullopt;
}

// What kind of character it is, as a user would name it.
QString keyCharacterKind(char32_t character)
{
    // The Unicode category picks the wording. A tab (U+0009) is Other_Control, a zero width space
    // (U+200B) is Other_Format, and a Cyrillic letter falls to the default.
    switch (QChar::category(character)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return QStringLiteral("a line break or another control character");
    case QChar::Separator_Space:
        return QStringLiteral("a space that is not an ordinary one");
    case QChar::Other_Format:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
        return QStringLiteral("an invisible character");
    default:
        return QStringLiteral("a character that is not plain ASCII, such as a letter of another alphabet "
                              "that looks like a Latin one");
    }
}

// Upper-case hex padded to at least four digits: 0xA0 gives "U+00A0" and 0x1F600 gives "U+1F600".
QString codePoint(char32_t character)
{
    return QStringLiteral("U+")
        + QString::number(uint(character), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// The key goes into the header as UTF-8; in runAnalysis it has already passed usableAPIKey, so it
// is ASCII there.
QByteArray bearer(const QString &apiKey)
{
    return "Bearer " + apiKey.toUtf8();
}

// Stateless decoding reports any invalid sequence through hasError, and then nothing is returned.
// An empty input yields an empty string.
std::optional<QString> decodedUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// Requests use Qt Network unless setTransport replaces the transport; each new session is made
// from whichever transport is set at that time.
AIManager::AIManager(QObject *parent)
    : QObject(parent)
    , m_transport(std::make_shared<QtHttpTransport>())
{ }

void AIManager::setIsProcessing(bool processing)
{
    m_isProcessing = processing;
    Q_EMIT isProcessingChanged();
}

void AIManager::setLastResponse(const std::optional<AIResponse> &response)
{
    m_lastResponse = response;
    Q_EMIT lastResponseChanged();
}

void AIManager::setResponses(const QList<AIResponse> &responses)
{
    m_responses = responses;
    Q_EMIT responsesChanged();
}

void AIManager::setConversationContext(const std::optional<ConversationContext> &context)
{
    m_conversationContext = context;
    Q_EMIT conversationContextChanged();
}

void AIManager::appendResponse(const AIResponse &response)
{
    m_responses.append(response);
    Q_EMIT responsesChanged();
}

void AIManager::resetForNewScreenshot()
{
    // Bumping the counter makes isCurrent false in every analysis still running, so none of them
    // publishes into the new exchange.
    ++m_exchange;
    // Processing is cleared even while an old analysis still runs, because a stale analysis
    // returns before its own setIsProcessing(false).
    setIsProcessing(false);
    setLastResponse(std::nullopt);
    setConversationContext(std::nullopt);
    m_responses = QList<AIResponse>(); // releases the storage too
    // Emitted by hand because the list was assigned directly rather than through setResponses.
    Q_EMIT responsesChanged();
    Log::line(QStringLiteral("🔄 AI Manager reset - cleared all responses"));
}

void AIManager::restoreExchange(const QList<AIResponse> &responses)
{
    // Same bump as a reset, so an analysis begun before the restore publishes nothing into the
    // restored exchange.
    ++m_exchange;
    setIsProcessing(false);
    // The latest record becomes lastResponse even when it is a failure text; only the context
    // skips failures.
    setLastResponse(responses.isEmpty() ? std::nullopt : std::optional<AIResponse>(responses.last()));
    // As while the exchange ran: the context quotes the latest real answer,
    // never a failure text shown in its place.
    const auto latestAnswer = std::find_if(
        responses.crbegin(), responses.crend(), [](const AIResponse &response) { return !response.isFailure; });
    // With no real answer, or an empty list, there is no context. Example: [Q1 answered A, Q2
    // failed] gives the context (Q1, A, A's timestamp). first() is safe here because a match
    // implies a non-empty list.
    if (latestAnswer == responses.crend())
        setConversationContext(std::nullopt);
    else
        setConversationContext(
            ConversationContext { responses.first().question, latestAnswer->content, latestAnswer->timestamp });
    setResponses(responses);
}

QString AIManager::apiKey()
{
    // The user default is read at every call, so a key changed in Settings counts from the next
    // call on.
    return usableAPIKey(SettingsKeys::apiKey.read(UserDefaults::standard()));
}

QString AIManager::usableAPIKey(const QString &stored)
{
    // A refused key yields empty, not the trimmed remainder, so it cannot reach a header.
    return refusedKeyCharacter(stored) ? QString() : stored.trimmed();
}

bool AIManager::hasAPIKey() const
{
    const QString key = apiKey();
    // The placeholder text also counts as no key here.
    return !key.isEmpty() && key != QLatin1String("your_api_key_here");
}

QUrl AIManager::baseURL()
{
    return NetworkEndpoints::chatCompletionsUrl();
}

QUrl AIManager::baseURLWithIP()
{
    return NetworkEndpoints::chatCompletionsFallbackUrl();
}

void AIManager::setTransport(std::shared_ptr<HttpTransport> transport)
{
    m_transport = std::move(transport);
}

QCoro::Task<AIResponse> AIManager::analyzeImage(
    const QImage &image, const QString &question, std::optional<QuickAction> action)
{
    // All three entry points end in runAnalysis and differ only in the question and action they
    // pass.
    return runAnalysis(image, question, action);
}

QCoro::Task<AIResponse> AIManager::analyzeImageWithFollowUp(
    const QImage &image, const QString &followUpQuestion)
{
    return runAnalysis(image, followUpQuestion, std::nullopt);
}

QCoro::Task<AIResponse> AIManager::handleQuickAction(QuickAction action, const QImage &image)
{
    // The recorded question is the action's short question, while buildPrompt sends the action's
    // longer instruction.
    return runAnalysis(image, getQuestionForAction(action), action);
}

QCoro::Task<AIResponse> AIManager::runAnalysis(
    QImage image, QString question, std::optional<QuickAction> action)
{
    // The exchange this analysis belongs to is captured before the first suspension, which is what
    // isCurrent compares against later.
    const quint64 exchange = m_exchange;
    // The client may go while the answer is on its way (a test's, at the
    // end of its case): the answer then goes to its caller alone.
    const QPointer<AIManager> alive(this);
    const auto isCurrent = [this, alive, exchange] { return alive && exchange == m_exchange; };
    setIsProcessing(true);

    QString answer;
    bool answered = false;
    // The stored text is read once, so the refused character logged below is the one that made the
    // key unusable.
    const QString stored = SettingsKeys::apiKey.read(UserDefaults::standard());
    const QString key = usableAPIKey(stored);
    if (key.isEmpty()) {
        if (const std::optional<char32_t> refused = refusedKeyCharacter(stored))
            Log::line(QStringLiteral("⚠️ The API key in Settings holds %1 (%2), so it is not sent")
                          .arg(keyCharacterKind(*refused), codePoint(*refused)));
        answer = noKeyText;
    } else {
        Log::line(QStringLiteral("🔍 Testing network connectivity..."));
        // Connectivity is checked before the image is encoded, so an unusable network fails
        // without the PNG work.
        if (!co_await testConnectivity(key)) {
            answer = connectivityAdvice();
        } else if (const std::optional<QByteArray> base64 = co_await convertToBase64(image); !base64) {
            answer = QStringLiteral("❌ Failed to process image");
        } else if (!alive) {
            answer = formatError(AIError::noResponse());
        } else {
            // A context left from before a reset belongs to another screenshot.
            const bool includeContext = isCurrent() && m_conversationContext.has_value();
            const QString prompt = buildPrompt(action, question, includeContext);
            const Result<QString> result = co_await sendRequestWithFallback(*base64, prompt, key);
            // Only a service answer counts as answered; every text set above becomes a record
            // flagged as a failure.
            answered = result.hasValue();
            answer = answered ? result.value() : formatError(result.error());
        }
    }

    const QDateTime now = QDateTime::currentDateTime();
    // The fields are content, time, action, question and the failure flag.
    const AIResponse record { answer, now, action, question, !answered };
    // After a reset the answer is about a screenshot the user has left: it
    // goes back to its caller but never into the next screenshot's exchange.
    if (!isCurrent())
        co_return record;

    if (answered) {
        // The context keeps the exchange's first question across follow-ups. Q1 answered A1, then
        // Q2 answered A2, gives (Q1, A2, now). A failure leaves the context as it was.
        const QString originalQuestion
            = m_conversationContext ? m_conversationContext->originalQuestion : question;
        setConversationContext(ConversationContext { originalQuestion, answer, now });
    }
    setLastResponse(record);
    appendResponse(record);
    // Processing ends only after the record has been published.
    setIsProcessing(false);
    co_return record;
}

QString AIManager::buildPrompt(
    std::optional<QuickAction> action, const QString &question, bool includeContext) const
{
    // A context takes precedence even over an action: the follow-up prompt quotes it and carries
    // the question, not the action's instruction.
    if (includeContext && m_conversationContext) {
        return QStringLiteral("Previous conversation context:\n") + QStringLiteral("Original question: ")
            + m_conversationContext->originalQuestion + QStringLiteral("\n")
            + QStringLiteral("Previous AI response: ") + m_conversationContext->aiResponse
            + QStringLiteral("\n\n") + QStringLiteral("Follow-up question: ") + question
            + QStringLiteral("\n\n")
            + QStringLiteral(
                "Please answer the follow-up question while considering the previous conversation "
                "context. Reference specific details from your previous response when relevant.");
    }
    // With no action, an empty question is replaced by a generic one.
    if (!action)
        return question.isEmpty() ? QStringLiteral("What do you see in this image?") : question;
    return QuickActions::instruction(*action);
}

QString AIManager::getQuestionForAction(QuickAction action)
{
    return QuickActions::question(action);
}

QCoro::Task<std::optional<QByteArray>> AIManager::convertToBase64(QImage image)
{
    const QByteArray png = co_await ImageData::pngDataAsync(image);
    // An empty PNG means the image could not be encoded, which runAnalysis reports as a failed
    // image.
    if (png.isEmpty())
        co_return std::nullopt;
    // Named first: GCC 12 destroys a lambda that is a temporary of a co_await
    // expression twice.
    const QFuture<QByteArray> base64 = Background::run([png] { return png.toBase64(); });
    co_return co_await base64;
}

std::unique_ptr<HttpSession> AIManager::createCustomSession()
{
    // Each call makes an independent session that the caller owns; none is kept between probes and
    // attempts.
    return m_transport->createSession(HttpSessionConfiguration { 30s, 60s });
}

QCoro::Task<bool> AIManager::testConnectivity(QString apiKey)
{
    const std::unique_ptr<HttpSession> session = createCustomSession();

    // The probe addresses are tried in order. Any HTTP reply, whatever its status, confirms the
    // network; only a URLError moves on to the next address.
    for (const QUrl &address : NetworkEndpoints::probeUrls()) {
        const QString addressText = address.toString();
        Log::line(QStringLiteral("🌐 Testing connectivity with IP: ") + addressText);
        HttpRequest probe;
        probe.method = "HEAD";
        probe.url = address;
        probe.timeout = probeTimeout;
        const HttpResult outcome = co_await session->send(probe);
        if (const auto *failure = std::get_if<URLError>(&outcome)) {
            Log::line(QStringLiteral("⚠️ IP test failed for ") + addressText + QStringLiteral(": ")
                + failure->localizedDescription());
            continue;
        }
        Log::line(QStringLiteral("✅ Network connectivity confirmed via IP"));
        co_return true;
    }

    // Reached only when every probe failed; the model list is then asked directly, with the
    // analysis' key.
    HttpRequest models;
    models.url = NetworkEndpoints::modelsUrl();
    models.headers.emplaceBack("Authorization", bearer(apiKey));
    models.timeout = modelListTimeout;
    const HttpResult outcome = co_await session->send(models);
    if (const auto *failure = std::get_if<URLError>(&outcome)) {
        Log::line(QStringLiteral("❌ Connectivity test failed: ") + failure->textForm());
        co_return false;
    }
    const std::optional<int> status = std::get<HttpResponse>(outcome).statusCode;
    // A reply with no status code counts as unreachable.
    if (!status)
        co_return false;
    Log::line(QStringLiteral("🌐 OpenAI connectivity test - Status: %1").arg(*status));
    // 401 counts as connected because the service answered. The analysis request then reports the
    // refused key through refusalText. A 500 here gives false and the connectivity advice.
    co_return *status == 200 || *status == 401;
}

QString AIManager::formatError(const ClientError &error)
{
    if (const auto *urlError = std::get_if<URLError>(&error)) {
        switch (urlError->code()) {
        case URLError::notConnectedToInternet:
            return QStringLiteral("❌ No internet connection. Please check your network settings.");
        case URLError::cannotFindHost:
        case URLError::dnsLookupFailed:
            return dnsAdvice();
        case URLError::timedOut:
            return QStringLiteral("❌ Request timed out. Please try again.");
        case URLError::networkConnectionLost:
            return QStringLiteral("❌ Network connection lost. Please try again.");
        default:
            return QStringLiteral("❌ Network error: ") + urlError->localizedDescription();
        }
    }
    if (const auto *aiError = std::get_if<AIError>(&error))
        return aiError->errorDescription();
    // Neither URLError nor AIError, so the remaining alternative must be OtherError.
    return QStringLiteral("❌ Failed to analyze image: ") + std::get<OtherError>(error).localizedDescription;
}

QCoro::Task<Result<QString>> AIManager::sendRequestWithFallback(
    QByteArray base64Image, QString prompt, QString apiKey)
{
    Result<QString> first = co_await sendRequest(base64Image, prompt, apiKey, false);
    const auto *failure = first ? nullptr : std::get_if<URLError>(&first.error());
    // Only cannotFindHost retries. Success, dnsLookupFailed and every other failure return the
    // first result as it is.
    if (!failure || failure->code() != URLError::cannotFindHost)
        co_return first;
    Log::line(QStringLiteral("⚠️ DNS failed, trying with IP address fallback..."));
    // The second attempt's result is returned whatever it is; there is no third attempt.
    co_return co_await sendRequest(base64Image, prompt, apiKey, true);
}

QCoro::Task<Result<QString>> AIManager::sendRequest(
    QByteArray base64Image, QString prompt, QString apiKey, bool useIPFallback)
{
    const QUrl url = useIPFallback ? baseURLWithIP() : baseURL();
    const QString urlText = url.toString();
    Log::line(QStringLiteral("🌐 Attempting to connect to: ") + urlText);
    // An invalid or relative URL is refused before any body is built or session opened.
    if (!url.isValid() || url.isRelative()) {
        // An address that does not parse has no text of its own; Qt's error names it.
        Log::line(QStringLiteral("❌ Invalid URL: ") + (urlText.isEmpty() ? url.errorString() : urlText));
        co_return AIError::invalidURL();
    }

    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers.emplaceBack("Content-Type", "application/json");
    request.headers.emplaceBack("Authorization", bearer(apiKey));
    // The Host header and the verify name keep the address-based request tied to the service's
    // name, both for routing and for the certificate check.
    if (useIPFallback) {
        // Addressed by number, the request still names the service, and its
        // certificate must still be the service's.
        request.headers.emplaceBack("Host", NetworkEndpoints::serviceHost);
        request.peerVerifyName = QLatin1String(NetworkEndpoints::serviceHost);
    }
    request.timeout = requestTimeout;
    // Megabytes to copy for a screenshot: done off the GUI thread (and the
    // future named, as above).
    const QFuture<QByteArray> body = Background::run(
        [prompt, base64Image] { return OpenAIRequest::forImage(prompt, base64Image).toJson(); });
    const QPointer<AIManager> alive(this);
    // The client may be destroyed while the body is built, so it is checked again before its
    // transport is used.
    request.body = co_await body;
    if (!alive)
        co_return AIError::noResponse();

    const std::unique_ptr<HttpSession> session = createCustomSession();
    Log::line(QStringLiteral("📤 Request prepared, sending..."));
    const HttpResult outcome = co_await session->send(std::move(request));

    if (const auto *failure = std::get_if<URLError>(&outcome)) {
        Log::line(QStringLiteral("❌ Network error: ") + failure->localizedDescription());
        Log::line(QStringLiteral("❌ Error code: %1").arg(int(failure->code())));
        co_return *failure;
    }
    Log::line(QStringLiteral("📥 Response received"));

    // Logs the error and returns it unchanged, so each co_return below stays a single expression.
    const auto fail = [](const AIError &error) {
        Log::line(QStringLiteral("❌ Unknown error: ") + error.rendering());
        return error;
    };
    const HttpResponse &response = std::get<HttpResponse>(outcome);
    if (!response.statusCode) {
        Log::line(QStringLiteral("❌ Invalid response type"));
        co_return fail(AIError::invalidResponse());
    }
    const int status = *response.statusCode;
    Log::line(QStringLiteral("📊 HTTP Status Code: %1").arg(status));

    // Any status other than 200 is a failure, 2xx included. The body is logged only when it is
    // valid UTF-8.
    if (status != 200) {
        Log::line(QStringLiteral("❌ API error with status code: %1").arg(status));
        if (const std::optional<QString> body = decodedUtf8(response.body))
            Log::line(QStringLiteral("❌ Response body: ") + *body);
        co_return fail(AIError::apiError(refusalText(status)));
    }

    const auto decoded = OpenAIResponse::decode(response.body);
    if (const auto *decodingError = std::get_if<DecodingError>(&decoded)) {
        Log::line(QStringLiteral("❌ JSON Decoding error: ") + decodingError->rendering);
        // Logged with its own decoding text rather than through fail.
        co_return AIError::invalidResponse();
    }
    const OpenAIResponse &answer = std::get<OpenAIResponse>(decoded);
    if (answer.choices.isEmpty()) {
        Log::line(QStringLiteral("❌ No choices in response"));
        co_return fail(AIError::noResponse());
    }
    Log::line(QStringLiteral("✅ Successfully received AI response"));
    // Only the first choice's content is returned; any further choices are ignored.
    co_return answer.choices.first().message.content;
}
