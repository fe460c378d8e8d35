/*
 * Reports whether a compositing manager is running. Off X11 it answers yes. On X11 it asks the
 * server who owns the _NET_WM_CM_S selection for the display name's screen. A missing connection,
 * a failed reply or no owner all count as not compositing. Replies that xcb allocates are freed
 * through FreeDeleter.
 */
#include "Compositing.h"

#include "X11Connection.h"

#include <QByteArray>

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

// xcb replies are malloc'd, so the unique_ptrs below release them with free rather than delete.
struct FreeDeleter
{
    void operator()(void *pointer) const { std::free(pointer); }
};

// The screen the display name selects (":0.1" is screen 1).
int screenNumber()
{
    char *host = nullptr;
    int display = 0;
    int screen = 0;
    // A display name that does not parse falls back to screen 0.
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        return 0;
    std::free(host);
    return screen;
}

} // namespace

namespace Compositing {

bool isActive()
{
    if (!X11Connection::applicationRunsOnX11())
        return true;
    xcb_connection_t *connection = X11Connection::application();
    if (!connection)
        return false;

    // The convention: a compositing manager owns the selection _NET_WM_CM_S<screen>.
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(screenNumber());
    // only_if_exists is 0, so the atom is created when missing and a reply comes back even with no
    // compositor.
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> atom(xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, quint16(selection.size()), selection.constData()), nullptr));
    if (!atom)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeDeleter> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    // A failed owner request gives a null reply and counts as not active.
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace Compositing
