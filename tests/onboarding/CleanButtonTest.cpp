// The look of the onboarding buttons: primary and secondary, dimmed, pressed.

#include "onboarding/CleanButton.h"
#include "ui/FocusRings.h"
#include "ui/RingContrast.h"

#include "ui/Palette.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The button drawn on nothing but itself.
QImage picture(CleanButton &button)
{
    // Width 300 at the button's own hinted height; drawn into a transparent image at device pixel
    // ratio 1, so image pixels match widget coordinates. The result is converted to
    // non-premultiplied ARGB so pixel colours compare directly with the expected ones, even where
    // alpha is partial.
    button.resize(300, button.sizeHint().height());
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Whether some pixel has the colour, give or take rounding.
bool shows(const QImage &image, const QColor &colour)
{
    // Scans every pixel and returns at the first match; each channel, alpha included, may be off
    // by up to 3, which allows for antialiasing and rounding.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAbs(qRed(pixel) - colour.red()) <= 3 && qAbs(qGreen(pixel) - colour.green()) <= 3
                && qAbs(qBlue(pixel) - colour.blue()) <= 3 && qAbs(qAlpha(pixel) - colour.alpha()) <= 3)
                return true;
        }
    return false;
}

// The colour over the background, as drawn.
QColor over(const QColor &top, const QColor &below)
{
    // Keeps the top colour's red, green and blue and sets only the alpha a source-over blend
    // gives: 0.8 over 0.5 gives 0.8 + 0.5 × 0.2 = 0.9.
    QColor result = top;
    result.setAlphaF(top.alphaF() + below.alphaF() * (1 - top.alphaF()));
    return result;
}

} // namespace

// The empty style {} is the primary, enabled button; the secondary title is expected at the
// blended alpha of the label over its half-opacity ground, and the dimmed button at 0.6 opacity
// for both background and title.
TEST(CleanButtonTest, PrimarySecondaryAndDimmedLooks)
{
    const QColor secondaryBackground = Palette::withOpacity(Palette::quaternaryLabel(), 0.5);
    const struct
    {
        const char *name;
        CleanButtonStyle style;
        QColor background;
        QColor title;
    } cases[] = {
        { "primary", {}, Palette::blue(), Qt::white },
        { "secondary", { .isPrimary = false }, secondaryBackground,
            over(Palette::primaryLabel(), secondaryBackground) },
        { "dimmed", { .isEnabled = false }, Palette::withOpacity(Palette::blue(), 0.6),
            Palette::withOpacity(Qt::white, 0.6) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CleanButton button(QStringLiteral("Continue"), c.style);
        // The hinted height is the font's line height plus 32 in each style.
        EXPECT_EQ(button.sizeHint().height(), button.fontMetrics().height() + 32);
        const QImage image = picture(button);
        // Samples the background 8 pixels in from the left edge at half the height.
        const QColor background = image.pixelColor(8, image.height() / 2);
        EXPECT_NEAR(background.alpha(), c.background.alpha(), 2);
        // Colour channels are compared only when the background is fairly opaque; at low alpha,
        // unpremultiplying rounds red, green and blue too coarsely for an exact match.
        if (c.background.alpha() > 100) {
            EXPECT_EQ(background.rgb(), c.background.rgb());
        }
        EXPECT_TRUE(shows(image, c.title)) << "no title in " << c.title.name(QColor::HexArgb).toStdString();
    }
}

TEST(CleanButtonTest, FillsTheWidthItIsGiven)
{
    CleanButton button(QStringLiteral("Get Started"));
    EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(button.minimumSizeHint().width(), 0);
}

// The press must ease: the scale still reads 1 straight after the press and reaches 0.98 no sooner
// than 90 ms later. Release brings it back to 1 with exactly one click, and Return gives the
// second click and the same return to 1.
TEST(CleanButtonTest, ShrinksWhilePressedAndComesBack)
{
    CleanButton button(QStringLiteral("Get Started"));
    button.resize(300, 60);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    int clicked = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicked; });

    QElapsedTimer sincePress;
    sincePress.start();
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(button.pressScale(), 1) << "it eases, not jumps";
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.pressScale() == 0.98; }, 10000));
    EXPECT_GE(sincePress.elapsed(), 90) << "over a tenth of a second";

    QTest::mouseRelease(&button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.pressScale() == 1; }, 10000));
    EXPECT_EQ(clicked, 1);

    // Keys press it as well, and it comes back after.
    button.setFocus();
    QTest::keyClick(&button, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicked == 2; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.pressScale() == 1; }, 10000));
}

// The same FocusRings watches both button styles. Focus is first put on the other button, so each
// setFocus on the tested one is a real change of focus with the wanted reason.
TEST(CleanButtonTest, AFocusGivenByThePageOrTheKeyboardShowsARingThatStandsOut)
{
    FocusRings rings;
    for (const bool primary : { true, false }) {
        SCOPED_TRACE(primary ? "primary" : "secondary");
        QWidget window;
        auto *button = new CleanButton(QStringLiteral("Get Started"), { .isPrimary = primary }, &window);
        auto *other = new CleanButton(QStringLiteral("Other"), {}, &window);
        button->setGeometry(20, 20, 280, button->sizeHint().height());
        other->setGeometry(20, 120, 280, other->sizeHint().height());
        window.resize(320, 200);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        // The first focus a page gives, then one from Tab.
        for (const Qt::FocusReason reason : { Qt::OtherFocusReason, Qt::TabFocusReason }) {
            other->setFocus(Qt::OtherFocusReason);
            button->setFocus(reason);
            ASSERT_TRUE(button->hasFocus());
            ASSERT_NE(rings.shownRing(), nullptr) << "focus reason " << reason;
            // The window is grabbed as opaque RGB, and the ring must reach a contrast of at least
            // 3 against both the control and what lies around it.
            const RingContrast contrast = RingContrast::at(
                window.grab().toImage().convertToFormat(QImage::Format_RGB32), button->geometry(), 8);
            EXPECT_GE(contrast.againstControl, 3) << contrast.control.name().toStdString();
            EXPECT_GE(contrast.againstAround, 3) << contrast.around.name().toStdString();
        }
        // A click gives no ring.
        other->setFocus(Qt::OtherFocusReason);
        // A focus from the mouse must leave no ring shown.
        button->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(rings.shownRing(), nullptr);
    }
}
