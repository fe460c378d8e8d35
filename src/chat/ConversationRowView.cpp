/*
 * Draws and drives one sidebar row: a rounded thumbnail (or a photo placeholder), the title
 * wrapped to at most two lines, and a meta line, all centred vertically inside fixed padding.
 * Pointer hover and keyboard focus feed a single presence state in showPresence. That function
 * builds the highlight animation and the trash button on first need, then animates both in and
 * out. The button's focus changes and key presses are routed back through the event filter, so the
 * row and its button act as one. Every callback is copied to a local before it is called, because
 * the call may delete the row.
 */
#include "ConversationRowView.h"

#include "ChatTexts.h"
#include "ConversationThumbnails.h"
#include "SymbolButton.h"
#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Symbols.h"

#include <QAbstractScrollArea>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QtMath>

namespace {

constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 8;
constexpr int thumbnailSide = 32;
constexpr int spacing = 12;
constexpr int textSpacing = 2;
constexpr int metaSpacing = 4;
constexpr qreal thumbnailRadius = 6;
constexpr qreal rowRadius = 8;
constexpr int deleteDiameter = 20;
constexpr int deleteFrame = 24; // room for its shadow
constexpr int deleteRight = 8;
constexpr int deleteTop = 4;
// One motion drives both the background highlight and the delete button's fade and scale.
const Motion hoverMotion = Motion::easeInOut(0.2);

const QFont &titleFont()
{
    static const QFont font = Fonts::custom(QString::fromLatin1(Fonts::hafferRegular), 14);
    return font;
}

const QFont &metaFont()
{
    static const QFont font = Fonts::custom(QString::fromLatin1(Fonts::hafferRegular), 11);
    return font;
}

} // namespace

ConversationRowView::ConversationRowView(const Conversation &conversation, ConversationThumbnails &thumbnails,
    std::function<void()> onSelect, std::function<void()> onDelete, QWidget *parent)
    : QWidget(parent)
    , m_conversation(conversation)
    , m_thumbnails(thumbnails)
    , m_onSelect(std::move(onSelect))
    , m_onDelete(std::move(onDelete))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(conversation.title());
    // Reached by Tab, never by a click (which opens it).
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setCornerRadius(this, rowRadius);
}

int ConversationRowView::titleWidth(int rowWidth) const
{
    // The title gets what is left after the side paddings, the thumbnail and the gap. For a
    // 300-wide row that is 300 - 32 - 32 - 12 = 224. The clamp keeps the wrap width positive for
    // very narrow rows.
    return qMax(1, rowWidth - 2 * horizontalPadding - thumbnailSide - spacing);
}

QStringList ConversationRowView::titleLines(int width) const
{
    if (const auto known = m_linesAt.constFind(width); known != m_linesAt.constEnd())
        return *known;
    // At most four widths are kept. The fifth new width empties the cache instead of evicting one,
    // so resizing the sidebar cannot grow it without bound.
    if (m_linesAt.size() >= 4)
        m_linesAt.clear();
    // insert returns an iterator to the stored value, so the freshly wrapped lines (capped at two)
    // are both cached and returned.
    return *m_linesAt.insert(width, ChatTexts::clampedLines(m_conversation.title(), titleFont(), width, 2));
}

QString ConversationRowView::metaText() const
{
    const QString text = m_conversation.shortDate() + QStringLiteral(" • ")
        + ChatTexts::exchangesText(m_conversation.messages().size());
    // The suffix appears only while m_saved is false. paintEvent builds the same pieces separately
    // rather than drawing this string.
    return m_saved ? text : text + QStringLiteral(" • Not saved");
}

void ConversationRowView::setSaved(bool saved)
{
    m_saved = saved;
    // The mark is read at paint time, so a repaint is all a change needs.
    update();
}

bool ConversationRowView::showsScreenshotThumbnail() const
{
    const std::optional<QImage> image = m_thumbnails.thumbnail(m_conversation, devicePixelRatioF());
    // A null image counts as no thumbnail, the same test paintEvent uses to choose the
    // placeholder.
    return image && !image->isNull();
}

int ConversationRowView::heightForWidth(int width) const
{
    const QFontMetricsF title(titleFont());
    const QFontMetricsF meta(metaFont());
    // Title lines times line spacing, plus the gap, plus the meta height. With a line spacing of
    // 18 and a meta height of 14, one line gives 18 + 2 + 14 = 34.
    const qreal text
        = titleLines(titleWidth(width)).size() * title.lineSpacing() + textSpacing + meta.height();
    // The content is never shorter than the thumbnail. In the example above, 34 beats 32, so the
    // row is 34 + 16 = 50 high.
    return qCeil(qMax<qreal>(thumbnailSide, text)) + 2 * verticalPadding;
}

QSize ConversationRowView::sizeHint() const
{
    // This asks for title lines at 224, the size hint's width, which is the second width the line
    // cache has to hold.
    return QSize(300, heightForWidth(300));
}

void ConversationRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // m_hover stays null until the row was first present, so untouched rows paint no highlight.
    // The value is clamped to 0..1 before it is used as an opacity.
    const qreal hover = m_hover ? qBound(0.0, m_hover->value(), 1.0) : 0.0;
    if (hover > 0) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), rowRadius, rowRadius);
        // The gray's opacity follows the animation, reaching 8% at full presence.
        painter.fillPath(background, Palette::withOpacity(Palette::gray(), 0.08 * hover));
    }

    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF metaMetrics(metaFont());
    const QStringList lines = titleLines(titleWidth(width()));
    const qreal textHeight = lines.size() * titleMetrics.lineSpacing() + textSpacing + metaMetrics.height();
    const qreal contentHeight = qMax<qreal>(thumbnailSide, textHeight);
    // Centres the content block in the height left after padding, so a row taller than
    // heightForWidth splits the extra evenly above and below.
    const qreal top = verticalPadding + (height() - 2 * verticalPadding - contentHeight) / 2;

    // The thumbnail, or its placeholder while there is none to show.
    const QRectF thumbnail(
        horizontalPadding, top + (contentHeight - thumbnailSide) / 2, thumbnailSide, thumbnailSide);
    QPainterPath thumbnailShape;
    thumbnailShape.addRoundedRect(thumbnail, thumbnailRadius, thumbnailRadius);
    const std::optional<QImage> image = m_thumbnails.thumbnail(m_conversation, devicePixelRatioF(), this);
    if (image && !image->isNull()) {
        painter.save();
        painter.setClipPath(thumbnailShape);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(thumbnail, *image);
        painter.restore();
        // The outline is drawn after restore so the clip path does not cut the stroke that sits on
        // the thumbnail's edge.
        painter.setPen(QPen(Palette::quaternaryLabel(), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(thumbnailShape);
    } else {
        painter.fillPath(thumbnailShape, Palette::withOpacity(Palette::quaternaryLabel(), 0.5));
        QRect symbol(0, 0, 12, 12);
        symbol.moveCenter(thumbnail.center().toPoint());
        Symbols::icon(QStringLiteral("photo"), Palette::tertiaryLabel(), 12).paint(&painter, symbol);
    }

    // The title and the meta line.
    const qreal textLeft = thumbnail.right() + spacing;
    // When the thumbnail is taller than the text, the text block is centred against it.
    qreal y = top + (contentHeight - textHeight) / 2;
    painter.setFont(titleFont());
    painter.setPen(Palette::primaryLabel());
    for (const QString &line : lines) {
        painter.drawText(QPointF(textLeft, y + titleMetrics.ascent()), line);
        y += titleMetrics.lineSpacing();
    }
    y += textSpacing;
    painter.setFont(metaFont());
    painter.setPen(Palette::tertiaryLabel());
    qreal x = textLeft;
    // Drawn as separate pieces with metaSpacing between them. The pieces match metaText, including
    // the "Not saved" tail.
    QStringList parts { m_conversation.shortDate(), QStringLiteral("•"),
        ChatTexts::exchangesText(m_conversation.messages().size()) };
    if (!m_saved)
        parts << QStringLiteral("•") << QStringLiteral("Not saved");
    for (const QString &part : std::as_const(parts)) {
        painter.drawText(QPointF(x, y + metaMetrics.ascent()), part);
        x += metaMetrics.horizontalAdvance(part) + metaSpacing;
    }
}

void ConversationRowView::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void ConversationRowView::leaveEvent(QEvent *event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void ConversationRowView::setHovering(bool hovering)
{
    // Hover and focus are kept apart so that leaving with the pointer still shows the row while it
    // holds the focus.
    m_isHovering = hovering;
    showPresence();
}

bool ConversationRowView::hasFocusWithin() const
{
    // The button counts as the row's focus, so moving from the row to its button keeps the row
    // lit.
    return hasFocus() || (m_deleteButton && m_deleteButton->hasFocus());
}

void ConversationRowView::showPresence()
{
    const bool present = m_isHovering || hasFocusWithin();
    // The animation is created on first presence, starting at 0, and reused afterwards.
    if (present && !m_hover) {
        m_hover = new AnimatedValue(0, this);
        connect(m_hover, &AnimatedValue::valueChanged, this, [this] {
            update();
            // The button fades and grows in, and shrinks and fades out.
            const qreal presence = m_hover->value();
            m_deleteButton->setOpacity(presence);
            m_deleteButton->setScale(presence);
            // The button stays visible while the presence is above 0 so it can finish fading. Once
            // it reaches 0 and the row is neither hovered nor focused, the button is hidden, which
            // also takes it out of the Tab stops.
            m_deleteButton->setVisible(m_isHovering || hasFocusWithin() || presence > 0);
        });
    }
    // The button is created once, on first presence, and kept for the row's lifetime.
    if (present && !m_deleteButton) {
        SymbolButton::Look look;
        look.symbol = QStringLiteral("trash.fill");
        look.colour = Qt::white;
        look.symbolSize = 11;
        look.frameSide = deleteFrame;
        look.circleDiameter = deleteDiameter;
        look.circleFill = Palette::red();
        look.circleOutline = Palette::withOpacity(Qt::white, 0.3);
        look.shadow = true;
        m_deleteButton = new SymbolButton(look, this);
        m_deleteButton->setFocusPolicy(Qt::TabFocus);
        // The filter sends the button's focus changes and key presses back through showPresence
        // and handleKey.
        m_deleteButton->installEventFilter(this);
        m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
        m_deleteButton->setAccessibleName(QStringLiteral("Delete"));
        m_deleteButton->setOpacity(0);
        // It starts transparent and at zero scale, so the first animation grows it from nothing.
        m_deleteButton->setScale(0);
        connect(m_deleteButton, &QAbstractButton::clicked, this, [this] {
            // The row may go with its conversation: nothing of it is used after.
            const std::function<void()> onDelete = m_onDelete;
            if (onDelete)
                onDelete();
        });
        placeDeleteButton();
    }
    // A row that was never present and is not now has nothing to animate.
    if (!m_hover)
        return;
    // The button is shown before animating so that the fade-in can be seen.
    if (present)
        m_deleteButton->setVisible(true);
    m_hover->animateTo(present ? 1 : 0, hoverMotion);
}

void ConversationRowView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Focus moving between the row and its button raises both the row's focus event and the
    // button's filtered one. Each re-evaluates presence, so the final state matches where the
    // focus ended.
    showPresence();
}

void ConversationRowView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    showPresence();
}

bool ConversationRowView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_deleteButton) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            showPresence();
            break;
        case QEvent::KeyPress:
            // The button's keys share the row's handler. A true result consumes the key; false
            // lets the button handle it.
            return handleKey(static_cast<QKeyEvent *>(event));
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ConversationRowView::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

bool ConversationRowView::handleKey(QKeyEvent *event)
{
    const bool onButton = m_deleteButton && m_deleteButton->hasFocus();
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Up gives -1 and Down gives +1. At either end of the list there is no neighbour, but the
        // key is still consumed so the focus stays put.
        if (ConversationRowView *row = neighbour(event->key() == Qt::Key_Up ? -1 : 1))
            focusRow(row);
        return true;
    case Qt::Key_Right:
        // Right moves to the button only while it exists and shows.
        if (!onButton && m_deleteButton && m_deleteButton->isVisible())
            m_deleteButton->setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Left:
        if (onButton)
            setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Delete:
        // Auto-repeat is ignored because the sidebar refocuses the row that takes a deleted one's
        // place. A held key would otherwise delete row after row.
        if (!event->isAutoRepeat()) {
            // The row may go with its conversation: nothing of it is used after.
            const std::function<void()> onDelete = m_onDelete;
            if (onDelete)
                onDelete();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The button handles Return itself, which presses it and deletes the conversation.
        if (onButton)
            return false; // the button presses itself
        if (!event->isAutoRepeat()) {
            const std::function<void()> onSelect = m_onSelect;
            if (onSelect)
                onSelect();
        }
        return true;
    default:
        return false;
    }
}

ConversationRowView *ConversationRowView::neighbour(int step) const
{
    // The rows of the whole list, every group's, in order.
    const QWidget *list = this;
    // Climbs until the parent's parent is a scroll area. That stops at the widget inside the
    // viewport, the whole list, so rows of every group are searched.
    while (list->parentWidget() && !qobject_cast<const QAbstractScrollArea *>(list->parentWidget()->parentWidget()))
        list = list->parentWidget();
    const QList<ConversationRowView *> rows = list->findChildren<ConversationRowView *>();
    const qsizetype at = rows.indexOf(const_cast<ConversationRowView *>(this)) + step;
    return at >= 0 && at < rows.size() ? rows.at(at) : nullptr;
}

void ConversationRowView::focusRow(ConversationRowView *row)
{
    row->setFocus(Qt::OtherFocusReason);
    for (QWidget *at = row->parentWidget(); at; at = at->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(at)) {
            // Scrolls the nearest enclosing scroll area, keeping an 8-pixel vertical margin around
            // the newly focused row.
            area->ensureWidgetVisible(row, 0, 8);
            return;
        }
    }
}

void ConversationRowView::placeDeleteButton()
{
    if (!m_deleteButton)
        return;
    // The frame is larger than the circle to leave room for the shadow: margin = (24 - 20) / 2 =
    // 2. For a 300-wide row the button lands at x = 300 - 8 - 20 - 2 = 270 and y = 4 - 2 = 2, so
    // the circle itself sits 8 from the right edge and 4 from the top.
    const int margin = (deleteFrame - deleteDiameter) / 2;
    m_deleteButton->move(width() - deleteRight - deleteDiameter - margin, deleteTop - margin);
}

void ConversationRowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the button pinned to the right edge as the row's width changes.
    placeDeleteButton();
}

void ConversationRowView::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms a click. The press is accepted so it does not reach the list behind
    // the row.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ConversationRowView::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press and a left release inside the row, so dragging out before
    // releasing cancels it.
    const bool click
        = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before the callback, which may delete the row.
    m_pressed = false;
    event->accept();
    if (!click)
        return;
    // Opening may rebuild the list this row is in.
    const std::function<void()> onSelect = m_onSelect;
    if (onSelect)
        onSelect();
}
