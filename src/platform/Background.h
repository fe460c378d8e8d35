#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

// Pure work that would hold up the GUI thread for a noticeable while (an
// image to encode, megabytes to copy) runs on the global thread pool; the
// caller awaits the future and carries on where it was, or has the result
// handed over with `whenFinished`.
namespace Background {

template<typename Work> QFuture<std::invoke_result_t<Work>> run(Work work)
{
    using Value = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Value>>();
    QFuture<Value> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

// Hands the work's result to `done` on the context's thread, from its event
// loop, and never inside this call: work that finished before the call would
// otherwise have `done` run at once (as QFuture::then does), before the
// caller has finished the step it is in, its connections made and its state
// set. A watcher reports through posted events, whatever the future's state.
// Nothing is handed over once the context is gone.
template<typename Value, typename Done> void whenFinished(QFuture<Value> future, QObject *context, Done done)
{
    auto *watcher = new QFutureWatcher<Value>(context);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
            watcher->deleteLater();
            done(watcher->result());
        });
    watcher->setFuture(std::move(future));
}

// Calls work(i) for every i below `count`, on the calling thread and on as
// many idle threads of the global pool as help, `threads` in all at most;
// each thread takes the next index as it comes free, and the call returns
// once every work(i) has. The caller takes part, so that it never waits for
// work that no thread has started (it may itself run on the pool, with
// every other thread busy).
template<typename Work>
void forEachIndex(qsizetype count, const Work &work, int threads = std::numeric_limits<int>::max())
{
    struct Progress
    {
        std::atomic<qsizetype> next = 0;
        std::atomic<qsizetype> done = 0;
        std::mutex mutex;
        std::condition_variable finished;
    };
    if (count <= 0)
        return;
    const auto progress = std::make_shared<Progress>();
    // A helper that starts after everything is taken touches only `progress`.
    const auto drain = [progress, count, &work] {
        for (qsizetype i; (i = progress->next++) < count;) {
            work(i);
            if (++progress->done == count) {
                std::lock_guard lock(progress->mutex);
                progress->finished.notify_all();
            }
        }
    };
    QThreadPool *pool = QThreadPool::globalInstance();
    const qsizetype helpers
        = std::min<qsizetype>({ count - 1, qsizetype(threads) - 1, pool->maxThreadCount() });
    for (qsizetype started = 0; started < helpers; ++started) {
        if (!pool->tryStart(drain))
            break;
    }
    drain();
    std::unique_lock lock(progress->mutex);
    progress->finished.wait(lock, [&] { return progress->done == count; });
}

} // namespace Background
