/*
 * Lays text out in lines of a given width, one QTextLayout per paragraph, and answers drawing,
 * hit-testing and glyph queries on the result. layOut splits the text with
 * BlockLayout::paragraphsOf and rewrites each paragraph through BidiIsolation::laidOut, so each
 * layout holds the rewritten text rather than the source. It then picks the paragraph's direction,
 * gathers its formats and stacks its lines downwards. Every later query maps source positions into
 * that text with laidOutPosition and back with sourcePosition. The queries read only what the last
 * layOut built; before any call they see no paragraphs.
 */
#include "LaidOutText.h"

#include "BlockLayout.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace {

// The format of the marks that stand for embeddings and overrides: smaller
// than the text, as an editor shows such characters.
QTextCharFormat markFormat(const QFont &font)
{
    QTextCharFormat format;
    // A font sized in pixels reports its pixel size, one sized in points reports -1 there, so the
    // mark is scaled in whichever unit the font uses. For example, 16 px gives qRound(11.2) = 11
    // px, never less than 1.
    if (font.pixelSize() > 0)
        format.setProperty(QTextFormat::FontPixelSize, qMax(1, qRound(font.pixelSize() * 0.7)));
    else
        format.setFontPointSize(qMax<qreal>(1, font.pointSizeF() * 0.7));
    return format;
}

// The formats given in the text's positions, for one paragraph as laid out.
QList<QTextLayout::FormatRange> paragraphFormats(const QList<QTextLayout::FormatRange> &formats,
    qsizetype start, qsizetype end, const BidiIsolation::Paragraph &paragraph)
{
    QList<QTextLayout::FormatRange> laidOut;
    for (const QTextLayout::FormatRange &range : formats) {
        // Clip the range to [start, end). A range that misses the paragraph, or is empty, gives
        // from >= to and is dropped.
        const qsizetype from = qMax<qsizetype>(range.start, start);
        const qsizetype to = qMin<qsizetype>(range.start + range.length, end);
        if (from >= to)
            continue;
        QTextLayout::FormatRange piece = range;
        // Both ends are mapped separately because the rewritten text may hold extra marks. For
        // example, range 5..15 on paragraph 10..20 becomes offsets 0..5, and the piece's length is
        // the distance between their mapped positions.
        const qsizetype laidOutFrom = paragraph.laidOutPosition(from - start);
        piece.start = int(laidOutFrom);
        piece.length = int(paragraph.laidOutPosition(to - start) - laidOutFrom);
        laidOut.append(piece);
    }
    return laidOut;
}

} // namespace

LaidOutText::LaidOutText() = default;
LaidOutText::~LaidOutText() = default;
// Each Paragraph owns its layout through a unique_ptr, so the value moves but cannot be copied.
LaidOutText::LaidOutText(LaidOutText &&) noexcept = default;
LaidOutText &LaidOutText::operator=(LaidOutText &&) noexcept = default;

qreal LaidOutText::layOut(const QString &text, const Look &look, qreal width)
{
    // Earlier layouts are dropped, so a second call starts from nothing.
    m_paragraphs.clear();
    const auto ranges = BlockLayout::paragraphsOf(text);
    m_paragraphs.reserve(ranges.size());
    const QTextCharFormat marks = markFormat(look.font);
    // The direction carries from paragraph to paragraph and is the default handed to directionOf
    // for a paragraph without a strong character.
    Qt::LayoutDirection direction = look.precedingDirection.value_or(look.fallbackDirection);
    qreal y = 0;
    bool firstLine = true;
    for (const auto &[start, end] : ranges) {
        Paragraph paragraph;
        paragraph.start = start;
        paragraph.end = end;
        const QStringView source = QStringView(text).sliced(start, end - start);
        QList<qsizetype> lineStarts;
        // Only joins strictly inside the paragraph count, made relative to its start. A start
        // equal to the paragraph's own start is not a join.
        for (const qsizetype lineStart : look.joinedLineStarts) {
            if (lineStart > start && lineStart < end)
                lineStarts.append(lineStart - start);
        }
        paragraph.text = BidiIsolation::laidOut(source, lineStarts);
        // A paragraph without a strong character of its own (a number, an
        // empty line) follows the one before it.
        if (start > 0 || !look.continuesParagraph || !look.precedingDirection)
            direction = BlockLayout::directionOf(source, direction);
        paragraph.direction = direction;

        // Centring from the look takes precedence over the choice made from the paragraph's
        // direction.
        QTextOption option(look.alignment.testFlag(Qt::AlignHCenter) ? Qt::AlignHCenter
                : direction == Qt::RightToLeft                       ? Qt::AlignRight
                                                                     : Qt::AlignLeft);
        // Lines break between words, and inside a word only when it alone is wider than the line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(direction);
        QList<QTextLayout::FormatRange> formats = paragraphFormats(look.formats, start, end, paragraph.text);
        const QString &laidOut = paragraph.text.text;
        // Each control mark in the rewritten text that stands for an embedding or override in the
        // source gets the small mark format, one character long. Marks for other controls keep the
        // text's formats.
        for (qsizetype i = 0; i < laidOut.size(); ++i) {
            if (laidOut[i] == QChar(BidiIsolation::controlMark)
                && BidiIsolation::isEmbeddingOrOverride(source[paragraph.text.sourcePosition(i)])) {
                QTextLayout::FormatRange range;
                range.start = int(i);
                range.length = 1;
                range.format = marks;
                formats.append(range);
            }
        }
        formats += BlockLayout::emojiFormats(laidOut);

        // The layout holds the rewritten text, which is why every position passed to it is mapped
        // first.
        paragraph.layout = std::make_unique<QTextLayout>(laidOut, look.font);
        paragraph.layout->setFormats(formats);
        paragraph.layout->setTextOption(option);
        paragraph.layout->setCacheEnabled(true);
        // The spacing above a paragraph is counted in its top, except before the very first line
        // of the whole text.
        paragraph.top = y + (firstLine ? 0 : look.lineSpacing);
        paragraph.layout->beginLayout();
        for (QTextLine line = paragraph.layout->createLine(); line.isValid();
             line = paragraph.layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            if (!firstLine)
                y += look.lineSpacing;
            firstLine = false;
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        paragraph.layout->endLayout();
        paragraph.bottom = y;
        m_paragraphs.push_back(std::move(paragraph));
    }
    m_height = y;
    return y;
}

qreal LaidOutText::naturalWidth() const
{
    qreal width = 0;
    for (const Paragraph &paragraph : m_paragraphs) {
        // The widest line across all paragraphs; 0 when nothing has been laid out.
        for (int i = 0; i < paragraph.layout->lineCount(); ++i)
            width = qMax(width, paragraph.layout->lineAt(i).naturalTextWidth());
    }
    return width;
}

int LaidOutText::lineCount() const
{
    int count = 0;
    for (const Paragraph &paragraph : m_paragraphs)
        count += paragraph.layout->lineCount();
    return count;
}

QList<Qt::LayoutDirection> LaidOutText::paragraphDirections() const
{
    QList<Qt::LayoutDirection> directions;
    for (const Paragraph &paragraph : m_paragraphs)
        directions.append(paragraph.direction);
    return directions;
}

void LaidOutText::draw(QPainter *painter, const QPointF &origin, qsizetype selectionStart,
    qsizetype selectionEnd, const QTextCharFormat &selection, const QRectF &clip) const
{
    for (const Paragraph &paragraph : m_paragraphs) {
        // An empty clip draws every paragraph. Otherwise the paragraph's top and bottom are moved
        // by the origin and compared with the clip.
        if (!clip.isEmpty()
            && (paragraph.bottom + origin.y() < clip.top() || paragraph.top + origin.y() > clip.bottom()))
            continue;
        QList<QTextLayout::FormatRange> selections;
        // The selection is clipped to this paragraph and mapped into its rewritten text. For
        // example, selection 5..30 on paragraph 10..20 covers source offsets 0..10.
        const qsizetype from = qMax(selectionStart, paragraph.start);
        const qsizetype to = qMin(selectionEnd, paragraph.end);
        if (from < to) {
            QTextLayout::FormatRange range;
            const qsizetype laidOutFrom = paragraph.text.laidOutPosition(from - paragraph.start);
            range.start = int(laidOutFrom);
            range.length = int(paragraph.text.laidOutPosition(to - paragraph.start) - laidOutFrom);
            range.format = selection;
            selections.append(range);
        }
        paragraph.layout->draw(painter, origin, selections, clip);
    }
}

qsizetype LaidOutText::positionAt(const QPointF &point) const
{
    if (m_paragraphs.empty())
        return 0;
    // The paragraph, and its line, that the point is in or above; the last
    // when it is below them all.
    auto paragraph = std::find_if(m_paragraphs.begin(), m_paragraphs.end(),
        [&point](const Paragraph &candidate) { return point.y() < candidate.bottom; });
    if (paragraph == m_paragraphs.end())
        --paragraph;
    const QTextLayout &layout = *paragraph->layout;
    if (layout.lineCount() == 0)
        return paragraph->start;
    QTextLine line = layout.lineAt(0);
    // Advance while the point lies below the current line's bottom. A point above the first line
    // takes the first, one below all lines takes the last.
    for (int i = 1; i < layout.lineCount() && point.y() >= line.y() + line.height(); ++i)
        line = layout.lineAt(i);
    // xToCursor answers in the rewritten text, so the answer is mapped back and offset by the
    // paragraph's start.
    return paragraph->start + paragraph->text.sourcePosition(line.xToCursor(point.x()));
}

const LaidOutText::Paragraph *LaidOutText::paragraphAt(qsizetype position) const
{
    for (const Paragraph &paragraph : m_paragraphs) {
        // A position equal to a paragraph's end, its break, belongs to that paragraph, not the
        // next. Positions past all paragraphs fall to the last.
        if (position <= paragraph.end)
            return &paragraph;
    }
    return m_paragraphs.empty() ? nullptr : &m_paragraphs.back();
}

QList<QGlyphRun> LaidOutText::glyphRuns(qsizetype from, qsizetype length) const
{
    QList<QGlyphRun> runs;
    for (const Paragraph &paragraph : m_paragraphs) {
        const qsizetype start = qMax(from, paragraph.start);
        const qsizetype end = qMin(from + length, paragraph.end);
        if (start >= end)
            continue;
        const qsizetype laidOutStart = paragraph.text.laidOutPosition(start - paragraph.start);
        runs += paragraph.layout->glyphRuns(
            int(laidOutStart), int(paragraph.text.laidOutPosition(end - paragraph.start) - laidOutStart));
    }
    return runs;
}

QRectF LaidOutText::characterRect(qsizetype position) const
{
    const Paragraph *paragraph = paragraphAt(position);
    if (!paragraph)
        return QRectF();
    // The position is clamped into the paragraph before mapping, so one beyond the text lands on
    // its end.
    const int at = int(paragraph->text.laidOutPosition(
        qBound(paragraph->start, position, paragraph->end) - paragraph->start));
    const QTextLine line = paragraph->layout->lineForTextPosition(at);
    if (!line.isValid())
        return QRectF();
    int leading = at;
    int trailing = at;
    const qreal from = line.cursorToX(&leading, QTextLine::Leading);
    const qreal to = line.cursorToX(&trailing, QTextLine::Trailing);
    // In right-to-left runs the trailing edge lies left of the leading one, so the smaller x and
    // the absolute difference keep the width positive. The rectangle is in the layout's
    // coordinates, without any drawing origin.
    return QRectF(qMin(from, to), line.y(), qAbs(to - from), line.height());
}
