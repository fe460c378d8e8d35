/*
 * Checks that the label, background and material colours follow the application palette's light or
 * dark window colour, and that the focus ring keeps enough contrast against the accent and
 * background fills in both modes. Each test changes QGuiApplication's palette and sets the saved
 * one back at its end, so later tests start from the default palette.
 */
#include "ui/Palette.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

TEST(PaletteTest, LabelsFollowTheApplicationPalette)
{
    const QPalette original = QGuiApplication::palette();
    // Relies on the default application palette having a light window colour.
    EXPECT_FALSE(Palette::isDark());
    EXPECT_LT(Palette::primaryLabel().lightness(), 64);
    EXPECT_LT(Palette::secondaryLabel().alpha(), Palette::primaryLabel().alpha());

    QPalette dark = original;
    // Only the window colour is changed, so isDark must be judged from that colour alone.
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    QGuiApplication::setPalette(dark);
    EXPECT_TRUE(Palette::isDark());
    EXPECT_GT(Palette::primaryLabel().lightness(), 192);
    EXPECT_LT(Palette::windowBackground().lightness(), 64);
    QGuiApplication::setPalette(original);

    // Materials are translucent fills.
    for (const QColor &material :
        { Palette::regularMaterial(), Palette::thinMaterial(), Palette::ultraThinMaterial() })
        EXPECT_TRUE(material.alpha() > 0 && material.alpha() < 255);
}

TEST(PaletteTest, TheFocusRingStandsOutFromEveryFillLightOrDark)
{
    // Black against white gives the largest ratio there is: (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_NEAR(Palette::contrastRatio(Qt::black, Qt::white), 21, 0.01);
    EXPECT_NEAR(Palette::contrastRatio(Palette::blue(), Palette::blue()), 1, 0.001);
    // Grey 119 has a relative luminance of about 0.184, so against white the ratio is (1.05) /
    // (0.234) ≈ 4.48.
    EXPECT_NEAR(Palette::contrastRatio(QColor(119, 119, 119), Qt::white), 4.48, 0.01);

    const QPalette original = QGuiApplication::palette();
    for (const bool dark : { false, true }) {
        QPalette palette = original;
        if (dark)
            palette.setColor(QPalette::Window, QColor(40, 40, 40));
        QGuiApplication::setPalette(palette);
        ASSERT_EQ(Palette::isDark(), dark);
        const QColor ring = Palette::focusRing();
        // The ring and its edge must differ strongly from each other, since in the dark the edge
        // is what parts the ring from a light fill.
        EXPECT_GE(Palette::contrastRatio(ring, Palette::focusRingEdge()), 7) << dark;
        for (const QColor &fill : { Palette::blue(), Palette::orange(), Palette::settingsAccent(), Palette::red(),
                 Palette::windowBackground(), Palette::controlBackground(), QColor(Qt::white), QColor(Qt::black) }) {
            // In the light the ring itself stands out from every fill; in the
            // dark, where the accents are as light as a ring on the dark
            // window must be, the ring or the edge that parts it from the
            // fill does.
            const qreal ringContrast = Palette::contrastRatio(ring, fill);
            const qreal edgeContrast = Palette::contrastRatio(Palette::focusRingEdge(), fill);
            // The light-mode check leaves black out; black is covered only by the ring-or-edge
            // check below.
            if (!dark && fill != QColor(Qt::black)) {
                EXPECT_GE(ringContrast, 3) << fill.name().toStdString();
            }
            EXPECT_GE(qMax(ringContrast, edgeContrast), 3) << dark << " " << fill.name().toStdString();
        }
    }
    QGuiApplication::setPalette(original);
}
