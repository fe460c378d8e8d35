/*
 * Checks testConnectivity on its own and as the first step of an analysis. The fixture points
 * three resolver probes at scripted URLs that all fail as offline. Each test then decides the
 * outcome either by letting one resolver answer or by the status of the service's model list. The
 * model list is asked only after every resolver has failed. The helper builds the two log lines
 * that each failed resolver leaves, so tests can compare whole logs.
 */
#include "AIManagerFixture.h"

#include <QTcpServer>

using namespace std::chrono_literals;

namespace {

// Three resolver probes that fail as scripted, then the service's model list.
class ConnectivityTest : public AIManagerFixture
{
protected:
    // Ports 11 to 13 on loopback serve as three distinct URLs for the scripted client to answer.
    ConnectivityTest()
        : resolvers { QUrl(QStringLiteral("https://127.0.0.1:11")),
            QUrl(QStringLiteral("https://127.0.0.1:12")), QUrl(QStringLiteral("https://127.0.0.1:13")) }
        , probes(service.baseUrl(), service.baseUrl(), resolvers)
    {
        for (const QUrl &resolver : resolvers)
            scripted->scriptAlways(resolver, URLError(URLError::notConnectedToInternet));
    }

    // Two lines per resolver, six in all, in probe order.
    QStringList resolverFailureLines() const
    {
        QStringList lines;
        for (const QUrl &resolver : resolvers) {
            lines << QStringLiteral("🌐 Testing connectivity with IP: ") + resolver.toString()
                  << QStringLiteral("⚠️ IP test failed for ") + resolver.toString()
                    + QStringLiteral(": The Internet connection appears to be offline.");
        }
        return lines;
    }

    QList<QUrl> resolvers;
    ScopedEndpoints probes;
};

} // namespace

TEST_F(ConnectivityTest, AResolverAnsweringAtAllMeansTheNetworkWorks)
{
    // Any HTTP answer, even a 500, counts as reaching the network.
    scripted->scriptAlways(resolvers[1], HttpResponse { 500, {} });

    EXPECT_TRUE(QCoro::waitFor(manager.testConnectivity(QStringLiteral("sk-test-key"))));

    EXPECT_EQ(log.lines(),
        QStringList({ QStringLiteral("🌐 Testing connectivity with IP: https://127.0.0.1:11"),
            QStringLiteral(
                "⚠️ IP test failed for https://127.0.0.1:11: The Internet connection appears to "
                "be offline."),
            QStringLiteral("🌐 Testing connectivity with IP: https://127.0.0.1:12"),
            QStringLiteral("✅ Network connectivity confirmed via IP") }));
    // Probing stops at the second resolver: each probe is a HEAD with a 5 s timeout and no
    // headers, all in one session, and the model list is never asked.
    ASSERT_EQ(scripted->requests().size(), 2);
    EXPECT_EQ(scripted->requests()[0].method, "HEAD");
    EXPECT_EQ(scripted->requests()[0].timeout, 5s);
    EXPECT_TRUE(scripted->requests()[0].headers.isEmpty());
    EXPECT_EQ(scripted->sessions().size(), 1);
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(ConnectivityTest, TheModelListDecidesWhenNoResolverAnswers)
{
    // 200 and 401 count as usable, since a rejected key still shows the service was reached; 429,
    // 500 and 404 do not.
    const std::pair<int, bool> verdicts[]
        = { { 200, true }, { 401, true }, { 429, false }, { 500, false }, { 404, false } };
    for (const auto &[status, usable] : verdicts) {
        SCOPED_TRACE(status);
        service.enqueue("GET", "/v1/models", FakeReply::withStatus(status));
        log.clear();
        // Each run logs the six resolver failure lines, then one status line.
        EXPECT_EQ(QCoro::waitFor(manager.testConnectivity(QStringLiteral("sk-test-key"))), usable);
        EXPECT_EQ(log.lines(),
            resolverFailureLines() << QStringLiteral("🌐 OpenAI connectivity test - Status: %1").arg(status));
    }
    const RecordedRequest models = service.requests("GET", "/v1/models").first();
    EXPECT_EQ(models.header("Authorization"), "Bearer sk-test-key");
    // The model-list request has a 10 s timeout, twice the resolver probe's.
    EXPECT_EQ(scripted->requests().last().timeout, 10s);
    // One session per testConnectivity call, and there were five calls.
    EXPECT_EQ(scripted->sessions().size(), 5);
}

TEST_F(ConnectivityTest, AFailedModelListMeansNoNetwork)
{
    // A transport error on the model list is logged with its URLError and means no network.
    scripted->scriptAlways(serviceUrl("/v1/models"), URLError(URLError::timedOut));
    EXPECT_FALSE(QCoro::waitFor(manager.testConnectivity(QStringLiteral("sk-test-key"))));
    EXPECT_EQ(log.lines(),
        resolverFailureLines() << QStringLiteral(
            "❌ Connectivity test failed: URLError(code: -1001, \"The request timed out.\")"));

    // A reply with no status also means no network, but adds no line after the resolver failures.
    scripted->scriptAlways(serviceUrl("/v1/models"), HttpResponse { std::nullopt, {} });
    log.clear();
    EXPECT_FALSE(QCoro::waitFor(manager.testConnectivity(QStringLiteral("sk-test-key"))));
    EXPECT_EQ(log.lines(), resolverFailureLines());
}

TEST_F(ConnectivityTest, RealConnectionFailuresAreProbedThrough)
{
    // Closed ports on loopback, through the real network stack.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
    server.close();
    // Each resolver probe hits the closed port and logs a real connection failure before the model
    // list answers 200.
    ScopedEndpoints closedResolvers(service.baseUrl(), service.baseUrl(), { closed, closed, closed });

    EXPECT_TRUE(QCoro::waitFor(manager.testConnectivity(QStringLiteral("sk-test-key"))));
    EXPECT_EQ(log.lines().filter(QStringLiteral(": Could not connect to the server.")).size(), 3);
    EXPECT_EQ(log.lines().last(), QStringLiteral("🌐 OpenAI connectivity test - Status: 200"));
}

TEST_F(ConnectivityTest, AnAnalysisWithoutNetworkGivesTheConnectivityAdvice)
{
    // Every model-list request gets 503, so the probe fails.
    service.setDefault("GET", "/v1/models", FakeReply::withStatus(503));
    WriteRecorder recorder(manager);

    const AIResponse record = analyze(QStringLiteral("Anything?"));

    EXPECT_EQ(record.content,
        QStringLiteral("❌ Network connectivity issue. Your computer appears to have DNS problems. Try:\n\n"
                       "1. Open your network settings (DNS)\n2. Add these DNS servers: 8.8.8.8 and 8.8.4.4\n"
                       "3. Click OK and restart the app\n\n"
                       "Alternatively, try restarting your computer or resetting network settings."));
    EXPECT_EQ(recorder.writes(),
        QStringList({ "isProcessing=true", "lastResponse", "responses", "isProcessing=false" }));
    // The advice is published as the answer without a context, and no chat request is made.
    EXPECT_TRUE(service.chatRequests().isEmpty());
    EXPECT_EQ(log.lines().first(), QStringLiteral("🔍 Testing network connectivity..."));
    EXPECT_FALSE(manager.conversationContext().has_value());
}
