/*
 * Builds the onboarding page that introduces the beta. It has an orange star badge, two centred
 * titles, a tinted box of three notes and two buttons. Send Feedback opens the mail link from
 * feedbackMailUrl, and Continue to App runs onFinish. Equal stretches above and below centre the
 * whole stack vertically.
 */
#include "FeedbackStepView.h"

#include "onboarding/BetaFeatureRow.h"
#include "onboarding/CleanButton.h"
#include "onboarding/IconBadge.h"
#include "onboarding/OnboardingText.h"
#include "platform/NetworkEndpoints.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Surface.h"
#include "ui/markup/TextBlock.h"

#include <QDesktopServices>
#include <QUrlQuery>
#include <QVBoxLayout>

FeedbackStepView::FeedbackStepView(std::function<void()> onFinish, QWidget *parent)
    : OnboardingPage(parent)
    , m_sendFeedbackButton(new CleanButton(QStringLiteral("Send Feedback")))
    , m_continueButton(
          new CleanButton(QStringLiteral("Continue to App"), CleanButtonStyle { .isPrimary = false }))
{
    column()->addStretch();
    addBadge(new IconBadge(Palette::orange(), QStringLiteral("star.fill")));
    addFixedSpace(40);

    auto *notes = new QVBoxLayout;
    notes->setSpacing(20);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(12);
    titles->addWidget(OnboardingText::centred(QStringLiteral("Welcome to the Beta!"),
        Fonts::custom(Fonts::hafferSemiBold, 28), Palette::primaryLabel()));
    titles->addWidget(
        OnboardingText::centred(QStringLiteral("Pexilo is in beta and we're actively improving it"),
            Fonts::custom(Fonts::hafferRegular, 17), Palette::secondaryLabel()));
    notes->addLayout(titles);
    notes->addWidget(betaNotes());
    column()->addLayout(notes);
    addFixedSpace(32);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(m_sendFeedbackButton);
    setFirstFocus(m_sendFeedbackButton);
    buttons->addWidget(m_continueButton);
    column()->addLayout(buttons);
    column()->addStretch();

    connect(m_sendFeedbackButton, &QAbstractButton::clicked, this, [] {
        // Whether a mail program took it is not ours to know; the step stays.
        const QUrl url = feedbackMailUrl();
        // An invalid URL opens nothing, and the click has no other effect.
        if (url.isValid())
            QDesktopServices::openUrl(url);
    });
    connect(m_continueButton, &QAbstractButton::clicked, this, std::move(onFinish));
}

QWidget *FeedbackStepView::betaNotes()
{
    // A rounded box with radius 12, tinted with orange at 10% opacity.
    auto *box = new Surface(Palette::withOpacity(Palette::orange(), 0.1), 12);
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(20, 20, 20, 20);
    rows->setSpacing(8);
    // Each note string becomes its own BetaFeatureRow, in the order listed.
    for (const char *text : { "Some features may be rough around the edges",
             "Your feedback helps us improve the app", "New features are added regularly" })
        rows->addWidget(new BetaFeatureRow(QString::fromUtf8(text)));
    return box;
}

QUrl FeedbackStepView::feedbackMailUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // The address is read from NetworkEndpoints as Latin-1 and becomes the mailto path; the
    // subject is added as a query item.
    url.setPath(QString::fromLatin1(NetworkEndpoints::feedbackMail));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Pexilo Beta Feedback"));
    url.setQuery(query);
    return url;
}
