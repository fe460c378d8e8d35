#pragma once

#include "ConversationRow.h"
#include "StoreWaitLimit.h"
#include "WriteRetry.h"
#include "WritesLeftAtQuit.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class StoreNotices;
class UserDefaults;

// The writes that the settings file did not take (another program holds it,
// the disk is full), kept rather than lost, and written later: the user's
// settings and the saved conversations' rows alike. What waits is written
// with the next write of its kind, by retries in the background (WriteRetry:
// a second later, then less and less often) and once more when the
// application quits. Everything that waits is plain values (keys and their
// values, rows, the ids of rows to delete), so that what even the attempt
// at quit leaves could be kept beside the store for the next start.
//
// Settings: values wait in the order they were first given, a newer value
// of a key in the place of an older one. Until they are stored, readers in
// this process see them in place of what the file holds (SettingsKeys asks
// `unsavedValue`), so that a setting the user changed takes effect at once,
// stored or not. A value written here is the user's own choice, never one
// assumed for a value that could not be read: it replaces whatever the file
// holds, also when an earlier read of that key failed.
//
// Conversations: the rows of saves and the deletions of rows wait together,
// a newer row of a conversation in the place of an older one, with what is
// to be kept on screen (ConversationTable::OnScreen), and are written
// together in one transaction of the table. Who queues them (the
// conversation store) hears of each write through rowsWritten or
// rowsFailed.
//
// At quit (finishAtQuit), once the application has handed over what its
// windows hold, everything that waits gets one last attempt of at most a
// second; what the file still refuses then goes into a file of its own
// beside it (WritesLeftAtQuit), which the next start reads back: its
// settings wait here again, and its conversations are for the next load of
// the list (takeLeftConversations), which writes them before it reads.
//
// Writes come from the GUI thread, where this object lives, and wait for a
// busy file no longer than `settingsWriteWait` or `rowsWriteWait` (except
// the last ones, at quit); `unsavedValue` may be asked from any thread.
class PendingWrites : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasUnsavedValues READ hasUnsavedValues NOTIFY hasUnsavedValuesChanged)

public:
    // Runs once every value of one write is stored, or replaced by a later
    // write before it was; gets the keys stored with this write's values.
    using Stored = std::function<void(const QStringList &storedKeys)>;

    // A conversation's row waiting to be written.
    struct WaitingRow
    {
        QUuid conversation;
        ConversationRow row;
    };

    // The longest a write of settings, and one of conversations, on the GUI
    // thread waits for a file that another program holds.
    static constexpr std::chrono::milliseconds settingsWriteWait = StoreWaitLimit::guiThreadLimit;
    static constexpr std::chrono::milliseconds rowsWriteWait { 40 };
    // The longest the last attempt at quit waits for the file, in all.
    static constexpr std::chrono::milliseconds quitWait { 1000 };

    // Storage::standard()'s.
    static PendingWrites &standard();
    // Writes wait for these, which must outlive them; one per store.
    // What is left from the last quit is told to `notices`, when given.
    PendingWrites(UserDefaults &defaults, std::shared_ptr<ConversationTable> conversations,
        StoreNotices *notices = nullptr, QObject *parent = nullptr);
    ~PendingWrites() override;

    // A value given for the store and not stored yet; nothing when there is
    // none (or no PendingWrites for that store).
    static std::optional<QVariant> unsavedValue(const UserDefaults &defaults, const QString &key);

    // Stores the values, with any still waiting, in one transaction (values
    // as UserDefaults::setObjects takes them); when the file does not take
    // them, keeps them for a retry. While values wait for a retry, new ones
    // join them without a write of their own: the file is known to refuse,
    // and each attempt may wait for it. True when this write's values are
    // stored now. `whenStored` may run before this returns.
    bool setObjects(const QList<std::pair<QString, QVariant>> &values, Stored whenStored = {});

    bool hasUnsavedValues() const;
    // The keys whose values wait, in the order they came.
    QStringList unsavedKeys() const;

    // Queues the row of the conversation, in the place of one of it still
    // waiting; writeRows writes it.
    void queueRow(const QUuid &conversation, const ConversationRow &row);
    // Drops the conversation's waiting row, if any, and queues the deletion
    // of its stored row `rowId` (none when empty).
    void queueRemoval(const QUuid &conversation, const QString &rowId);
    // Whether a row of the conversation waits to be written.
    bool isRowWaiting(const QUuid &conversation) const;
    // Whether any row or deletion waits.
    bool hasWaitingRows() const;
    // Oldest first.
    const QList<WaitingRow> &waitingRows() const { return m_rows; }
    const QStringList &waitingRemovals() const { return m_removals; }
    // Writes every waiting row and deletion in one transaction, waiting for
    // a busy file as long as `wait`; a failure is retried. Announces the
    // outcome, unless nothing waited. True when nothing waits any more.
    bool writeRows(std::chrono::milliseconds wait);
    // Drops every waiting row and deletion, unwritten: their owner goes.
    void dropRows();
    // Keeps this row as the conversation on screen (none: nothing), written
    // with the next write of rows.
    void queueOnScreen(const ConversationTable::OnScreen &onScreen);

    // The last attempt, at quit, at storing everything that waits, within
    // `quitWait` in all; what is left is kept beside the file for the next
    // start, and said in the log. True when nothing is left.
    bool finishAtQuit();
    // Where what the file refused at quit is kept (WritesLeftAtQuit).
    QString leftAtQuitPath() const;

    // The conversations' writes left from the last quit, for the load of
    // the list to write before it reads (from any thread); empty when there
    // are none, or another load has taken them.
    WritesLeftAtQuit::Contents takeLeftConversations();
    // The load could not write them: they wait for the next one.
    void returnLeftConversations(const WritesLeftAtQuit::Contents &contents);
    // The load wrote them.
    void leftConversationsWritten();

Q_SIGNALS:
    // Some values began to wait, or the last waiting ones were stored.
    void hasUnsavedValuesChanged();
    // The waiting rows and deletions were written; the table holds
    // `storedCount` rows now.
    void rowsWritten(qsizetype storedCount, const QList<PendingWrites::WaitingRow> &written);
    // They could not be written, for this reason; they wait.
    void rowsFailed(const QString &error);

private:
    struct Write
    {
        QStringList waiting;
        QStringList stored;
        Stored whenStored;
    };

    // Writes everything that waits, of both kinds; true when nothing waits
    // any more.
    bool retry();
    // Writes every waiting value; true when none waits any more.
    bool writeWaitingValues();
    // Announces a change of hasUnsavedValues, then runs the callbacks of the
    // writes that have nothing left waiting.
    void settle(bool hadUnsaved);
    // Something was written: no retry is due when nothing waits any more.
    void cancelRetryWhenDone();
    // Reads back what the last quit left, if anything.
    void readLeftAtQuit();
    // Writes into the file beside the store what of it still waits; removes
    // it when nothing does. Only while there is such a file.
    void updateLeftAtQuit();
    // The writes that wait now, with the conversations left from before.
    WritesLeftAtQuit::Contents waiting() const;

    UserDefaults &m_defaults;
    const std::shared_ptr<ConversationTable> m_conversations;
    StoreNotices *const m_notices;
    // Guarded by the registry's lock, which unsavedValue takes.
    QList<std::pair<QString, QVariant>> m_unsaved;
    QList<Write> m_writes;
    QList<WaitingRow> m_rows;
    QStringList m_removals;
    std::optional<ConversationTable::OnScreen> m_onScreen;
    // Whether the last attempt, at quit, is under way.
    bool m_quitting = false;
    WriteRetry m_retry;
    // The conversations left from the last quit, until a load writes them,
    // and whether the file beside the store is there.
    mutable QMutex m_leftLock;
    WritesLeftAtQuit::Contents m_leftConversations;
    bool m_leftFileKept = false;
};
