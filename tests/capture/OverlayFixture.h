#pragma once

#include "OverlayHost.h"
#include "ai/ExchangeSeed.h"
#include "app/CaseObjects.h"
#include "ai/AIManager.h"
#include "capture/CustomOverlayView.h"
#include "chat/ChatWindowManager.h"
#include "storage/SettingsKeys.h"
#include "storage/UserDefaults.h"
#include "store/CurrentConversation.h"
#include "support/FakeAIService.h"
#include "support/ScopedEndpoints.h"
#include "ui/AnimatedValue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

// An overlay in a host window over the main screen, talking through the
// case's own AI client to a fake service on loopback. Animations that end do
// so at once; timers (the focus, the follow-up field) run as they would.
class OverlayFixture : public ::testing::Test
{
protected:
    OverlayFixture()
        : endpoints(service.baseUrl())
    {
        UserDefaults::standard().setString(SettingsKeys::apiKey.name, QStringLiteral("sk-test-key"));
        AnimatedValue::setFinishAtOnce(true);
    }

    ~OverlayFixture() override
    {
        delete host;
        AnimatedValue::setFinishAtOnce(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QImage sampleImage(const QSize &size = QSize(200, 100))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(30, 60, 90));
        QPainter painter(&image);
        painter.fillRect(8, 8, size.width() / 3, size.height() / 4, Qt::yellow);
        return image;
    }

    CustomOverlayView *show(const QRectF &selectedRect, const std::optional<QImage> &image)
    {
        host = new OverlayHost(OverlayHost::sampleDesktop(QGuiApplication::primaryScreen()->size()));
        // The conversation about the capture, as the capture manager starts it.
        caseObjects().currentConversation().start(image);
        overlay = new CustomOverlayView(
            caseObjects().currentConversation(), caseObjects().chatWindowManager(), selectedRect, image,
            [this](QuickAction) { ++quickActionCallbacks; },
            [this] {
                ++closes;
                host->hide();
            });
        host->setOverlay(overlay);
        host->show();
        host->activateWindow();
        return overlay;
    }

    template<typename T = QWidget> T *child(const char *name) const
    {
        T *found = overlay->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QLineEdit *questionField() const { return child<QLineEdit>("questionField"); }
    QLineEdit *followUpField() const { return child<QLineEdit>("followUpField"); }

    void type(QLineEdit *field, const QString &text)
    {
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Clicks a button in its middle, as the pointer would.
    static void click(QWidget *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    static bool waitForAnswer()
    {
        return QTest::qWaitFor([] { return !caseObjects().aiManager().isProcessing(); }, 10000)
            && caseObjects().aiManager().lastResponse().has_value();
    }

    bool waitForFollowUpField() const
    {
        return QTest::qWaitFor([this] { return overlay->showFollowUpField(); }, 10000);
    }

    // Shows the overlay, asks "What is this?" and waits for "First answer"
    // and the follow-up field; the next answer, `slowAnswer`, comes 0.3 s
    // after its question.
    bool answerFirstWithASlowSecondQueued(const QString &slowAnswer)
    {
        service.enqueue(
            "POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("First answer")));
        FakeReply slow = FakeReply::chatCompletion(slowAnswer);
        slow.delay = std::chrono::milliseconds(300);
        service.enqueue("POST", "/v1/chat/completions", slow);
        show(QRectF(100, 100, 200, 100), sampleImage());
        type(questionField(), QStringLiteral("What is this?"));
        return waitForAnswer() && waitForFollowUpField();
    }

    // The prompt and the image's data URL of the n-th chat request.
    QString sentPrompt(int n) const { return contentOf(n)[0][QStringLiteral("text")].toString(); }
    QString sentImageUrl(int n) const
    {
        return contentOf(n)[1][QStringLiteral("image_url")][QStringLiteral("url")].toString();
    }

    FakeAIService service;
    ScopedEndpoints endpoints;
    QPointer<OverlayHost> host;
    CustomOverlayView *overlay = nullptr;
    int closes = 0;
    int quickActionCallbacks = 0;

private:
    QJsonArray contentOf(int n) const
    {
        return QJsonDocument::fromJson(
            service.chatRequests().at(n).body)[QStringLiteral("messages")][0][QStringLiteral("content")]
            .toArray();
    }
};
