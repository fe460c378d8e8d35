// The settings window's frame: its categories and sidebar, its header, and
// when it loads and saves.

#include "SettingsTestSupport.h"
#include "platform/AppEvents.h"
#include "settings/AISettingsView.h"
#include "settings/AboutSettingsView.h"
#include "settings/AccountSettingsView.h"
#include "settings/AutomationSettingsView.h"
#include "settings/GeneralSettingsView.h"
#include "settings/ModernSettingsRow.h"
#include "settings/ScreenshotSettingsView.h"
#include "settings/SidebarItem.h"
#include "storage/SettingsKeys.h"
#include "storage/UserDefaults.h"
#include "store/SettingsManager.h"
#include "ui/FocusRing.h"
#include "ui/FocusRings.h"
#include "ui/Palette.h"
#include "ui/RingContrast.h"
#include "ui/ToggleSwitch.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

UserDefaults &defaults()
{
    return UserDefaults::standard();
}

QString shownTitle(const SettingsView &view)
{
    // The header label is looked up by object name anywhere under the view.
    return view.findChild<QLabel *>(QStringLiteral("categoryTitle"))->text();
}

QString shownDescription(const SettingsView &view)
{
    return view.findChild<QLabel *>(QStringLiteral("categoryDescription"))->text();
}

// What each category shows: title, symbol, description and panel.
struct CategoryCase
{
    SettingsCategory category;
    QString title;
    QString icon;
    QString description;
    // Compared by identity with the shown panel's metaObject, so the panel must be exactly this
    // class and not a subclass.
    const QMetaObject *panel;
};

// Listed in sidebar order: TitlesSymbolsAndOrder checks allCases against this order, and the
// keyboard and click tests rely on General being first and AI & Analysis third.
const QList<CategoryCase> categoryCases = {
    { SettingsCategory::general, QStringLiteral("General"), QStringLiteral("gearshape.fill"),
        QStringLiteral("Basic app settings and preferences"), &GeneralSettingsView::staticMetaObject },
    { SettingsCategory::account, QStringLiteral("Account"), QStringLiteral("person.crop.circle.fill"),
        QStringLiteral("Your name and how Pexilo greets you"), &AccountSettingsView::staticMetaObject },
    { SettingsCategory::ai, QStringLiteral("AI & Analysis"), QStringLiteral("brain.head.profile"),
        QStringLiteral("Configure AI models and analysis settings"), &AISettingsView::staticMetaObject },
    { SettingsCategory::screenshots, QStringLiteral("Screenshots"), QStringLiteral("camera.fill"),
        QStringLiteral("Screenshot capture and storage options"), &ScreenshotSettingsView::staticMetaObject },
    { SettingsCategory::automation, QStringLiteral("Automation"), QStringLiteral("wand.and.stars"),
        QStringLiteral("Smart automation and workflow features"), &AutomationSettingsView::staticMetaObject },
    { SettingsCategory::about, QStringLiteral("About"), QStringLiteral("info.circle.fill"),
        QStringLiteral("App information and support"), &AboutSettingsView::staticMetaObject },
};

using SettingsViewTest = SettingsFixture;

} // namespace

TEST(SettingsCategoryTest, TitlesSymbolsAndOrder)
{
    QList<SettingsCategory> expectedOrder;
    for (const CategoryCase &c : categoryCases) {
        expectedOrder.append(c.category);
        EXPECT_EQ(SettingsCategories::title(c.category), c.title);
        EXPECT_EQ(SettingsCategories::icon(c.category), c.icon);
        // Each title maps back to its category through fromTitle, so titles and categories form a
        // one-to-one pair.
        EXPECT_EQ(SettingsCategories::fromTitle(c.title), c.category);
        // Every category must report the same accent colour, not a colour of its own.
        EXPECT_EQ(SettingsCategories::color(c.category), QColor::fromRgbF(0.93f, 0.4f, 0.14f));
    }
    EXPECT_EQ(SettingsCategories::allCases(), expectedOrder);

    // fromTitle matches only the exact title: a different case, a leading or trailing space, a
    // partial title or the empty string all give nullopt.
    for (const QString &other : { QStringLiteral("general"), QStringLiteral("AI & analysis"),
             QStringLiteral("ai"), QStringLiteral(" General"), QStringLiteral("About "), QString() }) {
        SCOPED_TRACE(other.toStdString());
        EXPECT_EQ(SettingsCategories::fromTitle(other), std::nullopt);
    }
}

TEST_F(SettingsViewTest, EveryItemSwitchesHeaderAndPanelAtOnce)
{
    SettingsView &view = openWindow();
    ASSERT_EQ(view.sidebarItems().size(), categoryCases.size());
    // Back to front, so that every switch goes somewhere new.
    for (auto c = categoryCases.crbegin(); c != categoryCases.crend(); ++c) {
        SCOPED_TRACE(c->title.toStdString());
        select(c->category);
        EXPECT_EQ(view.selectedCategory(), c->category);
        EXPECT_EQ(shownTitle(view), c->title);
        EXPECT_EQ(shownDescription(view), c->description);
        // Comparing meta-objects checks the exact class of the panel now shown.
        EXPECT_EQ(view.currentPanel()->metaObject(), c->panel);
        EXPECT_TRUE(view.currentPanel()->isVisible());
        // Exactly one item reports itself selected, and it is the chosen one.
        for (SidebarItem *item : view.sidebarItems())
            EXPECT_EQ(item->isSelected(), item->category() == c->category);
    }

    // The item already selected changes nothing.
    SettingsPanel *panel = view.currentPanel();
    // After the reverse walk General is already selected, so clicking it again must keep the very
    // same panel object rather than build a new one.
    select(SettingsCategory::general);
    EXPECT_EQ(view.currentPanel(), panel);
    EXPECT_EQ(view.selectedCategory(), SettingsCategory::general);
}

TEST_F(SettingsViewTest, EveryWindowOpensOnGeneral)
{
    SettingsView &first = openWindow();
    EXPECT_EQ(first.selectedCategory(), SettingsCategory::general);
    EXPECT_EQ(shownTitle(first), QStringLiteral("General"));
    EXPECT_TRUE(first.sidebarItems().first()->isSelected());
    select(SettingsCategory::automation);
    closeWindow();

    // openWindow builds a new view, so this checks that the first window's Automation choice is
    // not carried over to the next.
    SettingsView &second = openWindow();
    EXPECT_EQ(second.selectedCategory(), SettingsCategory::general);
    EXPECT_EQ(shownTitle(second), QStringLiteral("General"));
    EXPECT_EQ(second.currentPanel()->metaObject(), &GeneralSettingsView::staticMetaObject);
    EXPECT_TRUE(second.sidebarItems().first()->isSelected());
}

TEST_F(SettingsViewTest, TheSelectedItemIsWhiteOnTheAccentAndTheOthersAccentOnNothing)
{
    SettingsView &view = openWindow();
    const QColor accent = Palette::settingsAccent();
    // Samples one grabbed item in three places: fill colour, symbol pixels and title pixels.
    const auto look = [&](SidebarItem *item) {
        QImage picture = item->grab().toImage();
        // The symbol's middle column, the title's band, and a corner of the fill.
        struct
        {
            QColor fill;
            bool iconAccent = false, iconWhite = false, titleWhite = false, titleDark = false;
        } seen;
        // x = 8 at mid-height is taken as lying in the item's fill, left of the symbol.
        seen.fill = picture.pixelColor(8, picture.height() / 2);
        for (int y = 0; y < picture.height(); ++y) {
            // Columns 16 to 35 are treated as the symbol and 48 to 89 as the title; exact rgb
            // equality only picks up solid pixels, so antialiased edges never count as a match.
            for (int x = 16; x < 36; ++x) {
                const QColor c = picture.pixelColor(x, y);
                seen.iconWhite |= c.rgb() == QColor(Qt::white).rgb();
                seen.iconAccent |= c.rgb() == accent.rgb();
            }
            for (int x = 48; x < 90; ++x) {
                const QColor c = picture.pixelColor(x, y);
                seen.titleWhite |= c.rgb() == QColor(Qt::white).rgb();
                // Dark means mostly opaque with a lightness under 80 of 255. White text on the
                // accent should never produce such a pixel, but dark text on the background
                // should.
                seen.titleDark |= c.alpha() > 128 && c.lightness() < 80;
            }
        }
        return seen;
    };

    const auto selected = look(view.sidebarItems().at(0));
    EXPECT_EQ(selected.fill.rgb(), accent.rgb());
    EXPECT_TRUE(selected.iconWhite);
    EXPECT_TRUE(selected.titleWhite);
    EXPECT_FALSE(selected.titleDark);

    const auto other = look(view.sidebarItems().at(1));
    // An unselected item paints no fill of its own, so the window background is what shows at the
    // sample point.
    EXPECT_EQ(other.fill.rgb(), Palette::windowBackground().rgb()) << "the sidebar shows through";
    EXPECT_TRUE(other.iconAccent);
    EXPECT_FALSE(other.iconWhite);
    EXPECT_TRUE(other.titleDark);
    EXPECT_FALSE(other.titleWhite);
}

TEST_F(SettingsViewTest, ARowWithoutSubtitleShowsItsTitleAlone)
{
    // Rows are built on their own, with no window. Each row gets an empty control so that only the
    // row's own labels are collected.
    ModernSettingsRow plain(QStringLiteral("Name"), std::nullopt, new QWidget);
    ModernSettingsRow full(QStringLiteral("Name"), QStringLiteral("Used to personalize"), new QWidget);
    const auto texts = [](const QWidget &row) {
        QStringList shown;
        for (const QLabel *label : row.findChildren<QLabel *>())
            shown.append(label->text());
        return shown;
    };
    EXPECT_EQ(texts(plain), QStringList { QStringLiteral("Name") });
    EXPECT_EQ(texts(full), QStringList({ QStringLiteral("Name"), QStringLiteral("Used to personalize") }));
    // Leaving out the subtitle label makes the row's preferred height smaller.
    EXPECT_LT(plain.sizeHint().height(), full.sizeHint().height());
}

TEST_F(SettingsViewTest, EveryTextIsInTheSystemFont)
{
    const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    SettingsView &view = openWindow();
    for (const CategoryCase &c : categoryCases) {
        select(c.category);
        // Checks every descendant widget of the view after each category switch, so the widgets of
        // every panel get checked.
        for (const QWidget *widget : view.findChildren<QWidget *>()) {
            const QString family = widget->font().family();
            // Only a widget whose object name is keyboardShortcut may use the fixed-pitch family;
            // every other widget must use the general system family.
            EXPECT_TRUE(family == system || (family == fixed && widget->objectName() == "keyboardShortcut"))
                << widget->metaObject()->className() << " in " << c.title.toStdString() << " uses "
                << family.toStdString();
        }
    }
}

TEST_F(SettingsViewTest, LoadsWhenShownKeepsEditsAcrossCategoriesAndSavesOnceWhenClosed)
{
    QSignalSpy saved(&AppEvents::instance(), &AppEvents::settingsSaved);
    SettingsView &view = openWindow();
    // Closing a freshly opened window saves once, even with nothing edited.
    closeWindow();
    ASSERT_EQ(saved.count(), 1);

    // Stored after the view was made: the next showing loads it.
    defaults().setString(SettingsKeys::userName.name, QStringLiteral("Ada"));
    window().show();
    select(SettingsCategory::account);
    QLineEdit *name = control<QLineEdit>(QStringLiteral("Name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Ada"));

    // selectAll first, so that the typed text replaces "Ada" instead of being appended to it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Grace"));
    // Switching away and back checks that an edit typed into one panel survives a category change,
    // and that a toggle in another panel is kept too.
    select(SettingsCategory::general);
    QTest::mouseClick(control<ToggleSwitch>(QStringLiteral("Show Keyboard Shortcuts")), Qt::LeftButton);
    select(SettingsCategory::account);
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("Name"))->text(), QStringLiteral("Grace"));
    // The in-memory settings already hold the toggle's new value, while the stored defaults below
    // still hold the old ones.
    EXPECT_TRUE(view.settings().showKeyboardShortcuts());
    // Nothing reaches the defaults while the window is open.
    EXPECT_EQ(defaults().stringForKey(SettingsKeys::userName.name), QStringLiteral("Ada"));
    EXPECT_FALSE(defaults().boolForKey(SettingsKeys::showKeyboardShortcuts.name));
    EXPECT_EQ(saved.count(), 1);

    closeWindow();
    // Closing writes both pending edits at once and emits a single settingsSaved signal.
    EXPECT_EQ(saved.count(), 2);
    EXPECT_EQ(defaults().stringForKey(SettingsKeys::userName.name), QStringLiteral("Grace"));
    EXPECT_TRUE(defaults().boolForKey(SettingsKeys::showKeyboardShortcuts.name));

    // Replaced or let go after closing: no second save.
    openWindow();
    EXPECT_EQ(saved.count(), 2);
}

TEST_F(SettingsViewTest, QuittingWithTheWindowOpenSavesOnce)
{
    QSignalSpy saved(&AppEvents::instance(), &AppEvents::settingsSaved);
    openWindow();
    select(SettingsCategory::account);
    // Typing and quitting are queued into the event loop, so the save comes from the application
    // quitting rather than from a close call in the test.
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(control<QLineEdit>(QStringLiteral("Name")), QStringLiteral("Lin"));
        QCoreApplication::quit();
    });
    QApplication::exec();

    // exec has returned after exactly one save, and the typed name is already stored.
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(defaults().stringForKey(SettingsKeys::userName.name), QStringLiteral("Lin"));
    // The window that goes away afterwards saves nothing more.
    closeWindow();
    EXPECT_EQ(saved.count(), 1);
}

TEST_F(SettingsViewTest, AViewDeletedOnScreenSavesWhatItHeld)
{
    openWindow();
    select(SettingsCategory::account);
    // The defaults were cleared in SetUp, so the field starts empty and holds just "Kay" after
    // typing.
    QTest::keyClicks(control<QLineEdit>(QStringLiteral("Name")), QStringLiteral("Kay"));
    // window() gives a reference; deleting its address destroys the shown window without any close
    // call, so the save must come from destruction alone.
    delete &window();
    EXPECT_EQ(defaults().stringForKey(SettingsKeys::userName.name), QStringLiteral("Kay"));
}

namespace {

// What has the keyboard focus, as a user would name it: a sidebar item by
// its title, a panel's control by its row's title.
QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("(nothing)");
    // Walks up from the focused widget, so an edit or switch inside a row is named after the row;
    // the nearest SidebarItem or row ancestor wins.
    for (QWidget *widget = focus; widget; widget = widget->parentWidget()) {
        if (auto *item = qobject_cast<SidebarItem *>(widget))
            return QStringLiteral("item ") + item->text();
        if (auto *row = qobject_cast<ModernSettingsRow *>(widget))
            return QStringLiteral("row ") + row->title();
    }
    // With no such ancestor, the class name is returned so that an unexpected stop still reads
    // clearly in a failure message.
    return QString::fromLatin1(focus->metaObject()->className());
}

// The list as one line, so that a difference reads plainly.
std::string joined(const QStringList &names)
{
    return names.join(QStringLiteral(", ")).toStdString();
}

QStringList tabStops(int count)
{
    // Presses Tab on whichever widget has focus at each step and records where the focus lands, so
    // the list starts with the stop after the current one.
    QStringList stops;
    for (int n = 0; n < count; ++n) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops.append(focusName());
    }
    return stops;
}

} // namespace

// A user without a mouse reaches every category and every control with Tab,
// and chooses a category with Space or Return.
TEST_F(SettingsViewTest, TheKeyboardAloneReachesEveryCategoryAndControl)
{
    SettingsView &view = openWindow();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    // Starting from the last item, About, the first Tab leaves the sidebar and enters the General
    // panel's controls.
    view.sidebarItems().last()->setFocus(Qt::OtherFocusReason);

    // Ten stops: the three General rows, the six items, then the first row again, which shows that
    // the tab chain wraps around.
    EXPECT_EQ(joined(tabStops(10)),
        joined({ QStringLiteral("row Launch at Login"), QStringLiteral("row Keyboard Shortcut"),
            QStringLiteral("row Show Keyboard Shortcuts"), QStringLiteral("item General"),
            QStringLiteral("item Account"), QStringLiteral("item AI & Analysis"),
            QStringLiteral("item Screenshots"), QStringLiteral("item Automation"),
            QStringLiteral("item About"), QStringLiteral("row Launch at Login") }));

    // Back to "AI & Analysis"; Space chooses it and the focus stays on it.
    view.sidebarItems().first()->setFocus(Qt::OtherFocusReason);
    // From General, two Tabs reach AI & Analysis.
    EXPECT_EQ(joined(tabStops(2)),
        joined({ QStringLiteral("item Account"), QStringLiteral("item AI & Analysis") }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(view.selectedCategory(), SettingsCategory::ai);
    EXPECT_EQ(focusName().toStdString(), "item AI & Analysis");

    // On through the other items to the panel's key field.
    EXPECT_EQ(joined(tabStops(5).mid(3)),
        joined({ QStringLiteral("row Preferred AI Model"), QStringLiteral("row OpenAI API Key") }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("sk-typed"));
    // Typed text reaches the settings object at once, before any save.
    EXPECT_EQ(view.settings().apiKey(), QStringLiteral("sk-typed"));

    // Return on an item chooses it as well; the focus that was in the panel
    // going away stays in the sidebar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // Two Backtabs from the key field pass Preferred AI Model and land on the last sidebar item.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(focusName().toStdString(), "item About");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // QTRY_COMPARE polls until the choice made with Return has taken effect.
    QTRY_COMPARE(view.selectedCategory(), SettingsCategory::about);

    view.sidebarItems().at(1)->setFocus(Qt::OtherFocusReason);
    // Five Tabs from Account pass the four later items, so the fifth stop is the About panel's
    // first focusable row.
    EXPECT_EQ(tabStops(5).last().toStdString(), "row Support");
    select(SettingsCategory::general);
    // Selecting with a mouse click leaves the focus on the clicked item.
    EXPECT_EQ(focusName().toStdString(), "item General");
}

// Opened, the window shows its first focus, on "General"; the ring stands
// out from the selected item's accent fill, and from a switch that is on,
// as from the window around them.
TEST_F(SettingsViewTest, TheFirstFocusShowsAndTheRingsStandOutFromTheAccent)
{
    FocusRings rings;
    SettingsView &view = openWindow();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    ASSERT_EQ(focusName().toStdString(), "item General");
    ASSERT_NE(rings.shownRing(), nullptr);
    // Grabs the whole window, converted to 32-bit RGB, and measures inside the control's rectangle
    // mapped into window coordinates, so the ring drawn just outside the control is part of the
    // image.
    const auto contrastAround = [this](QWidget *control) {
        return RingContrast::at(window().grab().toImage().convertToFormat(QImage::Format_RGB32),
            QRect(control->mapTo(&window(), QPoint()), control->size()));
    };
    const RingContrast item = contrastAround(view.sidebarItems().first());
    EXPECT_EQ(item.control.rgb(), Palette::settingsAccent().rgb()) << "measured beside the selected fill";
    // A ratio of at least 3 is required both against the control's colour and against the colour
    // around it.
    EXPECT_GE(item.againstControl, 3) << item.ring.name().toStdString();
    EXPECT_GE(item.againstAround, 3) << item.around.name().toStdString();

    // On to the first switch; Space turns it on.
    auto *toggle = control<ToggleSwitch>(QStringLiteral("Launch at Login"));
    ASSERT_NE(toggle, nullptr);
    // Tabs at most ten times until the switch has focus, so the check does not depend on the exact
    // number of stops before it.
    for (int stop = 0; stop < 10 && QApplication::focusWidget() != toggle; ++stop)
        tabStops(1);
    ASSERT_EQ(QApplication::focusWidget(), toggle);
    QTest::keyClick(toggle, Qt::Key_Space);
    ASSERT_TRUE(toggle->isChecked());
    // Waits up to five seconds for the knob to reach position 1, so the grab shows the fully-on
    // track and not a frame of the animation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggle->knobPosition() == 1; }, 5000));
    ASSERT_NE(rings.shownRing(), nullptr);
    EXPECT_EQ(rings.shownRing()->control(), toggle);
    const RingContrast on = contrastAround(toggle);
    EXPECT_EQ(on.control.rgb(), Palette::settingsAccent().rgb()) << "measured beside the track's fill";
    EXPECT_GE(on.againstControl, 3) << on.ring.name().toStdString();
    EXPECT_GE(on.againstAround, 3) << on.around.name().toStdString();
}

// Clicks on what takes no input (a row's text, the pane around the rows, the
// sidebar's empty part, the item already chosen) leave the keyboard in the
// field being typed into.
TEST_F(SettingsViewTest, AClickOnAnEmptyPlaceKeepsTheFocusWhereItIs)
{
    SettingsView &view = openWindow();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    select(SettingsCategory::ai);
    QLineEdit *key = control<QLineEdit>(QStringLiteral("OpenAI API Key"));
    ASSERT_NE(key, nullptr);
    // A real click gives the field focus the way a user would.
    QTest::mouseClick(key, Qt::LeftButton);
    ASSERT_TRUE(key->hasFocus());

    ModernSettingsRow *row = this->row(QStringLiteral("OpenAI API Key"));
    SidebarItem *chosen = view.sidebarItems().at(2);
    // Four places: the row's left side at mid-height, 10 px in from the bottom-left of the panel's
    // container, the same for the sidebar's container, and the centre of the already-selected AI
    // item.
    const QList<std::pair<QWidget *, QPoint>> places = {
        { row, QPoint(10, row->height() / 2) },
        { view.currentPanel()->parentWidget(),
            QPoint(10, view.currentPanel()->parentWidget()->height() - 10) },
        { view.sidebarItems().last()->parentWidget(),
            QPoint(10, view.sidebarItems().last()->parentWidget()->height() - 10) },
        { chosen, chosen->rect().center() },
    };
    for (const auto &[widget, point] : places) {
        SCOPED_TRACE(widget->metaObject()->className());
        QTest::mouseClick(widget, Qt::LeftButton, {}, point);
        EXPECT_TRUE(key->hasFocus()) << "the focus went to " << focusName().toStdString();
        // One "x" typed after each click proves that keys still reach the field; four places give
        // "xxxx".
        QTest::keyClicks(key, QStringLiteral("x"));
    }
    EXPECT_EQ(view.settings().apiKey(), QStringLiteral("xxxx"));
}

TEST_F(SettingsViewTest, TheNarrowestWindowStillShowsEveryControlWhole)
{
    openWindow();
    for (const CategoryCase &c : categoryCases) {
        SCOPED_TRACE(c.title.toStdString());
        select(c.category);
        // As narrow and as low as the window lets itself be made, once the
        // new panel's size has come up through the layouts.
        QTest::qWait(20);
        // Resizing to the minimum size shrinks the window as far as its layouts allow for this
        // panel.
        window().resize(window().minimumSize());
        QTest::qWait(20);
        // The minimum width must be more than the sidebar alone, so some room is always left for
        // the panel.
        EXPECT_GT(window().minimumWidth(), SettingsView::sidebarWidth);
        EXPECT_LT(window().minimumHeight(), 400) << "the panel scrolls on a low screen";
        const QRect shown = window().rect();
        for (ModernSettingsRow *row : view().findChildren<ModernSettingsRow *>()) {
            // Rows not visible in the window, such as those in panels not shown, are skipped.
            if (!row->isVisibleTo(&window()))
                continue;
            const QRect control(row->content()->mapTo(&window(), QPoint()), row->content()->size());
            EXPECT_LE(control.right(), shown.right()) << row->title().toStdString() << " is cut at the right";
            // A control counts as squeezed when it is narrower than its minimum size hint; the
            // hint is capped by its maximum width, so a control that may never grow that wide is
            // not flagged.
            EXPECT_GE(control.width(),
                qMin(row->content()->minimumSizeHint().width(), row->content()->maximumWidth()))
                << row->title().toStdString() << " is squeezed";
        }
    }
}

TEST_F(SettingsViewTest, EscapeAndCtrlWCloseTheWindowAndSave)
{
    QSignalSpy saved(&AppEvents::instance(), &AppEvents::settingsSaved);
    // Each shortcut gets its own window; the second openWindow replaces the first.
    for (const QKeyCombination keys : { QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W }) {
        openWindow();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        select(SettingsCategory::account);
        QLineEdit *name = control<QLineEdit>(QStringLiteral("Name"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Ada"));
        // before is read after typing, so the one save expected is the one the shortcut's close
        // triggers.
        const qsizetype before = saved.count();
        // The key goes to the line edit, so the shortcut must work while a text field has the
        // focus.
        QTest::keyClick(name, keys.key(), keys.keyboardModifiers());
        EXPECT_FALSE(window().isVisible()) << QKeySequence(keys).toString().toStdString();
        EXPECT_EQ(saved.count(), before + 1);
    }
}
