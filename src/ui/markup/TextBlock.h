#pragma once

#include "LaidOutText.h"

#include <QClipboard>
#include <QList>
#include <QTextLayout>
#include <QWidget>

#include <array>
#include <optional>

// One block of text, drawn character for character: nothing in it is read as
// markup, so a "<b>" or an "&amp;" shows as written and nothing is loaded.
// It wraps to the width it is given, between words where it can and inside a
// word that is wider than a line, and is as tall as its lines (height for
// width). Each of its lines (what a line break ends) reads in its own
// direction and aligns to that direction's leading edge; characters that
// would turn text round show as marks (LaidOutText). Runs of it may carry
// their own format, such as a bold weight.
//
// The block sets its own font and text colour; whatever it leaves unset, such
// as the selection colours, comes from its container. A container may make
// the text selectable.
class TextBlock : public QWidget
{
    Q_OBJECT

public:
    explicit TextBlock(const QString &text = QString(), QWidget *parent = nullptr);

    // The characters to show and the formats of runs of them (positions and
    // lengths in UTF-16 units of the text); for a paragraph of markup, where
    // the lines joined into it start.
    void setText(const QString &text, const QList<QTextLayout::FormatRange> &formats = {},
        const QList<qsizetype> &joinedLineStarts = {});
    const QString &plainText() const { return m_text; }
    const QList<QTextLayout::FormatRange> &formats() const { return m_formats; }

    // The block follows another of a longer text, whose last line read in
    // that direction: a line of this block without a strong character of
    // its own follows it, and so does the first line when it is the rest of
    // that line (the text was cut within a line).
    void setPrecedingDirection(std::optional<Qt::LayoutDirection> direction, bool continuesLine);

    void setTextColor(const QColor &color);

    // How each line sits across the block's width: at the leading edge of
    // the text's direction unless set (Qt::AlignHCenter centres the lines).
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }

    // Extra space between the lines of the block (not above or below it).
    void setLineSpacing(qreal spacing);
    qreal lineSpacing() const { return m_lineSpacing; }

    // Lets the user select with the mouse (a double click selects a word) and
    // copy with Ctrl+C or the context menu.
    void setTextSelectable(bool selectable);
    bool isTextSelectable() const { return m_selectable; }
    QString selectedText() const;
    // Shows [anchor, position) selected, as a container that keeps the
    // selection over several blocks asks; nothing else changes.
    void setSelection(int anchor, int position);
    // The position in the text (a cursor between characters) nearest to the
    // point of the block.
    int positionAt(const QPoint &point);
    // The lines as drawn now, the block's contents at its top left.
    const LaidOutText &laidOutText();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // As wide as the text on one line.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Breaks the text into lines of at most width pixels; returns their height.
    qreal layOut(LaidOutText &laidOut, qreal width) const;
    qreal naturalWidth() const;
    void select(int anchor, int position);
    bool hasSelection() const { return m_anchor != m_position; }
    void copySelection(QClipboard::Mode mode) const;
    void invalidateLayout();

    QString m_text;
    QList<QTextLayout::FormatRange> m_formats;
    QList<qsizetype> m_joinedLineStarts;
    std::optional<Qt::LayoutDirection> m_precedingDirection;
    bool m_continuesLine = false;
    bool m_selectable = false;
    qreal m_lineSpacing = 0;
    Qt::Alignment m_alignment = Qt::AlignLeading;
    int m_anchor = 0;
    int m_position = 0;

    LaidOutText m_laidOut;
    int m_layoutWidth = -1;
    mutable qreal m_naturalWidth = -1;
    // Layouts ask for the height at several widths in turn (the width
    // offered, with and without a scroll bar beside it, a container's size
    // hint, the text's natural width); the latest few are kept, the latest
    // first, so that a long block is not laid out anew at each turn.
    struct HeightAtWidth
    {
        int width = -1;
        int height = 0;
    };
    mutable std::array<HeightAtWidth, 4> m_heights;
};
