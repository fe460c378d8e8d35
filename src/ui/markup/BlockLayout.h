#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QTextLayout>

#include <utility>
#include <vector>

// What a block of text is made of before it is broken into lines: the same
// for the block that a view draws and for a measurement made away from the
// view. Pure functions of their arguments; usable from any thread.
namespace BlockLayout {

// The direction of a paragraph: that of its first strong character outside
// the isolates it holds (a Hebrew or Arabic letter makes it right to left),
// else the fallback.
Qt::LayoutDirection directionOf(QStringView text, Qt::LayoutDirection fallback);

// The paragraphs of a text, [start, end) each without the line break that
// ends it: a text is cut at "\n", "\r\n", "\r", NEL and PARAGRAPH SEPARATOR.
// A text of n breaks has n + 1 paragraphs; an empty one has one, empty.
std::vector<std::pair<qsizetype, qsizetype>> paragraphsOf(QStringView text);

// The text a paragraph or item shows once its markers of emphasis are read,
// with its bold and italic runs as formats appended to `formats`. Where the
// source's lines were joined (`sourceLineStarts`), the same places in the
// text shown go to `shownLineStarts`.
QString shownText(const QString &source, QList<QTextLayout::FormatRange> *formats,
    const QList<qsizetype> &sourceLineStarts = {}, QList<qsizetype> *shownLineStarts = nullptr);

// Formats that draw every emoji of the text in the colour emoji font: the
// text fonts have black-and-white drawings of many of them ("😀" among them),
// which the ordinary font fallback would pick first.
QList<QTextLayout::FormatRange> emojiFormats(QStringView text);

} // namespace BlockLayout
