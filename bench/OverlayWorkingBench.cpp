// overlay_working_bench: the processor time the analysis overlay takes while
// an answer is awaited, the state it stays in for the seconds a service takes
// to answer: the quick actions gone, a spinner in the box and a band of colour
// sliding over the captured image. The image is the largest the overlay draws
// (600 × 400 points), over a frozen desktop, in the middle of the screen.
//
// Each screen runs in an X server of its own (tests/support/x-session.sh)
// with Qt's xcb platform, so that the frames go to a real server as they do
// on a desktop. The working state is held for one sweep of the band (4 s);
// the program prints its own processor time as a share of one core, the X
// server's beside it, and the frames painted a second, and fails when its
// own share passes the target: 10 % of a core at 1920 × 1080, 20 % at
// 3840 × 2160, at scale 1 and 2.
//
//   overlay_working_bench           every screen, in servers of their own
//   overlay_working_bench --once    the screen of the session it runs in

#include "ProcessorTime.h"
#include "ScreenLikeImage.h"
#include "ai/ExchangeSeed.h"
#include "app/AppObjects.h"
#include "capture/CustomOverlayView.h"
#include "capture/KeyableOverlayWindow.h"
#include "platform/Log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>

#include <cstdio>

namespace {

constexpr int holdMs = 4000;

struct Screen
{
    const char *size;
    const char *scale;
    double targetPercent;
};

const Screen screens[] = {
    { "1920x1080", "1", 10 },
    { "1920x1080", "2", 10 },
    { "3840x2160", "1", 20 },
    { "3840x2160", "2", 20 },
};

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

int measureOnce(int argc, char *argv[])
{
    QApplication application(argc, argv);
    Log::setSink([](const QString &) {});
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect bounds = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    const QSize pixels = (QSizeF(bounds.size()) * ratio).toSize();

    QImage frame = desktopScreenImage(pixels.width(), pixels.height()).convertToFormat(QImage::Format_RGB32);
    frame.setDevicePixelRatio(ratio);
    QRectF selection(QPointF(), QSizeF(600, 400));
    selection.moveCenter(QRectF(QPointF(), QSizeF(bounds.size())).center());
    QImage capture = frame.copy(QRectF(selection.topLeft() * ratio, selection.size() * ratio).toRect());
    capture.setDevicePixelRatio(ratio);

    AppObjects objects;
    KeyableOverlayWindow window(bounds, KeyableOverlayWindow::Level::Floating);
    window.setBackgroundFrame(frame, bounds.topLeft());
    auto *overlay = new CustomOverlayView(
        objects.currentConversation(), objects.chatWindowManager(), selection, capture, [](QuickAction) {},
        [] {});
    window.setContentView(overlay);
    window.present();
    runEventsFor(1500);

    AIManager &ai = objects.aiManager();
    ExchangeSeed::setIsProcessing(ai, true);
    runEventsFor(1000); // the quick actions fade out, the band fades in

    PaintCounter counter;
    overlay->installEventFilter(&counter);
    const double cpuBefore = processCpuMs();
    const double serverBefore = xServerCpuMs();
    QElapsedTimer wall;
    wall.start();
    runEventsFor(holdMs);
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = processCpuMs() - cpuBefore;
    const double serverAfter = xServerCpuMs();
    const double server = serverBefore >= 0 && serverAfter >= 0 ? serverAfter - serverBefore : -1e3 * seconds;
    std::printf("%.2f %.2f %.1f\n", cpu / seconds / 10, server / seconds / 10, counter.paints / seconds);
    ExchangeSeed::setIsProcessing(ai, false);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--once")
        return measureOnce(argc, argv);

    QCoreApplication application(argc, argv);
    std::printf("The overlay while an answer is awaited (%d s held), a 600 x 400 point image\n"
                "%-16s %12s %12s %10s %8s\n",
        holdMs / 1000, "screen", "this program", "X server", "frames/s", "target");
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
        const QList<QByteArray> figures = child.waitForFinished(120000) && child.exitCode() == 0
            ? child.readAllStandardOutput().simplified().split(' ')
            : QList<QByteArray>();
        const QString name
            = QStringLiteral("%1 at %2").arg(QLatin1String(screen.size), QLatin1String(screen.scale));
        if (figures.size() != 3) {
            std::printf("%-16s did not run\n", qPrintable(name));
            met = false;
            continue;
        }
        const double own = figures.at(0).toDouble();
        const double server = figures.at(1).toDouble();
        std::printf("%-16s %10.1f %% %10s %10.1f %6.0f %%%s\n", qPrintable(name), own,
            server >= 0 ? qPrintable(QStringLiteral("%1 %").arg(server, 0, 'f', 1)) : "?",
            figures.at(2).toDouble(), screen.targetPercent, own <= screen.targetPercent ? "" : "  missed");
        std::fflush(stdout);
        met = met && own <= screen.targetPercent;
    }
    std::printf(met ? "All within the targets.\n" : "Target missed.\n");
    return met ? 0 : 1;
}
