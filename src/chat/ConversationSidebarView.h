#pragma once

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class ConversationGroupView;
class ConversationManager;
class ConversationRowView;
class ConversationThumbnails;
class PlainLabel;
class QScrollArea;
class QVBoxLayout;
class Surface;
class SymbolButton;

// The chat window's list of saved conversations: "Conversations" with the
// count and a close button, then the conversations grouped by age, or "No
// conversations yet". A row opens its conversation at once; its delete
// button deletes it. The list follows the store's changes; a row that had
// the keyboard focus keeps it (or, gone, hands it to the row now in its
// place) when the list is made anew.
//
// It is opaque: where the window is too narrow for it beside the panes, it
// lies over them with a divider along its edge.
class ConversationSidebarView : public QWidget
{
    Q_OBJECT

public:
    explicit ConversationSidebarView(ConversationManager &conversations, QWidget *parent = nullptr);

    static constexpr int sidebarWidth = 300;

    PlainLabel *countLabel() const { return m_count; }
    SymbolButton *closeButton() const { return m_closeButton; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    const QList<ConversationGroupView *> &groups() const { return m_groups; }
    // Whether the "No conversations yet" placeholder shows.
    bool showsPlaceholder() const { return m_placeholder != nullptr; }
    // Every row made, in order.
    QList<ConversationRowView *> rows() const;

    // Where Tab stops in the sidebar: the close button, then one row (the
    // one last in use, else the first) and, while the row has the focus,
    // its delete button.
    QList<QWidget *> focusStops() const;

    // Whether it lies over the panes rather than beside them.
    void setLiesOverPanes(bool over);
    bool liesOverPanes() const { return m_liesOverPanes; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    // The row the widget is, or is in, if it is one of the list's.
    ConversationRowView *rowOf(const QWidget *widget) const;
    // Gives the keyboard focus back to the conversation's row after the
    // list was made anew, or to the row now at its index.
    void refocusRow(const QUuid &id, qsizetype index);

    ConversationManager &m_conversations;
    ConversationThumbnails *m_thumbnails;
    PlainLabel *m_count;
    SymbolButton *m_closeButton;
    QScrollArea *m_scrollArea;
    QWidget *m_list = nullptr;
    QWidget *m_placeholder = nullptr;
    QList<ConversationGroupView *> m_groups;
    QPointer<ConversationRowView> m_entryRow;
    bool m_rebuildScheduled = false;
    bool m_liesOverPanes = false;
    Surface *m_edge;
};
