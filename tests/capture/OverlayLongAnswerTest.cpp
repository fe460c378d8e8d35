#include "OverlayFixture.h"
#include "ui/markup/MarkdownText.h"

#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Ten megabytes of lines with no blank line between them: one paragraph,
// as a service may send it (the client takes answers up to 32 MiB).
QString oneParagraphAnswer()
{
    QString text = QStringLiteral("a line of text **extracted** from a dense screen, with no blank line\n")
                       .repeated(10'000'000 / 70 + 1);
    text.truncate(10'000'000);
    return text;
}

} // namespace

using OverlayLongAnswerTest = OverlayFixture;

// The user drags the scroll bar about while a huge answer has only just come
// in, its rows still being measured: each jump is answered at once, and
// Escape closes the overlay. Ten rounds in one process, each in a new overlay.
TEST_F(OverlayLongAnswerTest, AHugeOneParagraphAnswerScrolledAsSoonAsItShowsNeverHoldsTheOverlayUp)
{
    const QString content = oneParagraphAnswer();
    // The box springs open as it does for the user, while the bar jumps.
    AnimatedValue::setFinishAtOnce(false);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        show(QRectF(100, 100, 200, 100), sampleImage());
        const AIResponse answer { content, QDateTime::currentDateTime(), std::nullopt,
            QStringLiteral("What is on my screen?") };
        ExchangeSeed::setResponses(caseObjects().aiManager(), { answer });
        ExchangeSeed::setLastResponse(caseObjects().aiManager(), answer);
        auto *text = child<MarkdownText>("answerText");
        ASSERT_TRUE(QTest::qWaitFor(
            [text] { return text->isParsed() && !text->findChildren<QWidget *>().isEmpty(); }, 60000));

        QScrollBar *bar = child<QScrollArea>("answerScroll")->verticalScrollBar();
        ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->maximum() > 0; }, 10000));
        QElapsedTimer sinceShown;
        sinceShown.start();
        for (int jump = 1; jump <= 10; ++jump) {
            bar->setValue(bar->maximum() * (jump % 2 ? jump : 10 - jump) / 10);
            QElapsedTimer turn;
            turn.start();
            QTest::qWait(40);
            // A jump is taken in within a few turns of the event loop, not
            // by a chain of layouts that never ends.
            EXPECT_LT(turn.elapsed(), 2000) << "jump " << jump;
        }
        EXPECT_LT(sinceShown.elapsed(), 5000);

        QTest::keyClick(host, Qt::Key_Escape);
        EXPECT_EQ(closes, round + 1);
        delete host;
        ExchangeSeed::reset(caseObjects().aiManager());
        caseObjects().currentConversation().end();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
