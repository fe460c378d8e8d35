/*
 * Checks the chat's message views (bubble views, markup bubbles, rows, loading views, avatars and
 * small buttons) by building each one alone, laying it out at a chosen width and then inspecting
 * its geometry, labels, fonts, clipboard output, timers and grabbed pixels. The helpers in the
 * anonymous namespace do the shared work. layOut sizes a widget to its height for a width and
 * forces its layout. shownPicture puts it alone in a white window and grabs what the screen shows.
 * pixelsNear and isNear count and compare colours within a tolerance, while over and overWhite
 * work out the colour a translucent fill takes on a ground, so expected pixels can be derived from
 * palette colours. Tests that change process-wide state (animations, the date environment, the
 * application palette, the clipboard) either restore it or overwrite it before each case.
 */
#include "chat/BubbleFrame.h"
#include "chat/MessageTime.h"
#include "chat/unplaced/ActionButton.h"
#include "chat/unplaced/LoadingBubble.h"
#include "chat/unplaced/MessageAvatar.h"
#include "chat/unplaced/MessageBubble.h"
#include "chat/unplaced/MessageBubbleView.h"
#include "chat/unplaced/ModernLoadingRow.h"
#include "chat/unplaced/ModernMessageRow.h"
#include "chat/unplaced/QuickActionButton.h"
#include "chat/unplaced/TypingIndicatorView.h"
#include "store/DateEnvironment.h"
#include "ui/ElidedLabel.h"
#include "ui/Palette.h"
#include "ui/PlainButton.h"
#include "ui/PulsingDots.h"
#include "ui/markup/MarkdownText.h"
#include "ui/markup/TextBlock.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QLayout>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The three colours handed to every ModernMessageRow and ModernLoadingRow, in the order text,
// secondary text, accent. The tint test expects the user's row corner to be this accent mixed 30 %
// with white.
const QColor textPrimary = QColor::fromRgbF(0.1f, 0.1f, 0.12f);
const QColor textSecondary = QColor::fromRgbF(0.5f, 0.5f, 0.55f);
const QColor accentBeige = QColor::fromRgbF(0.96f, 0.94f, 0.90f);
// A fixed UTC instant, so every message carries the same timestamp in every run. Tests compare
// time labels with formatMessageTime of it rather than with a literal, so the expected text
// follows whatever date environment is current.
const QDateTime someTime(QDate(2024, 3, 15), QTime(15, 7), Qt::UTC);

// Keeps AnimatedValue in its finish-at-once mode for the life of the object, so fades and slides
// reach their end state at once. The destructor switches it back so later tests get real
// animations, such as the fade the copy-button test waits for.
struct FinishAnimationsAtOnce
{
    FinishAnimationsAtOnce() { AnimatedValue::setFinishAtOnce(true); }
    ~FinishAnimationsAtOnce() { AnimatedValue::setFinishAtOnce(false); }
};

// The view laid out at the width and as tall as it asks to be there.
void layOut(QWidget &view, int width)
{
    // Widgets that trade height for width, such as wrapping text, get exactly the height they need
    // at this width. Others fall back to the height of their size hint.
    view.resize(width, view.hasHeightForWidth() ? view.heightForWidth(width) : view.sizeHint().height());
    // A hidden view hears of its new size only when shown; lay it out now.
    view.layout()->invalidate();
    // invalidate followed by activate works out the child geometries synchronously, so child sizes
    // and geometryIn are right before any show or event loop. The view must have a layout, because
    // layout() is used unchecked.
    view.layout()->activate();
}

// Gives a widget's rectangle in an ancestor's coordinates by mapping its top-left corner up the
// parent chain and keeping the widget's own size. The ancestor must be on that chain.
QRect geometryIn(const QWidget *widget, const QWidget *ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// Sends an enter event straight to the widget, as a pointer arriving at its point (1, 1) would,
// without moving the real cursor. Views that show controls on hover react to it before this
// returns.
void pointerEnters(QWidget *widget)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(widget, &enter);
}

// The matching leave event. Hover state ends at once, but anything that fades out still needs the
// event loop unless animations finish at once.
void pointerLeaves(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// Returns the first ElidedLabel among all descendants, at any depth, whose text equals the given
// one exactly, or null if there is none. Tests use it both to fetch a label and, through its
// truth, to check that a text is shown. When two labels share a text, the first in findChildren
// order wins.
const ElidedLabel *labelWithText(const QWidget *view, const QString &text)
{
    for (const ElidedLabel *label : view->findChildren<ElidedLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// What the screen shows of the view: the view at that width on a white
// ground, in a window of its own, grabbed once the window is on screen.
// A point of the view is the same point of the picture.
QImage shownPicture(QWidget *view, int width)
{
    // The window lives only for this call. The view is taken back out before the call returns, so
    // the window's destruction leaves the view to the caller.
    QWidget window;
    // A white, auto-filled ground makes every pixel the view does not paint white. The corner
    // checks of the avatar and button tests rely on that.
    window.setAutoFillBackground(true);
    QPalette ground = window.palette();
    ground.setColor(QPalette::Window, Qt::white);
    window.setPalette(ground);
    auto *layout = new QVBoxLayout(&window);
    // With no margins the view sits at the window's origin, so a point of the view is the same
    // point of the picture.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    layOut(*view, width);
    // The window takes exactly the view's laid-out size, so the picture holds the view and nothing
    // else.
    window.resize(width, view->height());
    window.show();
    // The grab waits until the window is exposed. If exposure fails, the failure is recorded but
    // the grab still happens.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Converting to opaque RGB32 means pixelColor returns the composed colour at full alpha, which
    // compares directly with the opaque results of over.
    QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    layout->removeWidget(view);
    // Removing the view from the layout and clearing its parent hands ownership back to the
    // caller. Without this, the local window's destructor would delete the view, and so would the
    // caller's unique_ptr.
    view->setParent(nullptr);
    return picture;
}

// Whether each channel of the colour shown is within the tolerance of the
// colour expected.
bool isNear(const QColor &shown, const QColor &expected, int tolerance)
{
    // Alpha is ignored. With tolerance 0 every channel must match exactly. For example, (250, 250,
    // 250) is near white within 5 but not within 4.
    return std::abs(shown.red() - expected.red()) <= tolerance
        && std::abs(shown.green() - expected.green()) <= tolerance
        && std::abs(shown.blue() - expected.blue()) <= tolerance;
}

// How many pixels of the part of the picture show the colour, give or take
// the tolerance.
int pixelsNear(const QImage &picture, const QRect &part, const QColor &colour, int tolerance)
{
    int count = 0;
    // Clipping to the picture lets callers pass a part that runs off its edges, and an empty
    // intersection counts 0. The loops include bottom() and right(), which QRect treats as
    // inclusive.
    const QRect inside = part.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += isNear(picture.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

// The colour over a ground, white unless said.
QColor over(const QColor &colour, const QColor &ground)
{
    // Source-over blending of a straight-alpha colour on an opaque ground, channel by channel,
    // giving an opaque result. For example, a grey of 0.5 at alpha 0.06 over white gives 0.5·0.06
    // + 1·0.94 = 0.97 in each channel.
    const float alpha = colour.alphaF();
    return QColor::fromRgbF(colour.redF() * alpha + ground.redF() * (1 - alpha),
        colour.greenF() * alpha + ground.greenF() * (1 - alpha),
        colour.blueF() * alpha + ground.blueF() * (1 - alpha));
}
QColor overWhite(const QColor &colour)
{
    return over(colour, Qt::white);
}

// Puts the application in a dark palette for a while, as the desktop does
// when the user switches to a dark look.
class DarkPalette
{
public:
    // Copies the current application palette first so the destructor can restore it. The dark
    // palette changes only the window and window-text colours and keeps every other role.
    DarkPalette()
        : m_original(QGuiApplication::palette())
    {
        QPalette dark = m_original;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
        // Setting the application palette makes Qt tell widgets the palette changed. The theme
        // test expects views made under the light palette to redraw in the new colours after that.
        QApplication::setPalette(dark);
    }
    // Restores the palette on scope exit, including when an ASSERT leaves the test early, so later
    // cases and tests start light again. The theme test asserts exactly that at the top of each
    // case.
    ~DarkPalette() { QApplication::setPalette(m_original); }

private:
    QPalette m_original;
};

} // namespace

TEST(MessageViewsTest, MessageTimeIsTheShortTimeOfTheUsersLocaleAndZoneWithoutADate)
{
    // now only feeds the fixed environment. The expected texts depend on each case's timestamp,
    // locale and zone.
    const QDateTime now(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC);
    struct TimeCase
    {
        QLocale locale;
        QByteArray zone;
        QDateTime timestamp;
        QString expected;
    };
    // Each expected text is the timestamp moved into its zone. Berlin is UTC+2 in July and UTC+1
    // in December, so 09:05 UTC shows 11:05 and 23:30 UTC on 31 December shows 00:30. New York is
    // UTC−4 in July, so 19:07 UTC shows 3:07 PM.
    const TimeCase cases[] = {
        { QLocale(QLocale::German, QLocale::Germany), "Europe/Berlin",
            QDateTime(QDate(2024, 7, 1), QTime(9, 5), Qt::UTC), QStringLiteral("11:05") },
        // Long ago, and across midnight: still only the time.
        { QLocale(QLocale::German, QLocale::Germany), "Europe/Berlin",
            QDateTime(QDate(2019, 12, 31), QTime(23, 30), Qt::UTC), QStringLiteral("00:30") },
        { QLocale(QLocale::English, QLocale::UnitedStates), "America/New_York",
            QDateTime(QDate(2024, 7, 1), QTime(19, 7), Qt::UTC), QStringLiteral("3:07\u202FPM") },
        // The C locale (LANG=C) has seconds in its short format; they are left out.
        { QLocale::c(), "Europe/Berlin", QDateTime(QDate(2024, 7, 1), QTime(9, 5, 42), Qt::UTC),
            QStringLiteral("11:05") },
    };
    for (const TimeCase &timeCase : cases) {
        // Each case replaces the process-wide date environment with a fixed one. formatMessageTime
        // reads it, so the locale and zone come from here and not from the machine.
        DateEnvironment::setCurrent(DateEnvironment::fixed(now, timeCase.locale, QTimeZone(timeCase.zone)));
        QString shown = formatMessageTime(timeCase.timestamp);
        // Some locale data puts an ordinary blank before "PM".
        shown.replace(u' ', u'\u202F');
        // The zone name is printed on failure to tell cases apart, since two of them share a
        // locale.
        EXPECT_EQ(shown, timeCase.expected) << timeCase.zone.constData();
    }
    // Puts the system environment back for later tests. Checks inside the loop use EXPECT and
    // never return early, so this line always runs.
    DateEnvironment::setCurrent(DateEnvironment::system());
}

// Each view's copy puts exactly the whole message on the clipboard, as
// plain text, marks and all, replacing whatever was there.
TEST(MessageViewsTest, CopyReplacesTheClipboardWithTheWholeMessageAsPlainText)
{
    FinishAnimationsAtOnce finishAtOnce;
    // The markup mixes a heading, emphasis, HTML tags, an entity and a list. A copy that rendered
    // or stripped any of it would differ from the raw text.
    const QString markup = QStringLiteral("# Steps\n**Bold** and <b>tags</b> &amp;\n- one\n- two");
    struct CopyCase
    {
        const char *name;
        // make builds the view for a message and returns it together with its copy button. The
        // caller takes ownership of the view, and the button belongs to the view.
        std::function<std::pair<QWidget *, PlainButton *>(const ChatMessage &)> make;
        QString content;
        bool isUser;
    };
    const CopyCase cases[] = {
        { "bubble view, user, copy shown on hover",
            [](const ChatMessage &message) {
                auto *view = new MessageBubbleView(message);
                // The bubble view shows its copy button only on hover, so the pointer is sent in
                // before the button's visibility is asserted.
                pointerEnters(view);
                return std::pair<QWidget *, PlainButton *>(view, view->copyButton());
            },
            markup, true },
        { "bubble view, assistant",
            [](const ChatMessage &message) {
                auto *view = new MessageBubbleView(message);
                pointerEnters(view);
                return std::pair<QWidget *, PlainButton *>(view, view->copyButton());
            },
            markup, false },
        { "row, user",
            [](const ChatMessage &message) {
                auto *view = new ModernMessageRow(message, textPrimary, textSecondary, accentBeige);
                return std::pair<QWidget *, PlainButton *>(view, view->copyButton());
            },
            markup, true },
        { "row, empty message",
            [](const ChatMessage &message) {
                // An empty message must still show a copy button. Its copy sets an empty plain
                // text that still replaces every earlier format.
                auto *view = new ModernMessageRow(message, textPrimary, textSecondary, accentBeige);
                return std::pair<QWidget *, PlainButton *>(view, view->copyButton());
            },
            QString(), false },
        { "markup bubble, assistant",
            [](const ChatMessage &message) {
                auto *view = new MessageBubble(message, Palette::blue());
                return std::pair<QWidget *, PlainButton *>(view, view->copyButton());
            },
            markup, false },
    };
    for (const CopyCase &copyCase : cases) {
        SCOPED_TRACE(copyCase.name);
        // The clipboard is first filled with HTML, text and an image. That way the test can see
        // that a copy drops every other format, not just that it changes the text.
        auto *before = new QMimeData;
        before->setHtml(QStringLiteral("<p>earlier</p>"));
        before->setText(QStringLiteral("earlier"));
        before->setImageData(QImage(4, 4, QImage::Format_RGB32));
        QGuiApplication::clipboard()->setMimeData(before);

        const auto [view, copy] = copyCase.make(ChatMessage(copyCase.content, copyCase.isUser, someTime));
        // Owns the view so it is deleted at the end of each case, including after an ASSERT fails
        // inside the loop.
        std::unique_ptr<QWidget> owner(view);
        ASSERT_TRUE(copy);
        layOut(*view, 500);
        // The view is laid out and shown so the button is really visible before it is clicked.
        view->show();
        ASSERT_TRUE(copy->isVisible());
        QTest::mouseClick(copy, Qt::LeftButton);

        const QMimeData *after = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(after);
        // Exactly one format must remain, text/plain. An HTML or image copy, or anything left over
        // from before, would add more.
        EXPECT_EQ(after->formats(), QStringList({ QStringLiteral("text/plain") }));
        EXPECT_EQ(after->text(), copyCase.content);
    }
}

TEST(MessageViewsTest, ServiceTextIsShownAsWrittenAndSelectableWhereItShouldBe)
{
    // This text would render as bold, an entity and an image if taken as rich text. plainText
    // returning it unchanged shows that each view treats it as plain.
    const QString text = QStringLiteral("<b>not bold</b> &amp; <img src=\"x\">");
    MessageBubbleView user(ChatMessage(text, true, someTime));
    MessageBubbleView assistant(ChatMessage(text, false, someTime));
    ModernMessageRow row(ChatMessage(text, false, someTime), textPrimary, textSecondary, accentBeige);
    EXPECT_EQ(user.text()->plainText(), text);
    EXPECT_EQ(assistant.text()->plainText(), text);
    EXPECT_EQ(row.text()->plainText(), text);
    // Only the user's bubble view blocks selection. The assistant's bubble view and the row both
    // let the text be selected.
    EXPECT_FALSE(user.text()->isTextSelectable());
    EXPECT_TRUE(assistant.text()->isTextSelectable());
    EXPECT_TRUE(row.text()->isTextSelectable());
    EXPECT_EQ(row.text()->lineSpacing(), 4);

    MessageBubble bubble(ChatMessage(QStringLiteral("**Bold** <b>x</b>"), false, someTime), Palette::blue());
    // The markup bubble keeps the raw source in content() but renders Markdown. The emphasis marks
    // vanish while the HTML tag stays literal in the single text block.
    EXPECT_EQ(bubble.text()->content(), QStringLiteral("**Bold** <b>x</b>"));
    EXPECT_TRUE(bubble.text()->isTextSelectable());
    QStringList shown;
    for (const TextBlock *block : bubble.text()->findChildren<TextBlock *>())
        shown.append(block->plainText());
    EXPECT_EQ(shown, QStringList({ QStringLiteral("Bold <b>x</b>") }));

    // The user's markup bubble has no copy button at all.
    MessageBubble userBubble(ChatMessage(QStringLiteral("hi"), true, someTime), Palette::blue());
    EXPECT_EQ(userBubble.copyButton(), nullptr);
    EXPECT_TRUE(userBubble.findChildren<PlainButton *>().isEmpty());
}

TEST(MessageViewsTest, TheBubbleViewsCopyButtonComesAndGoesWithThePointer)
{
    QWidget window;
    auto *view = new MessageBubbleView(ChatMessage(QStringLiteral("Hello"), false, someTime), &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    window.resize(400, 120);
    window.show();
    // Before any pointer event, the view is not hovering and its copy button is hidden.
    EXPECT_FALSE(view->isHovering());
    EXPECT_FALSE(view->copyButton()->isVisible());
    // The bubble's width without the button, kept to show that once the button is gone the bubble
    // has exactly this width again.
    const int bubbleWidth = view->bubble()->width();

    pointerEnters(view);
    EXPECT_TRUE(view->isHovering());
    EXPECT_TRUE(view->copyButton()->isVisible());

    pointerLeaves(view);
    EXPECT_FALSE(view->isHovering());
    // It fades out, and then leaves no room beside the bubble.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->copyButton()->isVisible(); }, 10000));
    // activate applies the layout change caused by the hidden button before the width is read.
    window.layout()->activate();
    EXPECT_EQ(view->bubble()->width(), bubbleWidth);
}

TEST(MessageViewsTest, BubbleLinesKeepTheirSideAndAtLeastSixtyFree)
{
    FinishAnimationsAtOnce finishAtOnce;
    const QString longText
        = QStringLiteral("A long answer that certainly needs more than one line at this width, "
                         "so that it wraps inside its bubble and its bubble is as wide as allowed.");
    const int width = 500;
    // Both senders are checked, each with and without hover, because the hover copy button takes
    // room beside the bubble.
    for (const bool isUser : { true, false }) {
        SCOPED_TRACE(isUser ? "user" : "assistant");
        for (const bool hovering : { false, true }) {
            MessageBubbleView view(ChatMessage(longText, isUser, someTime));
            if (hovering)
                pointerEnters(&view);
            layOut(view, width);
            const QRect bubble = geometryIn(view.bubble(), &view);
            if (isUser) {
                // A user's bubble keeps at least minimumFreeWidth free to its left beyond the
                // margin of 16, and its right edge sits 16 in from the view's right. QRect right()
                // is inclusive, hence the −1: at width 500 the right edge is column 483.
                EXPECT_GE(bubble.left() - 16, MessageBubbleView::minimumFreeWidth);
                EXPECT_EQ(bubble.right(), width - 16 - 1);
            } else {
                // An assistant's bubble must end at least minimumFreeWidth before the right margin
                // and start at 16 + 28 + 12 = 56.
                EXPECT_LE(bubble.right(), width - 16 - MessageBubbleView::minimumFreeWidth - 1);
                EXPECT_EQ(bubble.left(), 16 + 28 + 12);
            }
            // Wrapped, and the bubble tall enough for all of its lines.
            EXPECT_GT(view.text()->height(), 2 * view.text()->fontMetrics().height());
            // The text gets at least the height its width needs, so no wrapped line is cut off.
            EXPECT_GE(view.text()->height(), view.text()->heightForWidth(view.text()->width()));
        }
        // A short line hugs its text on its own side.
        MessageBubbleView shortLine(ChatMessage(QStringLiteral("Hi"), isUser, someTime));
        layOut(shortLine, width);
        const QRect bubble = geometryIn(shortLine.bubble(), &shortLine);
        // A width under 100 means the bubble sized itself to the short text rather than stretching
        // to its maximum.
        EXPECT_LT(bubble.width(), 100);
        EXPECT_EQ(isUser ? bubble.right() : bubble.left(), isUser ? width - 16 - 1 : 16 + 28 + 12);
    }
    // An empty message still has its padded bubble and its time.
    MessageBubbleView empty(ChatMessage(QString(), false, someTime));
    layOut(empty, width);
    // Even with no text, the bubble is at least 32 by 20, and the time label is there.
    EXPECT_GE(empty.bubble()->width(), 32);
    EXPECT_GE(empty.bubble()->height(), 20);
    EXPECT_TRUE(labelWithText(&empty, formatMessageTime(someTime)));
}

TEST(MessageViewsTest, MarkupBubblesStayWithinTheirWidthsOnTheirSides)
{
    const QString longText
        = QStringLiteral("**Answer:** a paragraph long enough to wrap in any bubble, since it "
                         "goes on and on well past the widest bubble there is.\n- and an item");
    const int width = 700;
    struct WidthCase
    {
        bool isUser;
        int maximum;
    };
    // The user's markup bubble is capped at 300 and the assistant's at 350. A long paragraph in a
    // view 700 wide should reach exactly the cap.
    for (const WidthCase widthCase : { WidthCase { true, 300 }, WidthCase { false, 350 } }) {
        SCOPED_TRACE(widthCase.isUser ? "user" : "assistant");
        MessageBubble view(ChatMessage(longText, widthCase.isUser, someTime), Palette::blue());
        layOut(view, width);
        const QRect bubble = geometryIn(view.bubble(), &view);
        EXPECT_EQ(bubble.width(), widthCase.maximum);
        EXPECT_GE(view.text()->height(), view.text()->heightForWidth(view.text()->width()));
        if (widthCase.isUser) {
            // User bubbles and their time align to the view's own right edge, column 699 at width
            // 700, with no margin.
            EXPECT_EQ(bubble.right(), width - 1);
            EXPECT_EQ(geometryIn(view.time(), &view).right(), width - 1);
        } else {
            // Assistant bubbles and their time start at footerIndent, and the copy button sits to
            // the right of the time.
            EXPECT_EQ(bubble.left(), MessageBubble::footerIndent);
            EXPECT_EQ(geometryIn(view.time(), &view).left(), MessageBubble::footerIndent);
            EXPECT_GT(geometryIn(view.copyButton(), &view).left(), geometryIn(view.time(), &view).right());
        }

        MessageBubble shortOne(
            ChatMessage(QStringLiteral("Yes."), widthCase.isUser, someTime), Palette::blue());
        layOut(shortOne, width);
        const QRect shortBubble = geometryIn(shortOne.bubble(), &shortOne);
        EXPECT_LT(shortBubble.width(), 100);
        EXPECT_EQ(widthCase.isUser ? shortBubble.right() : shortBubble.left(),
            widthCase.isUser ? width - 1 : MessageBubble::footerIndent);

        // A narrow place wraps the text within what it offers.
        layOut(view, 200);
        // Laying the same view out again at 200 must shrink the bubble below its cap, so its right
        // edge stays within column 199.
        EXPECT_LE(geometryIn(view.bubble(), &view).right(), 199);
    }
}

TEST(MessageViewsTest, RowsShowTheirSenderAndOnlyTheUsersRowIsTinted)
{
    for (const bool isUser : { true, false }) {
        SCOPED_TRACE(isUser ? "user" : "assistant");
        ModernMessageRow row(ChatMessage(QStringLiteral("Some text"), isUser, someTime), textPrimary,
            textSecondary, accentBeige);
        layOut(row, 480);
        EXPECT_TRUE(labelWithText(&row, isUser ? QStringLiteral("You") : QStringLiteral("AI")));
        EXPECT_TRUE(labelWithText(&row, formatMessageTime(someTime)));

        // The row is rendered into an offscreen image filled with white, without being shown, so
        // the row's own background decides the corner colour.
        QImage picture(row.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        row.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        // The user's row corner should be the accent at 30 % over white: red 0.96·0.3 + 0.7 =
        // 0.988 and blue 0.90·0.3 + 0.7 = 0.97. The assistant's row stays white, and green is not
        // compared.
        const QColor tint = isUser
            ? QColor::fromRgbF(0.96f * 0.3f + 0.7f, 0.94f * 0.3f + 0.7f, 0.90f * 0.3f + 0.7f)
            : QColor(Qt::white);
        const QColor corner = picture.pixelColor(4, 4);
        EXPECT_NEAR(corner.red(), tint.red(), 1);
        EXPECT_NEAR(corner.blue(), tint.blue(), 1);
        // The hairline under the column, inset 32.
        const int hairline = row.column()->geometry().bottom() + 1;
        EXPECT_EQ(picture.pixel(40, hairline), QColor::fromRgbF(0.92f, 0.92f, 0.94f).rgb());
        EXPECT_EQ(picture.pixel(20, hairline), QColor(Qt::white).rgb());
    }
}

TEST(MessageViewsTest, TextsUseTheirFontsAndColours)
{
    // Labels are looked up by text, so the time's text comes from the same formatter the views
    // use.
    const QString time = formatMessageTime(someTime);
    auto row = std::make_unique<ModernMessageRow>(
        ChatMessage(QStringLiteral("x"), true, someTime), textPrimary, textSecondary, accentBeige);
    auto loadingRow = std::make_unique<ModernLoadingRow>(textSecondary, accentBeige);
    auto typing = std::make_unique<TypingIndicatorView>();
    auto bubble
        = std::make_unique<MessageBubble>(ChatMessage(QStringLiteral("x"), false, someTime), Palette::blue());
    auto bubbleView = std::make_unique<MessageBubbleView>(ChatMessage(QStringLiteral("x"), false, someTime));
    auto quick
        = std::make_unique<QuickActionButton>(QStringLiteral("Summarize"), QStringLiteral("doc.text"), [] {});
    auto action = std::make_unique<ActionButton>(QStringLiteral("Retry"), QStringLiteral("sparkles"), [] {});
    struct FontCase
    {
        const QWidget *view;
        QString text;
        QString family; // empty: the system family
        int pixelSize;
        QFont::Weight weight;
        QColor colour;
    };
    // Each case names a view and the exact label text to find in it, then the family, pixel size,
    // weight and WindowText colour that label must have. Families differ between views. The markup
    // bubble's empty family means the system one, checked only as not starting with the custom
    // prefix.
    const FontCase cases[] = {
        { row.get(), "You", "HafferXH-TRIAL-Medium", 13, QFont::Medium, textPrimary },
        { row.get(), time, "HafferXH-TRIAL-Regular", 11, QFont::Normal, textSecondary },
        { row.get(), "Copy", "HafferXH-TRIAL-Regular", 10, QFont::Normal, textSecondary },
        { loadingRow.get(), "AI", "HafferXH-TRIAL-Medium", 13, QFont::Medium, textSecondary },
        { loadingRow.get(), "thinking...", "HafferXH-TRIAL-Regular", 11, QFont::Normal, textSecondary },
        { typing.get(), "AI is thinking...", "HafferXH-Regular-TRIAL", 11, QFont::Normal,
            Palette::tertiaryLabel() },
        { bubbleView.get(), time, "HafferXH-Regular-TRIAL", 11, QFont::Normal, Palette::tertiaryLabel() },
        { bubble.get(), time, "", 10, QFont::Normal, Palette::withOpacity(Palette::secondaryLabel(), 0.7) },
        { bubble.get(), "Copy", "", 10, QFont::Medium, Palette::secondaryLabel() },
        { quick.get(), "Summarize", "HafferXH-Medium-TRIAL", 13, QFont::Medium, Palette::primaryLabel() },
        { action.get(), "Retry", "HafferXH-TRIAL-Regular", 12, QFont::Normal, ActionButton::textSecondary },
    };
    for (const FontCase &fontCase : cases) {
        SCOPED_TRACE(fontCase.text.toStdString());
        const ElidedLabel *label = labelWithText(fontCase.view, fontCase.text);
        ASSERT_TRUE(label);
        const QFont font = label->font();
        if (fontCase.family.isEmpty())
            EXPECT_FALSE(font.families().first().startsWith(QLatin1String("HafferXH")));
        else
            EXPECT_EQ(font.families().first(), fontCase.family);
        EXPECT_EQ(font.pixelSize(), fontCase.pixelSize);
        EXPECT_EQ(font.weight(), fontCase.weight);
        // The colour is read from the label's palette, so the view must set it there.
        EXPECT_EQ(label->palette().color(QPalette::WindowText), fontCase.colour);
    }
    // The message text is checked apart from the labels because labelWithText looks only at
    // ElidedLabels. It is 15 px in the bubble view and 14 px in the row.
    EXPECT_EQ(bubbleView->text()->font().families().first(), "HafferXH-Regular-TRIAL");
    EXPECT_EQ(bubbleView->text()->font().pixelSize(), 15);
    EXPECT_EQ(row->text()->font().families().first(), "HafferXH-TRIAL-Regular");
    EXPECT_EQ(row->text()->font().pixelSize(), 14);
}

TEST(MessageViewsTest, SmallButtonsRunTheirActionOncePerClick)
{
    int quickRuns = 0;
    int actionRuns = 0;
    QuickActionButton quick(QStringLiteral("Explain"), QStringLiteral("lightbulb"), [&] { ++quickRuns; });
    ActionButton action(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), [&] { ++actionRuns; });
    quick.show();
    action.show();
    QTest::mouseClick(&quick, Qt::LeftButton);
    QTest::mouseClick(&action, Qt::LeftButton);
    QTest::mouseClick(&action, Qt::LeftButton);
    // One run per click: once for the quick action and twice for the action button.
    EXPECT_EQ(quickRuns, 1);
    EXPECT_EQ(actionRuns, 2);
    // The action button's fill equals the beige accent the rows are given.
    EXPECT_EQ(action.fill(), QColor::fromRgbF(0.96f, 0.94f, 0.90f));
}

// No view that is off screen keeps a timer running, so a hidden transcript
// never wakes the program.
TEST(MessageViewsTest, LoadingViewsStepTheirDotsOnlyWhileOnScreen)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *typing = new TypingIndicatorView;
    auto *row = new ModernLoadingRow(textSecondary, accentBeige);
    auto *bubble = new LoadingBubble(Palette::purple());
    layout->addWidget(typing);
    layout->addWidget(row);
    layout->addWidget(bubble);
    struct DotsCase
    {
        const char *name;
        PulsingDots *dots;
        int intervalMs;
        QColor fill;
        qreal restOpacity;
    };
    // Each loading view has its own dot style: the step interval, the fill, and the resting
    // opacity. The row and the bubble use their base colour at that resting opacity as the fill.
    const DotsCase cases[] = {
        { "typing indicator", typing->dots(), 400, Palette::tertiaryLabel(), 0.4 },
        { "loading row", row->dots(), 400, Palette::withOpacity(textSecondary, 0.4), 0.4 },
        { "loading bubble", bubble->dots(), 500, Palette::withOpacity(Palette::gray(), 0.5), 0.5 },
    };
    EXPECT_EQ(bubble->objectName(), QStringLiteral("loading"));
    for (const DotsCase &dotsCase : cases) {
        SCOPED_TRACE(dotsCase.name);
        EXPECT_EQ(dotsCase.dots->style().intervalMs, dotsCase.intervalMs);
        EXPECT_EQ(dotsCase.dots->style().fill, dotsCase.fill);
        EXPECT_EQ(dotsCase.dots->style().restOpacity, dotsCase.restOpacity);
        // Nothing ticks before the window is shown, because all three views sit in a hidden
        // window.
        EXPECT_FALSE(dotsCase.dots->isTicking());
    }

    // The spies exist before the window is shown, so the step made at showing is counted too.
    QList<std::shared_ptr<QSignalSpy>> steps;
    for (const DotsCase &dotsCase : cases)
        steps.append(std::make_shared<QSignalSpy>(dotsCase.dots, &PulsingDots::phaseChanged));
    window.show();
    for (const DotsCase &dotsCase : cases) {
        SCOPED_TRACE(dotsCase.name);
        // Phase 1 is the middle dot.
        EXPECT_EQ(dotsCase.dots->phase(), 1); // the middle dot first
        EXPECT_TRUE(dotsCase.dots->isTicking());
    }
    // The step at the showing, then one of the timer.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Every spy needs at least two steps within five seconds: one at showing and one from
            // the timer. With intervals of 400 and 500 ms, that comes well before the limit.
            return std::all_of(
                steps.cbegin(), steps.cend(), [](const auto &spy) { return spy->count() >= 2; });
        },
        5000));

    // Hiding the window must stop every timer at once. This is checked through isTicking and
    // through fresh spies that start at zero.
    window.hide();
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (const DotsCase &dotsCase : cases) {
        EXPECT_FALSE(dotsCase.dots->isTicking()) << dotsCase.name;
        spies.append(std::make_shared<QSignalSpy>(dotsCase.dots, &PulsingDots::phaseChanged));
    }
    // Well past two intervals of each: nothing steps.
    QTest::qWait(1200);
    // 1200 ms is more than twice the longest interval of 500 ms, so a timer left running would
    // have stepped at least twice. Each spy must stay at 0.
    for (qsizetype i = 0; i < spies.size(); ++i)
        EXPECT_EQ(spies[i]->count(), 0) << cases[i].name;
}

// The sender's symbol at the head of each row is drawn in the sender's
// colour: the person in blue for the user, the sparkles in amber for the
// assistant and the loading row; never the other's.
TEST(MessageViewsTest, RowSymbolsShowInTheirSendersColours)
{
    // Blue and amber as fractions. Each row must show its own sender's colour and must not show
    // the other's.
    const QColor userBlue = QColor::fromRgbF(0.4f, 0.6f, 0.9f);
    const QColor assistantAmber = QColor::fromRgbF(0.8f, 0.6f, 0.4f);
    struct SymbolCase
    {
        const char *name;
        std::function<QWidget *()> make;
        QColor shown;
        QColor absent;
    };
    const SymbolCase cases[] = {
        { "user's row",
            [] {
                return new ModernMessageRow(ChatMessage(QStringLiteral("Some text"), true, someTime),
                    textPrimary, textSecondary, accentBeige);
            },
            userBlue, assistantAmber },
        { "assistant's row",
            [] {
                return new ModernMessageRow(ChatMessage(QStringLiteral("Some text"), false, someTime),
                    textPrimary, textSecondary, accentBeige);
            },
            assistantAmber, userBlue },
        { "loading row", [] { return new ModernLoadingRow(textSecondary, accentBeige); }, assistantAmber,
            userBlue },
    };
    for (const SymbolCase &symbolCase : cases) {
        SCOPED_TRACE(symbolCase.name);
        std::unique_ptr<QWidget> view(symbolCase.make());
        // The row is grabbed as the screen shows it, at 480 wide, so what is checked is what is
        // painted.
        const QImage picture = shownPicture(view.get(), 480);
        // At least 8 pixels must lie within 6 of the sender's colour, and none anywhere may come
        // within 30 of the other sender's colour.
        EXPECT_GE(pixelsNear(picture, picture.rect(), symbolCase.shown, 6), 8);
        EXPECT_EQ(pixelsNear(picture, picture.rect(), symbolCase.absent, 30), 0);
    }
}

// Every avatar is a disc, clear at the corners of its square, with its
// symbol drawn in the middle; the assistant's markup bubble beside it has
// its outline, a little darker than its fill.
TEST(MessageViewsTest, AvatarsAreDiscsWithTheirSymbolInTheMiddle)
{
    struct AvatarCase
    {
        const char *name;
        std::function<QWidget *()> make;
        QColor symbol;
    };
    const AvatarCase cases[] = {
        { "bubble view",
            [] { return new MessageBubbleView(ChatMessage(QStringLiteral("Hello"), false, someTime)); },
            Qt::white },
        { "typing indicator", [] { return new TypingIndicatorView; }, Qt::white },
        { "loading bubble", [] { return new LoadingBubble(Palette::purple()); }, Qt::white },
        { "markup bubble",
            [] {
                return new MessageBubble(
                    ChatMessage(QStringLiteral("Hello"), false, someTime), Palette::blue());
            },
            Palette::blue() },
    };
    for (const AvatarCase &avatarCase : cases) {
        SCOPED_TRACE(avatarCase.name);
        std::unique_ptr<QWidget> view(avatarCase.make());
        // The avatar is found before shownPicture, and its geometry is read after the view has
        // been laid out there.
        const MessageAvatar *avatar = view->findChild<MessageAvatar *>();
        ASSERT_TRUE(avatar);
        const QImage picture = shownPicture(view.get(), 480);
        // The avatar's square in the view's coordinates. These equal the picture's coordinates,
        // because shownPicture puts the view at the origin with no margins.
        const QRect square = geometryIn(avatar, view.get());
        ASSERT_EQ(square.size(), QSize(28, 28));
        // The expected disc colour is the avatar's fill composed over the white ground.
        const QColor fill = overWhite(avatar->look().fill);
        // The four corner pixels of a 28 square lie outside the disc inside it, so they show the
        // white ground.
        for (const QPoint corner :
            { square.topLeft(), square.topRight(), square.bottomLeft(), square.bottomRight() })
            EXPECT_EQ(picture.pixelColor(corner), QColor(Qt::white)) << corner.x() << "," << corner.y();
        // The disc's fill left and right of the symbol, and the symbol in
        // the middle 12 × 12.
        const QPoint middle = square.center();
        for (const QPoint side :
            { QPoint(square.left() + 3, middle.y()), QPoint(square.right() - 3, middle.y()) })
            EXPECT_TRUE(isNear(picture.pixelColor(side), fill, avatar->look().gradient ? 40 : 2))
                << side.x() << "," << side.y();
        // The middle 12 by 12 of the 28 square starts 8 in from each side, since 8 + 12 + 8 = 28.
        // At least 6 of its pixels must be within 20 of the symbol colour.
        const QRect symbolSquare(square.topLeft() + QPoint(8, 8), QSize(12, 12));
        EXPECT_GE(pixelsNear(picture, symbolSquare, avatarCase.symbol, 20), 6);
    }

    MessageBubble bubble(ChatMessage(QStringLiteral("Hello"), false, someTime), Palette::blue());
    const QImage picture = shownPicture(&bubble, 480);
    const QRect frame = geometryIn(bubble.bubble(), &bubble);
    const int middle = frame.center().y();
    const QColor edge = picture.pixelColor(frame.left(), middle);
    const QColor inside = picture.pixelColor(frame.left() + 4, middle);
    // Four pixels inside its left edge, the assistant's markup bubble shows grey at 6 % over
    // white. At the edge column itself, the outline must be darker in both red and blue.
    EXPECT_TRUE(isNear(inside, overWhite(Palette::withOpacity(Palette::gray(), 0.06)), 1));
    EXPECT_LT(edge.red(), inside.red());
    EXPECT_LT(edge.blue(), inside.blue());
}

// The small buttons are rounded pills of their own fill whatever they are
// placed on: the quick action's a faint grey, the action button's beige.
TEST(MessageViewsTest, SmallButtonsAreRoundedPillsOfTheirFill)
{
    struct ButtonCase
    {
        const char *name;
        std::function<QWidget *()> make;
        QColor fill;
    };
    const ButtonCase cases[] = {
        { "quick action",
            [] {
                return new QuickActionButton(QStringLiteral("Summarize"), QStringLiteral("doc.text"), [] {});
            },
            overWhite(Palette::withOpacity(Palette::quaternaryLabel(), 0.5)) },
        { "action button",
            [] { return new ActionButton(QStringLiteral("Retry"), QStringLiteral("sparkles"), [] {}); },
            QColor::fromRgbF(0.96f, 0.94f, 0.90f) },
    };
    for (const ButtonCase &buttonCase : cases) {
        SCOPED_TRACE(buttonCase.name);
        std::unique_ptr<QWidget> button(buttonCase.make());
        // Each button is shown at its own preferred width, so the pill runs from edge to edge of
        // the picture.
        const int width = button->sizeHint().width();
        const QImage picture = shownPicture(button.get(), width);
        const QRect pill(QPoint(0, 0), button->size());
        // It must be at least 20 tall, so that the probes 1 and 2 pixels in from the edges lie
        // clear of the rounded ends.
        ASSERT_GE(pill.height(), 20);
        // Clear at the corners, the fill just inside the rounded edges.
        for (const QPoint corner : { pill.topLeft(), pill.topRight(), pill.bottomLeft(), pill.bottomRight() })
            EXPECT_EQ(picture.pixelColor(corner), QColor(Qt::white)) << corner.x() << "," << corner.y();
        // The probes sit 2 in from the left and right ends at mid-height and 1 in from the top and
        // bottom at mid-width. Each must match the fill within 1. The quick action's translucent
        // fill is compared already composed over white.
        for (const QPoint edge : { QPoint(2, pill.center().y()), QPoint(pill.right() - 2, pill.center().y()),
                 QPoint(pill.center().x(), 1), QPoint(pill.center().x(), pill.bottom() - 1) })
            EXPECT_TRUE(isNear(picture.pixelColor(edge), buttonCase.fill, 1)) << edge.x() << "," << edge.y();
    }
}

// A view made while the palette was light, on screen when the desktop turns
// dark, draws its fills and its labels in the dark palette's colours: its
// grey caption, light on dark now, does not all but vanish.
TEST(MessageViewsTest, ViewsMadeLightDrawInTheDarkPaletteOnceItChanges)
{
    FinishAnimationsAtOnce finishAtOnce;
    struct ThemeCase
    {
        const char *name;
        std::function<QWidget *()> make;
        // The label whose colour is checked, and where the fill shows.
        QString label;
        std::function<QColor()> labelColour;
        std::function<QPoint(QWidget *)> fillAt;
        std::function<QColor()> fill;
    };
    // Starts from the first direct BubbleFrame child, then takes the last BubbleFrame at any depth
    // that is not an avatar. It returns the point 8 in from that frame's left edge, at half its
    // height, in the view's coordinates.
    const auto insideBubble = [](QWidget *view) {
        const QWidget *bubble = view->findChild<BubbleFrame *>(QString(), Qt::FindDirectChildrenOnly);
        for (const BubbleFrame *frame : view->findChildren<BubbleFrame *>()) {
            if (!qobject_cast<const MessageAvatar *>(frame))
                bubble = frame;
        }
        return bubble->mapTo(view, QPoint(8, bubble->height() / 2));
    };
    // Each case gives a view, a label with its expected colour (none for the loading bubble),
    // where to probe the fill, and the translucent fill whose composite must follow the palette.
    // The colours are wrapped in functions so they are read after the palette changes.
    const ThemeCase cases[] = {
        { "typing indicator", [] { return new TypingIndicatorView; }, QStringLiteral("AI is thinking..."),
            [] { return Palette::tertiaryLabel(); }, insideBubble,
            [] { return Palette::regularMaterial(); } },
        { "bubble view",
            [] { return new MessageBubbleView(ChatMessage(QStringLiteral("Hello"), false, someTime)); },
            formatMessageTime(someTime), [] { return Palette::tertiaryLabel(); }, insideBubble,
            [] { return Palette::regularMaterial(); } },
        { "markup bubble",
            [] {
                return new MessageBubble(
                    ChatMessage(QStringLiteral("Hello"), false, someTime), Palette::blue());
            },
            QStringLiteral("Copy"), [] { return Palette::secondaryLabel(); }, insideBubble,
            [] { return Palette::withOpacity(Palette::gray(), 0.06); } },
        { "loading bubble", [] { return new LoadingBubble(Palette::blue()); }, QString(), nullptr,
            insideBubble, [] { return Palette::withOpacity(Palette::gray(), 0.08); } },
        { "quick action",
            [] {
                return new QuickActionButton(QStringLiteral("Summarize"), QStringLiteral("doc.text"), [] {});
            },
            QStringLiteral("Summarize"), [] { return Palette::primaryLabel(); },
            [](QWidget *view) { return QPoint(2, view->height() / 2); },
            [] { return Palette::withOpacity(Palette::quaternaryLabel(), 0.5); } },
    };
    const QColor darkGround(30, 30, 30);
    for (const ThemeCase &themeCase : cases) {
        SCOPED_TRACE(themeCase.name);
        // Each case must start light, which depends on the previous iteration's DarkPalette having
        // restored the palette.
        ASSERT_FALSE(Palette::isDark());
        QWidget window;
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget *view = themeCase.make();
        layout->addWidget(view);
        // The window is at least 400 wide and as tall as the view asks for at that width.
        const int width = qMax(400, view->sizeHint().width());
        window.resize(
            width, view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The fill as it composes over the light window colour, worked out before the switch so it
        // can be compared with the dark composite.
        const QColor lightFill = over(themeCase.fill(), QGuiApplication::palette().color(QPalette::Window));

        // The palette stays dark until this iteration ends. processEvents delivers the change to
        // the views before the grab.
        DarkPalette dark;
        ASSERT_TRUE(Palette::isDark());
        QCoreApplication::processEvents();
        const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint fillAt = themeCase.fillAt(view);
        const QColor darkFill = over(themeCase.fill(), darkGround);
        // The dark composite over (30, 30, 30) must differ from the light one by more than 8 in
        // some channel, so the pixel check below cannot pass while the view still draws light. The
        // pixel must then match the dark composite within 2.
        EXPECT_FALSE(isNear(lightFill, darkFill, 8));
        EXPECT_TRUE(isNear(picture.pixelColor(fillAt), darkFill, 2))
            << picture.pixelColor(fillAt).name().toStdString() << " for " << darkFill.name().toStdString();
        if (themeCase.label.isEmpty())
            continue;
        const ElidedLabel *label = labelWithText(view, themeCase.label);
        ASSERT_TRUE(label);
        // Compared as ARGB names, so a difference in alpha alone also fails.
        EXPECT_EQ(label->colour().name(QColor::HexArgb), themeCase.labelColour().name(QColor::HexArgb));
        // Its ink is lighter than what lies behind it.
        const QRect labelArea(label->mapTo(&window, QPoint()), label->size());
        // The label's top-left pixel stands for the ground behind its text.
        const QColor behind = picture.pixelColor(labelArea.topLeft());
        int lighter = 0;
        for (int y = labelArea.top(); y <= labelArea.bottom(); ++y)
            for (int x = labelArea.left(); x <= labelArea.right(); ++x)
                lighter += picture.pixelColor(x, y).lightness() > behind.lightness() + 30 ? 1 : 0;
        EXPECT_GT(lighter, 10);
    }
}
