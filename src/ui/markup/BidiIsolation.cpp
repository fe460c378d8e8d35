#include "BidiIsolation.h"

#include <algorithm>

namespace {

constexpr char16_t leftToRightIsolate = 0x2066;
constexpr char16_t rightToLeftIsolate = 0x2067;
constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;
constexpr char16_t zeroWidthSpace = 0x200B;

bool opensIsolate(char16_t c)
{
    return c == leftToRightIsolate || c == rightToLeftIsolate || c == firstStrongIsolate;
}

} // namespace

namespace BidiIsolation {

bool isEmbeddingOrOverride(QChar c)
{
    return c.unicode() >= 0x202a && c.unicode() <= 0x202e;
}

qsizetype Paragraph::laidOutPosition(qsizetype sourcePosition) const
{
    // The marks inserted before the position's character, and those at the
    // position itself: a run's first character stands after its opening mark.
    const auto before = std::upper_bound(insertions.begin(), insertions.end(), sourcePosition);
    return sourcePosition + (before - insertions.begin());
}

qsizetype Paragraph::sourcePosition(qsizetype laidOutPosition) const
{
    // The k-th mark stands at insertions[k] + k as laid out.
    qsizetype marksBefore = 0;
    while (marksBefore < qsizetype(insertions.size())
        && insertions[size_t(marksBefore)] + marksBefore < laidOutPosition)
        ++marksBefore;
    const qsizetype sourceLength = text.size() - qsizetype(insertions.size());
    return qBound<qsizetype>(0, laidOutPosition - marksBefore, sourceLength);
}

Paragraph laidOut(QStringView paragraph, const QList<qsizetype> &lineStarts)
{
    Paragraph result;
    QString &text = result.text;
    if (lineStarts.isEmpty()) {
        text = paragraph.toString();
        for (QChar &c : text) {
            if (isEmbeddingOrOverride(c))
                c = QChar(controlMark);
        }
        return result;
    }

    text.reserve(paragraph.size() + 2 * (lineStarts.size() + 1));
    qsizetype start = 0;
    for (qsizetype line = 0; line <= lineStarts.size(); ++line) {
        const qsizetype next
            = line < lineStarts.size() ? qBound(start, lineStarts[line], paragraph.size()) : paragraph.size();
        // The blank that joined the two lines stays outside both isolates.
        const qsizetype end
            = next > start && next < paragraph.size() && paragraph[next - 1].isSpace() ? next - 1 : next;
        text += QChar(firstStrongIsolate);
        result.insertions.push_back(start);
        int depth = 0;
        for (qsizetype i = start; i < end; ++i) {
            const char16_t c = paragraph[i].unicode();
            if (isEmbeddingOrOverride(paragraph[i])) {
                text += QChar(controlMark);
            } else if (opensIsolate(c)) {
                ++depth;
                text += QChar(c);
            } else if (c == popDirectionalIsolate) {
                // One that closes nothing of the line's own would close the
                // line's isolate early: it stays, but as nothing.
                text += QChar(depth > 0 ? c : zeroWidthSpace);
                depth = qMax(0, depth - 1);
            } else {
                text += QChar(c);
            }
        }
        text += QChar(popDirectionalIsolate);
        result.insertions.push_back(end);
        text += paragraph.sliced(end, next - end);
        start = next;
    }
    return result;
}

} // namespace BidiIsolation
