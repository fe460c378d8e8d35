/*
 * Builds the widget for one block or piece of parsed markup and predicts its height for a width
 * without building it. create chooses a TextBlock for headings, a marker column beside
 * FormattedText for list items, FormattedText for paragraphs and a grey box for code.
 * heightForWidth lays the same text out with LaidOutText, using the same fonts, paddings and
 * spacing constants, so the two agree on size. heightGuesses and guessedHeight give a cheaper
 * estimate from character counts and average character widths. For a block split into pieces, only
 * the first piece gets the top padding and the marker, and only the last gets the bottom padding,
 * so the pieces stack as one block.
 */
#include "MarkdownRow.h"

#include "BlockLayout.h"
#include "FormattedText.h"
#include "LaidOutText.h"
#include "TextBlock.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>

#include <cmath>

namespace {

// The look of each kind of row, shared by the rows and their measurement.
QFont headingFont()
{
    return Fonts::system(20, QFont::Bold);
}
QFont subheadingFont()
{
    return Fonts::system(18, QFont::DemiBold);
}
QFont markerFont()
{
    return Fonts::system(16, QFont::Medium);
}
QFont bodyFont()
{
    return Fonts::system(16);
}
QFont codeFont()
{
    return Fonts::monospaced(14);
}
// Margins are left, top, right, bottom: only vertical space around headings, subheadings and
// paragraphs.
constexpr QMargins headingPadding(0, 12, 0, 4);
constexpr QMargins subheadingPadding(0, 8, 0, 2);
constexpr QMargins paragraphPadding(0, 2, 0, 2);
constexpr int itemLeadingPadding = 8;
constexpr int itemSpacing = 8;
constexpr int markerTopPadding = 2;
// Also the indent the height guess assumes for every list item, bullets included.
constexpr int numberMarkerMinimumWidth = 20;
constexpr int codePadding = 12;

// The padding of a piece: above only on the block's first, below only on its last.
QMargins pieceOf(QMargins padding, bool first, bool last)
{
    // For example, a heading cut in three gives tops and bottoms of 12/0, 0/0 and 0/4.
    if (!first)
        padding.setTop(0);
    if (!last)
        padding.setBottom(0);
    return padding;
}

QString markerOf(const MarkdownElement &element)
{
    // A numbered item without a number shows "1."; number 12 shows "12.".
    return element.type == MarkdownElementType::bullet ? QStringLiteral("•")
                                                       : QString::number(element.number.value_or(1)) + u'.';
}

// As a TextBlock lays the text out, in a row of the default direction.
int textHeight(const QString &text, const QFont &font, const QList<QTextLayout::FormatRange> &formats,
    qreal lineSpacing, int width, const QList<qsizetype> &joinedLineStarts = {})
{
    // A fresh look has no preceding direction and falls back to left-to-right, matching a row of
    // the default direction.
    LaidOutText::Look look;
    look.font = font;
    look.formats = formats;
    look.lineSpacing = lineSpacing;
    look.joinedLineStarts = joinedLineStarts;
    LaidOutText laidOut;
    // The width is at least 1, so a zero or negative width still lays out, one character per line
    // at worst; the height is rounded up to whole pixels.
    return qCeil(laidOut.layOut(text, look, qMax(1, width)));
}

int naturalWidth(const QString &text, const QFont &font)
{
    LaidOutText::Look look;
    look.font = font;
    LaidOutText laidOut;
    // A width of 1e6 keeps lines from wrapping, so the result is the widest line the text's own
    // breaks make.
    laidOut.layOut(text, look, 1e6);
    return qCeil(laidOut.naturalWidth());
}

// The width of an item's marker column: the marker's own, at least 20 for
// numbers, so that short numbers line their texts up.
int markerColumnWidth(const MarkdownElement &element)
{
    // Bullets get only their own width; numbers get at least 20, so "1." and "9." line up their
    // texts.
    const int minimum = element.type == MarkdownElementType::bullet ? 0 : numberMarkerMinimumWidth;
    return qMax(minimum, naturalWidth(markerOf(element), markerFont()));
}

// A code block: monospaced text on a grey rounded box that is only as wide as
// the text and its padding.
class CodeBlock : public TextBlock
{
public:
    CodeBlock(const QString &text, QWidget *parent)
        : TextBlock(text, parent)
    {
        setFont(codeFont());
        setTextColor(Palette::primaryLabel());
        setContentsMargins(codePadding, codePadding, codePadding, codePadding);
        // Maximum lets the box shrink below its size hint but never grow past it, and
        // height-for-width lets its height follow the width it gets.
        QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QColor fill = Palette::gray();
        fill.setAlphaF(0.1f);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect(), 8, 8);
        // The painter is ended before TextBlock paints, so the fill is finished underneath the
        // text.
        painter.end();
        TextBlock::paintEvent(event);
    }
};

TextBlock *verbatim(const QString &text, const QFont &font, const QMargins &padding, QWidget *parent)
{
    // Headings are shown as given: their bold markers are not parsed.
    auto *block = new TextBlock(text, parent);
    block->setFont(font);
    block->setTextColor(Palette::primaryLabel());
    block->setContentsMargins(padding);
    return block;
}

// A marker column and the item's text beside it, top-aligned. The marker
// keeps at least its minimum width, so that short markers line their texts up.
QWidget *listItem(const QString &marker, const QString &text, int minimumMarkerWidth, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(itemSpacing);

    auto *markerBlock = new TextBlock(marker, row);
    markerBlock->setFont(markerFont());
    markerBlock->setTextColor(Palette::secondaryLabel());
    markerBlock->setContentsMargins(0, markerTopPadding, 0, 0);
    markerBlock->setMinimumWidth(minimumMarkerWidth);
    // The marker keeps a fixed size, and the text takes all the stretch.
    markerBlock->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *itemText = new FormattedText(text, row);
    layout->addWidget(markerBlock, 0, Qt::AlignTop);
    layout->addWidget(itemText, 1);

    // An item in a right-to-left script stands mirrored: its marker on the
    // right, the padding on its leading (right) side.
    const Qt::LayoutDirection direction
        = BlockLayout::directionOf(itemText->plainText(), row->layoutDirection());
    // A horizontal box layout follows its widget's direction, so a right-to-left row puts the
    // marker on the right.
    row->setLayoutDirection(direction);
    if (direction == Qt::RightToLeft)
        layout->setContentsMargins(0, 0, itemLeadingPadding, 0);
    else
        layout->setContentsMargins(itemLeadingPadding, 0, 0, 0);
    return row;
}

QWidget *codeRow(const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new CodeBlock(text, row));
    // The stretch after the box keeps it at its own width instead of filling the row.
    layout->addStretch(1);
    return row;
}

} // namespace

namespace MarkdownRow {

int heightForWidth(const MarkdownElement &element, int width, qreal lineSpacing)
{
    // A whole element measures as a single piece that is both first and last.
    return heightForWidth(MarkdownPiece { element, true, true }, width, lineSpacing);
}

int heightForWidth(const MarkdownPiece &piece, int width, qreal lineSpacing)
{
    const MarkdownElement &element = piece.element;
    switch (element.type) {
    case MarkdownElementType::heading:
    case MarkdownElementType::subheading: {
        const bool heading = element.type == MarkdownElementType::heading;
        const QMargins padding
            = pieceOf(heading ? headingPadding : subheadingPadding, piece.first, piece.last);
        return textHeight(element.text, heading ? headingFont() : subheadingFont(), {}, lineSpacing,
                   width - padding.left() - padding.right())
            + padding.top() + padding.bottom();
    }
    case MarkdownElementType::bullet:
    case MarkdownElementType::numberedList: {
        const int markerWidth = markerColumnWidth(element);
        // Later pieces show no marker but still reserve its column.
        const QString marker = piece.first ? markerOf(element) : QString();
        QList<QTextLayout::FormatRange> formats;
        const QString text = BlockLayout::shownText(element.text, &formats);
        // A row too narrow for both keeps the text at its minimum width
        // (a few characters) and runs past its right edge.
        const int textMinimum
            = qMin(naturalWidth(text, bodyFont()), 4 * QFontMetrics(bodyFont()).averageCharWidth());
        // For example, width 100 with a 20-wide column leaves 100 - 8 - 20 - 8 = 64 for the text.
        // A width too small for that falls back to the text minimum.
        const int textWidth = qMax(width - itemLeadingPadding - markerWidth - itemSpacing, textMinimum);
        const int markerHeight
            = textHeight(marker, markerFont(), {}, lineSpacing, markerWidth) + markerTopPadding;
        // The row is as tall as the taller of the marker, with its top padding, and the text.
        return qMax(markerHeight, textHeight(text, bodyFont(), formats, lineSpacing, textWidth));
    }
    case MarkdownElementType::paragraph: {
        QList<QTextLayout::FormatRange> formats;
        QList<qsizetype> lineStarts;
        // shownText removes the markup and returns the formats and the line starts in the shown
        // text's positions.
        const QString text = BlockLayout::shownText(element.text, &formats, element.lineStarts, &lineStarts);
        const QMargins padding = pieceOf(paragraphPadding, piece.first, piece.last);
        return textHeight(text, bodyFont(), formats, lineSpacing, width, lineStarts) + padding.top()
            + padding.bottom();
    }
    case MarkdownElementType::code: {
        // The box is only as wide as the text plus padding, capped at the row. For example,
        // natural width 200 in a row of 150 gives a 150 box and 126 for the text.
        const int boxWidth = qMin(width, naturalWidth(element.text, codeFont()) + 2 * codePadding);
        return textHeight(element.text, codeFont(), {}, lineSpacing, boxWidth - 2 * codePadding)
            + 2 * codePadding;
    }
    }
    return 0;
}

std::vector<HeightGuess> heightGuesses(const QList<MarkdownPiece> &pieces)
{
    struct Look
    {
        qreal averageCharWidth;
        float lineHeight;
    };
    // Each font is measured once, outside the loop over pieces.
    const auto lookOf = [](const QFont &font) {
        const QFontMetricsF metrics(font);
        return Look { metrics.averageCharWidth(), float(metrics.lineSpacing()) };
    };
    const Look heading = lookOf(headingFont());
    const Look subheading = lookOf(subheadingFont());
    const Look body = lookOf(bodyFont());
    const Look code = lookOf(codeFont());

    std::vector<HeightGuess> guesses;
    guesses.reserve(size_t(pieces.size()));
    for (const MarkdownPiece &piece : pieces) {
        const MarkdownElement &element = piece.element;
        const qreal length = qreal(element.text.size());
        // The advance is the piece's UTF-16 length times the font's average character width: an
        // estimate, not a layout.
        const auto guess = [length](const Look &look, int indent, int padding) {
            return HeightGuess { float(length * look.averageCharWidth), look.lineHeight, indent, padding };
        };
        switch (element.type) {
        case MarkdownElementType::heading:
            // Each guess takes its kind's full vertical padding, whether or not the piece is its
            // block's first or last.
            guesses.push_back(guess(heading, 0, headingPadding.top() + headingPadding.bottom()));
            break;
        case MarkdownElementType::subheading:
            guesses.push_back(guess(subheading, 0, subheadingPadding.top() + subheadingPadding.bottom()));
            break;
        case MarkdownElementType::bullet:
        case MarkdownElementType::numberedList:
            guesses.push_back(guess(body, itemLeadingPadding + numberMarkerMinimumWidth + itemSpacing, 0));
            break;
        case MarkdownElementType::paragraph:
            guesses.push_back(guess(body, 0, paragraphPadding.top() + paragraphPadding.bottom()));
            break;
        case MarkdownElementType::code:
            guesses.push_back(guess(code, 2 * codePadding, 2 * codePadding));
            break;
        }
    }
    return guesses;
}

int guessedHeight(const HeightGuess &guess, int width, qreal lineSpacing)
{
    const qreal lines
        = qMax<qreal>(guess.lineBreaks + 1, std::ceil(guess.textAdvance / qMax(1, width - guess.indent)));
    // Continuing the example, line height 20 and spacing 4 give 60 + 8 = 68, then the padding is
    // added.
    return qCeil(lines * guess.lineHeight + (lines - 1) * lineSpacing) + guess.padding;
}

QWidget *create(const MarkdownElement &element, QWidget *parent)
{
    return create(MarkdownPiece { element, true, true }, parent);
}

QWidget *create(const MarkdownPiece &piece, QWidget *parent)
{
    const MarkdownElement &element = piece.element;
    switch (element.type) {
    case MarkdownElementType::heading:
        return verbatim(
            element.text, headingFont(), pieceOf(headingPadding, piece.first, piece.last), parent);
    case MarkdownElementType::subheading:
        return verbatim(
            element.text, subheadingFont(), pieceOf(subheadingPadding, piece.first, piece.last), parent);
    case MarkdownElementType::bullet:
    case MarkdownElementType::numberedList:
        // The block's later pieces keep its marker's column, empty.
        return listItem(piece.first ? markerOf(element) : QString(), element.text,
            piece.first && element.type == MarkdownElementType::bullet ? 0 : markerColumnWidth(element),
            parent);
    case MarkdownElementType::paragraph: {
        auto *paragraph = new FormattedText(element.text, element.lineStarts, parent);
        paragraph->setContentsMargins(pieceOf(paragraphPadding, piece.first, piece.last));
        return paragraph;
    }
    case MarkdownElementType::code:
        return codeRow(element.text, parent);
    }
    return nullptr;
}

} // namespace MarkdownRow
