#include "ui/markup/BidiIsolation.h"

#include <gtest/gtest.h>

namespace {

const QString fsi(QChar(0x2068));
const QString pdi(QChar(0x2069));
const QString mark(QChar(BidiIsolation::controlMark));

} // namespace

// A paragraph as laid out: embeddings and overrides become marks in their
// places; the lines joined into it are isolated each, the blank that joined
// them between the isolates; a closing isolate of the text's own that has
// nothing of the line's to close stays as nothing. Every position of the
// source has its place as laid out, before the same character.
TEST(BidiIsolationTest, OverridesBecomeMarksAndJoinedLinesAreIsolatedEach)
{
    const struct
    {
        QString paragraph;
        QList<qsizetype> lineStarts;
        QString laidOut;
    } cases[] = {
        { QStringLiteral("plain text"), {}, QStringLiteral("plain text") },
        { QStringLiteral("Result: \u202Egnp.exe\u202C"), {},
            QStringLiteral("Result: ") + mark + "gnp.exe" + mark },
        { QStringLiteral("\u202A\u202B\u202C\u202D\u202E"), {}, mark.repeated(5) },
        // Isolates are left to act: they cannot turn a word round.
        { QStringLiteral("a\u2067b\u2069c"), {}, QStringLiteral("a\u2067b\u2069c") },
        { QStringLiteral("عربي. English."), { 6 },
            fsi + QStringLiteral("عربي.") + pdi + QStringLiteral(" ") + fsi + QStringLiteral("English.")
                + pdi },
        { QStringLiteral("one two \u202Ethree"), { 4, 8 },
            fsi + "one" + pdi + " " + fsi + "two" + pdi + " " + fsi + mark + "three" + pdi },
        { QStringLiteral("a\u2069b c\u2067d\u2069"), { 4 },
            fsi + QStringLiteral("a\u200Bb") + pdi + " " + fsi + QStringLiteral("c\u2067d\u2069") + pdi },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.paragraph.toStdString());
        const BidiIsolation::Paragraph laidOut = BidiIsolation::laidOut(c.paragraph, c.lineStarts);
        EXPECT_EQ(laidOut.text, c.laidOut);
        for (qsizetype position = 0; position <= c.paragraph.size(); ++position) {
            const qsizetype at = laidOut.laidOutPosition(position);
            EXPECT_EQ(laidOut.sourcePosition(at), position);
            if (position < c.paragraph.size()) {
                const QChar shown = laidOut.text[at];
                EXPECT_TRUE(shown == c.paragraph[position] || shown == mark[0] || shown == QChar(0x200B))
                    << position;
            }
        }
        for (qsizetype at = 0; at <= laidOut.text.size(); ++at) {
            const qsizetype position = laidOut.sourcePosition(at);
            EXPECT_GE(position, 0);
            EXPECT_LE(position, c.paragraph.size());
        }
    }
}
