/*
 * Runs the analysis over TLS against the fake service, with the scripted client refusing the main
 * endpoint's name, so the exchange must fall back to the fixed address. One test trusts the test
 * authority for its scope. It checks that the answer and context are published and that the
 * fixed-address attempt still verifies against and sends the name api.openai.com. It also checks
 * what the log records. The other test leaves the authority untrusted and checks that the
 * certificate error ends the exchange with no chat request and no context.
 */
#include "AIManagerFixture.h"
#include "support/TestCertificates.h"

namespace {

// The service over TLS with the test authority's certificate, which names
// "api.openai.com" (and loopback), reachable at its fixed address only: the
// main endpoint's name cannot be resolved, as scripted.
class AIManagerTlsTest : public AIManagerFixture
{
protected:
    AIManagerTlsTest()
        : AIManagerFixture(FakeAIService::Transport::Tls)
    {
        // Every request to the unresolvable URL fails as a host that cannot be found, which leads
        // to the fallback by address.
        scripted->scriptAlways(unresolvable, URLError(URLError::cannotFindHost));
    }

    const QUrl unresolvable { QStringLiteral("https://127.0.0.1:1/v1/chat/completions") };
};

} // namespace

TEST_F(AIManagerTlsTest, AnAnswerThroughTheFixedAddressIsPublishedWithItsContext)
{
    // Trusts the test authority only while this object lives.
    const TestCertificates::ScopedTrust trust;
    ScopedEndpoints apart(
        QUrl(QStringLiteral("https://127.0.0.1:1")), service.baseUrl(), { service.baseUrl() });
    service.enqueue(
        "POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("Answer over TLS")));

    const AIResponse record = QCoro::waitFor(
        manager.analyzeImage(image, QStringLiteral("What is on screen?"), std::nullopt));

    EXPECT_EQ(record.content, QStringLiteral("Answer over TLS"));
    EXPECT_EQ(manager.lastResponse(), record);
    EXPECT_EQ(manager.responses(), QList<AIResponse> { record });
    ASSERT_TRUE(manager.conversationContext().has_value());
    EXPECT_EQ(manager.conversationContext()->originalQuestion, QStringLiteral("What is on screen?"));
    EXPECT_EQ(manager.conversationContext()->aiResponse, QStringLiteral("Answer over TLS"));
    EXPECT_FALSE(manager.isProcessing());

    EXPECT_TRUE(log.contains(QStringLiteral("✅ Network connectivity confirmed via IP")));
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ DNS failed, trying with IP address fallback...")));
    const QList<HttpRequest> sent = scripted->requests();
    ASSERT_EQ(sent.size(), 3); // probe, refused attempt, fixed-address attempt
    // The third attempt connects by address yet verifies the certificate against the service name.
    EXPECT_EQ(sent[2].peerVerifyName, QStringLiteral("api.openai.com"));
    ASSERT_EQ(service.chatRequests().size(), 1);
    // The Host header also keeps the name, matching the certificate.
    EXPECT_EQ(service.chatRequests()[0].header("Host"), "api.openai.com");
    EXPECT_EQ(sentPrompt(0), QStringLiteral("What is on screen?"));
}

TEST_F(AIManagerTlsTest, ACertificateThatCannotBeVerifiedEndsTheExchange)
{
    // The test authority is not trusted here; the probes go to a plain service.
    FakeAIService plain;
    ScopedEndpoints apart(
        QUrl(QStringLiteral("https://127.0.0.1:1")), service.baseUrl(), { plain.baseUrl() });

    const AIResponse record = analyze(QStringLiteral("Still safe?"));

    EXPECT_EQ(record.content,
        QStringLiteral(
            "❌ Network error: The certificate for this server is invalid. You might be connecting to a "
            "server that is pretending to be “api.openai.com” which could put your confidential "
            "information at risk."));
    EXPECT_TRUE(log.contains(QStringLiteral("❌ Error code: -1202")));
    // No chat request reached the service, and the failure formed no context.
    EXPECT_TRUE(service.chatRequests().isEmpty());
    EXPECT_FALSE(manager.conversationContext().has_value());
}
