/*
 * A TextBlock fed with the shown text of its markup source. The constructor sets the font and
 * colour first. createFormattedText then passes the source and its line starts through
 * BlockLayout::shownText and hands the results to setText.
 */
#include "FormattedText.h"

#include "BlockLayout.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <QEvent>

FormattedText::FormattedText(const QString &text, QWidget *parent)
    : FormattedText(text, {}, parent)
{ }

FormattedText::FormattedText(const QString &text, const QList<qsizetype> &lineStarts, QWidget *parent)
    : TextBlock(QString(), parent)
    , m_source(text)
    , m_lineStarts(lineStarts)
{
    setFont(Fonts::system(16));
    setTextColor(Palette::primaryLabel());
    createFormattedText();
}

void FormattedText::changeEvent(QEvent *event)
{
    // A palette change, such as between light and dark, re-reads the label colour before the base
    // class sees the event.
    if (event->type() == QEvent::PaletteChange)
        setTextColor(Palette::primaryLabel());
    TextBlock::changeEvent(event);
}

void FormattedText::createFormattedText()
{
    QList<QTextLayout::FormatRange> formats;
    QList<qsizetype> lineStarts;
    const QString shown = BlockLayout::shownText(m_source, &formats, m_lineStarts, &lineStarts);
    setText(shown, formats, lineStarts);
}
