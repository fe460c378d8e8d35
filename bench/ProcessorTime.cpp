#include "ProcessorTime.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <ctime>
#include <sys/socket.h>
#include <xcb/xcb.h>

namespace {

double milliseconds(const timespec &time)
{
    return time.tv_sec * 1e3 + time.tv_nsec / 1e6;
}

} // namespace

double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return milliseconds(now);
}

double xServerCpuMs()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return -1;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return -1;
    // The server at the other end of the connection's local socket.
    ucred peer {};
    socklen_t length = sizeof peer;
    if (getsockopt(xcb_get_file_descriptor(connection), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0
        || peer.pid <= 0)
        return -1;
    clockid_t clock {};
    timespec now {};
    if (clock_getcpuclockid(peer.pid, &clock) != 0 || clock_gettime(clock, &now) != 0)
        return -1;
    return milliseconds(now);
}

void runEventsFor(int ms)
{
    // Waiting for events, as the application does: a loop that asks for
    // events without waiting would burn the processor time being measured.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
