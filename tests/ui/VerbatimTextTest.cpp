#include "ui/markup/VerbatimText.h"

#include "ui/Fonts.h"
#include "ui/markup/TextBlock.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A message of 40 lines of 100 characters: two blocks, cut between the
// 20th line and the 21st.
QString fortyLines()
{
    QStringList lines;
    for (int line = 1; line <= 40; ++line) {
        lines.append(QStringLiteral("Line %1 of a message of forty lines ").arg(line, 2, 10, QLatin1Char('0'))
            + QString(63, u'.'));
    }
    return lines.join(u'\n');
}

// The text in a window of its own at that width, as tall as it asks.
class Shown
{
public:
    Shown(const QString &text, int width)
    {
        m_window.setAttribute(Qt::WA_DontShowOnScreen);
        view = new VerbatimText(&m_window);
        view->setFont(Fonts::system(15));
        view->setLineSpacing(3);
        view->setTextSelectable(true);
        view->setText(text);
        view->resize(width, view->heightForWidth(width));
        m_window.resize(view->size());
        m_window.show();
        QCoreApplication::processEvents();
    }

    // The view drawn on white.
    QImage picture() const
    {
        QImage image(view->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        view->render(&image);
        return image;
    }

    VerbatimText *view;

private:
    QWidget m_window;
};

// The runs of pixel rows that hold dark ink, as [top, bottom] pairs.
QList<std::pair<int, int>> inkBands(const QImage &image)
{
    QList<std::pair<int, int>> bands;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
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

void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &point, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, point, widget->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// A text far longer than one block shows its first blocks at once and makes
// the others as they are scrolled to; those out of view are measured between
// events, in the view's font and line spacing with their line breaks, to the
// very height that the blocks take once made.
TEST(VerbatimTextTest, BlocksOutOfViewAreMeasuredAsTheyWillShow)
{
    QString text;
    for (int line = 0; text.size() < 700'000; ++line)
        text += line % 7 == 6 ? QStringLiteral("\n")
                              : QStringLiteral("Line %1 of a long text, long enough to wrap once or twice at "
                                               "the width of the view that shows it.\n")
                                    .arg(line);
    QScrollArea area;
    area.setAttribute(Qt::WA_DontShowOnScreen);
    area.setWidgetResizable(true);
    area.resize(420, 300);
    auto *view = new VerbatimText;
    view->setFont(Fonts::system(15));
    view->setLineSpacing(3);
    area.setWidget(view);
    area.show();
    view->setText(text);
    QCoreApplication::processEvents();

    const qsizetype pieces = view->pieces().size();
    ASSERT_GT(pieces, 80);
    EXPECT_LT(view->blocks().size(), pieces / 2);
    // Cut at line ends: each block ends where a line of the text ends, and
    // the next begins after the break.
    for (int i = 0; i + 1 < view->pieces().size(); ++i) {
        const qsizetype end = view->pieceStart(i) + view->pieces().at(i).element.text.size();
        EXPECT_EQ(text.at(end), u'\n') << i;
        EXPECT_EQ(view->pieceStart(i + 1), end + 1) << i;
    }

    // Each block as tall as its lines, and the line spacing between two.
    const int width = view->width();
    int expected = 3 * int(pieces - 1);
    for (const MarkdownPiece &piece : view->pieces()) {
        TextBlock block(piece.element.text);
        block.setFont(view->font());
        block.setLineSpacing(3);
        expected += block.heightForWidth(width);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->height() == expected; }, 60000))
        << view->height() << " for " << expected;

    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const QList<TextBlock *> blocks = view->blocks();
    ASSERT_FALSE(blocks.isEmpty());
    EXPECT_EQ(blocks.last()->plainText(), view->pieces().last().element.text);
    EXPECT_EQ(blocks.last()->mapTo(view, QPoint()).y() + blocks.last()->height(), view->height());
}

// A message longer than a block shows exactly its own lines: 40 lines drawn
// evenly, with no empty line where one block ends and the next begins.
TEST(VerbatimTextTest, ALongMessageShowsExactlyItsOwnLines)
{
    const Shown shown(fortyLines(), 1200);
    ASSERT_EQ(shown.view->pieces().size(), 2);
    ASSERT_EQ(shown.view->blocks().size(), 2);
    const QList<std::pair<int, int>> bands = inkBands(shown.picture());
    ASSERT_EQ(bands.size(), 40);
    const int pitch = bands[1].first - bands[0].first;
    EXPECT_GT(pitch, 15);
    for (qsizetype i = 1; i < bands.size(); ++i)
        EXPECT_NEAR(bands[i].first - bands[i - 1].first, pitch, 1) << "line " << i + 1;
    // A text that ends with a line break shows the empty line after it.
    const Shown endsWithBreak(QStringLiteral("one\ntwo\n"), 400);
    const Shown twoLines(QStringLiteral("one\ntwo"), 400);
    EXPECT_GT(endsWithBreak.view->height(), twoLines.view->height());
}

// One selection runs over the whole message: dragged from a line of the
// first block into the second, it shows in both, and Ctrl+C copies the
// text it covers, the break between the blocks included.
TEST(VerbatimTextTest, ADragAcrossItsBlocksSelectsAndCopiesBothSides)
{
    const QString text = fortyLines();
    Shown shown(text, 1200);
    const QList<TextBlock *> blocks = shown.view->blocks();
    ASSERT_EQ(blocks.size(), 2);
    TextBlock *first = blocks[0];
    TextBlock *second = blocks[1];
    // Twenty lines, three pixels apart.
    const int pitch = (first->height() + 3) / 20;
    // From the start of line 19 to the end of line 22 (the second block's
    // second line), as the pointer goes: every move goes to where it was
    // pressed.
    const QPoint from(0, 18 * pitch + pitch / 2);
    const QPoint to = first->mapFrom(
        shown.view, second->mapTo(shown.view, QPoint(second->width() - 1, pitch + pitch / 2)));
    sendMouse(first, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(first, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(first, QEvent::MouseButtonRelease, to, Qt::NoButton);

    const QStringList lines = text.split(u'\n');
    const QString expected = lines.mid(18, 4).join(u'\n');
    EXPECT_EQ(shown.view->selectedText().toStdString(), expected.toStdString());
    EXPECT_EQ(first->selectedText().toStdString(), lines.mid(18, 2).join(u'\n').toStdString());
    EXPECT_EQ(second->selectedText().toStdString(), lines.mid(20, 2).join(u'\n').toStdString());

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(first, &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected.toStdString());

    // Blocks made anew (here for a new font, as when scrolled away and
    // back) show their part of it.
    shown.view->setFont(Fonts::system(16));
    ASSERT_EQ(shown.view->blocks().at(1)->font().pixelSize(), 16);
    EXPECT_EQ(
        shown.view->blocks().at(1)->selectedText().toStdString(), lines.mid(20, 2).join(u'\n').toStdString());
}
