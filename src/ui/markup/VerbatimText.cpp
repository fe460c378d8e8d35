#include "VerbatimText.h"

#include "BlockLayout.h"
#include "LaidOutText.h"
#include "MarkdownRowsLayout.h"
#include "TextBlock.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBoundaryFinder>
#include <QtMath>

namespace {

// About 35 lines of a wide window: laid out in a millisecond or two.
constexpr qsizetype blockLength = 2048;

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x85 || u == 0x2029;
}

// The direction of the text's first strong character, if it has one.
std::optional<Qt::LayoutDirection> strongDirection(QStringView text)
{
    const Qt::LayoutDirection direction = BlockLayout::directionOf(text, Qt::LayoutDirectionAuto);
    if (direction == Qt::LayoutDirectionAuto)
        return std::nullopt;
    return direction;
}

// Whether a cut before `at` leaves every character whole as the reader sees
// it (a letter with its accents, an emoji sequence). Only the characters
// around the place decide, so a window of them is enough in a long text.
bool isCharacterBoundary(const QString &text, qsizetype at)
{
    const qsizetype from = qMax<qsizetype>(0, at - 32);
    const qsizetype to = qMin(text.size(), at + 32);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.constData() + from, to - from);
    characters.setPosition(at - from);
    return characters.isAtBoundary();
}

// The space between the last line of a block and the first of the next: the
// spacing between two lines, in whole pixels.
int gapAbove(qreal lineSpacing)
{
    return qRound(lineSpacing);
}

struct Cut
{
    qsizetype end;
    qsizetype next;
    bool withinLine;
};

// Where the block of about `longest` characters that starts at `from` ends:
// at the last line end in its second half (the line end itself belongs to
// no block), else after the last white space there, else at the last
// boundary between characters.
Cut cutAfter(const QString &text, qsizetype from, qsizetype longest)
{
    const qsizetype limit = qMin(text.size(), from + longest);
    if (limit == text.size())
        return { limit, limit, false };
    for (qsizetype at = limit - 1; at > from + longest / 2; --at) {
        if (!isLineBreak(text[at]))
            continue;
        qsizetype end = at;
        qsizetype next = at + 1;
        if (text[at] == u'\n' && text[at - 1] == u'\r')
            --end;
        else if (text[at] == u'\r' && next < text.size() && text[next] == u'\n')
            ++next;
        return { end, next, false };
    }
    for (qsizetype at = limit; at > from + longest / 2; --at) {
        if (text[at - 1].isSpace() && isCharacterBoundary(text, at))
            return { at, at, true };
    }
    for (qsizetype at = limit; at > from; --at) {
        if (isCharacterBoundary(text, at))
            return { at, at, true };
    }
    return { limit, limit, true };
}

} // namespace

VerbatimText::VerbatimText(QWidget *parent)
    : QWidget(parent)
{
    // Measured in the view's font of the moment, as the blocks are drawn.
    MarkdownRowsLayout::RowMeasures measures {
        [this](const MarkdownPiece &piece, int width, qreal lineSpacing) {
            LaidOutText::Look look;
            look.font = font();
            look.lineSpacing = lineSpacing;
            LaidOutText laidOut;
            return qCeil(laidOut.layOut(piece.element.text, look, qMax(1, width)))
                + (piece.first ? 0 : gapAbove(lineSpacing));
        },
        [this](const QList<MarkdownPiece> &pieces) {
            const QFontMetricsF metrics(font());
            std::vector<MarkdownRow::HeightGuess> guesses;
            guesses.reserve(size_t(pieces.size()));
            for (const MarkdownPiece &piece : pieces) {
                const QString &text = piece.element.text;
                int breaks = 0;
                for (qsizetype i = 0; i < text.size(); ++i) {
                    // "\r\n" is one break.
                    if (isLineBreak(text[i]) && !(text[i] == u'\n' && i > 0 && text[i - 1] == u'\r'))
                        ++breaks;
                }
                guesses.push_back(MarkdownRow::HeightGuess { float(text.size() * metrics.averageCharWidth()),
                    float(metrics.lineSpacing()), 0, piece.first ? 0 : gapAbove(m_lineSpacing), breaks });
            }
            return guesses;
        },
    };
    m_rows = new MarkdownRowsLayout(
        this, [this](const MarkdownPiece &piece, int index) { return makeBlock(piece, index); },
        std::move(measures));
}

VerbatimText::~VerbatimText() = default;

void VerbatimText::setText(const QString &text)
{
    m_text = text;
    m_anchor = m_position = 0;
    m_selecting = false;
    m_blocks.clear();
    // Cut at line ends where the text has any, else at white space. The
    // blocks are shorter than markup's rows: those out of view are measured
    // between the user's key presses, one at a time.
    std::optional<Qt::LayoutDirection> lineDirection;
    bool continuing = false;
    for (qsizetype from = 0;;) {
        const Cut cut = cutAfter(text, from, blockLength);
        Block block { from, cut.end, lineDirection, continuing };
        m_blocks.push_back(block);
        // The direction of the block's last line, which the next block
        // follows: its own first strong character, or, for a line begun in
        // an earlier block, that line's.
        qsizetype lastLine = cut.end;
        while (lastLine > from && !isLineBreak(text[lastLine - 1]))
            --lastLine;
        if (lastLine > from || !continuing || !lineDirection) {
            if (const auto own = strongDirection(QStringView(text).sliced(lastLine, cut.end - lastLine)))
                lineDirection = own;
        }
        continuing = cut.withinLine;
        if (cut.end == text.size())
            break;
        from = cut.next;
    }
    QList<MarkdownPiece> pieces;
    pieces.reserve(qsizetype(m_blocks.size()));
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        const Block &block = m_blocks[i];
        pieces.append(MarkdownPiece {
            MarkdownElement(MarkdownElementType::code, text.sliced(block.start, block.end - block.start)),
            i == 0, i + 1 == m_blocks.size() });
    }
    m_rows->setPieces(std::move(pieces));
}

const QList<MarkdownPiece> &VerbatimText::pieces() const
{
    return m_rows->pieces();
}

qsizetype VerbatimText::pieceStart(int index) const
{
    return index >= 0 && index < int(m_blocks.size()) ? m_blocks[size_t(index)].start : -1;
}

QList<TextBlock *> VerbatimText::blocks() const
{
    QList<TextBlock *> blocks;
    for (QWidget *row : m_rows->rowWidgets())
        blocks.append(static_cast<TextBlock *>(row));
    return blocks;
}

QWidget *VerbatimText::makeBlock(const MarkdownPiece &piece, int index)
{
    auto *block = new TextBlock(piece.element.text, this);
    block->setObjectName(QStringLiteral("text"));
    if (m_textColor.isValid())
        block->setTextColor(m_textColor);
    block->setLineSpacing(m_lineSpacing);
    if (index > 0)
        block->setContentsMargins(0, gapAbove(m_lineSpacing), 0, 0);
    const Block &place = m_blocks[size_t(index)];
    block->setPrecedingDirection(place.precedingDirection, place.continuesLine);
    // The view keeps the selection, over all its blocks.
    block->setTextSelectable(false);
    showSelection(block, index);
    return block;
}

void VerbatimText::setTextColor(const QColor &color)
{
    m_textColor = color;
    for (TextBlock *block : blocks())
        block->setTextColor(color);
}

void VerbatimText::setLineSpacing(qreal spacing)
{
    m_lineSpacing = spacing;
    for (QWidget *row : m_rows->rowWidgets()) {
        auto *block = static_cast<TextBlock *>(row);
        block->setLineSpacing(spacing);
        if (m_rows->rowIndex(row) > 0)
            block->setContentsMargins(0, gapAbove(spacing), 0, 0);
    }
    m_rows->setLineSpacing(spacing);
}

void VerbatimText::setTextSelectable(bool selectable)
{
    m_selectable = selectable;
    if (selectable) {
        setCursor(Qt::IBeamCursor);
    } else {
        unsetCursor();
        select(0, 0);
    }
}

// Selection

void VerbatimText::select(qsizetype anchor, qsizetype position)
{
    anchor = qBound<qsizetype>(0, anchor, m_text.size());
    position = qBound<qsizetype>(0, position, m_text.size());
    if (anchor == m_anchor && position == m_position)
        return;
    m_anchor = anchor;
    m_position = position;
    for (QWidget *row : m_rows->rowWidgets())
        showSelection(static_cast<TextBlock *>(row), m_rows->rowIndex(row));
    // A plain click leaves the keyboard where it was (in a field, say); the
    // text takes it once something is selected in it, for Ctrl+C.
    if (m_selectable && hasSelection() && !hasFocus())
        setFocus(Qt::MouseFocusReason);
}

QString VerbatimText::selectedText() const
{
    return m_text.mid(qMin(m_anchor, m_position), qAbs(m_position - m_anchor));
}

void VerbatimText::showSelection(TextBlock *block, int index) const
{
    if (index < 0)
        return;
    const Block &place = m_blocks[size_t(index)];
    const qsizetype length = place.end - place.start;
    block->setSelection(int(qBound<qsizetype>(0, m_anchor - place.start, length)),
        int(qBound<qsizetype>(0, m_position - place.start, length)));
}

qsizetype VerbatimText::positionAt(const QPoint &point) const
{
    // The block level with the point: the first below it or, past them all,
    // the last; they stand with no gap between them.
    const QList<QWidget *> rows = m_rows->rowWidgets();
    if (rows.isEmpty())
        return 0;
    QWidget *row = rows.last();
    for (QWidget *candidate : rows) {
        if (point.y() <= candidate->geometry().bottom()) {
            row = candidate;
            break;
        }
    }
    const int index = m_rows->rowIndex(row);
    return m_blocks[size_t(index)].start + static_cast<TextBlock *>(row)->positionAt(point - row->pos());
}

void VerbatimText::copySelection(QClipboard::Mode mode) const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText(), mode);
}

void VerbatimText::mousePressEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const qsizetype position = positionAt(event->position().toPoint());
    m_selecting = true;
    select(position, position);
}

void VerbatimText::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selectable || !m_selecting || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    select(m_anchor, positionAt(event->position().toPoint()));
}

void VerbatimText::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_selecting = false;
    // On X11 a selection is also offered for pasting with the middle button.
    if (hasSelection() && QGuiApplication::clipboard()->supportsSelection())
        copySelection(QClipboard::Selection);
}

void VerbatimText::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The word at the point, found among the characters around it.
    const qsizetype position = positionAt(event->position().toPoint());
    const qsizetype from = qMax<qsizetype>(0, position - 256);
    const qsizetype to = qMin(m_text.size(), position + 256);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text.constData() + from, to - from);
    words.setPosition(position - from);
    qsizetype start = position - from;
    if (!words.isAtBoundary() || !words.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem))
        start = words.toPreviousBoundary();
    words.setPosition(qMax<qsizetype>(0, start));
    const qsizetype end = words.toNextBoundary();
    m_selecting = false;
    select(from + qMax<qsizetype>(0, start), end < 0 ? to : from + end);
}

void VerbatimText::keyPressEvent(QKeyEvent *event)
{
    if (m_selectable && event->matches(QKeySequence::Copy)) {
        copySelection(QClipboard::Clipboard);
    } else if (m_selectable && event->matches(QKeySequence::SelectAll)) {
        select(0, m_text.size());
    } else {
        QWidget::keyPressEvent(event);
    }
}

void VerbatimText::focusOutEvent(QFocusEvent *event)
{
    // Like a label: the selection goes when something else takes the focus,
    // but stays while the context menu is open or the window is inactive.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        select(0, 0);
    QWidget::focusOutEvent(event);
}

void VerbatimText::contextMenuEvent(QContextMenuEvent *event)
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
        = menu.addAction(QStringLiteral("Select All"), this, [this] { select(0, m_text.size()); });
    selectAll->setShortcut(QKeySequence::SelectAll);
    menu.exec(event->globalPos());
}

// Placement

void VerbatimText::changeEvent(QEvent *event)
{
    // The blocks out of view were measured in the old font. The new font
    // reaches the blocks (its children) after this event; they are measured
    // once it has.
    if (event->type() == QEvent::FontChange)
        m_rows->setPieces(m_rows->pieces());
    QWidget::changeEvent(event);
}

void VerbatimText::moveEvent(QMoveEvent *event)
{
    // Scrolled within a scrolling area: other blocks come into view.
    m_rows->scheduleShownRows();
    QWidget::moveEvent(event);
}

void VerbatimText::showEvent(QShowEvent *event)
{
    m_rows->followScrollingAreas();
    QWidget::showEvent(event);
}
