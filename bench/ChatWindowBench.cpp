// chat_window_bench: how long the chat window takes to show its first frame
// with a 200-message transcript and a sidebar of 500 saved conversations,
// and how long the GUI thread is ever held up while the user types in it.
//
// The conversations (each with its own small screenshot) are left in a
// fresh defaults file and loaded before the clock starts, as the
// application has them at hand; the reference image is a 2560 × 1600
// screenshot. The window opens five times; the first open is reported on
// its own. Typing sends 300 key presses 15 ms apart to the input while a
// 2 ms heartbeat measures the longest stretch between its ticks, and the
// most of one that the GUI thread spent working; the target is on the
// latter, which the machine's other load does not lengthen.
//
// Then the same for a conversation whose one answer is 10 MB of text (ten
// million characters in lines of sixty or so): its first frame, and typing
// while the rest of the answer is measured.

#include "ChatSamples.h"
#include "ai/AIManager.h"
#include "app/AppObjects.h"
#include "chat/ChatInputField.h"
#include "chat/ChatPanelView.h"
#include "chat/ChatWindowManager.h"
#include "chat/ChatWindowView.h"
#include "store/ConversationManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// The application's shared objects, made once for this process, with the
// saved list loaded as the application's start loads it.
AppObjects &objects()
{
    static AppObjects *made = [] {
        auto *objects = new AppObjects; // lives as long as the process
        objects->conversationManager().loadConversations();
        return objects;
    }();
    return *made;
}

// Notes when the window's first paint pass has finished.
class FirstFrame : public QObject
{
public:
    explicit FirstFrame(QElapsedTimer &clock)
        : m_clock(clock)
    { }

    qint64 elapsedMs = -1;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (elapsedMs < 0 && !m_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()
            && static_cast<QWidget *>(watched) == objects().chatWindowManager().chatWindow()) {
            m_seen = true;
            // The pass paints every child before the event loop comes back.
            QTimer::singleShot(0, this, [this] { elapsedMs = m_clock.elapsed(); });
        }
        return false;
    }

private:
    QElapsedTimer &m_clock;
    bool m_seen = false;
};

qint64 openOnce(const QImage &screenshot, const QList<AIResponse> &answers)
{
    QElapsedTimer clock;
    FirstFrame frame(clock);
    qApp->installEventFilter(&frame);
    clock.start();
    objects().chatWindowManager().openChatWindowWithHistory(screenshot, answers);
    if (qEnvironmentVariableIsSet("CHAT_BENCH_DETAIL"))
        std::printf("  built in %lld ms\n", static_cast<long long>(clock.elapsed()));
    while (frame.elapsedMs < 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    qApp->removeEventFilter(&frame);
    return frame.elapsedMs;
}

// The time the calling thread has spent working: beside a wait, it tells
// the program's own work from the machine's other load.
qint64 threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// How long the GUI thread is held up while 300 keys are typed into the open
// window's input, from its first frame and the input's focus 0.2 s later
// on: the longest stretch between heartbeats on the wall clock, and the
// most of one that the thread spent working (on a machine busy with other
// work, the wall clock also counts the time the thread waited for a
// processor).
struct TypingWaits
{
    qint64 longest = 0;
    qint64 longestWorking = 0;
};

TypingWaits waitsWhileTyping()
{
    QTest::qWait(200);
    auto *view = qobject_cast<ChatWindowView *>(objects().chatWindowManager().chatWindow());
    ChatInputField *input = view->chatPanel()->inputField();
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 lastCpu = threadCpuMs();
    TypingWaits waits;
    int presses = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 at = clock.elapsed();
        const qint64 cpu = threadCpuMs();
        if (qEnvironmentVariableIsSet("CHAT_BENCH_DETAIL") && at - lastTick > 50)
            std::printf("  a wait of %lld ms (%lld ms of it working) ending at %lld ms, %d keys in\n",
                static_cast<long long>(at - lastTick), static_cast<long long>(cpu - lastCpu),
                static_cast<long long>(at), presses);
        waits.longest = std::max(waits.longest, at - lastTick);
        waits.longestWorking = std::max(waits.longestWorking, cpu - lastCpu);
        lastTick = at;
        lastCpu = cpu;
    });
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        const QString text = QStringLiteral("How does the third quarter compare with the first one? ");
        const QChar c = text.at(presses % text.size());
        QTest::keyClick(input, c.toLatin1());
        if (++presses % 70 == 0)
            QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    });
    heartbeat.start(2);
    typist.start(15);
    lastTick = clock.elapsed();
    lastCpu = threadCpuMs();
    while (presses < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    typist.stop();
    heartbeat.stop();
    return waits;
}

void printWaits(const char *what, const TypingWaits &waits)
{
    std::printf("typing 300 keys%s: longest wait of the GUI thread %lld ms, of which working %lld ms "
                "at most; target <= 50 ms of work\n",
        what, static_cast<long long>(waits.longest), static_cast<long long>(waits.longestWorking));
}

// An answer of ten million characters, in lines of sixty or so.
QString hugeAnswer(qsizetype length)
{
    QString text;
    text.reserve(length + 100);
    for (int line = 0; text.size() < length; ++line)
        text += QStringLiteral("Line %1 of a very long answer, with words to wrap on.\n").arg(line);
    text.truncate(length);
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);

    const QDateTime now = QDateTime::currentDateTime();
    ChatSamples::storeConversations(ChatSamples::conversations(500, now));
    ConversationManager &store = objects().conversationManager();
    std::printf("saved conversations: %lld\n", static_cast<long long>(store.conversations().size()));
    if (!store.isSidebarExpanded())
        store.toggleSidebar();
    const QImage screenshot = ChatSamples::screenshot(QSize(2560, 1600), 1);
    const QList<AIResponse> answers = ChatSamples::responses(100, now);

    QList<qint64> opens;
    for (int run = 0; run < 5; ++run) {
        opens << openOnce(screenshot, answers);
        QTest::qWait(300);
    }
    QList<qint64> warm = opens.mid(1);
    std::sort(warm.begin(), warm.end());
    std::printf("first painted frame, 200 messages and 500 conversations: first open %lld ms, "
                "then median %lld ms (fastest %lld, slowest %lld); target < 300 ms\n",
        static_cast<long long>(opens.first()), static_cast<long long>(warm.at(warm.size() / 2)),
        static_cast<long long>(warm.first()), static_cast<long long>(warm.last()));

    openOnce(screenshot, answers);
    const TypingWaits typing = waitsWhileTyping();
    printWaits("", typing);

    const QList<AIResponse> huge { AIResponse { hugeAnswer(10'000'000), now, std::nullopt,
        QStringLiteral("Can you write it all out?") } };
    const qint64 hugeOpen = openOnce(screenshot, huge);
    std::printf("first painted frame, one answer of 10 MB: %lld ms; target < 300 ms\n",
        static_cast<long long>(hugeOpen));
    const TypingWaits hugeTyping = waitsWhileTyping();
    printWaits(" beside the 10 MB answer", hugeTyping);

    // A frame that never came (-1) misses too.
    const bool painted = std::all_of(opens.begin(), opens.end(), [](qint64 ms) { return ms >= 0; });
    const bool met = painted && opens.first() < 300 && warm.at(warm.size() / 2) < 300 && typing.longestWorking <= 50
        && hugeOpen >= 0 && hugeOpen < 300 && hugeTyping.longestWorking <= 50;
    std::printf("%s\n", met ? "targets met" : "TARGET MISSED");
    return met ? 0 : 1;
}
