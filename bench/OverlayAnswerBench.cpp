// How long the GUI thread is held up at a stretch while an answer of 20 KB,
// 200 KB and 10 MB (and 10 MB of lines with no blank line between them,
// which make one paragraph) appears in the analysis overlay, the box springs open,
// and the answer is scrolled through: by wheel steps, by page jumps, to the
// end and back. A timer that asks to run every millisecond notes the longest
// gap between its runs; that gap is the longest time the program could not
// have answered a key press. Prints the figures against the 100 ms target
// and fails when one is missed.
//
//   overlay_answer_bench [--sizes 20000,200000,10000000]

#include "ai/AIManager.h"
#include "ai/ExchangeSeed.h"
#include "app/AppObjects.h"
#include "capture/CustomOverlayView.h"
#include "capture/KeyableOverlayWindow.h"
#include "chat/ChatWindowManager.h"
#include "store/CurrentConversation.h"
#include "ui/markup/MarkdownText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cstdio>
#include <ctime>

namespace {

constexpr qint64 targetMs = 100;

// Answer text as the service writes it: headings, paragraphs with bold
// words, bullets and numbered steps, repeated to the length.
QString answerOfLength(qsizetype length, bool oneParagraph)
{
    if (oneParagraph) {
        QString text = QStringLiteral("a line of text **extracted** from a dense screen, with no blank line\n")
                           .repeated(length / 70 + 1);
        text.truncate(length);
        return text;
    }
    const QString section = QStringLiteral(
        "## Part %1: what the screenshot shows\n"
        "The window in the middle is a **code editor** with a C++ file open. The function on screen "
        "reads a configuration file, checks each **key** against a table of known settings and "
        "reports the ones it does not know. Line %1 holds the loop that does the checking.\n\n"
        "- The tab bar shows **three** open files\n"
        "- The terminal below prints a build that finished with %1 warnings\n"
        "- A pop-up offers to install a missing extension\n\n"
        "1. Open the settings file named in the error\n"
        "2. Remove the key that the message names, or correct its spelling\n"
        "3. Build again and check that the warning is gone\n\n"
        "In short, the program is healthy; the warnings come from one stale key in the user's "
        "configuration and can be fixed in a minute.\n\n");
    QString text;
    text.reserve(length + section.size() + 16);
    for (int part = 1; text.size() < length; ++part)
        text += section.arg(part);
    text.truncate(length);
    return text;
}

// The processor time this thread has used, in milliseconds.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Notes the longest stretch between runs of a timer due every millisecond:
// by the clock on the wall, and in processor time of the GUI thread (the
// work itself, without the time a loaded machine kept the thread waiting).
class StallMeter : public QObject
{
public:
    struct Stretch
    {
        qint64 wallMs = 0;
        double cpuMs = 0;
    };

    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        m_longest = Stretch();
        m_sinceLast.start();
        m_cpuAtLast = threadCpuMs();
        m_timer.start();
    }
    Stretch stop()
    {
        tick();
        m_timer.stop();
        return m_longest;
    }

private:
    void tick()
    {
        const double cpu = threadCpuMs();
        m_longest.wallMs = qMax(m_longest.wallMs, m_sinceLast.restart());
        m_longest.cpuMs = qMax(m_longest.cpuMs, cpu - m_cpuAtLast);
        m_cpuAtLast = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    double m_cpuAtLast = 0;
    Stretch m_longest;
};

// Runs the event loop for a while, as the user would wait and watch.
void runFor(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Figures
{
    StallMeter::Stretch appear;
    StallMeter::Stretch scroll;
    qint64 rowsShownAfterMs = -1;
};

// The application's shared objects, made once for this process.
AppObjects &benchObjects()
{
    static AppObjects *made = new AppObjects; // lives as long as the process
    return *made;
}

Figures measure(qsizetype length, bool oneParagraph)
{
    Figures figures;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    KeyableOverlayWindow window(screen, KeyableOverlayWindow::Level::Floating);
    AppObjects &objects = benchObjects();
    auto *overlay = new CustomOverlayView(objects.currentConversation(), objects.chatWindowManager(),
        QRectF(100, 100, 200, 100), QImage(), [](QuickAction) {}, [] {});
    window.setContentView(overlay);
    window.present();
    runFor(300);

    const AIResponse answer { answerOfLength(length, oneParagraph), QDateTime::currentDateTime(), std::nullopt,
        QStringLiteral("What is on my screen?") };
    auto *text = overlay->findChild<MarkdownText *>(QStringLiteral("answerText"));
    auto *scroll = overlay->findChild<QScrollArea *>(QStringLiteral("answerScroll"));

    // The answer arrives and is published as the AI client publishes it;
    // the box springs open and the follow-up field comes in.
    StallMeter meter;
    QElapsedTimer sincePublished;
    meter.start();
    QTimer::singleShot(0, [&] {
        sincePublished.start();
        AIManager &ai = objects.aiManager();
        ExchangeSeed::setResponses(ai, { answer });
        ExchangeSeed::setLastResponse(ai, answer);
    });
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (sincePublished.isValid() && text->isParsed() && !text->findChildren<QWidget *>().isEmpty()) {
            figures.rowsShownAfterMs = sincePublished.elapsed();
            break;
        }
    }
    runFor(2000);
    figures.appear = meter.stop();

    // Scrolling: wheel steps down, page jumps, the end and back to the top.
    QScrollBar *bar = scroll->verticalScrollBar();
    QWidget *viewport = scroll->viewport();
    meter.start();
    for (int step = 0; step < 30; ++step) {
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        runFor(16);
    }
    for (int jump = 1; jump <= 10; ++jump) {
        bar->setValue(bar->maximum() * jump / 10);
        runFor(50);
    }
    bar->setValue(bar->maximum());
    runFor(300);
    bar->setValue(0);
    runFor(300);
    figures.scroll = meter.stop();

    ExchangeSeed::reset(objects.aiManager());
    window.close();
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QList<qsizetype> sizes { 20 * 1000, 200 * 1000, 10 * 1000 * 1000 };
    const QStringList arguments = app.arguments();
    const qsizetype sizesAt = arguments.indexOf(QStringLiteral("--sizes"));
    if (sizesAt >= 0 && sizesAt + 1 < arguments.size()) {
        sizes.clear();
        for (const QString &size : arguments[sizesAt + 1].split(u','))
            sizes.append(size.toLongLong());
    }

    std::printf("Longest stretch the GUI thread was held up, on the wall clock and in its own processor\n"
                "time (target: at most %lld ms of processor time at a stretch)\n",
        targetMs);
    std::printf("%12s  %24s  %20s  %16s\n", "answer", "appear and spring open", "scroll", "rows shown after");
    bool met = true;
    const auto report = [&met](qsizetype size, bool oneParagraph) {
        const Figures f = measure(size, oneParagraph);
        std::printf("%9.1f KB  %8lld ms (cpu %5.1f ms)  %5lld ms (cpu %5.1f)  %13lld ms%s\n", size / 1000.0,
            f.appear.wallMs, f.appear.cpuMs, f.scroll.wallMs, f.scroll.cpuMs, f.rowsShownAfterMs,
            oneParagraph ? "  (one paragraph)" : "");
        std::fflush(stdout);
        met = met && f.appear.cpuMs <= targetMs && f.scroll.cpuMs <= targetMs;
    };
    for (const qsizetype size : sizes)
        report(size, false);
    report(sizes.last(), true);
    std::printf(met ? "All within the target.\n" : "Target missed.\n");
    return met ? 0 : 1;
}
