#pragma once

#include "BidiIsolation.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

// A block of text broken into lines of at most a width: at its own line
// breaks, and between words where it can and inside a word wider than a
// line. Each paragraph of the text (what a line break ends: each line of a
// message) is laid out on its own, in the direction of its own first strong
// character and aligned to that direction's leading edge (or centred), so
// that an English line after an Arabic one reads and aligns as English.
// Embeddings and overrides show as marks (BidiIsolation). Positions are
// those of the text.
//
// A value; laying out and asking use no widget, so a measurement may run
// away from the GUI thread.
class LaidOutText
{
public:
    struct Look
    {
        QFont font;
        // Formats of runs of the text (positions in it), such as bold.
        QList<QTextLayout::FormatRange> formats;
        // Extra space between two lines, also between paragraphs.
        qreal lineSpacing = 0;
        // The direction of a paragraph without a strong character of its own,
        // when no paragraph before it has one either.
        Qt::LayoutDirection fallbackDirection = Qt::LeftToRight;
        // The direction of the paragraph before the text, when the text
        // follows one (a block of a longer text), and whether its first
        // paragraph is the rest of that one, whose direction it then keeps.
        std::optional<Qt::LayoutDirection> precedingDirection;
        bool continuesParagraph = false;
        // Qt::AlignHCenter centres every line; otherwise each sits at the
        // leading edge of its paragraph's direction.
        Qt::Alignment alignment = Qt::AlignLeading;
        // Where lines joined into one paragraph of markup start (after the
        // first): each reads in its own direction (BidiIsolation).
        QList<qsizetype> joinedLineStarts;
    };

    LaidOutText();
    ~LaidOutText();
    LaidOutText(LaidOutText &&) noexcept;
    LaidOutText &operator=(LaidOutText &&) noexcept;

    // Lays the text out anew; returns the height of its lines.
    qreal layOut(const QString &text, const Look &look, qreal width);

    qreal height() const { return m_height; }
    // The width of the widest line, without the room left beside it.
    qreal naturalWidth() const;
    int lineCount() const;
    // The direction each paragraph was laid out in, in order.
    QList<Qt::LayoutDirection> paragraphDirections() const;

    // Draws the lines with `origin` as their top left, the characters in
    // [selectionStart, selectionEnd) in the selection's format; only the
    // paragraphs that reach into `clip` when it is not empty.
    void draw(QPainter *painter, const QPointF &origin, qsizetype selectionStart, qsizetype selectionEnd,
        const QTextCharFormat &selection, const QRectF &clip = QRectF()) const;

    // The position (a cursor between characters) nearest to the point.
    qsizetype positionAt(const QPointF &point) const;
    // Where the character at the position is drawn.
    QRectF characterRect(qsizetype position) const;
    // The glyphs that draw the characters in [from, from + length).
    QList<QGlyphRun> glyphRuns(qsizetype from, qsizetype length) const;

private:
    struct Paragraph
    {
        qsizetype start = 0;
        qsizetype end = 0;
        BidiIsolation::Paragraph text;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        std::unique_ptr<QTextLayout> layout;
        qreal top = 0;
        qreal bottom = 0;
    };

    const Paragraph *paragraphAt(qsizetype position) const;

    std::vector<Paragraph> m_paragraphs;
    qreal m_height = 0;
};
