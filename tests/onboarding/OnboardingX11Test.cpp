// The onboarding window on a real X server, with and without a compositing
// manager: without one, the window's clear parts would show black.

#include "platform/AppEvents.h"
#include "onboarding/ModernOnboardingView.h"
#include "platform/Compositing.h"
#include "support/OtherX11Client.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// A failed ASSERT here ends only this helper; the calling test carries on.
void showInWindow(ModernOnboardingView &view)
{
    view.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    view.setAttribute(Qt::WA_TranslucentBackground);
    view.resize(ModernOnboardingView::windowSize());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
}

} // namespace

TEST(OnboardingX11Test, WithoutACompositorTheWindowIsCutToTheCard)
{
    // This case needs a display where no compositing manager is running.
    ASSERT_FALSE(Compositing::isActive());
    ModernOnboardingView view { AppEvents::instance() };
    showInWindow(view);

    // Without a compositor, the view's mask is the card with rounded corners.
    const QRegion shape = view.mask();
    EXPECT_EQ(shape.boundingRect(), view.cardRect());
    EXPECT_TRUE(shape.contains(view.cardRect().center()));
    EXPECT_FALSE(shape.contains(view.cardRect().topLeft())) << "the corners are round";
    EXPECT_FALSE(shape.contains(QPoint(view.width() / 2, view.cardRect().bottom() + 10))) << "no shadow";
}

TEST(OnboardingX11Test, WithACompositorTheWholeWindowShows)
{
    // Acts as the compositing manager for as long as this object lives, which is the whole case.
    OtherX11Client compositor;
    compositor.actAsCompositingManager();
    ASSERT_TRUE(Compositing::isActive());
    ModernOnboardingView view { AppEvents::instance() };
    showInWindow(view);

    EXPECT_TRUE(view.mask().isEmpty()) << "the card's shadow shows around it";
}
