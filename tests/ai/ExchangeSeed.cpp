/*
 * Forwards to AIManager's setters and its reset, so tests can set or clear the manager's published
 * state directly.
 */
#include "ExchangeSeed.h"

#include "ai/AIManager.h"

void ExchangeSeed::setResponses(AIManager &ai, const QList<AIResponse> &responses)
{
    ai.setResponses(responses);
}

void ExchangeSeed::setLastResponse(AIManager &ai, const std::optional<AIResponse> &response)
{
    ai.setLastResponse(response);
}

void ExchangeSeed::setIsProcessing(AIManager &ai, bool processing)
{
    ai.setIsProcessing(processing);
}

void ExchangeSeed::reset(AIManager &ai)
{
    ai.resetForNewScreenshot();
}
