#pragma once

struct xcb_connection_t;

// The application's own connection to the X server, through which the
// platform layer asks about the session and grabs keys, so that what it
// asks for reaches the application's event loop.
namespace X11Connection {

// Whether the application runs on X11 (Qt's xcb platform).
bool applicationRunsOnX11();

// The connection; none when the application does not run on X11 (under
// other platforms, offscreen included, the native interface may exist with
// no connection behind it, so the platform decides) or the connection has
// failed.
xcb_connection_t *application();

} // namespace X11Connection
