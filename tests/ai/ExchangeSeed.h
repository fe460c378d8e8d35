#pragma once

#include "ai/AIResponse.h"

#include <QList>

#include <optional>

class AIManager;

// Answers put into an AI client's exchange as though they had come from the
// service, for tests and tools that need a conversation with answers without
// asking the service for each. The application writes the exchange only
// through the conversation's owner (CurrentConversation).
class ExchangeSeed
{
public:
    static void setResponses(AIManager &ai, const QList<AIResponse> &responses);
    static void setLastResponse(AIManager &ai, const std::optional<AIResponse> &response);
    // As while a question waits for its answer.
    static void setIsProcessing(AIManager &ai, bool processing);
    // A new exchange, as for a new screenshot.
    static void reset(AIManager &ai);
};
