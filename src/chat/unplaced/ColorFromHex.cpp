#include "ColorFromHex.h"

#include <QStringView>
#include <QTextBoundaryFinder>

#include <limits>

namespace {

bool isAlphanumeric(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// The text without the characters at either end that are not letters,
// marks or digits.
QString trimmed(const QString &text)
{
    const QList<uint> codePoints = text.toUcs4();
    qsizetype first = 0;
    qsizetype end = codePoints.size();
    while (first < end && !isAlphanumeric(codePoints[first]))
        ++first;
    while (end > first && !isAlphanumeric(codePoints[end - 1]))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()) + first, end - first);
}

// The characters of the text as the reader counts them: a letter with its
// accents, or an emoji made of several code points, is one.
qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (characters.toNextBoundary() != -1)
        ++count;
    return count;
}

int hexDigitValue(QChar character)
{
    const char16_t c = character.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The number at the start of the text, read in hexadecimal: white space
// skipped, an optional 0x or 0X (only when a digit follows it), then digits
// up to the first other character; 0 without a digit, the largest value
// when the digits would overflow it.
quint64 scanHex(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace())
        ++at;
    if (at + 2 < text.size() && text[at] == u'0' && (text[at + 1] == u'x' || text[at + 1] == u'X')
        && hexDigitValue(text[at + 2]) >= 0)
        at += 2;
    quint64 number = 0;
    for (; at < text.size(); ++at) {
        const int digit = hexDigitValue(text[at]);
        if (digit < 0)
            break;
        number = number > std::numeric_limits<quint64>::max() >> 4 ? std::numeric_limits<quint64>::max()
                                                                   : number << 4 | quint64(digit);
    }
    return number;
}

} // namespace

QColor colorFromHex(const QString &hex)
{
    const QString text = trimmed(hex);
    const quint64 n = scanHex(text);
    quint64 alpha = 1;
    quint64 red = 1;
    quint64 green = 1;
    quint64 blue = 0;
    // With 3, 6 or 8 characters at most that many digits are read, so every
    // component stays within a byte.
    switch (characterCount(text)) {
    case 3:
        alpha = 255;
        red = (n >> 8) * 17;
        green = (n >> 4 & 0xF) * 17;
        blue = (n & 0xF) * 17;
        break;
    case 6:
        alpha = 255;
        red = n >> 16;
        green = n >> 8 & 0xFF;
        blue = n & 0xFF;
        break;
    case 8:
        alpha = n >> 24;
        red = n >> 16 & 0xFF;
        green = n >> 8 & 0xFF;
        blue = n & 0xFF;
        break;
    default:
        break;
    }
    return QColor(int(red), int(green), int(blue), int(alpha));
}
