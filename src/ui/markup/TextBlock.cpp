/*
 * Shows one piece of text with its character formats, wrapped to the widget's width, and lets the
 * user select and copy it with the mouse and keyboard. Each setter that changes how the text looks
 * ends in invalidateLayout, which empties every cache. heightForWidth and naturalWidth lay the
 * text out into a throwaway LaidOutText and keep only the numbers, while painting and hit-testing
 * share m_laidOut, laid out again only when the contents width changes. The selection is an anchor
 * and a position into m_text, in either order, and is drawn by the paint.
 */
#include "TextBlock.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QtMath>

#include <algorithm>

namespace {
// Wider than any view: text laid out at this width keeps its natural lines.
constexpr qreal unboundedWidth = 1e6;
} // namespace

TextBlock::TextBlock(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts then ask heightForWidth, so a wrapped block gets the height its text needs at the
    // width it is given.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Clicks and Tab don't give the block the keyboard; select() takes it explicitly once there is
    // a selection.
    setFocusPolicy(Qt::NoFocus);
}

void TextBlock::setText(const QString &text, const QList<QTextLayout::FormatRange> &formats,
    const QList<qsizetype> &joinedLineStarts)
{
    m_text = text;
    m_formats = formats;
    m_joinedLineStarts = joinedLineStarts;
    // The old offsets could lie past the end of the new text.
    m_anchor = m_position = 0;
    invalidateLayout();
}

void TextBlock::setPrecedingDirection(std::optional<Qt::LayoutDirection> direction, bool continuesLine)
{
    m_precedingDirection = direction;
    m_continuesLine = continuesLine;
    invalidateLayout();
}

void TextBlock::setTextColor(const QColor &color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
}

void TextBlock::setLineSpacing(qreal spacing)
{
    m_lineSpacing = spacing;
    invalidateLayout();
}

void TextBlock::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    invalidateLayout();
}

void TextBlock::setTextSelectable(bool selectable)
{
    m_selectable = selectable;
    if (selectable) {
        setCursor(Qt::IBeamCursor);
    } else {
        unsetCursor();
        // An empty selection clears any highlight left from before.
        select(0, 0);
    }
}

QString TextBlock::selectedText() const
{
    // The anchor follows a backward drag: anchor 10 and position 4 give mid(4, 6).
    return m_text.mid(qMin(m_anchor, m_position), qAbs(m_position - m_anchor));
}

int TextBlock::heightForWidth(int width) const
{
    // A miss overwrites the last slot, which the rotation keeps oldest: with slots holding 300,
    // 500 and 200, a request at 400 replaces 200 and moves to the front, giving 400, 300, 500.
    auto known = std::find_if(
        m_heights.begin(), m_heights.end(), [width](const HeightAtWidth &at) { return at.width == width; });
    if (known == m_heights.end()) {
        const QMargins margins = contentsMargins();
        // Margins wider than the width would leave zero or less to lay out at, so the text gets at
        // least one pixel.
        const int textWidth = qMax(1, width - margins.left() - margins.right());
        LaidOutText laidOut;
        known = m_heights.end() - 1;
        *known = { width, qCeil(layOut(laidOut, textWidth)) + margins.top() + margins.bottom() };
    }
    // The latest first; the oldest goes when another width is asked for.
    std::rotate(m_heights.begin(), known, known + 1);
    return m_heights.front().height;
}

QSize TextBlock::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // The natural width keeps every line unbroken, so the hint's height is the block's shortest.
    const int width = qCeil(naturalWidth()) + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

QSize TextBlock::minimumSizeHint() const
{
    // A few characters: narrower than that, wrapping stops being readable.
    const QMargins margins = contentsMargins();
    // A block narrower than four average characters needs no more than its own text.
    const int width = qMin(qCeil(naturalWidth()), 4 * fontMetrics().averageCharWidth()) + margins.left()
        + margins.right();
    return QSize(width, fontMetrics().height() + margins.top() + margins.bottom());
}

void TextBlock::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ContentsRectChange:
        invalidateLayout();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void TextBlock::paintEvent(QPaintEvent *event)
{
    const LaidOutText &laidOut = laidOutText();
    QTextCharFormat selection;
    selection.setBackground(palette().brush(QPalette::Highlight));
    selection.setForeground(palette().brush(QPalette::HighlightedText));
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    laidOut.draw(&painter, contentsRect().topLeft(), qMin(m_anchor, m_position), qMax(m_anchor, m_position),
        selection, QRectF(event->rect()));
}

void TextBlock::mousePressEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int position = positionAt(event->position().toPoint());
    // Both ends at the click collapse any selection and set the anchor for a drag.
    select(position, position);
}

void TextBlock::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selectable || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The anchor stays where the press put it; only the moving end follows the mouse.
    select(m_anchor, positionAt(event->position().toPoint()));
}

void TextBlock::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // On X11 a selection is also offered for pasting with the middle button.
    if (hasSelection() && QGuiApplication::clipboard()->supportsSelection())
        copySelection(QClipboard::Selection);
}

void TextBlock::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const int position = positionAt(event->position().toPoint());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text);
    words.setPosition(position);
    qsizetype start = position;
    // Unless the click is at the start of a word, the start is the boundary before it; the next
    // boundary from there is the end. Either search returns -1 when it finds none, so -1 becomes 0
    // for the start and the text's length for the end.
    if (!words.isAtBoundary() || !words.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem))
        start = words.toPreviousBoundary();
    words.setPosition(qMax<qsizetype>(0, start));
    const qsizetype end = words.toNextBoundary();
    select(int(qMax<qsizetype>(0, start)), int(end < 0 ? m_text.size() : end));
}

void TextBlock::keyPressEvent(QKeyEvent *event)
{
    if (m_selectable && event->matches(QKeySequence::Copy)) {
        copySelection(QClipboard::Clipboard);
    } else if (m_selectable && event->matches(QKeySequence::SelectAll)) {
        select(0, int(m_text.size()));
    } else {
        QWidget::keyPressEvent(event);
    }
}

void TextBlock::focusOutEvent(QFocusEvent *event)
{
    // Like a label: the selection goes when another block takes the focus,
    // but stays while the context menu is open or the window is inactive.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        select(0, 0);
    QWidget::focusOutEvent(event);
}

void TextBlock::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_selectable) {
        QWidget::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction *copy
        = menu.addAction(QStringLiteral("Copy"), this, [this] { copySelection(QClipboard::Clipboard); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(hasSelection());
    QAction *selectAll
        = menu.addAction(QStringLiteral("Select All"), this, [this] { select(0, int(m_text.size())); });
    selectAll->setShortcut(QKeySequence::SelectAll);
    // exec returns when the menu closes; the focus it takes away comes with PopupFocusReason, so
    // focusOutEvent keeps the selection.
    menu.exec(event->globalPos());
}

qreal TextBlock::layOut(LaidOutText &laidOut, qreal width) const
{
    LaidOutText::Look look;
    look.font = font();
    look.formats = m_formats;
    look.lineSpacing = m_lineSpacing;
    // A line without letters (a list marker, a number) follows the row it
    // stands in.
    look.fallbackDirection = layoutDirection();
    // Direction and continuation come from the text around this block, set through
    // setPrecedingDirection.
    look.precedingDirection = m_precedingDirection;
    look.continuesParagraph = m_continuesLine;
    look.alignment = m_alignment;
    look.joinedLineStarts = m_joinedLineStarts;
    return laidOut.layOut(m_text, look, width);
}

qreal TextBlock::naturalWidth() const
{
    if (m_naturalWidth < 0) {
        LaidOutText laidOut;
        // Laid out without a limit, the text breaks only where it has line breaks; the width is
        // kept until invalidateLayout sets it back to -1.
        layOut(laidOut, unboundedWidth);
        m_naturalWidth = laidOut.naturalWidth();
    }
    return m_naturalWidth;
}

const LaidOutText &TextBlock::laidOutText()
{
    // This layout serves painting and positionAt at the real contents width; heightForWidth never
    // touches it.
    const int width = qMax(1, contentsRect().width());
    if (width != m_layoutWidth) {
        layOut(m_laidOut, width);
        m_layoutWidth = width;
    }
    return m_laidOut;
}

int TextBlock::positionAt(const QPoint &point)
{
    return int(laidOutText().positionAt(point - contentsRect().topLeft()));
}

void TextBlock::setSelection(int anchor, int position)
{
    // An unchanged selection skips the repaint.
    if (anchor == m_anchor && position == m_position)
        return;
    m_anchor = anchor;
    m_position = position;
    update();
}

void TextBlock::select(int anchor, int position)
{
    setSelection(anchor, position);
    // A plain click leaves the keyboard where it was (in a field, say); the
    // block takes it once something is selected in it, for Ctrl+C.
    if (m_selectable && hasSelection() && !hasFocus())
        setFocus(Qt::MouseFocusReason);
}

void TextBlock::copySelection(QClipboard::Mode mode) const
{
    // With nothing selected the clipboard keeps what it holds.
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText(), mode);
}

void TextBlock::invalidateLayout()
{
    m_layoutWidth = -1;
    m_naturalWidth = -1;
    // Each slot gets width -1, which no width asked for matches, so every height is measured
    // again.
    m_heights.fill(HeightAtWidth());
    // The height at a width may have changed, so the layout holding the block is told to ask
    // again.
    updateGeometry();
    update();
}
