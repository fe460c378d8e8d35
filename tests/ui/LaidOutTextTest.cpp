#include "ui/markup/LaidOutText.h"

#include "ui/Fonts.h"

#include <gtest/gtest.h>

namespace {

constexpr qreal width = 400;

// The text laid out in the body font at the width, and where its characters
// are drawn.
class Laid
{
public:
    explicit Laid(const QString &text, const QList<qsizetype> &joinedLineStarts = {})
        : m_text(text)
    {
        LaidOutText::Look look;
        look.font = Fonts::system(16);
        look.joinedLineStarts = joinedLineStarts;
        m_laidOut.layOut(text, look, width);
    }

    // The middle of the n-th character of the part (its first occurrence).
    qreal x(const QString &part, qsizetype n = 0) const { return rect(part, n).center().x(); }
    QRectF rect(const QString &part, qsizetype n = 0) const
    {
        const qsizetype at = m_text.indexOf(part);
        EXPECT_GE(at, 0) << part.toStdString();
        return m_laidOut.characterRect(at + n);
    }
    const LaidOutText &laidOut() const { return m_laidOut; }

private:
    QString m_text;
    LaidOutText m_laidOut;
};

} // namespace

// Each line of a text is a paragraph of its own: it reads in the direction
// of its own first strong character and starts at that direction's edge.
// After an Arabic line an English one stands on the left with its full stop
// at its end, and the other way round.
TEST(LaidOutTextTest, EachLineTakesItsOwnDirectionAndAlignment)
{
    const Laid arabicFirst(QStringLiteral("عربي.\nEnglish."));
    EXPECT_EQ(arabicFirst.laidOut().paragraphDirections(),
        QList<Qt::LayoutDirection>({ Qt::RightToLeft, Qt::LeftToRight }));
    EXPECT_GT(arabicFirst.rect(QStringLiteral("عربي")).right(), width - 60);
    EXPECT_LT(arabicFirst.rect(QStringLiteral("English")).left(), 2);
    EXPECT_GT(arabicFirst.x(QStringLiteral("English."), 7), arabicFirst.x(QStringLiteral("English."), 6));

    const Laid englishFirst(QStringLiteral("English.\nعربي."));
    EXPECT_EQ(englishFirst.laidOut().paragraphDirections(),
        QList<Qt::LayoutDirection>({ Qt::LeftToRight, Qt::RightToLeft }));
    EXPECT_GT(englishFirst.rect(QStringLiteral("عربي")).right(), width - 2);
    // The Arabic full stop ends its line on the left.
    EXPECT_LT(englishFirst.x(QStringLiteral("عربي."), 4), englishFirst.x(QStringLiteral("عربي."), 3));

    // A line without letters of its own follows the line before it; an
    // empty one too. "\r\n" is one break.
    const Laid numbers(QStringLiteral("שלום\r\n123\n\nhello"));
    EXPECT_EQ(numbers.laidOut().paragraphDirections(),
        QList<Qt::LayoutDirection>({ Qt::RightToLeft, Qt::RightToLeft, Qt::RightToLeft, Qt::LeftToRight }));
    EXPECT_GT(numbers.rect(QStringLiteral("123")).right(), width - 30);
}

// Lines of markup joined into one paragraph wrap together, but each reads
// in its own direction: the English line's full stop stays at its end.
TEST(LaidOutTextTest, LinesJoinedIntoAParagraphEachReadInTheirOwnDirection)
{
    const QString joined = QStringLiteral("عربي. English.");
    const Laid isolated(joined, { 6 });
    EXPECT_GT(isolated.x(QStringLiteral("English."), 7), isolated.x(QStringLiteral("English."), 6));
    const Laid mirrored(QStringLiteral("English. عربي."), { 9 });
    EXPECT_LT(mirrored.x(QStringLiteral("عربي."), 4), mirrored.x(QStringLiteral("عربي."), 3));
}

// An override in service text turns nothing round: "gnp.exe" after U+202E
// reads as written, not as "exe.png", and the override and its closing
// character each show as a mark. An isolate left open ends with its line.
TEST(LaidOutTextTest, AnOverrideShowsAsAMarkAndTurnsNothingRound)
{
    const QString text = QStringLiteral("Result: \u202Egnp.exe\u202C done");
    const Laid laid(text);
    EXPECT_LT(laid.x(QStringLiteral("gnp")), laid.x(QStringLiteral("gnp"), 1));
    EXPECT_LT(laid.x(QStringLiteral("gnp")), laid.x(QStringLiteral("exe")));
    EXPECT_LT(laid.x(QStringLiteral("exe")), laid.x(QStringLiteral("done")));
    const QRectF override = laid.laidOut().characterRect(text.indexOf(QChar(0x202E)));
    const QRectF pop = laid.laidOut().characterRect(text.indexOf(QChar(0x202C)));
    EXPECT_GT(override.width(), 3);
    EXPECT_GT(pop.width(), 3);
    // Smaller than the text: narrower than its font is high.
    EXPECT_LT(override.width(), 16);
    EXPECT_LT(laid.x(QStringLiteral("Result")), override.center().x());
    EXPECT_LT(override.center().x(), laid.x(QStringLiteral("gnp")));

    const Laid isolate(QStringLiteral("\u2067left open\nnext line"));
    EXPECT_LT(isolate.x(QStringLiteral("next")), isolate.x(QStringLiteral("line")));
}

// A point over a character gives the position of that character (or of the
// one after it), on every line; below the last line, a place on the last.
TEST(LaidOutTextTest, APointFindsThePositionOfTheCharacterUnderIt)
{
    const QString text = QStringLiteral("first line\nعربي\n\u202Eafter");
    const Laid laid(text);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            continue;
        const qsizetype found = laid.laidOut().positionAt(laid.laidOut().characterRect(i).center());
        EXPECT_TRUE(found == i || found == i + 1) << i << " found " << found;
    }
    const qsizetype below = laid.laidOut().positionAt(QPointF(1, laid.laidOut().height() + 50));
    EXPECT_GE(below, text.indexOf(QChar(0x202E)));
}
