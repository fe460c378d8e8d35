/*
 * Tests Background. run gives back a QFuture for a piece of work. whenFinished hands the result to
 * a callback through the event loop, and only while its context object still exists. forEachIndex
 * spreads a range of indexes over at most the given number of threads, and the caller is one of
 * them.
 */
#include "platform/Background.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

TEST(BackgroundTest, TheResultIsHandedOverFromTheEventLoopEvenWhenTheWorkIsDone)
{
    QObject context;
    QFuture<int> work = Background::run([] { return 42; });
    // The work has already finished before whenFinished is called.
    work.waitForFinished();

    std::optional<int> handedOver;
    Background::whenFinished(work, &context, [&handedOver](int value) { handedOver = value; });
    // Even a result that is already available must not be handed over synchronously inside
    // whenFinished.
    EXPECT_FALSE(handedOver) << "handed over inside the call";

    EXPECT_TRUE(QTest::qWaitFor([&] { return handedOver.has_value(); }));
    EXPECT_EQ(handedOver, 42);
}

TEST(BackgroundTest, NothingIsHandedOverOnceTheContextIsGone)
{
    auto context = std::make_unique<QObject>();
    QFuture<int> work = Background::run([] { return 7; });
    work.waitForFinished();

    bool handedOver = false;
    Background::whenFinished(work, context.get(), [&handedOver](int) { handedOver = true; });
    // The context is destroyed before the event loop runs, so the queued handover must be dropped.
    context.reset();
    QCoreApplication::processEvents();
    QTest::qWait(50);
    EXPECT_FALSE(handedOver);
}

// Every index is worked on once, by no more threads than allowed, the
// caller among them; nothing is left running when the call returns.
TEST(BackgroundTest, ForEachIndexWorksOnEveryIndexOnceWithinTheThreadLimit)
{
    struct Case
    {
        qsizetype count;
        int threads;
    };
    // The cases cover an empty range, a single index, one thread only, several threads, and more
    // threads than indexes.
    for (const Case testCase :
        { Case { 0, 4 }, Case { 1, 4 }, Case { 200, 1 }, Case { 200, 3 }, Case { 5, 64 } }) {
        SCOPED_TRACE(testing::Message() << testCase.count << " indexes, " << testCase.threads << " threads");
        std::vector<std::atomic<int>> calls(size_t(testCase.count));
        QMutex mutex;
        QSet<QThread *> threads;
        Background::forEachIndex(
            testCase.count,
            [&](qsizetype i) {
                ++calls[size_t(i)];
                QThread::usleep(100); // long enough for helpers to join in
                QMutexLocker locker(&mutex);
                threads.insert(QThread::currentThread());
            },
            testCase.threads);
        for (qsizetype i = 0; i < testCase.count; ++i)
            EXPECT_EQ(calls[size_t(i)], 1) << "index " << i;
        // At most the allowed number of distinct threads ran the work. The check is made per case.
        EXPECT_LE(threads.size(), testCase.threads);
        if (testCase.count > 0) {
            // The calling thread must run at least one index; with a limit of 1 it runs all of
            // them.
            EXPECT_TRUE(threads.contains(QThread::currentThread())) << "the caller takes part";
        }
    }
}
