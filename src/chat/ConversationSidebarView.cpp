/*
 * Builds the sidebar: a header with the title, the saved count and a close button that toggles the
 * sidebar in the store, then a scroll area holding the grouped rows, plus a one-pixel edge shown
 * only while the sidebar lies over the panes. The list is never edited in place. Each relevant
 * store signal schedules one rebuild for the next event-loop turn, and the rebuild makes a new
 * list, swaps it into the scroll area and defers deleting the old one. It then restores the scroll
 * position and the focus. An application-wide focus listener remembers the last row used, which
 * focusStops offers as the list's single Tab entry.
 */
#include "ConversationSidebarView.h"

#include "ConversationRowView.h"

#include "ChatTexts.h"
#include "ConversationGroupView.h"
#include "ConversationThumbnails.h"
#include "ListScrollArea.h"
#include "SymbolButton.h"
#include "store/ConversationManager.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/PlainLabel.h"
#include "ui/Surface.h"
#include "ui/SymbolImage.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

ConversationSidebarView::ConversationSidebarView(ConversationManager &conversations, QWidget *parent)
    : QWidget(parent)
    , m_conversations(conversations)
    , m_thumbnails(new ConversationThumbnails(32, this))
{
    setFixedWidth(sidebarWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new Surface(Palette::regularMaterial());
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 21, 16, 21);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new PlainLabel(QStringLiteral("Conversations"),
        Fonts::custom(QString::fromLatin1(Fonts::hafferSemiBold), 16), Palette::primaryLabel()));
    // This is the starting count; every rebuild rewrites it, also covering the unavailable case.
    m_count = new PlainLabel(ChatTexts::savedCountText(conversations.conversations().size()),
        Fonts::custom(QString::fromLatin1(Fonts::hafferRegular), 12), Palette::secondaryLabel());
    m_count->setObjectName(QStringLiteral("savedCount"));
    titles->addWidget(m_count);
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    SymbolButton::Look closeLook;
    closeLook.symbol = QStringLiteral("xmark");
    closeLook.colour = Palette::secondaryLabel();
    closeLook.symbolSize = 14;
    closeLook.frameSide = 24;
    closeLook.circleFill = Palette::withOpacity(Palette::quaternaryLabel(), 0.5);
    m_closeButton = new SymbolButton(closeLook);
    m_closeButton->setFocusPolicy(Qt::TabFocus);
    m_closeButton->setObjectName(QStringLiteral("sidebarCloseButton"));
    m_closeButton->setAccessibleName(QStringLiteral("Hide conversations"));
    // The button only flips the store's sidebar state; this view does not hide itself.
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] { m_conversations.toggleSidebar(); });
    headerRow->addWidget(m_closeButton);
    column->addWidget(header);
    column->addWidget(Surface::divider());

    m_scrollArea = new ListScrollArea;
    column->addWidget(m_scrollArea, 1);

    // The edge is a child outside the layout, drawn over the right border. resizeEvent places it.
    m_edge = new Surface(Palette::separator(), 0, this);
    m_edge->setObjectName(QStringLiteral("sidebarEdge"));
    m_edge->hide();

    connect(&conversations, &ConversationManager::conversationsChanged, this,
        &ConversationSidebarView::scheduleRebuild);
    connect(&conversations, &ConversationManager::listAvailabilityChanged, this,
        &ConversationSidebarView::scheduleRebuild);
    // Rebuilt for a saved mark only when one of the rows shows it wrong.
    connect(&conversations, &ConversationManager::savedStateChanged, this, [this] {
        for (const ConversationGroupView *group : std::as_const(m_groups))
            for (const ConversationRowView *row : group->rows())
                if (row->isMarkedSaved() != m_conversations.isSaved(row->conversation().id())) {
                    // The first mismatch is enough, since one rebuild refreshes every row's mark.
                    scheduleRebuild();
                    return;
                }
    });
    // Tab comes back to the row last in use.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // rowOf maps focus anywhere inside a row, its delete button included, to that row. Focus
        // outside the list leaves the remembered row unchanged.
        if (ConversationRowView *row = rowOf(now))
            m_entryRow = row;
    });
    rebuild();
}

QList<ConversationRowView *> ConversationSidebarView::rows() const
{
    QList<ConversationRowView *> rows;
    // Groups are in list order, so the rows come out top to bottom.
    for (const ConversationGroupView *group : m_groups)
        rows << group->rows();
    return rows;
}

ConversationRowView *ConversationSidebarView::rowOf(const QWidget *widget) const
{
    // A widget outside the current list, including one in an old list awaiting deletion, belongs
    // to no row.
    if (!widget || !m_list || !m_list->isAncestorOf(widget))
        return nullptr;
    // The walk stops at the list, so a delete button resolves to the row that owns it.
    for (QWidget *at = const_cast<QWidget *>(widget); at && at != m_list; at = at->parentWidget()) {
        if (auto *row = qobject_cast<ConversationRowView *>(at))
            return row;
    }
    return nullptr;
}

QList<QWidget *> ConversationSidebarView::focusStops() const
{
    QList<QWidget *> stops { m_closeButton };
    // The remembered row is used only while it is still inside the current list; otherwise the
    // first row is used, or none.
    ConversationRowView *row = rowOf(m_entryRow);
    if (!row) {
        const QList<ConversationRowView *> all = rows();
        row = all.isEmpty() ? nullptr : all.first();
    }
    if (row) {
        stops << row;
        // Its delete button while it shows for the focus, not while it fades.
        if (row->deleteButton() && (row->hasFocus() || row->deleteButton()->hasFocus()))
            stops << row->deleteButton();
    }
    return stops;
}

void ConversationSidebarView::setLiesOverPanes(bool over)
{
    // Repeated calls with the same value do nothing. The state only decides whether the edge
    // shows.
    if (over == m_liesOverPanes)
        return;
    m_liesOverPanes = over;
    m_edge->setVisible(over);
}

void ConversationSidebarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A one-pixel line along the right edge, the full height of the sidebar.
    m_edge->setGeometry(width() - 1, 0, 1, height());
}

void ConversationSidebarView::paintEvent(QPaintEvent *event)
{
    // What the window shows under it beside the panes (its colour and the
    // material over it), so that over them nothing of theirs shows through.
    QPainter painter(this);
    const QColor base = palette().color(QPalette::Window);
    const QColor material = Palette::regularMaterial();
    // Only the dirty parts are filled. The base goes first so that the material, drawn over it,
    // yields a colour with nothing of the panes behind it.
    for (const QRect &dirty : event->region()) {
        painter.fillRect(dirty, base);
        painter.fillRect(dirty, material);
    }
}

void ConversationSidebarView::scheduleRebuild()
{
    // A row's own delete button starts the change: the list is rebuilt once
    // that handler has returned.
    if (m_rebuildScheduled)
        return;
    // The flag collapses several signals in one turn of the event loop into a single rebuild.
    // rebuild clears it first.
    m_rebuildScheduled = true;
    QTimer::singleShot(0, this, &ConversationSidebarView::rebuild);
}

void ConversationSidebarView::rebuild()
{
    m_rebuildScheduled = false;
    // The old rows are captured before m_groups is cleared, to find the focused row's index.
    const QList<ConversationRowView *> oldRows = rows();
    m_count->setText(m_conversations.isListUnavailable()
            ? QStringLiteral("Not available yet")
            : ChatTexts::savedCountText(m_conversations.conversations().size()));
    m_groups.clear();
    // The old groups and placeholder stay alive inside the old list until that list is deleted.
    m_placeholder = nullptr;

    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    const auto select
        = [this](const Conversation &conversation) { m_conversations.loadConversation(conversation); };
    const auto remove
        = [this](const Conversation &conversation) { m_conversations.deleteConversation(conversation); };
    for (const ConversationGroup &group : m_conversations.groupedConversations()) {
        auto *view
            = new ConversationGroupView(group.title, group.conversations, *m_thumbnails, select, remove);
        view->setSavedCheck([this](const QUuid &id) { return m_conversations.isSaved(id); });
        m_groups.append(view);
        view->addRows(int(group.conversations.size()));
        stack->addWidget(view);
    }
    // The placeholder appears only when the store holds no conversations. Its text tells an
    // unreadable list apart from an empty one.
    if (m_conversations.conversations().isEmpty()) {
        m_placeholder = new QWidget;
        m_placeholder->setObjectName(QStringLiteral("noConversations"));
        auto *placeholder = new QVBoxLayout(m_placeholder);
        placeholder->setContentsMargins(0, 40, 0, 40);
        placeholder->setSpacing(12);
        placeholder->addWidget(
            new SymbolImage(QStringLiteral("tray"), Palette::tertiaryLabel(), 32, 32), 0, Qt::AlignHCenter);
        // A list that could not be read is not an empty one.
        auto *text = new PlainLabel(m_conversations.isListUnavailable()
                ? QStringLiteral("Saved conversations cannot be read yet")
                : QStringLiteral("No conversations yet"),
            Fonts::custom(QString::fromLatin1(Fonts::hafferRegular), 14), Palette::secondaryLabel());
        placeholder->addWidget(text, 0, Qt::AlignHCenter);
        stack->addWidget(m_placeholder);
    }
    stack->addStretch(1);

    // The scroll area deletes the list it held; it goes later, in case one
    // of its rows is still in a handler. The new list keeps the place of the
    // old one: a row deleted under the pointer leaves the next one there.
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    // Read before the swap, because the new list replaces the scroll area's content.
    const int place = bar->value();
    const ConversationRowView *focusedRow = rowOf(QApplication::focusWidget());
    const std::optional<QUuid> focusedId
        = focusedRow ? std::optional(focusedRow->conversation().id()) : std::nullopt;
    // The index serves when the conversation is gone. Deleting row 2 of 5 puts the focus on new
    // row 2, the one that was below it.
    const qsizetype focusedIndex = focusedRow ? oldRows.indexOf(focusedRow) : -1;
    // Held here while the rows change, rather than passed on as Tab would.
    if (focusedRow)
        setFocus(Qt::OtherFocusReason);
    // takeWidget gives up the scroll area's ownership, so the old list is not deleted at once but
    // on a later turn.
    if (QWidget *old = m_scrollArea->takeWidget())
        old->deleteLater();
    m_scrollArea->setWidget(list);
    // From here rowOf, focusStops and refocusRow search the new list.
    m_list = list;
    bar->setValue(place);
    if (focusedId)
        refocusRow(*focusedId, focusedIndex);
}

void ConversationSidebarView::refocusRow(const QUuid &id, qsizetype index)
{
    // The same conversation's row, or the one that took the place of a
    // deleted one; the close button once none is left.
    const QList<ConversationRowView *> now = rows();
    // The close button is the fallback target when the list has no rows.
    QWidget *target = m_closeButton;
    for (ConversationRowView *row : now) {
        // A row for the same conversation wins over the index.
        if (row->conversation().id() == id)
            target = row;
    }
    // The old index is clamped to the new count. If the last of 5 rows, index 4, is deleted, the
    // focus goes to index 3.
    if (target == m_closeButton && !now.isEmpty())
        target = now.at(qBound<qsizetype>(0, index, now.size() - 1));
    target->setFocus(Qt::OtherFocusReason);
    // Only a row needs scrolling into view; the close button sits in the header above the scroll
    // area.
    if (target != m_closeButton)
        m_scrollArea->ensureWidgetVisible(target);
}
