/*
 * Runs the write attempt from a single-shot timer; each failure doubles the wait up to the longest
 * delay, and a success starts it again at the first.
 */
#include "WriteRetry.h"

#include <utility>

WriteRetry::WriteRetry(std::function<bool()> attempt, QObject *parent)
    : QObject(parent)
    , m_attempt(std::move(attempt))
    , m_timer(this) // moves with this object to another thread
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &WriteRetry::retry);
}

void WriteRetry::schedule()
{
    if (!m_timer.isActive())
        m_timer.start(m_delayMs);
}

void WriteRetry::cancel()
{
    m_timer.stop();
    m_delayMs = firstDelayMs;
}

void WriteRetry::retry()
{
    if (m_attempt()) {
        cancel();
        return;
    }
    // Waits run 1, 2, 4, 8, 16, then 30 s.
    m_delayMs = qMin(m_delayMs * 2, longestDelayMs);
    m_timer.start(m_delayMs);
}
