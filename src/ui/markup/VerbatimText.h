#pragma once

#include "MarkdownPiece.h"

#include <QClipboard>
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class MarkdownRowsLayout;
class TextBlock;

// Text shown exactly as it was written, line breaks and blank lines
// included, in the view's font and text colour, wrapping to the width it is
// given (height for width). Nothing in it is read as markup. Each line reads
// in its own direction and aligns to its leading edge (TextBlock).
//
// Any length is shown without holding up the program: a long text is cut
// into blocks that each lay out quickly (at line ends where it can), and only
// the blocks in view, and a screenful around them, are made (see
// MarkdownRowsLayout). The blocks stand one below the other with no gap and
// show exactly the text's own lines: a line end where a block ends is that
// line's end, not an empty line more.
//
// Selectable, the text is selected as a whole: a drag runs across the
// blocks, and Ctrl+C, the context menu's Copy (and, on X11, the middle
// button's selection) take the characters of the text it covers.
class VerbatimText : public QWidget
{
    Q_OBJECT

public:
    explicit VerbatimText(QWidget *parent = nullptr);
    ~VerbatimText() override;

    // Shows the text in place of what was shown. Set the font first: the
    // text is measured in it (a change of font measures it anew).
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    // The blocks the text is cut into, and those of them made so far, in order.
    const QList<MarkdownPiece> &pieces() const;
    QList<TextBlock *> blocks() const;
    // Where the block of the piece at that index starts in the text.
    qsizetype pieceStart(int index) const;

    void setTextColor(const QColor &color);
    // Extra space between the lines of the text.
    void setLineSpacing(qreal spacing);
    qreal lineSpacing() const { return m_lineSpacing; }
    // The text can then be selected with the mouse and copied.
    void setTextSelectable(bool selectable);
    bool isTextSelectable() const { return m_selectable; }

    // The selection, as positions in the text, and the characters it covers.
    void select(qsizetype anchor, qsizetype position);
    QString selectedText() const;

protected:
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Where each block lies in the text, and the direction of the line
    // before it: the one it takes up when it starts within a line.
    struct Block
    {
        qsizetype start = 0;
        qsizetype end = 0;
        std::optional<Qt::LayoutDirection> precedingDirection;
        bool continuesLine = false;
    };

    QWidget *makeBlock(const MarkdownPiece &piece, int index);
    // The position in the text nearest to a point of the view.
    qsizetype positionAt(const QPoint &point) const;
    void showSelection(TextBlock *block, int index) const;
    bool hasSelection() const { return m_anchor != m_position; }
    void copySelection(QClipboard::Mode mode) const;

    QString m_text;
    std::vector<Block> m_blocks;
    QColor m_textColor;
    qreal m_lineSpacing = 0;
    bool m_selectable = false;
    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    bool m_selecting = false;
    MarkdownRowsLayout *m_rows;
};
