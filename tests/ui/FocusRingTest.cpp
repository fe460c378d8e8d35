#include "ui/RingContrast.h"

#include "ui/FocusRing.h"
#include "ui/FocusRings.h"
#include "ui/Palette.h"
#include "ui/PlainButton.h"
#include "ui/ToggleSwitch.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A window of the window colour holding a text field and, 20 pixels in from
// its edges, the controls given.
struct Window
{
    explicit Window(const QList<QWidget *> &controls)
    {
        widget.setAutoFillBackground(true);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, Palette::windowBackground());
        widget.setPalette(palette);
        auto *column = new QVBoxLayout(&widget);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);
        column->addWidget(field);
        for (QWidget *control : controls)
            column->addWidget(control, 0, Qt::AlignLeft);
        widget.resize(240, 60 + 50 * int(controls.size()));
        widget.show();
        widget.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
    }

    QImage picture() { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QWidget widget;
    QLineEdit *field = new QLineEdit;
};

PlainButton *button(const QColor &fill)
{
    auto *button = new PlainButton(fill, 8);
    button->setFocusPolicy(Qt::TabFocus);
    button->setFixedSize(80, 30);
    return button;
}

} // namespace

TEST(FocusRingTest, EveryFocusButThePointersShowsExceptInTextFields)
{
    struct Case
    {
        Qt::FocusReason reason;
        bool shownBefore;
        bool shows;
    };
    const Case cases[] = {
        { Qt::TabFocusReason, false, true },
        { Qt::BacktabFocusReason, false, true },
        { Qt::OtherFocusReason, false, true }, // a page or window gives its first control the focus
        { Qt::ShortcutFocusReason, false, true },
        { Qt::MouseFocusReason, true, false },
        { Qt::ActiveWindowFocusReason, true, true }, // back with its window, as it left
        { Qt::ActiveWindowFocusReason, false, false },
        { Qt::PopupFocusReason, false, false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(FocusRings::showsFocus(c.reason, c.shownBefore), c.shows) << c.reason << " " << c.shownBefore;

    QWidget window;
    window.setFocusPolicy(Qt::StrongFocus);
    auto *line = new QLineEdit(&window);
    auto *editable = new QPlainTextEdit(&window);
    auto *readOnly = new QPlainTextEdit(&window);
    readOnly->setReadOnly(true);
    auto *menu = new QComboBox(&window);
    auto *editableMenu = new QComboBox(&window);
    editableMenu->setEditable(true);
    auto *plain = new PlainButton(Qt::transparent, 0, &window);
    plain->setFocusPolicy(Qt::TabFocus);
    auto *child = new QWidget(&window); // a view that holds the focus for a moment
    child->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget(&window); // a view that is all of its window
    content->setFocusPolicy(Qt::StrongFocus);
    FocusRing::setDrawn(content, false);
    EXPECT_FALSE(FocusRings::drawsRing(content));
    EXPECT_FALSE(FocusRings::drawsRing(child));
    EXPECT_FALSE(FocusRings::drawsRing(&window));
    EXPECT_FALSE(FocusRings::drawsRing(line));
    EXPECT_FALSE(FocusRings::drawsRing(editable));
    EXPECT_FALSE(FocusRings::drawsRing(editableMenu));
    EXPECT_TRUE(FocusRings::drawsRing(readOnly));
    EXPECT_TRUE(FocusRings::drawsRing(menu));
    EXPECT_TRUE(FocusRings::drawsRing(plain));
}

TEST(FocusRingTest, TheRingLiesAroundTheControlOrInsideWhereThereIsNoRoom)
{
    struct Case
    {
        QRect control;
        QRect room;
        QRect ring;
    };
    const Case cases[] = {
        { QRect(20, 20, 80, 30), QRect(0, 0, 200, 100), QRect(16, 16, 88, 38) },
        // Flush with the room's left and bottom edges: cut there.
        { QRect(0, 70, 80, 30), QRect(0, 0, 200, 100), QRect(0, 66, 84, 34) },
        { QRect(0, 0, 200, 100), QRect(0, 0, 200, 100), QRect(0, 0, 200, 100) },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FocusRing::ringGeometry(c.control, c.room), c.ring);
        EXPECT_EQ(FocusRing::fitsIn(c.control, c.room), c.ring.size() == c.control.size() + QSize(8, 8));
    }
}

// A button in the accent colour and a switch that is on, reached by Tab:
// the ring stands out from each and from the window around it; a click
// leaves none, a key brings it back.
TEST(FocusRingTest, TabShowsARingThatStandsOutFromTheControlAndItsSurroundings)
{
    FocusRings rings;
    PlainButton *blue = button(Palette::blue());
    PlainButton *orange = button(Palette::settingsAccent());
    auto *toggle = new ToggleSwitch(Palette::settingsAccent());
    toggle->setChecked(true);
    Window window({ blue, orange, toggle });
    window.field->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(rings.shownRing(), nullptr) << "a text field shows its cursor";

    const QImage before = window.picture();
    for (QWidget *control : std::initializer_list<QWidget *> { blue, orange, toggle }) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(control->hasFocus());
        ASSERT_NE(rings.shownRing(), nullptr);
        EXPECT_EQ(rings.shownRing()->control(), control);
        const RingContrast contrast = RingContrast::at(window.picture(), control->geometry());
        EXPECT_GE(contrast.againstControl, 3) << control->metaObject()->className() << " "
                                              << contrast.ring.name().toStdString() << " on "
                                              << contrast.control.name().toStdString();
        EXPECT_GE(contrast.againstAround, 3) << contrast.around.name().toStdString();
    }
    EXPECT_NE(window.picture(), before);

    // The pointer takes the ring away; the focus stays and a key shows it again.
    QTest::mouseClick(&window.widget, Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_TRUE(toggle->hasFocus());
    EXPECT_EQ(rings.shownRing(), nullptr);
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_FALSE(toggle->isChecked());
    ASSERT_NE(rings.shownRing(), nullptr);

    // A focus the pointer gives shows none.
    blue->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(rings.shownRing(), nullptr);
}

// Where the control's parent has no room around it, the ring goes to an
// ancestor that has; inside a scroll area it stays in the content, cut
// inside the control's edge, so that the viewport clips it with the control.
TEST(FocusRingTest, TheRingFindsRoomOrKeepsInsideTheEdge)
{
    FocusRings rings;
    auto *tight = new QWidget;
    auto *row = new QHBoxLayout(tight);
    row->setContentsMargins(0, 0, 0, 0);
    PlainButton *inTight = button(Palette::blue());
    row->addWidget(inTight);

    auto *area = new QScrollArea;
    area->setFixedSize(150, 60);
    area->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    auto *flush = new PlainButton(Palette::blue(), 8);
    flush->setFocusPolicy(Qt::TabFocus);
    flush->setFixedHeight(30);
    list->addWidget(flush);
    area->setWidget(content);
    Window window({ tight, area });

    inTight->setFocus(Qt::TabFocusReason);
    ASSERT_NE(rings.shownRing(), nullptr);
    EXPECT_EQ(rings.shownRing()->parentWidget(), &window.widget);
    EXPECT_EQ(rings.shownRing()->geometry(),
        QRect(inTight->mapTo(&window.widget, QPoint()), inTight->size()).adjusted(-4, -4, 4, 4));
    // It follows the control as it moves.
    tight->move(tight->pos() + QPoint(10, 0));
    EXPECT_EQ(rings.shownRing()->geometry().left(), inTight->mapTo(&window.widget, QPoint()).x() - 4);

    flush->setFocus(Qt::TabFocusReason);
    ASSERT_NE(rings.shownRing(), nullptr);
    EXPECT_EQ(rings.shownRing()->parentWidget(), content);
    EXPECT_EQ(rings.shownRing()->geometry(), content->rect().intersected(flush->geometry().adjusted(-4, -4, 4, 4)));
    // Inside the edge where it is cut: the ring's colour a pixel or two in.
    const QImage picture = content->grab().toImage();
    const QColor inside = picture.pixelColor(flush->geometry().left() + 2, flush->geometry().center().y());
    EXPECT_GE(Palette::contrastRatio(inside, Palette::blue()), 3) << inside.name().toStdString();
}

// A window that loses the keyboard hides its ring, and shows it again as it
// was when the keyboard comes back.
TEST(FocusRingTest, TheRingComesBackWithItsWindowAsItLeft)
{
    FocusRings rings;
    PlainButton *first = button(Palette::blue());
    Window window({ first });
    first->setFocus(Qt::TabFocusReason);
    ASSERT_NE(rings.shownRing(), nullptr);

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(rings.shownRing(), nullptr);
    window.widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.widget));
    ASSERT_TRUE(first->hasFocus());
    EXPECT_NE(rings.shownRing(), nullptr);

    // Hidden by the pointer before it left: hidden when it comes back.
    QTest::mouseClick(&window.widget, Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_EQ(rings.shownRing(), nullptr);
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window.widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.widget));
    EXPECT_EQ(rings.shownRing(), nullptr);
}
