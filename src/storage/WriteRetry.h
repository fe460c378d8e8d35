#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Retries the writes that the settings file did not take (another program
// holds it, the disk is full) until they go through. PendingWrites keeps
// what could not be written and hands in `attempt`, which tries to write all
// of it and says whether everything is written now.
//
// After a failed attempt the next one comes a second later, and each further
// failure doubles the wait, up to half a minute: an attempt may wait for the
// busy file itself, and a file held for long should not have the program
// waiting on it over and over. The last attempt, at quit, is its owner's
// (PendingWrites::finishAtQuit), once the application has handed over what
// its windows hold.
//
// Lives on the GUI thread, where `attempt` runs.
class WriteRetry : public QObject
{
    Q_OBJECT

public:
    static constexpr int firstDelayMs = 1000;
    static constexpr int longestDelayMs = 30000;

    explicit WriteRetry(std::function<bool()> attempt, QObject *parent = nullptr);

    // An attempt failed: tries again later. Keeps the wait already planned
    // when a retry is due anyway.
    void schedule();
    // Everything is written: no retry is due any more, and the next failure
    // waits the first delay again.
    void cancel();
    bool isScheduled() const { return m_timer.isActive(); }

private:
    void retry();

    std::function<bool()> m_attempt;
    QTimer m_timer;
    int m_delayMs = firstDelayMs;
};
