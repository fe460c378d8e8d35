/*
 * Checks the chat widgets one at a time, outside the chat window: the ChatTexts helpers,
 * transcript message lines, the typing indicator, the empty state, the hover button, conversation
 * rows with their thumbnails, and the screenshot view. Most tests build a widget directly, then
 * show or resize it. They read its state through accessors or through child widgets found by
 * object name, and a few render it into an image and inspect the pixels. A FinishAtOnce is held
 * where animated colours or visibility must reach their end value as soon as the state changes.
 */
#include "ChatSamples.h"
#include "chat/ChatTexts.h"
#include "chat/ConversationRowView.h"
#include "chat/ConversationThumbnails.h"
#include "chat/EmptyStateView.h"
#include "chat/HoverActionButton.h"
#include "chat/MessageTime.h"
#include "chat/ScreenshotImageView.h"
#include "chat/SymbolButton.h"
#include "chat/TranscriptMessageView.h"
#include "chat/TranscriptTypingView.h"
#include "platform/ImageData.h"
#include "support/Hover.h"
#include "ui/AnimatedValue.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/PlainLabel.h"
#include "ui/PulsingDots.h"
#include "ui/Surface.h"
#include "ui/markup/TextBlock.h"
#include "ui/markup/VerbatimText.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// While an instance lives, AnimatedValue jumps straight to its targets. Normal animation returns
// when the instance leaves scope, so one test cannot leave the setting on for the next.
struct FinishAtOnce
{
    FinishAtOnce() { AnimatedValue::setFinishAtOnce(true); }
    ~FinishAtOnce() { AnimatedValue::setFinishAtOnce(false); }
};

} // namespace

TEST(ChatTextsTest, TrimsSpacesAndTabsButNotLineBreaks)
{
    // Horizontal white space is trimmed from both ends, including no-break, ideographic and thin
    // spaces, but line breaks are kept. An input of only spaces and tabs trims to an empty string,
    // and isBlankInput must agree with that emptiness in every case.
    const QList<std::pair<QString, QString>> cases {
        { QStringLiteral("  hello  "), QStringLiteral("hello") },
        { QStringLiteral("\t\tword\t"), QStringLiteral("word") },
        { QStringLiteral("\u00A0\u3000wide\u2009"), QStringLiteral("wide") },
        { QStringLiteral("\nline\n"), QStringLiteral("\nline\n") },
        { QStringLiteral("  a b  "), QStringLiteral("a b") },
        { QStringLiteral(" \t "), QString() },
    };
    for (const auto &[input, trimmed] : cases) {
        EXPECT_EQ(ChatTexts::trimmedInput(input), trimmed) << input.toStdString();
        EXPECT_EQ(ChatTexts::isBlankInput(input), trimmed.isEmpty()) << input.toStdString();
    }
    // Line breaks alone are not blank, so two newlines count as input.
    EXPECT_FALSE(ChatTexts::isBlankInput(QStringLiteral("\n\n")));
}

TEST(ChatTextsTest, CountsAndStatus)
{
    EXPECT_EQ(ChatTexts::chatStatusText(true, 3), QStringLiteral("AI is thinking..."));
    EXPECT_EQ(ChatTexts::chatStatusText(false, 0), QStringLiteral("Start a conversation"));
    // The count text is not made singular: one message reads "1 messages".
    EXPECT_EQ(ChatTexts::chatStatusText(false, 1), QStringLiteral("1 messages"));
    EXPECT_EQ(ChatTexts::savedCountText(1), QStringLiteral("1 saved"));
    EXPECT_EQ(ChatTexts::savedCountText(0), QStringLiteral("0 saved"));
    // exchangesText halves the message count and rounds down: 1 message is 0 exchanges, 3 are 1,
    // and 5 are 2.
    const QList<std::pair<int, QString>> exchanges { { 0, "0 exchanges" }, { 1, "0 exchanges" },
        { 2, "1 exchanges" }, { 3, "1 exchanges" }, { 5, "2 exchanges" } };
    for (const auto &[messages, text] : exchanges)
        EXPECT_EQ(ChatTexts::exchangesText(messages), text);
}

TEST(ChatTextsTest, ProposesADateStampedPngName)
{
    // The expected name reads 15-05-30 while the moment is 14:05:30 UTC, so the name is built from
    // the time in the given zone, not from UTC.
    const QDateTime moment(QDate(2024, 3, 15), QTime(14, 5, 30), Qt::UTC);
    const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
    EXPECT_EQ(ChatTexts::proposedScreenshotFileName(
                  DateEnvironment::fixed(moment, QLocale(QLocale::German), berlin)),
        QStringLiteral("Screenshot_2024-03-15_15-05-30.png"));
}

TEST(ChatTextsTest, ClampsLongTextsWithAnEllipsis)
{
    const QFont font = Fonts::custom(QString::fromLatin1(Fonts::hafferRegular), 14);
    const QString longTitle
        = QStringLiteral("Summarize this article about renewable energy and its effects on "
                         "the grid in northern Europe over the last ten years");
    // The text is limited to 2 lines, each at most 200 points wide. The long title overflows, so
    // the last kept line must end with an ellipsis character.
    const QStringList lines = ChatTexts::clampedLines(longTitle, font, 200, 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    for (const QString &line : lines)
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), 200.5);
    // Text that fits comes back as one line with no ellipsis added.
    EXPECT_EQ(
        ChatTexts::clampedLines(QStringLiteral("Short"), font, 200, 2), QStringList(QStringLiteral("Short")));
}

TEST(TranscriptMessageViewTest, UserAndAssistantLinesDifferAsTheyShould)
{
    FinishAtOnce finish;
    const QDateTime when(QDate(2024, 3, 15), QTime(9, 30), Qt::LocalTime);
    // The user text holds HTML tags and asterisks so the test can see they are kept as written.
    TranscriptMessageView user(ChatMessage(QStringLiteral("<b>Hi</b> **there**"), true, when));
    TranscriptMessageView assistant(ChatMessage(QString(), false, when));

    EXPECT_EQ(user.findChild<PlainLabel *>(QStringLiteral("sender"))->text(), QStringLiteral("You"));
    EXPECT_EQ(user.findChild<PlainLabel *>(QStringLiteral("sender"))->textFormat(), Qt::PlainText);
    EXPECT_EQ(user.findChild<PlainLabel *>(QStringLiteral("time"))->text(), formatMessageTime(when));
    EXPECT_EQ(user.textBlock()->plainText(), QStringLiteral("<b>Hi</b> **there**"));
    EXPECT_TRUE(user.text()->isTextSelectable());
    // User lines have a fully transparent plate and no separator. Assistant lines have a gray
    // plate at 8 percent opacity and a separator below it.
    EXPECT_EQ(user.plateColour().alpha(), 0);
    EXPECT_TRUE(user.separatorRect().isEmpty());

    EXPECT_EQ(
        assistant.findChild<PlainLabel *>(QStringLiteral("sender"))->text(), QStringLiteral("Assistant"));
    EXPECT_EQ(assistant.plateColour(), Palette::withOpacity(Palette::gray(), 0.08));
    // An empty message still has its header and its padded plate; the
    // separator is one point high, 24 in from each side, below the plate.
    assistant.resize(600, assistant.sizeHint().height());
    assistant.show();
    QCoreApplication::processEvents();
    EXPECT_GE(assistant.plateRect().height(), 24);
    // At width 600 the separator spans 600 - 2 * 24 = 552 points and lies on the view's last pixel
    // row.
    EXPECT_EQ(assistant.separatorRect(), QRect(24, assistant.height() - 1, 552, 1));
    // At least 8 points must lie between the plate's bottom and the separator.
    EXPECT_GE(assistant.separatorRect().top() - assistant.plateRect().bottom(), 8);
}

// A long answer, and one long word in it, are shown whole in blocks short
// enough to lay out at once: one block of it would hold the program up for
// seconds (minutes for the word). The blocks stand one below the other on
// one plate; a block cut at a line end shows that line, not the break.
TEST(TranscriptMessageViewTest, ALongTextIsShownWholeInBlocksThatLayOutQuickly)
{
    // Roughly 60,000 characters of short lines come first, then a 30,000-character word with no
    // spaces, so the text must also be cut inside a word.
    QString content;
    while (content.size() < 60000)
        content += QStringLiteral("Some words of a long answer, in lines.\n");
    content += QString(30000, QLatin1Char('x')) + QStringLiteral(" end");
    TranscriptMessageView line(ChatMessage(content, false, QDateTime::currentDateTime()));
    const QList<TextBlock *> blocks = line.findChildren<TextBlock *>();
    ASSERT_GT(blocks.size(), 1);
    ASSERT_EQ(blocks.size(), line.text()->pieces().size());
    QString shown;
    // Rebuilds the text from the blocks. Any gap between what has been rebuilt and the next
    // piece's start, such as a line break dropped at a cut, is taken from content, and the block's
    // text must follow at that point. Equality with content at the end shows nothing was lost or
    // repeated.
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // No block may hold more than 8192 characters.
        EXPECT_LE(blocks[i]->plainText().size(), 8192);
        shown += content.mid(shown.size(), line.text()->pieceStart(int(i)) - shown.size());
        EXPECT_TRUE(content.mid(shown.size()).startsWith(blocks[i]->plainText())) << i;
        shown += blocks[i]->plainText();
    }
    EXPECT_EQ(shown, content);
    EXPECT_TRUE(line.text()->isTextSelectable());

    line.resize(600, line.heightForWidth(600));
    line.show();
    QCoreApplication::processEvents();
    const auto placed
        = [&line](const TextBlock *block) { return QRect(block->mapTo(&line, QPoint()), block->size()); };
    // The blocks touch: each begins on the pixel row just after the previous one ends.
    for (qsizetype i = 1; i < blocks.size(); ++i)
        EXPECT_EQ(placed(blocks.at(i)).top(), placed(blocks.at(i - 1)).bottom() + 1);
    // The plate reaches 12 points above the first block and 12 points below the last.
    EXPECT_EQ(line.plateRect().top(), placed(blocks.first()).top() - 12);
    EXPECT_EQ(line.plateRect().bottom(), placed(blocks.last()).bottom() + 12);
}

TEST(TranscriptMessageViewTest, TheCopyButtonShowsWhileHoveredAndCopiesTheWholeText)
{
    FinishAtOnce finish;
    TranscriptMessageView line(
        ChatMessage(QStringLiteral("**All** of it"), false, QDateTime::currentDateTime()));
    line.resize(600, 120);
    line.show();
    // No copy button exists before the first hover. After the pointer leaves, the button still
    // exists but is hidden.
    EXPECT_EQ(line.copyButton(), nullptr);
    hover(&line, true);
    ASSERT_NE(line.copyButton(), nullptr);
    EXPECT_TRUE(line.copyButton()->isVisible());
    // Seeding the clipboard first proves the click wrote to it. The copied text keeps its
    // asterisks.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(line.copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("**All** of it"));
    hover(&line, false);
    EXPECT_FALSE(line.copyButton()->isVisible());
}

TEST(TranscriptTypingViewTest, TheEmphasisStartsInTheMiddleMovesEveryTickAndStopsWhenHidden)
{
    TranscriptTypingView view;
    PulsingDots &typing = *view.dots();
    // The phase is 0 before the view is shown; showing it starts the ticking at phase 1, the
    // middle dot.
    EXPECT_EQ(typing.phase(), 0);
    view.show();
    EXPECT_EQ(typing.phase(), 1);
    EXPECT_TRUE(typing.isTicking());
    QElapsedTimer clock;
    clock.start();
    QList<int> phases;
    // Records the next three phase changes, allowing up to a second for each and five seconds in
    // all. The expected order is 2, 0, 1, wrapping after the last dot.
    while (phases.size() < 3 && clock.elapsed() < 5000) {
        const int phase = typing.phase();
        if (QTest::qWaitFor([&] { return typing.phase() != phase; }, 1000))
            phases << typing.phase();
    }
    EXPECT_EQ(phases, QList<int>({ 2, 0, 1 }));
    // Three ticks must take about 1.2 s, roughly 400 ms each, less 100 ms of slack for timer
    // jitter.
    EXPECT_GE(clock.elapsed(), 3 * 400 - 100);
    view.hide();
    // Hiding the view stops the ticking.
    EXPECT_FALSE(typing.isTicking());
}

// Whole, also in the fallback font (the tests run without the custom one).
TEST(EmptyStateViewTest, TheHelpTextTakesAtMostThreeLinesWithin280AndShowsWhole)
{
    EmptyStateView empty;
    empty.resize(800, 400);
    empty.show();
    PlainLabel *help = empty.findChild<PlainLabel *>(QStringLiteral("help"));
    ASSERT_NE(help, nullptr);
    // At most two newlines means at most three lines.
    EXPECT_LE(help->text().count(u'\n'), 2);
    // The label's container is at most 280 wide.
    EXPECT_LE(help->parentWidget()->width(), 280);
    // Joining the lines with spaces must give back the whole sentence, so no words are dropped
    // when the text is broken into lines.
    EXPECT_EQ(help->text().replace(u'\n', u' ').toStdString(),
        "Ask me anything about the screenshot. I can help explain, analyze, or extract information from it.");
    EXPECT_EQ(empty.findChild<PlainLabel *>(QStringLiteral("title"))->text(),
        QStringLiteral("Start a Conversation"));
}

TEST(HoverActionButtonTest, WhiteOnOrangeWhileHovered)
{
    FinishAtOnce finish;
    int presses = 0;
    // The action counts presses, so the test can check that one click calls it exactly once.
    HoverActionButton button(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), [&presses] { ++presses; });
    button.show();
    // At rest the button is the primary label colour on a half-transparent quaternary fill;
    // hovering turns it white on orange.
    EXPECT_EQ(button.foregroundColour(), Palette::primaryLabel());
    EXPECT_EQ(button.backgroundColour(), Palette::withOpacity(Palette::quaternaryLabel(), 0.5));
    hover(&button, true);
    EXPECT_EQ(button.foregroundColour(), QColor(Qt::white));
    EXPECT_EQ(button.backgroundColour(), Palette::orange());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

TEST(ConversationRowViewTest, ThumbnailsAreMadeOffTheGuiThreadOrShowThePlaceholder)
{
    // Thumbnails are 32 points, so at a device pixel ratio of 2 they come out as 64 × 64 pixels.
    ConversationThumbnails thumbnails(32);
    const QDateTime now = QDateTime::currentDateTime();
    const Conversation withImage(
        QStringLiteral("t"), now, ImageData::pngData(ChatSamples::screenshot(QSize(120, 60))), {});
    const Conversation broken(QStringLiteral("t"), now, QByteArray("not a png"), {});
    const Conversation none(QStringLiteral("t"), now, std::nullopt, { SavedMessage("q", true, now) });

    // The first request for a conversation with an image returns no value while the thumbnail is
    // being made. thumbnailReady signals when it is done, and the next call returns the image.
    EXPECT_FALSE(thumbnails.thumbnail(withImage, 2).has_value()); // on its way
    QSignalSpy ready(&thumbnails, &ConversationThumbnails::thumbnailReady);
    ASSERT_TRUE(ready.wait(5000));
    const QImage image = *thumbnails.thumbnail(withImage, 2);
    EXPECT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    // A conversation without an image gets a value at once: a null image, which means the
    // placeholder is shown.
    EXPECT_TRUE(thumbnails.thumbnail(none, 2)->isNull());
    // Broken PNG data also has no value at first. It goes through the same background step and
    // then comes back as a null image.
    thumbnails.thumbnail(broken, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return thumbnails.thumbnail(broken, 2).has_value(); }, 5000));
    EXPECT_TRUE(thumbnails.thumbnail(broken, 2)->isNull());

    ConversationRowView row(none, thumbnails, nullptr, nullptr);
    EXPECT_FALSE(row.showsScreenshotThumbnail());
    // One message is half an exchange, which rounds down to 0 exchanges. With no image, the row
    // shows no thumbnail.
    EXPECT_TRUE(row.metaText().endsWith(QStringLiteral(" • 0 exchanges")));
}

// A row whose conversation the store does not have on disk says so on its
// meta line, in the picture and not only in its text: "• Not saved" after
// the exchanges, as the tray panel shows it.
TEST(ConversationRowViewTest, AnUnsavedRowDrawsNotSavedAfterItsExchanges)
{
    ConversationThumbnails thumbnails(32);
    const Conversation conversation(
        QStringLiteral("Title"), QDateTime::currentDateTime(), std::nullopt, {});
    // The rightmost column with ink in the meta line (the bottom half of the
    // row's text, below the one-line title).
    const auto inkEnd = [&](bool saved) {
        ConversationRowView row(conversation, thumbnails, nullptr, nullptr);
        row.setSaved(saved);
        row.resize(300, row.heightForWidth(300));
        QImage picture(row.size(), QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        row.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        int end = -1;
        for (int y = picture.height() / 2; y < picture.height(); ++y)
            for (int x = 60; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) > 40)
                    end = qMax(end, x);
        return end;
    };
    const int saved = inkEnd(true);
    const int unsaved = inkEnd(false);
    // The saved row must show ink past column 60, or the comparison below would prove nothing.
    ASSERT_GT(saved, 60) << "no meta line drawn";
    const QFontMetricsF meta(Fonts::custom(QString::fromLatin1(Fonts::hafferRegular), 11));
    // The unsaved row's ink must end further right by at least the width of the added text in the
    // 11-point meta font.
    EXPECT_GE(unsaved - saved, int(meta.horizontalAdvance(QStringLiteral("• Not saved")))) << saved << " " << unsaved;
}

// A narrow, tall screenshot is drawn at the panel's width, hundreds of
// thousands of pixels high: the part in view shows at once, top to bottom
// in the image's own colours, without a scaled copy of the whole (which took
// seconds and gigabytes). The deadline is far above the milliseconds it takes.
TEST(ScreenshotImageViewTest, ANarrowTallImageShowsAtOnceWhereItIsSeen)
{
    // A 2 × 3000 image, red in rows 0 to 1999 and blue from row 2000 on. Drawn 400 wide it is
    // scaled by 200, about 600,000 pixels high.
    QImage tall(2, 3000, QImage::Format_RGB32);
    tall.fill(QColor(200, 30, 30));
    for (int y = 2000; y < 3000; ++y)
        tall.setPixel(0, y, qRgb(30, 30, 200)), tall.setPixel(1, y, qRgb(30, 30, 200));
    ScreenshotImageView view;
    view.setImage(tall);
    view.resize(400, view.heightForWidth(400));
    ASSERT_GT(view.height(), 500000);

    const QRectF picture = view.pictureRect();
    QImage top(400, 300, QImage::Format_ARGB32_Premultiplied);
    top.fill(Qt::white);
    QImage bottom = top;
    QElapsedTimer clock;
    clock.start();
    view.render(&top, QPoint(), QRegion(0, 0, 400, 300));
    // This region ends 300 rows above the picture's bottom edge, which lies in the blue last
    // third.
    const int bottomY = qRound(picture.bottom()) - 300;
    view.render(&bottom, QPoint(), QRegion(0, bottomY, 400, 300));
    // Both renders together must finish in under 2 s.
    EXPECT_LT(clock.elapsed(), 2000);
    // The centre of each render must show the source colour exactly, not blended with white.
    EXPECT_EQ(top.pixelColor(200, 150), QColor(200, 30, 30));
    EXPECT_EQ(bottom.pixelColor(200, 150), QColor(30, 30, 200));
}
