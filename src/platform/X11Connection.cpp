/*
 * Gives the rest of the platform layer Qt's own xcb connection, but only while Qt runs on xcb and
 * that connection works.
 */
#include "X11Connection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace X11Connection {

bool applicationRunsOnX11()
{
    // qGuiApp is null before the application object exists.
    return qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_connection_t *application()
{
    if (!applicationRunsOnX11())
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return nullptr;
    return connection;
}

} // namespace X11Connection
