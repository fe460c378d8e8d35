#pragma once

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Whether the settings file's write-ahead log still holds what writes
// replaced or deleted, and the thread that tries to empty it until it is.
//
// Emptying the log is what erases: until then it holds the earlier versions
// of what was written, and the file itself lacks the zeros that secure
// deletion wrote. When it cannot be emptied (another program reads an older
// state of the file), that is said once with "⚠️", and `attempt` runs in the
// background, a second later and then less and less often (up to every
// half a minute), until the store notes the log empty; that is said with
// "🗑️". Writes of the store that empty the log note their outcome here too.
//
// Noting never waits for a call of the store under way: it has a lock of
// its own.
class StoreErasure
{
public:
    // `attempt` runs on the retry thread: it tries to empty the log and
    // notes the outcome (noteComplete). `path` names the file in the log.
    StoreErasure(const QString &path, std::function<void()> attempt);
    // Stops the retry thread, waiting for an attempt under way.
    ~StoreErasure();
    StoreErasure(const StoreErasure &) = delete;
    StoreErasure &operator=(const StoreErasure &) = delete;

    // The log could not be emptied, for this reason: says so, unless it was
    // said already, and has the retry thread run.
    void noteIncomplete(const QString &reason);
    // The log is empty: says so when it was not before.
    void noteComplete();
    bool isPending() const;

private:
    void retry();

    const QString m_path;
    const std::function<void()> m_attempt;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;
    bool m_retryRunning = false;
    bool m_closing = false;
    std::thread m_retry;
};
