#include "chat/unplaced/ColorFromHex.h"

#include <gtest/gtest.h>

namespace {

struct HexCase
{
    const char16_t *input;
    int red;
    int green;
    int blue;
    int alpha;
};

// Red and green 1, blue 0, alpha 1: all but invisible.
constexpr int fallback[] = { 1, 1, 0, 1 };

} // namespace

TEST(ColorFromHexTest, ReadsDigitsUpToTheFirstOtherCharacterInTheFormItsLengthNames)
{
    const HexCase cases[] = {
        // RGB, each digit repeated into a byte; any letter case.
        { u"#FFF", 255, 255, 255, 255 },
        { u"abc", 0xAA, 0xBB, 0xCC, 255 },
        { u"ABC", 0xAA, 0xBB, 0xCC, 255 },
        // RRGGBB, with anything but letters and digits trimmed from both ends.
        { u"FFFFFF", 255, 255, 255, 255 },
        { u"  #12ab34\t\n", 0x12, 0xAB, 0x34, 255 },
        { u"(#12AB34);", 0x12, 0xAB, 0x34, 255 },
        // AARRGGBB: alpha first.
        { u"80FF0000", 255, 0, 0, 128 },
        { u"#00000000", 0, 0, 0, 0 },
        // The prefix is read but counts towards the length: eight characters,
        // so the alpha is 00.
        { u"0xFFFFFF", 255, 255, 255, 0 },
        { u"0X1", 0, 0, 17, 255 },
        // Every other length.
        { u"", fallback[0], fallback[1], fallback[2], fallback[3] },
        { u"#", fallback[0], fallback[1], fallback[2], fallback[3] },
        { u"0x", fallback[0], fallback[1], fallback[2], fallback[3] },
        { u"FFFFF", fallback[0], fallback[1], fallback[2], fallback[3] },
        { u"FFFFFFF", fallback[0], fallback[1], fallback[2], fallback[3] },
        { u"FFFFFFFFF", fallback[0], fallback[1], fallback[2], fallback[3] },
        { u"FFFFFFFFFFFFFFFFFFFFFFFF", fallback[0], fallback[1], fallback[2], fallback[3] },
        // The number ends at the first character that is not a hexadecimal
        // digit; the length alone chooses the form.
        { u"FGH", 0, 0, 255, 255 },
        { u"xyz", 0, 0, 0, 255 },
        { u"GGG", 0, 0, 0, 255 },
        { u"12345G", 0x01, 0x23, 0x45, 255 },
        { u"FF FF FF", 0, 0, 255, 0 },
        { u"ABCDEFGH", 0xAB, 0xCD, 0xEF, 0 },
        { u"0xG", 0, 0, 0, 255 },
        // Digits of other scripts are letters or digits, but not hexadecimal.
        { u"#\uFF26\uFF26\uFF26", 0, 0, 0, 255 },
        { u"\u0661\u0662\u0663", 0, 0, 0, 255 },
        // Characters, not UTF-16 units, are counted: a letter with its accent
        // is one, and so is an emoji of two units.
        { u"F\u0301FF", 0, 0, 255, 255 },
        { u"A\U0001F600B", 0, 0, 0xAA, 255 },
        { u"e\u0301e\u0301e\u0301", 0, 0, 0xEE, 255 },
    };
    for (const HexCase &hexCase : cases) {
        const QString input = QString::fromUtf16(hexCase.input);
        const QColor colour = colorFromHex(input);
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(colour.spec(), QColor::Rgb);
        EXPECT_EQ(colour.red(), hexCase.red);
        EXPECT_EQ(colour.green(), hexCase.green);
        EXPECT_EQ(colour.blue(), hexCase.blue);
        EXPECT_EQ(colour.alpha(), hexCase.alpha);
    }
}
