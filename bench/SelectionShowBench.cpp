// selection_show_bench: the program's own work between the hot key and the
// selection window on screen. Ctrl+Shift+2 is pressed as a user presses it
// (xdotool, through the X server to the key grab); the capture waits 0.1 s
// for windows that are closing to leave the screen, then grabs the screen
// and shows the selection window over that picture.
//
// The time counted runs from the end of that wait to the window's first
// frame in the X server (mapped, painted, handed over, and a round trip to
// the server to see it taken): on the wall clock, and as processor time of
// the program and of the X server. Their sum is what the wall clock shows on
// an idle machine, whatever else keeps this one busy; it is what the target
// is checked against. The program's processor time from the key on, the
// wait included, is shown beside it: the work it does while it waits (it
// makes the window and the grab's memory ready) costs no time the user sees.
//
// Each screen runs in an X server of its own (tests/support/x-session.sh)
// with Qt's xcb platform. The first press is shown apart (it also loads the
// hints' font); the target is checked against the median of the others:
// 20 ms at 1920 × 1080, 50 ms at 3840 × 2160.
//
//   selection_show_bench           every screen, in servers of their own
//   selection_show_bench --once    the screen of the session it runs in

#include "ProcessorTime.h"
#include "ScreenLikeImage.h"
#include "app/AppObjects.h"
#include "app/GlobalHotkeyManager.h"
#include "capture/KeyableOverlayWindow.h"
#include "capture/ScreenshotManager.h"
#include "platform/Log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <xcb/xcb.h>

namespace {

constexpr int presses = 9;

struct Screen
{
    const char *size;
    const char *scale;
    double targetMs;
};

const Screen screens[] = {
    { "1920x1080", "1", 20 },
    { "1920x1080", "2", 20 },
    { "3840x2160", "1", 50 },
    { "3840x2160", "2", 50 },
};

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// A desktop to grab: a window of our own over the whole screen, painted
// with a screen-like picture, so that the grab reads real pixels.
class Desktop : public QWidget
{
public:
    Desktop()
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QSize pixels = (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
        m_picture = desktopScreenImage(pixels.width(), pixels.height());
        m_picture.setDevicePixelRatio(screen->devicePixelRatio());
        setGeometry(screen->geometry());
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, m_picture); }

private:
    QImage m_picture;
};

// One press, in milliseconds.
struct Press
{
    // From the end of the wait to the window on screen.
    double wall = 0;
    double ownCpu = 0; // all the program's threads
    double mainThreadCpu = 0;
    double serverCpu = 0;
    // The program's processor time from the key on, the wait included.
    double ownCpuFromKey = 0;

    double work() const { return ownCpu + serverCpu; }
};

// Follows one press from the hot key to the selection window's first frame
// in the server.
class PressWatcher : public QObject
{
public:
    explicit PressWatcher(QObject *selectionDelay)
        : m_selectionDelay(selectionDelay)
    {
        connect(&GlobalHotkeyManager::shared(), &GlobalHotkeyManager::hotkeyPressed, this, [this] {
            m_cpuAtKey = processCpuMs();
            m_waiting = true;
        });
    }

    std::optional<Press> result;

    // Runs the event loop until the press has been followed to its end, or
    // ten seconds have passed.
    void waitForResult()
    {
        QEventLoop loop;
        m_loop = &loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (!result)
            loop.exec();
        m_loop = nullptr;
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The wait ends: the timer's event comes before the work it starts.
        if (m_waiting && object == m_selectionDelay && event->type() == QEvent::Timer) {
            m_waiting = false;
            m_painting = true;
            m_wall.start();
            m_cpuAtWaitEnd = processCpuMs();
            m_threadAtWaitEnd = threadCpuMs();
            m_serverAtWaitEnd = xServerCpuMs();
        }
        if (m_painting && event->type() == QEvent::Paint) {
            auto *window = qobject_cast<KeyableOverlayWindow *>(object);
            if (window && window->level() == KeyableOverlayWindow::Level::ScreenSaver) {
                m_painting = false;
                // After the paint pass and its flush, which follow this event.
                QTimer::singleShot(0, this, [this] { finish(); });
            }
        }
        return false;
    }

private:
    void finish()
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *connection = x11->connection();
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        Press press;
        press.wall = m_wall.nsecsElapsed() / 1e6;
        const double cpu = processCpuMs();
        press.ownCpu = cpu - m_cpuAtWaitEnd;
        press.ownCpuFromKey = cpu - m_cpuAtKey;
        press.mainThreadCpu = threadCpuMs() - m_threadAtWaitEnd;
        const double server = xServerCpuMs();
        press.serverCpu = server >= 0 && m_serverAtWaitEnd >= 0 ? server - m_serverAtWaitEnd : 0;
        result = press;
        if (m_loop)
            m_loop->quit();
    }

    QObject *m_selectionDelay;
    QEventLoop *m_loop = nullptr;
    bool m_waiting = false;
    bool m_painting = false;
    QElapsedTimer m_wall;
    double m_cpuAtKey = 0;
    double m_cpuAtWaitEnd = 0;
    double m_threadAtWaitEnd = 0;
    double m_serverAtWaitEnd = 0;
};

int measureOnce(int argc, char *argv[])
{
    QApplication application(argc, argv);
    Log::setSink([](const QString &) {});
    AppObjects objects;
    Desktop desktop;
    desktop.show();
    runEventsFor(1000);

    ScreenshotManager &capture = objects.screenshotManager();
    GlobalHotkeyManager &hotKey = GlobalHotkeyManager::shared();
    hotKey.setCapture(&capture);
    hotKey.registerGlobalHotkey();
    if (!hotKey.isRegistered()) {
        std::fprintf(stderr, "the hot key could not be registered\n");
        return 1;
    }
    QObject *selectionDelay = capture.findChild<QObject *>(QStringLiteral("selectionDelay"));
    PressWatcher watcher(selectionDelay);
    application.installEventFilter(&watcher);

    for (int press = 0; press < presses; ++press) {
        watcher.result.reset();
        QProcess::startDetached(
            QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("ctrl+shift+2") });
        watcher.waitForResult();
        if (!watcher.result) {
            std::fprintf(stderr, "press %d showed no selection\n", press + 1);
            return 1;
        }
        const Press &p = *watcher.result;
        std::printf(
            "%.2f %.2f %.2f %.2f %.2f\n", p.wall, p.ownCpu, p.mainThreadCpu, p.serverCpu, p.ownCpuFromKey);
        std::fflush(stdout);
        capture.handleSelectionCancel();
        runEventsFor(400);
    }
    return 0;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--once")
        return measureOnce(argc, argv);

    QCoreApplication application(argc, argv);
    std::printf("Hot key to selection window on screen: the program's own work after the 0.1 s wait\n"
                "(milliseconds; the first press, then the median of %d more)\n"
                "%-15s %-22s %-7s %-9s %-8s %-19s %-15s %s\n",
        presses - 1, "screen", "first: wall, work", "wall", "program", "server", "work (prog+server)",
        "program, key on", "target");
    bool met = true;
    for (const Screen &screen : screens) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(screen.scale));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(PEXILO_SOURCE_DIR "/tests/support/x-session.sh"),
            { QStringLiteral("--screen"), QString::fromLatin1(screen.size),
                QCoreApplication::applicationFilePath(), QStringLiteral("--once") });
        const bool ran = child.waitForFinished(180000) && child.exitCode() == 0;
        const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
        const QString name
            = QStringLiteral("%1 at %2").arg(QLatin1String(screen.size), QLatin1String(screen.scale));
        if (!ran || lines.size() != presses) {
            std::printf("%-15s did not run\n", qPrintable(name));
            met = false;
            continue;
        }
        QList<Press> measured;
        for (const QByteArray &line : lines) {
            const QList<QByteArray> f = line.split(' ');
            measured.append(Press { f.value(0).toDouble(), f.value(1).toDouble(), f.value(2).toDouble(),
                f.value(3).toDouble(), f.value(4).toDouble() });
        }
        const auto medianOf = [&measured](double (*figure)(const Press &)) {
            QList<double> values;
            for (qsizetype index = 1; index < measured.size(); ++index)
                values.append(figure(measured.at(index)));
            return median(values);
        };
        const Press &first = measured.first();
        const double work = medianOf([](const Press &p) { return p.work(); });
        std::printf("%-15s %6.1f, %6.1f %8.1f %8.1f %8.1f %12.1f %18.1f %10.0f%s\n", qPrintable(name),
            first.wall, first.work(), medianOf([](const Press &p) { return p.wall; }),
            medianOf([](const Press &p) { return p.ownCpu; }),
            medianOf([](const Press &p) { return p.serverCpu; }), work,
            medianOf([](const Press &p) { return p.ownCpuFromKey; }), screen.targetMs,
            work <= screen.targetMs ? "" : "  missed");
        std::fflush(stdout);
        met = met && work <= screen.targetMs;
    }
    std::printf(met ? "All within the targets.\n" : "Target missed.\n");
    return met ? 0 : 1;
}
