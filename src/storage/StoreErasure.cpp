/*
 * Keeps the pending, running and closing flags under one mutex and runs at most one retry thread
 * at a time. That thread calls the attempt until noteComplete clears pending or the destructor
 * sets closing, and a condition variable wakes it early on either.
 */
#include "StoreErasure.h"

#include "platform/Log.h"

#include <algorithm>
#include <utility>

namespace {

// An erase that failed is tried again after a second, then less and less
// often.
constexpr std::chrono::seconds firstRetry { 1 };
constexpr std::chrono::seconds longestRetry { 30 };

} // namespace

StoreErasure::StoreErasure(const QString &path, std::function<void()> attempt)
    : m_path(path)
    , m_attempt(std::move(attempt))
{ }

StoreErasure::~StoreErasure()
{
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        // Set under the lock so the retry thread's wait sees it, and so that noteIncomplete starts
        // no new thread afterwards.
        m_closing = true;
    }
    m_wake.notify_all();
    if (m_retry.joinable())
        m_retry.join();
}

void StoreErasure::noteIncomplete(const QString &reason)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_closing)
        return;
    if (!m_pending) {
        m_pending = true;
        Log::line(
            QStringLiteral("⚠️ The settings store %1 could not empty its log (%2): what was deleted or "
                           "replaced may stay readable in %1 and %1-wal until it does; trying again")
                .arg(m_path, reason));
    }
    if (m_retryRunning)
        return;
    // Assigning to a std::thread that is still joinable terminates the program, so the ended
    // thread is joined first.
    if (m_retry.joinable())
        m_retry.join(); // it has ended, or is about to
    m_retryRunning = true;
    m_retry = std::thread([this] { retry(); });
}

void StoreErasure::noteComplete()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_pending)
            return;
        m_pending = false;
    }
    m_wake.notify_all();
    Log::line(
        QStringLiteral("🗑️ The settings store %1 has emptied its log: what was deleted or replaced is "
                       "erased")
            .arg(m_path));
}

bool StoreErasure::isPending() const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_pending;
}

void StoreErasure::retry()
{
    std::chrono::seconds delay = firstRetry;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait_for(lock, delay, [this] { return m_closing || !m_pending; });
            if (m_closing || !m_pending) {
                m_retryRunning = false;
                return;
            }
        }
        // Delays run 1, 2, 4, 8, 16, then 30 s for every later attempt.
        delay = std::min(delay * 2, longestRetry);
        // Called without the lock, so the attempt can call noteComplete, which takes it.
        m_attempt();
    }
}
