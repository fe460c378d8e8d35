#include "ScreenGrabber.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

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

// The application's own X connection; none under other platforms, where the
// native interface may exist with no connection behind it.
xcb_connection_t *applicationConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    return connection && !xcb_connection_has_error(connection) ? connection : nullptr;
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

// The display's pixels read from the X server's root window into the one
// buffer the image keeps. Qt's own grab copies the frame into a pixmap on
// the server first, reads the whole root window (every monitor) and copies
// it once more into its image: three times the work for a 4K frame, on the
// way from the hot key to the selection window. A null image where the
// server's pixels are laid out otherwise, or the read fails.
QImage grabFromX(const ScreenDisplay &display)
{
    xcb_connection_t *connection = applicationConnection();
    const xcb_screen_t *screen = connection ? defaultScreen(connection) : nullptr;
    if (!screen || !pixelsAreRgb32(connection, screen))
        return {};
    // A screen keeps its place in device pixels as its place in points: only
    // its size is scaled.
    const QPoint origin = display.bounds.topLeft().toPoint();
    const int width = display.pixelWidth;
    const int height = display.pixelHeight;
    if (origin.x() < 0 || origin.y() < 0 || width <= 0 || height <= 0
        || origin.x() + width > screen->width_in_pixels || origin.y() + height > screen->height_in_pixels)
        return {};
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

const ScreenGrabber::Source *ScreenGrabber::setSource(const Source *source)
{
    return std::exchange(installedSource, source);
}
