#include "KeyableOverlayWindow.h"

#include "platform/FreshMemory.h"

#include <QBackingStore>
#include <QPainter>

namespace {

Qt::WindowFlags flagsFor(KeyableOverlayWindow::Level level)
{
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (level == KeyableOverlayWindow::Level::ScreenSaver) {
        // Out of the window manager's hands, so that no panel or dock stays
        // above it; it takes the keyboard itself.
        flags |= Qt::X11BypassWindowManagerHint;
    } else {
        // Kept out of the task bar and the window switcher.
        flags |= Qt::Tool;
    }
    return flags;
}

} // namespace

KeyableOverlayWindow::KeyableOverlayWindow(const QRect &contentRect, Level level)
    : QWidget(nullptr, flagsFor(level))
    , m_level(level)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    // It takes the keyboard when shown, but neither a click on what it shows
    // nor Tab may take the keyboard away from the field the user is typing
    // in: the window itself is never the focus.
    setFocusPolicy(Qt::NoFocus);
    setGeometry(contentRect);
}

void KeyableOverlayWindow::setBackgroundFrame(const QImage &frame, const QPointF &origin)
{
    m_frame = frame;
    m_frameOrigin = origin;
    // A window that the picture covers is opaque: the windowing system then
    // neither clears its backing store to transparent before each paint (at
    // 4K a whole frame's worth of memory written for nothing) nor blends it
    // with what lies under it. Only a window not yet on screen can change.
    if (!testAttribute(Qt::WA_WState_Created)) {
        const bool covered = !m_frame.isNull()
            && QRectF(m_frameOrigin, m_frame.deviceIndependentSize()).contains(QRectF(geometry()));
        setAttribute(Qt::WA_TranslucentBackground, !covered);
        setAttribute(Qt::WA_OpaquePaintEvent, covered);
    }
    update();
}

void KeyableOverlayWindow::prepareToCover()
{
    if (testAttribute(Qt::WA_WState_Created))
        return;
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    create();
    QBackingStore *store = backingStore();
    if (!store)
        return;
    // The size the first paint asks for, so that it finds the memory made.
    store->resize(size());
    // A painting of nothing opens its memory to the program (at a scale
    // other than 1 it is not reachable before).
    store->beginPaint(QRegion());
    if (auto *image = dynamic_cast<QImage *>(store->paintDevice()))
        FreshMemory::prepareForWriting(reinterpret_cast<char *>(image->bits()), image->sizeInBytes());
    store->endPaint();
}

void KeyableOverlayWindow::setContentView(QWidget *view)
{
    if (m_contentView == view)
        return;
    if (m_contentView) {
        // The old view may be in the middle of handling the event that
        // replaces it.
        m_contentView->hide();
        m_contentView->deleteLater();
    }
    m_contentView = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
        view->show();
    }
}

void KeyableOverlayWindow::present()
{
    show();
    raise();
    activateWindow();
}

void KeyableOverlayWindow::paintEvent(QPaintEvent *)
{
    if (m_frame.isNull())
        return;
    QPainter painter(this);
    // The window lies on one screen, the one the picture shows.
    painter.drawImage(m_frameOrigin - QPointF(geometry().topLeft()), m_frame);
}

void KeyableOverlayWindow::resizeEvent(QResizeEvent *)
{
    if (m_contentView)
        m_contentView->setGeometry(rect());
}
