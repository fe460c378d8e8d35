/*
 * Helpers for the tray-panel tests. They provide a fixed clock and locale, build conversations
 * with numbered messages, and store them as an earlier run would. They also find the panel's
 * visible texts, buttons and recent rows by their position on screen. MenuBarFixture pins the
 * clock in SetUp and builds the delegate and the panel lazily over caseObjects(). TearDown
 * destroys the window before the delegate and then restores the system clock.
 */
#include "MenuBarTestSupport.h"

#include "app/AppDelegate.h"
#include "ai/ExchangeSeed.h"

#include "ai/AIManager.h"
#include "app/CaseObjects.h"
#include "app/MenuBarView.h"
#include "capture/ScreenshotManager.h"
#include "chat/ChatWindowManager.h"
#include "storage/ConversationTable.h"
#include "storage/UserDefaults.h"
#include "store/ConversationJson.h"
#include "store/ConversationManager.h"
#include "store/CurrentConversation.h"
#include "ui/ElidedLabel.h"

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimeZone>

#include <algorithm>

namespace MenuBarTestSupport {

namespace {

struct PlacedText
{
    QPoint position;
    QString text;
};

// Shown only when the widget would be visible within the root and the root itself is visible;
// isVisibleTo alone would accept a root that is hidden.
bool shown(const QWidget *widget, const QWidget *root)
{
    return widget->isVisibleTo(root) && root->isVisible();
}

} // namespace

QDateTime morning()
{
    return QDateTime(QDate(2024, 3, 15), QTime(9, 30), QTimeZone(QByteArrayLiteral("Europe/Berlin")));
}

DateEnvironment environmentAt(const QDateTime &now)
{
    return DateEnvironment::fixed(
        now, QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone(QByteArrayLiteral("Europe/Berlin")));
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray samplePng()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(QColor(30, 120, 200));
    return pngBytes(image);
}

Conversation conversation(const QString &title, const QDateTime &createdAt, int messageCount,
    const std::optional<QByteArray> &screenshotData)
{
    QList<SavedMessage> messages;
    for (int index = 0; index < messageCount; ++index) {
        // Even indexes are the user's questions and odd ones the answers. For example, index 3
        // gives "Answer 2", made three minutes after createdAt.
        const bool isQuestion = index % 2 == 0;
        messages.append(
            SavedMessage(QStringLiteral("%1 %2").arg(isQuestion ? "Question" : "Answer").arg(index / 2 + 1),
                isQuestion, createdAt.addSecs(60 * index)));
    }
    return Conversation(title, createdAt, screenshotData, messages);
}

void storeConversations(const QList<Conversation> &conversations)
{
    const std::optional<QByteArray> json = ConversationJson::encode(conversations);
    ASSERT_TRUE(json.has_value());
    // In place of whatever is stored, as the list was saved before it was
    // kept in rows.
    ConversationTable table(UserDefaults::standard().file());
    // Removes every stored row, so the conversations left are only those in the JSON written
    // below. A table that can't be read counts as having no rows.
    for (const ConversationRow &row : table.readAll().value_or(QList<ConversationRow>()))
        ASSERT_TRUE(table.remove(row.id));
    ASSERT_TRUE(UserDefaults::standard().setData(QStringLiteral("SavedConversations"), *json));
    // The case's store has loaded already.
    caseObjects().conversationManager().loadConversations();
}

QStringList visibleTexts(const QWidget *root)
{
    QList<PlacedText> texts;
    for (const ElidedLabel *label : root->findChildren<ElidedLabel *>())
        if (shown(label, root))
            texts.append({ label->mapTo(root, QPoint()), label->text() });
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (shown(label, root))
            texts.append({ label->mapTo(root, QPoint()), label->text() });

    // Texts are sorted by their top edge first. The insertion pass that follows reorders by x only
    // between neighbours whose tops are at most 4 pixels apart. For example, tops 10 and 13 with x
    // values 200 and 20 swap, so the text at x 20 reads first.
    std::sort(texts.begin(), texts.end(),
        [](const PlacedText &a, const PlacedText &b) { return a.position.y() < b.position.y(); });
    // Texts of different sizes on one line have their tops a few pixels apart.
    for (qsizetype i = 1; i < texts.size(); ++i)
        for (qsizetype j = i; j > 0 && qAbs(texts[j].position.y() - texts[j - 1].position.y()) <= 4
             && texts[j].position.x() < texts[j - 1].position.x();
             --j)
            std::swap(texts[j], texts[j - 1]);

    QStringList result;
    for (const PlacedText &text : texts)
        result.append(text.text);
    return result;
}

QAbstractButton *buttonNamed(const QWidget *root, const QString &name)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
        if (button->accessibleName() == name && shown(button, root))
            return button;
    return nullptr;
}

QList<QAbstractButton *> recentRows(const QWidget *root)
{
    QList<QAbstractButton *> rows;
    for (QAbstractButton *button :
        root->findChildren<QAbstractButton *>(QStringLiteral("recentConversationRow")))
        if (shown(button, root))
            rows.append(button);
    // Rows are ordered by their top edge in root coordinates, since findChildren returns them in
    // child order, not by layout.
    std::sort(rows.begin(), rows.end(), [root](const QAbstractButton *a, const QAbstractButton *b) {
        return a->mapTo(root, QPoint()).y() < b->mapTo(root, QPoint()).y();
    });
    return rows;
}

QStringList recentTitles(const QWidget *root)
{
    QStringList titles;
    for (const QAbstractButton *row : recentRows(root))
        titles.append(row->accessibleName());
    return titles;
}

void MenuBarFixture::SetUp()
{
    DateEnvironment::setCurrent(environmentAt(morning()));
}

void MenuBarFixture::TearDown()
{
    // The window is reset before the delegate because its view was built with a reference to that
    // delegate.
    m_window.reset();
    m_delegate.reset();
    DateEnvironment::setCurrent(DateEnvironment::system());
}

MenuBarWindow &MenuBarFixture::openPanel()
{
    // Built once per case. Later calls only pop the same window up again, so the view, its
    // thumbnails and the onboarding manager persist across openings.
    if (!m_window) {
        m_onboarding = std::make_unique<OnboardingManager>();
        m_window = std::make_unique<MenuBarWindow>(
            new MenuBarView(caseObjects(), delegate(), *m_onboarding, m_thumbnails));
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Pops up under a 24-pixel square placed at the top of the screen, 40 pixels in from its right
    // edge.
    m_window->popUp(QRect(screen.right() - 40, screen.top(), 24, 24));
    return *m_window;
}

AppDelegate &MenuBarFixture::delegate()
{
    if (!m_delegate)
        m_delegate = std::make_unique<AppDelegate>(caseObjects());
    return *m_delegate;
}

void MenuBarFixture::click(const QString &buttonName)
{
    QAbstractButton *button = buttonNamed(m_window.get(), buttonName);
    // ASSERT in a void helper returns only from the helper. The failure is recorded, but the
    // calling test carries on.
    ASSERT_NE(button, nullptr) << buttonName.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace MenuBarTestSupport
