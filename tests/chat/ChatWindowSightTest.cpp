// The chat window as it shows on screen: what its last paint left in the
// window, read back pixel by pixel.

#include "ChatFixture.h"
#include "app/CaseObjects.h"
#include "chat/ConversationGroupView.h"
#include "chat/ConversationRowView.h"
#include "chat/ConversationSidebarView.h"
#include "chat/TranscriptListView.h"
#include "chat/TranscriptMessageView.h"
#include "ui/markup/TextBlock.h"
#include "ui/markup/VerbatimText.h"

#include <QClipboard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <atomic>

namespace {

const QDateTime when(QDate(2024, 3, 15), QTime(9, 0), Qt::UTC);

AIResponse answer(const QString &question, const QString &content)
{
    return AIResponse { content, when, std::nullopt, question };
}

// The window as it is on screen.
QImage shown(QWidget *window)
{
    return window->screen()->grabWindow(window->winId()).toImage();
}

// Whether the window, once it has painted, shows what the check looks for.
bool showsSoon(QWidget *window, const std::function<bool(const QImage &)> &check)
{
    return QTest::qWaitFor([&] { return check(shown(window)); }, 3000);
}

// The runs of pixel rows inside the rectangle that hold dark ink (text), as
// [top, bottom] pairs from the top.
QList<std::pair<int, int>> inkBands(const QImage &image, const QRect &rect)
{
    QList<std::pair<int, int>> bands;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        bool ink = false;
        for (int x = rect.left(); x <= rect.right() && !ink; ++x)
            ink = QColor(image.pixel(x, y)).lightness() < 110;
        if (!ink)
            continue;
        if (!bands.isEmpty() && bands.last().second == y - 1)
            bands.last().second = y;
        else
            bands.append({ y, y });
    }
    return bands;
}

bool isRed(const QColor &colour)
{
    return colour.red() > 200 && colour.green() < 120 && colour.blue() < 120;
}

// Counts Qt's warnings of painting while installed.
class PaintWarnings
{
public:
    PaintWarnings()
    {
        s_count = 0;
        m_previous = qInstallMessageHandler(&PaintWarnings::handle);
    }
    ~PaintWarnings() { qInstallMessageHandler(m_previous); }
    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg && message.contains(QStringLiteral("Painter")))
            ++s_count;
    }

    static inline std::atomic<int> s_count = 0;
    QtMessageHandler m_previous;
};

// The height of a rounded fill as drawn: the run of pixels of the colour at
// `inside`, up and down its column.
int drawnHeightAt(const QImage &image, const QPoint &inside)
{
    const QColor fill = image.pixelColor(inside);
    int top = inside.y();
    int bottom = inside.y();
    while (top > 0 && image.pixelColor(inside.x(), top - 1) == fill)
        --top;
    while (bottom < image.height() - 1 && image.pixelColor(inside.x(), bottom + 1) == fill)
        ++bottom;
    return bottom - top + 1;
}

// Saves n conversations with screenshots, for a sidebar to list.
void saveConversations(int n)
{
    for (int i = 0; i < n; ++i) {
        ChatFixture::saveConversation(ChatFixture::image(i),
            { answer(QStringLiteral("Saved question %1").arg(i), QStringLiteral("An answer")) });
    }
    ChatFixture::startOver();
}

QList<ConversationRowView *> sidebarRows()
{
    QList<ConversationRowView *> rows;
    for (ConversationGroupView *group : ChatFixture::view()->sidebar()->groups())
        rows << group->rows();
    return rows;
}

// Waits for the sidebar's rebuild after a change of the store.
void settle()
{
    QTest::qWait(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

using ChatWindowSightTest = ChatFixture;

// Each line of a message starts a line of its own on screen, a blank line
// included, for the answer's breaks and the user's Shift+Return alike; a
// selection across the lines copies them with their breaks.
TEST_F(ChatWindowSightTest, LineBreaksOfTheMessagesShowAsNewLines)
{
    open({ answer(QStringLiteral("Left half\nright half"),
               QStringLiteral("First line\nSecond line\n\nFourth line")),
        answer(QStringLiteral("Windows breaks"), QStringLiteral("One\r\nTwo")) });
    ChatWindowView *chat = view();
    TranscriptListView *transcript = chat->chatPanel()->transcript();
    ASSERT_EQ(transcript->rows().size(), 4);
    // Where a line's text is drawn, in the window.
    const auto textArea = [chat, transcript](int row) {
        QRect area;
        for (const TextBlock *block : transcript->rows().at(row)->findChildren<TextBlock *>())
            area |= QRect(block->mapTo(chat, QPoint()), block->size());
        return area;
    };
    const int lineHeight = QFontMetrics(transcript->rows().at(0)->textBlock()->font()).height();

    const struct
    {
        int row;
        int lines;
    } cases[] = { { 0, 2 }, { 1, 3 }, { 3, 2 } };
    for (const auto &lineCase : cases) {
        SCOPED_TRACE(lineCase.row);
        const QRect area = textArea(lineCase.row);
        QList<std::pair<int, int>> bands;
        showsSoon(chat, [&](const QImage &image) {
            bands = inkBands(image, area);
            return bands.size() == lineCase.lines;
        });
        ASSERT_EQ(bands.size(), lineCase.lines);
        for (qsizetype i = 1; i < bands.size(); ++i)
            EXPECT_GT(bands.at(i).first, bands.at(i - 1).second);
        if (lineCase.row == 1) { // the blank line stands between the second and the last
            EXPECT_GT(bands.at(2).first - bands.at(1).second, lineHeight);
        }
    }

    // Dragged from the start of the answer to its end: copied with its breaks.
    TextBlock *block = transcript->rows().at(1)->textBlock();
    QTest::mousePress(block, Qt::LeftButton, {}, QPoint(1, 2));
    QTest::mouseMove(block, QPoint(block->width() - 2, block->height() - 2));
    QTest::mouseRelease(block, Qt::LeftButton, {}, QPoint(block->width() - 2, block->height() - 2));
    QTest::keyClick(block, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("First line\nSecond line\n\nFourth line"));
}

// An answer longer than one block of text (here 40 lines of 100 characters,
// two blocks) shows exactly its own lines, evenly spaced also where one
// block ends and the next begins; a drag from the first block into the
// second copies the lines on both sides.
TEST_F(ChatWindowSightTest, ALongAnswerShowsExactlyItsLinesAndADragAcrossItsBlocksCopiesThem)
{
    // Letters that sit on the line, none below it: the bottom of each band
    // of ink is a line's base line.
    QStringList lines;
    for (int line = 1; line <= 40; ++line)
        lines.append(QStringLiteral("Line %1 ").arg(line, 2, 10, QLatin1Char('0'))
            + QStringLiteral("text ").repeated(18).trimmed());
    const QString content = lines.join(u'\n');
    open({ answer(QStringLiteral("Forty lines"), content) });
    ChatWindowView *chat = view();
    TranscriptListView *transcript = chat->chatPanel()->transcript();
    ASSERT_EQ(transcript->rows().size(), 2);
    VerbatimText *text = transcript->rows().at(1)->text();
    ASSERT_EQ(text->pieces().size(), 2);
    const QList<TextBlock *> blocks = text->blocks();
    ASSERT_EQ(blocks.size(), 2);

    // Where the blocks meet, in the middle of the view.
    auto *scroll = qobject_cast<QScrollArea *>(transcript->parentWidget()->parentWidget());
    ASSERT_TRUE(scroll);
    scroll->verticalScrollBar()->setValue(
        blocks[1]->mapTo(scroll->widget(), QPoint()).y() - scroll->viewport()->height() / 2);
    settle();
    const QRect area
        = QRect(text->mapTo(chat, QPoint()), text->size())
              .intersected(QRect(scroll->viewport()->mapTo(chat, QPoint()), scroll->viewport()->size()));
    ASSERT_GT(area.height(), 200);
    ASSERT_TRUE(
        QRect(blocks[1]->mapTo(chat, QPoint()), QSize(1, 1)).intersects(area.adjusted(0, 40, 0, -40)));
    QList<std::pair<int, int>> bands;
    ASSERT_TRUE(showsSoon(chat, [&](const QImage &image) {
        bands = inkBands(image, area.adjusted(0, 2, 0, -2));
        return bands.size() >= 8;
    }));
    // Whole lines only: the first and last bands may be cut by the edges.
    bands = bands.mid(1, bands.size() - 2);
    const int pitch = bands.at(1).second - bands.at(0).second;
    EXPECT_GT(pitch, 15);
    for (qsizetype i = 1; i < bands.size(); ++i)
        EXPECT_NEAR(bands.at(i).second - bands.at(i - 1).second, pitch, 1) << i;

    // From the start of line 19 to the end of line 22, the second block's
    // second line.
    const auto pointAt = [&](TextBlock *block, qsizetype position, bool after) {
        const QRectF character = block->laidOutText().characterRect(position);
        const QPoint inBlock = block->contentsRect().topLeft()
            + QPoint(int(after ? character.right() - 1 : character.left() + 1), int(character.center().y()));
        return blocks[0]->mapFrom(text, block->mapTo(text, inBlock));
    };
    const qsizetype line19 = content.indexOf(lines[18]);
    const qsizetype line22End = content.indexOf(lines[21]) + lines[21].size() - text->pieceStart(1);
    const QPoint from = pointAt(blocks[0], line19, false);
    const QPoint to = pointAt(blocks[1], line22End - 1, true);
    QTest::mousePress(blocks[0], Qt::LeftButton, {}, from);
    QTest::mouseMove(blocks[0], to);
    QTest::mouseRelease(blocks[0], Qt::LeftButton, {}, to);
    QTest::keyClick(blocks[0], Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), lines.mid(18, 4).join(u'\n').toStdString());
}

// Each line of a message reads in its own direction: after an Arabic line,
// an English one starts on the left and its full stop stands at its end;
// after an English line, an Arabic one starts on the right with its full
// stop at its (left) end.
TEST_F(ChatWindowSightTest, EachLineOfAMessageTakesItsOwnDirection)
{
    open({ answer(QStringLiteral("Arabic first"), QStringLiteral("عربي.\nEnglish.")),
        answer(QStringLiteral("Arabic first, no stop"), QStringLiteral("عربي.\nEnglish")),
        answer(QStringLiteral("English first"), QStringLiteral("English.\nعربي.")),
        answer(QStringLiteral("English first, no stop"), QStringLiteral("English.\nعربي")) });
    ChatWindowView *chat = view();
    TranscriptListView *transcript = chat->chatPanel()->transcript();
    ASSERT_EQ(transcript->rows().size(), 8);
    // The columns of dark ink of a row's second line, in the text's own
    // coordinates: [first, last].
    const auto secondLineInk = [&](const QImage &image, int row) {
        VerbatimText *text = transcript->rows().at(row)->text();
        TextBlock *block = text->blocks().value(0);
        const QRectF line = block->laidOutText().characterRect(text->text().indexOf(u'\n') + 1);
        const QRect area(
            block->mapTo(chat, QPoint(0, int(line.top()))), QSize(block->width(), int(line.height())));
        std::pair<int, int> columns { -1, -1 };
        for (int x = area.left(); x <= area.right(); ++x) {
            for (int y = area.top(); y <= area.bottom(); ++y) {
                if (QColor(image.pixel(x, y)).lightness() < 110) {
                    if (columns.first < 0)
                        columns.first = x - area.left();
                    columns.second = x - area.left();
                    break;
                }
            }
        }
        return columns;
    };
    // Each pair in view in turn: the transcript, taller than the window,
    // scrolls.
    auto *scroll = qobject_cast<QScrollArea *>(transcript->parentWidget()->parentWidget());
    ASSERT_TRUE(scroll);
    const auto pairShown = [&](int first, int second) {
        scroll->ensureWidgetVisible(transcript->rows().at(first), 0, 0);
        scroll->ensureWidgetVisible(transcript->rows().at(second), 0, 0);
        settle();
        std::pair<std::pair<int, int>, std::pair<int, int>> pair;
        EXPECT_TRUE(showsSoon(chat, [&](const QImage &image) {
            pair = { secondLineInk(image, first), secondLineInk(image, second) };
            return pair.first.first >= 0 && pair.second.first >= 0;
        }));
        return pair;
    };
    const int width = transcript->rows().at(1)->text()->width();
    const auto [english, englishNoStop] = pairShown(1, 3);
    EXPECT_LT(english.first, 4);
    EXPECT_EQ(english.first, englishNoStop.first);
    EXPECT_GT(english.second, englishNoStop.second);
    const auto [arabic, arabicNoStop] = pairShown(5, 7);
    EXPECT_GT(arabic.second, width - 5);
    EXPECT_EQ(arabic.second, arabicNoStop.second);
    EXPECT_LT(arabic.first, arabicNoStop.first);
}

// The pointer over a row shows its red trash button where a click deletes,
// and nothing complains of painting.
TEST_F(ChatWindowSightTest, TheTrashButtonShowsOnTheRowUnderThePointer)
{
    saveConversations(3);
    open();
    caseObjects().conversationManager().toggleSidebar();
    settle();
    ChatWindowView *chat = view();
    ASSERT_GE(sidebarRows().size(), 3);
    ConversationRowView *row = sidebarRows().at(1);

    // As a user sees it: the button fades in over a few frames.
    AnimatedValue::setFinishAtOnce(false);
    PaintWarnings warnings;
    QTest::mouseMove(row, QPoint(row->width() / 2, row->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([row] { return row->isHovering(); }, 3000));
    ASSERT_NE(row->deleteButton(), nullptr);
    const QPoint button = row->deleteButton()->mapTo(chat, row->deleteButton()->rect().center());
    EXPECT_TRUE(showsSoon(
        chat, [&](const QImage &image) { return isRed(image.pixelColor(button + QPoint(-8, 0))); }));
    EXPECT_EQ(warnings.count(), 0);
}

// Opened with the sidebar already out, the sidebar reaches the window's
// bottom: its empty list looks the same all the way down.
TEST_F(ChatWindowSightTest, TheSidebarOpenedExpandedIsAsTallAsTheWindow)
{
    ConversationManager &store = caseObjects().conversationManager();
    for (const Conversation &conversation : QList<Conversation>(store.conversations()))
        store.deleteConversation(conversation);
    store.toggleSidebar();
    open();
    ChatWindowView *chat = view();
    EXPECT_EQ(chat->sidebar()->height(), chat->height());
    QWidget *list = chat->sidebar()->scrollArea()->viewport();
    const QPoint high = list->mapTo(chat, QPoint(40, list->height() / 2));
    const QPoint low(high.x(), chat->height() - 4);
    ASSERT_GT(low.y() - high.y(), 60);
    EXPECT_TRUE(showsSoon(
        chat, [&](const QImage &image) { return image.pixelColor(high) == image.pixelColor(low); }));
}

// A row deleted under the pointer leaves the list where it was: the row that
// followed it takes its place.
TEST_F(ChatWindowSightTest, DeletingARowKeepsTheListsPlace)
{
    saveConversations(30);
    open();
    caseObjects().conversationManager().toggleSidebar();
    settle();
    QScrollBar *bar = view()->sidebar()->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 400);
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();
    QWidget *viewport = view()->sidebar()->scrollArea()->viewport();
    const QPoint pointer(viewport->width() / 2, viewport->height() / 2);

    const auto rowAtPointer = [&]() -> ConversationRowView * {
        for (ConversationRowView *row : sidebarRows())
            if (QRect(row->mapTo(viewport, QPoint()), row->size()).contains(pointer))
                return row;
        return nullptr;
    };
    ConversationRowView *row = rowAtPointer();
    ASSERT_NE(row, nullptr);
    const QList<ConversationRowView *> before = sidebarRows();
    const QUuid next = before.at(before.indexOf(row) + 1)->conversation().id();
    QTest::mouseMove(row, row->mapFrom(viewport, pointer));
    ASSERT_TRUE(QTest::qWaitFor([row] { return row->isHovering(); }, 3000));
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton, {}, row->deleteButton()->rect().center());
    settle();

    EXPECT_EQ(bar->value(), place);
    ConversationRowView *now = rowAtPointer();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->conversation().id(), next);
}

// A pasted text many lines long grows the input, and its pill on screen, to
// four lines; once it is sent, both are one line high again, also when one
// paragraph follows two (the document then announces no change of its size).
TEST_F(ChatWindowSightTest, TheInputIsOneLineHighAgainAfterALongPasteIsSent)
{
    service.setDefault("POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("ok")));
    open();
    ChatWindowView *chat = view();
    QWidget *pill = input()->parentWidget();
    // Inside the pill's padding, left of the text, half-way down.
    const auto pillHeight = [&](const QImage &image) {
        return drawnHeightAt(image, pill->mapTo(chat, QPoint(8, pill->height() / 2)));
    };
    const int oneLine = input()->height();
    int drawnOneLine = 0;
    ASSERT_TRUE(showsSoon(chat, [&](const QImage &image) {
        drawnOneLine = pillHeight(image);
        return drawnOneLine >= oneLine;
    }));
    QString paragraph;
    while (paragraph.size() < 900)
        paragraph += QStringLiteral("A long pasted paragraph that wraps over many lines. ");
    const QString twoParagraphs = paragraph + u'\n' + paragraph;
    for (const QString &paste : { paragraph, twoParagraphs, paragraph, twoParagraphs, paragraph }) {
        SCOPED_TRACE(paste.size());
        QGuiApplication::clipboard()->setText(paste);
        input()->setFocus();
        QTest::keyClick(input(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(input()->visibleLines(), 4);
        EXPECT_TRUE(showsSoon(
            chat, [&](const QImage &image) { return pillHeight(image) > drawnOneLine + 2 * oneLine; }));
        QTest::keyClick(input(), Qt::Key_Return);
        ASSERT_TRUE(waitForAnswer());
        QCoreApplication::processEvents();
        EXPECT_TRUE(input()->toPlainText().isEmpty());
        EXPECT_EQ(input()->visibleLines(), 1);
        int drawn = 0;
        EXPECT_TRUE(showsSoon(chat,
            [&](const QImage &image) {
                drawn = pillHeight(image);
                return drawn == drawnOneLine;
            }))
            << drawn << " drawn, " << drawnOneLine << " at first";
    }
}
