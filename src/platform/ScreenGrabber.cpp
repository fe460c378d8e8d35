#include "ScreenGrabber.h"

#include "FreshMemory.h"
#include "X11Connection.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <utility>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace {

const ScreenGrabber::Source *installedSource = nullptr;

ScreenDisplay displayOf(const QScreen *screen)
{
    const QRect geometry = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    return ScreenDisplay { screen->name(), QRectF(geometry), qRound(geometry.width() * ratio),
        qRound(geometry.height() * ratio), ratio };
}

QList<QScreen *> screensMainFirst()
{
    QList<QScreen *> screens = QGuiApplication::screens();
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    return screens;
}

// The X screen the display name selects (":0.1" is screen 1).
const xcb_screen_t *defaultScreen(xcb_connection_t *connection)
{
    char *host = nullptr;
    int displayNumber = 0;
    int screenNumber = 0;
    if (xcb_parse_display(nullptr, &host, &displayNumber, &screenNumber))
        std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data : nullptr;
}

// Whether the screen's pixels, as the server hands them out, are the bytes
// of a QImage::Format_RGB32 image: 32 bits a pixel, least significant byte
// first, red, green and blue in the bytes from high to low.
bool pixelsAreRgb32(xcb_connection_t *connection, const xcb_screen_t *screen)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || screen->root_depth != 24)
        return false;
    bool thirtyTwoBits = false;
    for (xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        thirtyTwoBits |= it.data->depth == 24 && it.data->bits_per_pixel == 32;
    if (!thirtyTwoBits)
        return false;
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem;
         xcb_depth_next(&depth)) {
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id == screen->root_visual)
                return visual.data->red_mask == 0xff0000 && visual.data->green_mask == 0xff00
                    && visual.data->blue_mask == 0xff;
        }
    }
    return false;
}

// Memory shared with the X server, which writes a grab straight into it: no
// copy through the connection, and none on this side. Made ready ahead of a
// grab (its pages faulted in at once: at 4K they cost more than the grab),
// and given back when the image that shows it goes.
struct SharedPixels
{
    xcb_connection_t *connection = nullptr;
    xcb_shm_seg_t segment = 0;
    uchar *data = nullptr;
    qsizetype size = 0;

    ~SharedPixels()
    {
        // At the end of the process the connection may be gone before the
        // last image; the server lets go of its side with it.
        if (X11Connection::application() == connection)
            xcb_shm_detach(connection, segment);
        shmdt(data);
    }
};

std::unique_ptr<SharedPixels> sharedPixels(xcb_connection_t *connection, qsizetype size)
{
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!shm || !shm->present || size <= 0)
        return nullptr;
    const int id = shmget(IPC_PRIVATE, size_t(size), IPC_CREAT | 0600);
    if (id < 0)
        return nullptr;
    void *data = shmat(id, nullptr, 0);
    if (data == reinterpret_cast<void *>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    auto pixels = std::make_unique<SharedPixels>();
    pixels->connection = connection;
    pixels->segment = xcb_generate_id(connection);
    pixels->data = static_cast<uchar *>(data);
    pixels->size = size;
    // A server on another machine cannot reach this memory and says so.
    xcb_generic_error_t *error
        = xcb_request_check(connection, xcb_shm_attach_checked(connection, pixels->segment, uint32_t(id), 0));
    // The memory goes once both sides have let go of it.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        pixels->connection = nullptr;
        return nullptr;
    }
    FreshMemory::prepareForWriting(reinterpret_cast<char *>(pixels->data), size);
    return pixels;
}

// Memory made ready for the next grab, for whichever display it fits.
std::unique_ptr<SharedPixels> preparedPixels;

void releaseSharedPixels(void *shared)
{
    delete static_cast<SharedPixels *>(shared);
}

xcb_shm_get_image_cookie_t readInto(
    const SharedPixels &pixels, const xcb_screen_t *screen, const QPoint &origin, int width, int height)
{
    return xcb_shm_get_image(pixels.connection, screen->root, qint16(origin.x()), qint16(origin.y()),
        quint16(width), quint16(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, pixels.segment, 0);
}

// Where the display lies on the X screen in device pixels, if the server's
// pixels can be taken as they are. A screen keeps its place in device pixels
// as its place in points: only its size is scaled.
std::optional<QRect> readableArea(
    xcb_connection_t *connection, const xcb_screen_t *screen, const ScreenDisplay &display)
{
    if (!screen || !pixelsAreRgb32(connection, screen))
        return std::nullopt;
    const QRect area(display.bounds.topLeft().toPoint(), QSize(display.pixelWidth, display.pixelHeight));
    if (area.isEmpty() || area.left() < 0 || area.top() < 0 || area.right() >= screen->width_in_pixels
        || area.bottom() >= screen->height_in_pixels)
        return std::nullopt;
    return area;
}

// The display's pixels read from the X server's root window into the one
// buffer the image keeps: shared memory where the server offers it, else the
// reply to the read. Qt's own grab copies the frame into a pixmap on the
// server first, reads the whole root window (every monitor) through the
// connection and copies it once more into its image: several times the work
// for a 4K frame, on the way from the hot key to the selection window. A
// null image where the server's pixels are laid out otherwise, or the read
// fails.
QImage grabFromX(const ScreenDisplay &display)
{
    xcb_connection_t *connection = X11Connection::application();
    const xcb_screen_t *screen = connection ? defaultScreen(connection) : nullptr;
    const std::optional<QRect> area = readableArea(connection, screen, display);
    if (!area)
        return {};
    const QPoint origin = area->topLeft();
    const int width = area->width();
    const int height = area->height();

    const qsizetype bytes = qsizetype(width) * height * 4;
    std::unique_ptr<SharedPixels> pixels = std::exchange(preparedPixels, nullptr);
    if (!pixels || pixels->connection != connection || pixels->size != bytes)
        pixels = sharedPixels(connection, bytes);
    if (pixels) {
        xcb_generic_error_t *error = nullptr;
        xcb_shm_get_image_reply_t *reply
            = xcb_shm_get_image_reply(connection, readInto(*pixels, screen, origin, width, height), &error);
        const bool read = reply && !error && reply->depth == 24 && reply->size >= bytes;
        std::free(reply);
        std::free(error);
        if (read) {
            uchar *data = pixels->data;
            return QImage(
                data, width, height, width * 4, QImage::Format_RGB32, releaseSharedPixels, pixels.release());
        }
    }

    xcb_get_image_reply_t *reply = xcb_get_image_reply(connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, qint16(origin.x()),
            qint16(origin.y()), quint16(width), quint16(height), ~0u),
        nullptr);
    if (!reply)
        return {};
    if (reply->depth != 24 || xcb_get_image_data_length(reply) < qint64(width) * height * 4) {
        std::free(reply);
        return {};
    }
    return QImage(
        xcb_get_image_data(reply), width, height, width * 4, QImage::Format_RGB32,
        [](void *data) { std::free(data); }, reply);
}

QImage grabScreen(const ScreenDisplay &display)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const auto screen = std::find_if(screens.cbegin(), screens.cend(),
        [&display](const QScreen *candidate) { return displayOf(candidate) == display; });
    if (screen == screens.cend())
        return {};

    QImage image = grabFromX(display);
    if (image.isNull())
        image = (*screen)->grabWindow(0).toImage();
    if (image.isNull())
        return {};
    // With a fractional scale the screen's device size may differ from its
    // size in points × ratio by a rounding pixel; keep the promised size.
    const QSize pixelSize(display.pixelWidth, display.pixelHeight);
    if (image.size() != pixelSize)
        image = image.copy(QRect(QPoint(0, 0), pixelSize));
    image.setDevicePixelRatio(display.devicePixelRatio);
    return image;
}

} // namespace

QList<ScreenDisplay> ScreenGrabber::displays()
{
    if (installedSource)
        return installedSource->displays();
    QList<ScreenDisplay> displays;
    for (const QScreen *screen : screensMainFirst())
        displays.append(displayOf(screen));
    return displays;
}

std::optional<ScreenDisplay> ScreenGrabber::mainDisplay()
{
    const QList<ScreenDisplay> all = displays();
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

QImage ScreenGrabber::grabDisplay(const ScreenDisplay &display)
{
    return installedSource ? installedSource->grab(display) : grabScreen(display);
}

void ScreenGrabber::prepareGrab(const ScreenDisplay &display)
{
    preparedPixels.reset();
    xcb_connection_t *connection = installedSource ? nullptr : X11Connection::application();
    const xcb_screen_t *screen = connection ? defaultScreen(connection) : nullptr;
    const std::optional<QRect> area = readableArea(connection, screen, display);
    if (!area)
        return;
    preparedPixels = sharedPixels(connection, qsizetype(area->width()) * area->height() * 4);
    if (!preparedPixels)
        return;
    // The server sets up its side of the memory the first time it writes
    // there, which at 4K costs it more than the copy: a read now, whose
    // pixels the real grab replaces, has that done while the program waits.
    xcb_discard_reply(connection,
        readInto(*preparedPixels, screen, area->topLeft(), area->width(), area->height()).sequence);
    xcb_flush(connection);
}

void ScreenGrabber::releasePreparedGrab()
{
    preparedPixels.reset();
}

const ScreenGrabber::Source *ScreenGrabber::setSource(const Source *source)
{
    return std::exchange(installedSource, source);
}
