/*
 * Turns markup source into what a QTextLayout is given. That is the text without emphasis markers,
 * with format ranges for its bold and italic runs, and the joined-line starts shifted by the
 * removed markers. It also gives each paragraph's base direction and font ranges for colour emoji.
 * Nothing is kept between calls.
 */
#include "BlockLayout.h"

#include "Emoji.h"
#include "MarkdownParser.h"
#include "ui/Fonts.h"

#include <limits>

namespace BlockLayout {

QString shownText(const QString &source, QList<QTextLayout::FormatRange> *formats,
    const QList<qsizetype> &sourceLineStarts, QList<qsizetype> *shownLineStarts)
{
    QString shown;
    qsizetype sourceAt = 0;
    qsizetype nextStart = 0;
    // The line starts within [sourceAt, sourceEnd) of a run shown at
    // `shownAt`; a start on a marker goes to the run's edge.
    const auto mapStarts
        = [&](qsizetype sourceEnd, qsizetype markerLength, qsizetype shownAt, qsizetype shownLength) {
              while (shownLineStarts && nextStart < sourceLineStarts.size()
                  && sourceLineStarts[nextStart] < sourceEnd) {
                  // A start inside the opening marker clamps to the run's start, and one inside
                  // the closing marker clamps to its end. For "**hi**" at source 10, a start at 11
                  // gives -1 and lands on the run's first character. Starts must be in ascending
                  // order.
                  const qsizetype inRun = sourceLineStarts[nextStart] - sourceAt - markerLength;
                  shownLineStarts->append(shownAt + qBound<qsizetype>(0, inRun, shownLength));
                  ++nextStart;
              }
          };
    for (const TextSegment &segment : parseFormattedText(source)) {
        const qsizetype markerLength = segment.isBold ? 2 : 0;
        // The source length is the text plus a marker of 2 on each side for bold, and none
        // otherwise: "**hi**" takes 6.
        const qsizetype sourceLength = segment.text.size() + 2 * markerLength;
        mapStarts(sourceAt + sourceLength, markerLength, shown.size(), segment.text.size());
        if (segment.isBold || segment.isItalic) {
            QTextLayout::FormatRange range;
            range.start = int(shown.size());
            range.length = int(segment.text.size());
            if (segment.isBold)
                range.format.setFontWeight(QFont::Bold);
            range.format.setFontItalic(segment.isItalic);
            // formats must not be null when any segment is bold or italic.
            formats->append(range);
        }
        shown += segment.text;
        sourceAt += sourceLength;
    }
    // Starts past the last segment all go to the end of the shown text.
    mapStarts(std::numeric_limits<qsizetype>::max(), 0, shown.size(), 0);
    return shown;
}

Qt::LayoutDirection directionOf(QStringView text, Qt::LayoutDirection fallback)
{
    // Inside an isolate nothing counts, up to the mark that closes it.
    int isolates = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t character = text[i].unicode();
        // A surrogate pair is read as one code point, so letters outside the BMP count as strong.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(character)) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            ++isolates;
            break;
        case QChar::DirPDI:
            // A closing mark with no opener does not take the depth below zero.
            isolates = qMax(0, isolates - 1);
            break;
        case QChar::DirL:
            if (isolates == 0)
                return Qt::LeftToRight;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            if (isolates == 0)
                return Qt::RightToLeft;
            break;
        default:
            break;
        }
    }
    // Also reached for empty text, or for text whose strong letters all lie inside isolates. For
    // example, an RLI around "abc" followed by Hebrew gives right to left.
    return fallback;
}

std::vector<std::pair<qsizetype, qsizetype>> paragraphsOf(QStringView text)
{
    std::vector<std::pair<qsizetype, qsizetype>> paragraphs;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\n' && c != u'\r' && c != 0x85 && c != 0x2029)
            continue;
        paragraphs.emplace_back(start, i);
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    paragraphs.emplace_back(start, text.size());
    return paragraphs;
}

QList<QTextLayout::FormatRange> emojiFormats(QStringView text)
{
    QList<QTextLayout::FormatRange> formats;
    for (const auto &[start, end] : Emoji::runs(text)) {
        QTextLayout::FormatRange range;
        range.start = int(start);
        range.length = int(end - start);
        // Each [start, end) run from Emoji::runs becomes one range in the colour emoji family.
        range.format.setFontFamilies({ QString::fromLatin1(Fonts::colorEmojiFamily) });
        formats.append(range);
    }
    return formats;
}

} // namespace BlockLayout
