/*
 * Builds the tray panel: a header with a time-of-day greeting, notices about the settings file,
 * the capture button above a list of recent conversations, and rows that open conversations,
 * settings, support and an About box. The parts that change are redrawn in refresh. Every notify
 * signal of the observed objects schedules it through a zero-interval single-shot timer, and only
 * while the panel is visible; showing the panel refreshes it at once. Each command first closes
 * the panel's window and then runs its work after a delay on the event loop. Opening a
 * conversation reopens it as the current conversation and hands its screenshot and answers to the
 * chat window.
 */
#include "MenuBarView.h"

#include "ai/AIManager.h"
#include "app/AppDelegate.h"
#include "app/AppObjects.h"
#include "app/ConversationThumbnail.h"
#include "chat/ConversationThumbnails.h"
#include "app/MenuBarButton.h"
#include "capture/ScreenshotManager.h"
#include "chat/ChatWindowManager.h"
#include "onboarding/OnboardingManager.h"
#include "platform/ImageData.h"
#include "platform/Log.h"
#include "platform/NetworkEndpoints.h"
#include "storage/PendingWrites.h"
#include "storage/StoreNotices.h"
#include "storage/SettingsKeys.h"
#include "storage/StoreWaitLimit.h"
#include "store/ConversationManager.h"
#include "store/CurrentConversation.h"
#include "store/MessagePairing.h"
#include "store/SettingsManager.h"
#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/PlainButton.h"
#include "ui/PlainLabel.h"
#include "ui/SymbolImage.h"
#include "ui/WindowPlacement.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The shortcut as the capture button shows it: the setting's default, since
// the hot key itself does not follow the "keyboardShortcut" setting.
const QString shortcutText = SettingsKeys::keyboardShortcut.defaultValue;
// Questions and answers are cut to this many user-visible characters in the log lines of
// conversationToAIResponses.
constexpr int logCutLength = 50;
// Wide enough for the About box's title in a title bar with its buttons, and
// for each line of its text.
constexpr int aboutBoxWidth = 320;

// Sets equal left and right margins, equal top and bottom ones, and the spacing, then returns the
// layout so that it can be built and nested in one expression.
QBoxLayout *withMargins(QBoxLayout *layout, int horizontal, int vertical, int spacing)
{
    layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
    layout->setSpacing(spacing);
    return layout;
}

// A line one pixel high in the separator colour; autoFillBackground makes the palette's Window
// role paint it.
QWidget *divider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Palette::separator());
    line->setPalette(palette);
    return line;
}

QLabel *betaBadge()
{
    auto *badge = new QLabel(QStringLiteral("BETA"));
    badge->setTextFormat(Qt::PlainText);
    badge->setFont(Fonts::custom(Fonts::hafferMedium, 9));
    // The height is the font's line height plus two pixels above and two below, and the radius is
    // half of it, so the ends are fully round: a 13-pixel line gives a height of 17 and a radius
    // of 8 after integer division.
    const int height = badge->fontMetrics().height() + 2 * 2;
    badge->setFixedHeight(height);
    badge->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: %1; border-radius: %2px; padding: 0px 6px; }")
            .arg(Palette::orange().name())
            .arg(height / 2));
    return badge;
}

// A text that acts as a button.
PlainButton *textButton(const QString &text, const QFont &font, const QColor &colour)
{
    auto *button = new PlainButton;
    // Tab focus only: a click does not take the keyboard focus from where it was.
    button->setFocusPolicy(Qt::TabFocus);
    button->setAccessibleName(text);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    // The label has no margins around it and sits centred in the button; the whole button is the
    // clickable area.
    layout->addWidget(new ElidedLabel(text, font, colour), 0, Qt::AlignCenter);
    return button;
}

// The first `count` characters as the user sees them.
QString leftCharacters(const QString &text, int count)
{
    // Grapheme boundaries keep a letter with its accents, or a multi-part emoji, together, so a
    // cut never splits what shows as one character.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < count; ++taken) {
        end = characters.toNextBoundary();
        // Once the text runs out of boundaries the finder returns -1, and a text shorter than
        // count comes back whole. A count of zero leaves end at 0 and gives an empty string.
        if (end < 0)
            return text;
    }
    return text.left(end);
}

} // namespace

MenuBarView::MenuBarView(AppObjects &objects, AppDelegate &delegate, OnboardingManager &onboardingManager,
    ConversationThumbnails &thumbnails, QWidget *parent)
    : QWidget(parent)
    , m_objects(objects)
    , m_delegate(delegate)
    , m_onboardingManager(onboardingManager)
    , m_thumbnails(thumbnails)
{
    setFixedWidth(panelWidth);

    // The sections are stacked top to bottom with dividers between them. The two notices sit above
    // the first divider and stay hidden until refresh shows them.
    auto *panel = new QVBoxLayout(this);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    panel->addLayout(header());
    panel->addWidget(unsavedNotice());
    panel->addWidget(storeNotice());
    panel->addWidget(divider());
    panel->addLayout(captureAndRecent());
    panel->addWidget(divider());
    panel->addLayout(conversationsAndSettings());
    panel->addWidget(divider());
    panel->addLayout(helpAndAbout());
    panel->addWidget(divider());
    panel->addLayout(quit());

    // Changes arrive in bursts (a load assigns every setting); one refresh
    // on the next turn of the event loop covers them all.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &MenuBarView::refresh);
    // observe connects the notify signal of each property these classes declare to
    // scheduleRefresh, so a change to any of them brings a refresh.
    observe(&m_objects.screenshotManager());
    observe(&m_objects.aiManager());
    observe(&m_onboardingManager);
    observe(&m_objects.pendingSettings());
    observe(&m_objects.storeNotices());
    // Pictures arrive later by this signal; showThumbnail matches each one to its row by
    // conversation id.
    connect(&m_thumbnails, &ConversationThumbnails::thumbnailReady, this, &MenuBarView::showThumbnail);
}

MenuBarView::~MenuBarView()
{
    // The About box is made without a parent, so it is not among the panel's children; it is
    // deleted here.
    delete m_about;
}

QLayout *MenuBarView::header()
{
    auto *section = withMargins(new QHBoxLayout, 16, 12, 8);
    section->addWidget(new SymbolImage(QStringLiteral("viewfinder"), Palette::orange(), 20, 20));

    auto *titles = withMargins(new QVBoxLayout, 0, 0, 2);
    titles->addWidget(new ElidedLabel(
        QStringLiteral("Pexilo"), Fonts::custom(Fonts::hafferSemiBold, 18), Palette::primaryLabel()));
    // Empty at first; refresh fills it from the user name and hides it when there is no name.
    m_greeting
        = new ElidedLabel(QString(), Fonts::custom(Fonts::hafferRegular, 12), Palette::secondaryLabel());
    titles->addWidget(m_greeting);
    section->addLayout(titles);

    section->addStretch();
    section->addWidget(betaBadge());
    return section;
}

QWidget *MenuBarView::unsavedNotice()
{
    // Shown only while the pending settings hold unsaved values, as refresh decides; the text
    // never changes.
    m_unsavedNotice = new PlainLabel(QStringLiteral("⚠️ Settings not saved yet: the settings file cannot be "
                                                    "written right now. Pexilo keeps trying."),
        Fonts::custom(Fonts::hafferRegular, 11), Palette::primaryLabel());
    m_unsavedNotice->setObjectName(QStringLiteral("unsavedNotice"));
    m_unsavedNotice->setWordWrap(true);
    m_unsavedNotice->setContentsMargins(16, 6, 16, 6);
    // Orange at 18% opacity, written as #AARRGGBB so that the style sheet keeps the alpha.
    m_unsavedNotice->setStyleSheet(QStringLiteral("QLabel { background: %1; }")
                                       .arg(Palette::withOpacity(Palette::orange(), 0.18).name(QColor::HexArgb)));
    m_unsavedNotice->hide();
    return m_unsavedNotice;
}

QWidget *MenuBarView::storeNotice()
{
    // refresh sets the text to the store's notices, one per line; with no notices the label is
    // hidden.
    m_storeNotice = new PlainLabel(QString(), Fonts::custom(Fonts::hafferRegular, 11), Palette::primaryLabel());
    m_storeNotice->setObjectName(QStringLiteral("storeNotice"));
    m_storeNotice->setWordWrap(true);
    m_storeNotice->setContentsMargins(16, 6, 16, 6);
    m_storeNotice->setStyleSheet(QStringLiteral("QLabel { background: %1; }")
                                     .arg(Palette::withOpacity(Palette::orange(), 0.18).name(QColor::HexArgb)));
    m_storeNotice->hide();
    return m_storeNotice;
}

QLayout *MenuBarView::captureAndRecent()
{
    auto *section = withMargins(new QVBoxLayout, 12, 8, 8);

    auto *capture = new PlainButton(Palette::orange(), 8);
    capture->setFocusPolicy(Qt::TabFocus);
    capture->setAccessibleName(QStringLiteral("Take Screenshot"));
    // The layout is installed on the button itself, so the icon and both texts are part of what
    // takes the click.
    auto *label = withMargins(new QHBoxLayout(capture), 16, 12, 10);
    label->addWidget(new SymbolImage(QStringLiteral("camera.viewfinder"), Qt::white, 16, 16));
    auto *texts = withMargins(new QVBoxLayout, 0, 0, 2);
    texts->addWidget(new ElidedLabel(
        QStringLiteral("Take Screenshot"), Fonts::custom(Fonts::hafferMedium, 15), Qt::white));
    // Kept so that refresh can hide the shortcut line when the onboarding setting for keyboard
    // shortcuts is off.
    m_shortcut = new ElidedLabel(
        shortcutText, Fonts::custom(Fonts::hafferRegular, 11), Palette::withOpacity(Qt::white, 0.8));
    texts->addWidget(m_shortcut);
    label->addLayout(texts);
    label->addStretch();
    connect(capture, &QAbstractButton::clicked, this, &MenuBarView::takeScreenshot);
    section->addWidget(capture);

    // showRecent replaces this area's only content on each refresh, with either the empty state or
    // the recent list.
    m_recentArea = new QWidget;
    auto *recent = new QVBoxLayout(m_recentArea);
    recent->setContentsMargins(0, 0, 0, 0);
    section->addWidget(m_recentArea);
    return section;
}

QLayout *MenuBarView::conversationsAndSettings()
{
    auto *section = withMargins(new QVBoxLayout, 12, 8, 6);
    // Kept so that refresh can set its subtitle to the count of stored conversations, or to the
    // list being unavailable.
    m_recentConversationsRow = new MenuBarButton(QStringLiteral("message.fill"),
        QStringLiteral("Recent Conversations"), QString(), [this] { showConversations(); });
    section->addWidget(m_recentConversationsRow);
    section->addWidget(new MenuBarButton(QStringLiteral("gearshape.fill"), QStringLiteral("Settings"),
        QStringLiteral("Preferences & Account"), [this] { showSettings(); }));
    return section;
}

QLayout *MenuBarView::helpAndAbout()
{
    auto *section = withMargins(new QVBoxLayout, 12, 8, 6);
    section->addWidget(
        new MenuBarButton(QStringLiteral("questionmark.circle.fill"), QStringLiteral("Help & Support"),
            QStringLiteral("Get help, send feedback"), [this] { showSupport(); }));
    section->addWidget(new MenuBarButton(QStringLiteral("info.circle.fill"), QStringLiteral("About Pexilo"),
        QStringLiteral("Version 1.0.0 Beta"), [this] { showAbout(); }));
    return section;
}

QLayout *MenuBarView::quit()
{
    auto *section = withMargins(new QHBoxLayout, 12, 0, 0);
    PlainButton *button
        = textButton(QStringLiteral("Quit Pexilo"), Fonts::custom(Fonts::hafferRegular, 13), Palette::red());
    // Eight pixels above and below make the clickable area taller than the text.
    button->layout()->setContentsMargins(0, 8, 0, 8);
    // The one command that does not close the panel first.
    connect(button, &QAbstractButton::clicked, qApp, &QCoreApplication::quit);
    section->addWidget(button);
    return section;
}

void MenuBarView::observe(QObject *object)
{
    // The slot is looked up as a QMetaMethod so that it can be connected to signals known only at
    // run time, as QMetaProperty hands them out.
    const QMetaMethod refreshSlot = metaObject()->method(metaObject()->indexOfSlot("scheduleRefresh()"));
    const QMetaObject *meta = object->metaObject();
    // Starting at propertyOffset skips the properties of every base class, QObject's objectName
    // among them; only the object's own class's properties that have a NOTIFY signal are followed.
    for (int index = meta->propertyOffset(); index < meta->propertyCount(); ++index) {
        const QMetaProperty property = meta->property(index);
        if (property.hasNotifySignal())
            connect(object, property.notifySignal(), this, refreshSlot);
    }
}

void MenuBarView::savedConversationsLoaded()
{
    // Goes through the timer like every other change, so a load that arrives together with other
    // changes brings one refresh, and none while the panel is hidden.
    scheduleRefresh();
}

void MenuBarView::scheduleRefresh()
{
    // A hidden panel skips the refresh; showEvent calls refresh directly, so nothing that changed
    // while the panel was hidden stays out of date.
    if (isVisible())
        m_refreshTimer.start();
}

void MenuBarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    {
        // The panel's settings store is made, which loads it, when the panel
        // first shows (not with the application, whose start-up reads the
        // settings off the GUI thread), and loaded again at each later
        // showing. The panel shows none of it: a file that another program
        // holds is waited for no longer than the GUI thread may wait.
        const StoreWaitLimit wait;
        // The braces end the wait limit's scope as soon as the settings store is made or reloaded,
        // so the limit covers only that.
        if (!m_settingsManager) {
            m_settingsManager = new SettingsManager(this);
            // The new store's notify signals then schedule refreshes like those of the other
            // observed objects.
            observe(m_settingsManager);
        } else {
            m_settingsManager->loadSettings();
        }
    }
    // Connected once, on the first showing, however many times the panel shows again.
    if (!m_observesSavedState) {
        // A save that waits, and its writing later, change the rows' marks.
        // Only then: the panel does not follow the store's list otherwise.
        ConversationManager &store = m_objects.conversationManager();
        connect(&store, &ConversationManager::listAvailabilityChanged, this, &MenuBarView::scheduleRefresh);
        // Refreshes only when a row on screen no longer matches the store. For example, a row
        // recorded as not saved whose id isSaved now reports as saved brings a refresh; a change
        // to conversations without a row does nothing.
        connect(&store, &ConversationManager::savedStateChanged, this, [this, &store] {
            for (auto shown = m_shownAsSaved.cbegin(); shown != m_shownAsSaved.cend(); ++shown) {
                if (store.isSaved(shown.key()) != shown.value()) {
                    scheduleRefresh();
                    return;
                }
            }
        });
        m_observesSavedState = true;
    }
    const QList<Conversation> &conversations = m_objects.conversationManager().conversations();
    Log::line(QStringLiteral("📊 Menu bar loaded - Conversations count: %1").arg(conversations.size()));
    for (qsizetype index = 0; index < conversations.size(); ++index)
        Log::line(QStringLiteral("📚 Conversation %1: '%2' - %3 messages")
                      .arg(QString::number(index), conversations[index].title(),
                          QString::number(conversations[index].messages().size())));
    // Called directly, not scheduled, so the panel is current as it appears; refresh also stops a
    // timer started before.
    refresh();
}

void MenuBarView::paintEvent(QPaintEvent *)
{
    // The material, without anything behind it to blur, over the window colour.
    QPainter painter(this);
    painter.fillRect(rect(), Palette::windowBackground());
    painter.fillRect(rect(), Palette::regularMaterial());
}

void MenuBarView::refresh()
{
    // A refresh already scheduled is dropped, since this one covers it.
    m_refreshTimer.stop();
    const QString userName = m_onboardingManager.userName();
    m_greeting->setText(greeting(userName));
    // Without a name the greeting is hidden, even though greeting still returns a word.
    m_greeting->setVisible(!userName.isEmpty());
    m_shortcut->setVisible(m_onboardingManager.showKeyboardShortcuts());
    m_unsavedNotice->setVisible(m_objects.pendingSettings().hasUnsavedValues());
    const QStringList notices = m_objects.storeNotices().notices();
    // A path has no spaces to break a line at: it may break after each "/".
    m_storeNotice->setText(notices.join(QLatin1Char('\n')).replace(QLatin1Char('/'), QStringLiteral("/\u200B")));
    m_storeNotice->setVisible(!notices.isEmpty());

    const ConversationManager &store = m_objects.conversationManager();
    const QList<Conversation> &conversations = store.conversations();
    showRecent(conversations);
    // What the file holds: a save still waiting is listed, not counted.
    const qsizetype stored = std::count_if(conversations.cbegin(), conversations.cend(),
        [&store](const Conversation &conversation) { return store.isSaved(conversation.id()); });
    // For example, three listed conversations with one save still waiting give "2 saved"; a list
    // that could not be read shows "Not available yet" in place of any count.
    m_recentConversationsRow->setSubtitle(store.isListUnavailable() ? QStringLiteral("Not available yet")
                                                                    : QStringLiteral("%1 saved").arg(stored));
}

void MenuBarView::showRecent(const QList<Conversation> &conversations)
{
    QLayout *area = m_recentArea->layout();
    // takeAt(0) until it returns null empties the layout. Each old widget is detached and deleted
    // later, and each layout item is deleted at once.
    while (QLayoutItem *item = area->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Gone from the panel at once; deleted once no event of it is running.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    QWidget *recent = conversations.isEmpty() ? emptyState() : recentConversationsSection(conversations);
    area->addWidget(recent);
    // On screen now, not after the next turn of the event loop.
    recent->show();
}

QWidget *MenuBarView::emptyState()
{
    // A list that could not be read is not an empty one.
    const bool unavailable = m_objects.conversationManager().isListUnavailable();
    auto *state = new QWidget;
    auto *texts = withMargins(new QVBoxLayout(state), 0, 8, 8);
    texts->addWidget(new ElidedLabel(unavailable ? QStringLiteral("Saved conversations cannot be read yet")
                                                 : QStringLiteral("No recent conversations"),
                         Fonts::custom(Fonts::hafferRegular, 13), Palette::secondaryLabel()),
        0, Qt::AlignHCenter);
    texts->addWidget(new ElidedLabel(unavailable ? QStringLiteral("Pexilo keeps trying")
                                                 : QStringLiteral("Take a screenshot to get started!"),
                         Fonts::custom(Fonts::hafferRegular, 11), Palette::secondaryLabel()),
        0, Qt::AlignHCenter);
    return state;
}

QWidget *MenuBarView::recentConversationsSection(const QList<Conversation> &conversations)
{
    auto *section = new QWidget;
    auto *stack = withMargins(new QVBoxLayout(section), 0, 0, 6);

    auto *heading = withMargins(new QHBoxLayout, 0, 0, 8);
    heading->addWidget(new ElidedLabel(
        QStringLiteral("Recent"), Fonts::custom(Fonts::hafferMedium, 12), Palette::secondaryLabel()));
    heading->addStretch();
    PlainButton *viewAll
        = textButton(QStringLiteral("View All"), Fonts::custom(Fonts::hafferRegular, 11), Palette::orange());
    connect(viewAll, &QAbstractButton::clicked, this, &MenuBarView::showConversations);
    heading->addWidget(viewAll);
    stack->addLayout(heading);

    auto *rows = withMargins(new QVBoxLayout, 0, 0, 2);
    // Both maps are refilled by recentRow for the rows about to be built, so they only ever
    // describe rows on screen.
    m_thumbnailViews.clear();
    m_shownAsSaved.clear();
    // At most recentCount rows, taken from the front of the store's list; qMin keeps a shorter
    // list whole.
    for (const Conversation &conversation : conversations.first(qMin(conversations.size(), recentCount)))
        rows->addWidget(recentRow(conversation));
    const QList<QUuid> shown = m_thumbnailViews.keys();
    m_thumbnails.retainOnly(QSet<QUuid>(shown.cbegin(), shown.cend()));
    stack->addLayout(rows);
    return section;
}

void MenuBarView::showThumbnail(const QUuid &id, qreal devicePixelRatio, const QImage &image)
{
    ConversationThumbnail *view = m_thumbnailViews.value(id);
    // A picture for a row no longer shown finds no view. One made for a device pixel ratio other
    // than the panel's current one is dropped rather than shown at the wrong scale.
    if (view && devicePixelRatio == devicePixelRatioF())
        view->setImage(image);
}

QWidget *MenuBarView::recentRow(const Conversation &conversation)
{
    auto *row = new PlainButton(Palette::withOpacity(Palette::quaternaryLabel(), 0.2), 6);
    row->setFocusPolicy(Qt::TabFocus);
    row->setObjectName(QStringLiteral("recentConversationRow"));
    row->setAccessibleName(conversation.title());
    auto *label = withMargins(new QHBoxLayout(row), 8, 6, 8);
    // Shown at once, with its picture as soon as that is decoded.
    auto *thumbnail = new ConversationThumbnail(m_thumbnails.thumbnail(conversation, devicePixelRatioF()));
    // Recorded by id so that showThumbnail can find this view when the picture is ready.
    m_thumbnailViews.insert(conversation.id(), thumbnail);
    label->addWidget(thumbnail);
    auto *texts = withMargins(new QVBoxLayout, 0, 0, 1);
    texts->addWidget(new ElidedLabel(
        conversation.title(), Fonts::custom(Fonts::hafferRegular, 13), Palette::primaryLabel()));
    // Marked until the store has it as listed: a save that waits is not lost,
    // but not on disk either.
    const bool saved = m_objects.conversationManager().isSaved(conversation.id());
    // The state shown is recorded so that the savedStateChanged handler can tell when this row has
    // gone out of date.
    m_shownAsSaved.insert(conversation.id(), saved);
    const QString date = saved
        ? conversation.shortDate()
        : conversation.shortDate() + QStringLiteral(" • Not saved");
    texts->addWidget(
        new ElidedLabel(date, Fonts::custom(Fonts::hafferRegular, 11), Palette::secondaryLabel()));
    label->addLayout(texts);
    label->addStretch();
    label->addWidget(new SymbolImage(QStringLiteral("chevron.right"), Palette::secondaryLabel(), 10, 10));
    // The lambda holds its own copy of the conversation, so a click opens it as it was when the
    // row was built.
    connect(
        row, &QAbstractButton::clicked, this, [this, conversation] { openRecentConversation(conversation); });
    return row;
}

QString MenuBarView::greeting(const QString &userName, const DateEnvironment &environment)
{
    const QString suffix = userName.isEmpty() ? QString() : QStringLiteral(", ") + userName;
    // The hour comes from the environment passed in, converted to its local time.
    const int hour = environment.local(environment.now()).time().hour();
    QString word;
    // Hours 6 to 11 give morning, 12 to 16 afternoon and 17 to 21 evening; 22 through 5 give
    // "Hello". At 16:59 the hour is 16, so "Good afternoon"; with a user name the result is the
    // word followed by ", " and the name.
    if (hour >= 6 && hour < 12)
        word = QStringLiteral("Good morning");
    else if (hour >= 12 && hour < 17)
        word = QStringLiteral("Good afternoon");
    else if (hour >= 17 && hour < 22)
        word = QStringLiteral("Good evening");
    else
        word = QStringLiteral("Hello");
    return word + suffix;
}

void MenuBarView::dismiss()
{
    // Closes the window that holds the panel, not only the panel widget.
    window()->close();
}

void MenuBarView::takeScreenshot()
{
    // Each command runs after a delay on the event loop, once the panel's window has closed. The
    // panel is the timer's context, so the command does not run if the panel is deleted first.
    dismiss();
    // The selection window takes the keyboard itself when it shows.
    QTimer::singleShot(commandDelayMs, this, [this] { m_objects.screenshotManager().startScreenshotSelection(); });
}

void MenuBarView::showConversations()
{
    dismiss();
    // The store's first conversation is the one opened; an empty list opens nothing.
    QTimer::singleShot(commandDelayMs, this, [this] {
        const QList<Conversation> &conversations = m_objects.conversationManager().conversations();
        if (!conversations.isEmpty())
            openConversation(conversations.first());
    });
}

void MenuBarView::openRecentConversation(const Conversation &conversation)
{
    Log::line(QStringLiteral("🖱️ Clicked on conversation: ") + conversation.title());
    dismiss();
    // The conversation captured by value is opened after its own delay,
    // openRecentConversationDelayMs, not commandDelayMs.
    QTimer::singleShot(
        openRecentConversationDelayMs, this, [this, conversation] { openConversation(conversation); });
}

void MenuBarView::showSettings()
{
    dismiss();
    QTimer::singleShot(commandDelayMs, this, [this] { m_delegate.showSettingsWindow(); });
}

QUrl MenuBarView::supportMailUrl()
{
    return NetworkEndpoints::supportMailUrl();
}

void MenuBarView::showSupport()
{
    dismiss();
    // An invalid URL opens nothing, and the user is shown no message.
    const QUrl url = supportMailUrl();
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

void MenuBarView::showAbout()
{
    dismiss();
    // Shown without a loop of its own: a modal loop would keep the hot key's
    // selection from the keyboard and the pointer while it holds them.
    if (!m_about) {
        m_about = new QMessageBox;
        m_about->setAttribute(Qt::WA_DeleteOnClose);
        m_about->setWindowTitle(QStringLiteral("About Pexilo"));
        m_about->setTextFormat(Qt::PlainText);
        m_about->setText(QStringLiteral("About Pexilo"));
        m_about->setInformativeText(QStringLiteral("Pexilo v1.0.0 Beta\nAI-powered screenshot analysis"));
        m_about->setStandardButtons(QMessageBox::Ok);
        // The box makes itself as narrow as its first line; a window
        // manager's title bar, with its buttons, then elides the title, and
        // the text wraps. The box's grid takes a minimum width.
        if (auto *grid = qobject_cast<QGridLayout *>(m_about->layout()))
            grid->addItem(new QSpacerItem(aboutBoxWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
    }
    // open() returns at once, where exec() would run a loop; raise and activateWindow bring a box
    // that is already showing back to the top.
    m_about->open();
    m_about->raise();
    m_about->activateWindow();
}

void MenuBarView::openConversation(const Conversation &conversation)
{
    Log::line(QStringLiteral("🔍 Opening conversation: ") + conversation.title());
    Log::line(QStringLiteral("🔍 Messages count: %1").arg(conversation.messages().size()));
    // Missing screenshot data, or data that does not decode as a PNG, gives a null image, and no
    // chat window opens.
    const std::optional<QByteArray> screenshotData = m_objects.conversationManager().screenshotData(conversation);
    Log::line(QStringLiteral("🔍 Has screenshot data: %1")
                  .arg(screenshotData ? QStringLiteral("true") : QStringLiteral("false")));

    const QImage image = screenshotData ? ImageData::imageFromPng(*screenshotData) : QImage();
    if (image.isNull()) {
        Log::line(QStringLiteral("❌ No screenshot data available for conversation"));
        return;
    }
    Log::line(QStringLiteral("✅ Screenshot loaded successfully, size: ")
        + WindowPlacement::describe(image.deviceIndependentSize()));
    const QList<AIResponse> responses = conversationToAIResponses(conversation);
    Log::line(QStringLiteral("🔄 Created %1 AI responses").arg(responses.size()));
    Log::line(QStringLiteral("🪟 Opening chat window..."));
    // Continued, not only shown: what is asked next goes into this
    // conversation, with its own context, after the conversation shown so
    // far (in the chat window or the overlay) has been saved.
    CurrentConversation &current = m_objects.currentConversation();
    // The conversation becomes the current one, so what is asked next goes into it.
    current.reopen(conversation);
    // The current conversation's own screenshot is used when it has one; the image decoded above
    // is used otherwise.
    m_objects.chatWindowManager().openChatWindowWithHistory(
        current.screenshotImage().value_or(image), current.answers());
    Log::line(QStringLiteral("✅ Chat window opened"));
}

QList<AIResponse> MenuBarView::conversationToAIResponses(const Conversation &conversation)
{
    const QList<SavedMessage> &messages = conversation.messages();
    Log::line(QStringLiteral("🔄 Converting conversation with %1 messages").arg(messages.size()));
    // MessagePairing does the pairing; each answer is logged with its question, both cut to
    // logCutLength characters as the user sees them.
    const QList<AIResponse> responses = MessagePairing::answers(messages);
    for (const AIResponse &response : responses)
        Log::line(QStringLiteral("🔄 Converting pair: '%1...' -> '%2...'")
                      .arg(leftCharacters(response.question, logCutLength),
                          leftCharacters(response.content, logCutLength)));
    // This warning looks only at the number of messages, not at what the pairing did with them.
    if (messages.size() % 2 != 0)
        Log::line(QStringLiteral("⚠️ Odd number of messages, skipping last message"));
    Log::line(QStringLiteral("✅ Converted to %1 AI responses").arg(responses.size()));
    return responses;
}
