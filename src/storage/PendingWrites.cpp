/*
 * Keeps the user's settings and the conversation table's changes that the store's file did not
 * take, and writes them later. setObjects puts values in m_unsaved, under the registry lock so
 * that unsavedValue can read them from any thread, and records a Write that lists its keys.
 * writeWaitingValues stores all of m_unsaved at once and moves each written key from waiting to
 * stored in every Write; settle then runs the callbacks of the Writes with nothing waiting. Rows,
 * deletions and the on-screen change queue separately, and writeRows sends them in one
 * ConversationTable::write; the one m_retry retries both kinds. finishAtQuit makes a last attempt
 * and saves what remains through WritesLeftAtQuit, which the constructor reads back and
 * updateLeftAtQuit shrinks as it gets stored.
 */
#include "PendingWrites.h"

#include "ConversationTable.h"
#include "Storage.h"
#include "StoreNotices.h"
#include "StoreWaitLimit.h"
#include "UserDefaults.h"
#include "platform/Log.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <utility>

namespace {

// Which PendingWrites waits for which store, so that a reader holding only
// the store finds the values. One lock for the registry and every list of
// waiting values: a reader takes it for a lookup, a writer for a change.
QMutex &registryLock()
{
    // A function-local static, built on first use and shared by every PendingWrites and by
    // unsavedValue.
    static QMutex lock;
    return lock;
}

QHash<const UserDefaults *, PendingWrites *> &registry()
{
    // Keyed by the store's address: insert replaces an earlier entry for the same store, so one
    // PendingWrites per store is found.
    static QHash<const UserDefaults *, PendingWrites *> pending;
    return pending;
}

} // namespace

PendingWrites &PendingWrites::standard()
{
    return Storage::standard().pendingWrites();
}

PendingWrites::PendingWrites(UserDefaults &defaults, std::shared_ptr<ConversationTable> conversations,
    StoreNotices *notices, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_conversations(std::move(conversations))
    , m_notices(notices)
    , m_retry([this] { return retry(); }, this) // a child: it moves with this object
{
    {
        QMutexLocker locker(&registryLock());
        registry().insert(&defaults, this);
    }
    // Runs after registering, so settings read back from the last quit are already visible to
    // unsavedValue.
    readLeftAtQuit();
}

PendingWrites::~PendingWrites()
{
    QMutexLocker locker(&registryLock());
    // Removes the entry only when it is still this object's, so a newer PendingWrites registered
    // for the same store stays found.
    if (registry().value(&m_defaults) == this)
        registry().remove(&m_defaults);
}

std::optional<QVariant> PendingWrites::unsavedValue(const UserDefaults &defaults, const QString &key)
{
    QMutexLocker locker(&registryLock());
    // The pointer is used only while the lock is held; the destructor takes the same lock, so the
    // object cannot go away during the loop.
    const PendingWrites *pending = registry().value(&defaults);
    if (!pending)
        return std::nullopt;
    for (const auto &[waitingKey, value] : pending->m_unsaved) {
        if (waitingKey == key)
            return value;
    }
    return std::nullopt;
}

bool PendingWrites::setObjects(const QList<std::pair<QString, QVariant>> &values, Stored whenStored)
{
    // Taken before the change, so settle can tell whether hasUnsavedValues flipped.
    const bool hadUnsaved = hasUnsavedValues();
    Write write { {}, {}, std::move(whenStored) };
    {
        QMutexLocker locker(&registryLock());
        for (const auto &[key, value] : values) {
            // A newer value replaces one still waiting, in its place.
            const auto waiting = std::find_if(
                m_unsaved.begin(), m_unsaved.end(), [&key](const auto &entry) { return entry.first == key; });
            if (waiting != m_unsaved.end())
                waiting->second = value;
            else
                m_unsaved.append({ key, value });
            // The newer value supersedes the key in earlier writes: they stop waiting for it and
            // finish without it in their stored keys.
            for (Write &earlier : m_writes)
                earlier.waiting.removeAll(key);
            write.waiting.append(key);
        }
    }
    m_writes.append(std::move(write));

    // Values that wait for a retry are written by it; rows that wait for
    // one are no reason to keep these from the file.
    if (!hadUnsaved || !m_retry.isScheduled() || m_quitting) {
        if (writeWaitingValues())
            cancelRetryWhenDone();
        else
            m_retry.schedule();
    }
    // The Write appended above is still last, since writeWaitingValues never removes Writes; read
    // before settle, which takes finished ones out.
    const bool storedNow = m_writes.constLast().waiting.isEmpty();
    // May run whenStored, this write's included, before setObjects returns.
    settle(hadUnsaved);
    return storedNow;
}

bool PendingWrites::retry()
{
    const bool hadUnsaved = hasUnsavedValues();
    bool written = writeWaitingValues();
    settle(hadUnsaved);
    if (hasWaitingRows())
        written = writeRows(rowsWriteWait) && written;
    return written;
}

bool PendingWrites::writeWaitingValues()
{
    QList<std::pair<QString, QVariant>> values;
    {
        QMutexLocker locker(&registryLock());
        // Copied so the registry lock is not held during file access, which would hold up readers
        // on other threads.
        values = m_unsaved;
    }
    if (values.isEmpty())
        return true;

    // The GUI thread waits for a file that another program holds no longer
    // than a moment: what is not written then waits for the next retry (or,
    // at quit, for the next start; finishAtQuit sets the limit).
    const StoreWaitLimit wait(m_quitting ? quitWait : settingsWriteWait);

    // The store does not replace a value that it failed to read before (it
    // might be taken for one that a caller assumed); these are the user's
    // own, so they are read first, in one read. A read that fails means the
    // file cannot be had now: the write would fail too.
    QStringList notWritten;
    QStringList keys;
    for (const auto &entry : std::as_const(values))
        keys.append(entry.first);
    const bool readable = !m_defaults.valuesForKeys(keys).isFailure();
    if (readable) {
        m_defaults.setObjects(values, &notWritten);
    } else {
        for (const auto &entry : std::as_const(values))
            notWritten.append(entry.first);
    }

    {
        QMutexLocker locker(&registryLock());
        m_unsaved.removeIf([&notWritten](const auto &entry) { return !notWritten.contains(entry.first); });
    }
    // Each key that was written moves from waiting to stored in every Write still listing it.
    for (Write &write : m_writes) {
        for (const QString &key : std::as_const(write.waiting)) {
            if (!notWritten.contains(key))
                write.stored.append(key);
        }
        write.waiting.removeIf([&notWritten](const QString &key) { return !notWritten.contains(key); });
    }
    // The left-at-quit file changes only when some value was stored.
    if (notWritten.size() < values.size())
        updateLeftAtQuit();
    return notWritten.isEmpty();
}

void PendingWrites::settle(bool hadUnsaved)
{
    QList<Write> finished;
    // The index advances only when nothing is taken, since takeAt shifts the next Write into this
    // place.
    for (qsizetype index = 0; index < m_writes.size();) {
        if (m_writes.at(index).waiting.isEmpty())
            finished.append(m_writes.takeAt(index));
        else
            ++index;
    }
    // Emitted, and m_writes updated, before any callback runs, so a callback that sets values
    // again sees the current state.
    if (hadUnsaved != hasUnsavedValues())
        Q_EMIT hasUnsavedValuesChanged();
    for (const Write &write : std::as_const(finished)) {
        if (write.whenStored)
            write.whenStored(write.stored);
    }
}

bool PendingWrites::hasUnsavedValues() const
{
    QMutexLocker locker(&registryLock());
    return !m_unsaved.isEmpty();
}

QStringList PendingWrites::unsavedKeys() const
{
    QMutexLocker locker(&registryLock());
    QStringList keys;
    for (const auto &entry : m_unsaved)
        keys.append(entry.first);
    return keys;
}

void PendingWrites::cancelRetryWhenDone()
{
    // m_retry serves both kinds of write, so it is cancelled only when neither waits.
    if (!hasUnsavedValues() && !hasWaitingRows())
        m_retry.cancel();
}

void PendingWrites::queueRow(const QUuid &conversation, const ConversationRow &row)
{
    // One waiting row per conversation: a newer one replaces it in place, keeping the first queue
    // order.
    const auto waiting = std::find_if(m_rows.begin(), m_rows.end(),
        [&conversation](const WaitingRow &pending) { return pending.conversation == conversation; });
    if (waiting != m_rows.end())
        waiting->row = row;
    else
        m_rows.append({ conversation, row });
}

void PendingWrites::queueRemoval(const QUuid &conversation, const QString &rowId)
{
    m_rows.removeIf(
        [&conversation](const WaitingRow &pending) { return pending.conversation == conversation; });
    // An empty id only drops the waiting row; a row id is queued for deletion at most once.
    if (!rowId.isEmpty() && !m_removals.contains(rowId))
        m_removals.append(rowId);
}

bool PendingWrites::isRowWaiting(const QUuid &conversation) const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(),
        [&conversation](const WaitingRow &pending) { return pending.conversation == conversation; });
}

bool PendingWrites::hasWaitingRows() const
{
    // An on-screen change counts while queued, also when it is a change to keep nothing (an empty
    // inner value).
    return !m_rows.isEmpty() || !m_removals.isEmpty() || m_onScreen.has_value();
}

void PendingWrites::dropRows()
{
    m_rows.clear();
    m_removals.clear();
    m_onScreen.reset();
    cancelRetryWhenDone();
}

void PendingWrites::queueOnScreen(const ConversationTable::OnScreen &onScreen)
{
    m_onScreen = onScreen;
}

bool PendingWrites::writeRows(std::chrono::milliseconds wait)
{
    if (!hasWaitingRows()) {
        cancelRetryWhenDone();
        return true;
    }
    // Copies, so that the queue is cleared only after success and rowsWritten reports exactly what
    // this write sent.
    const QList<WaitingRow> written = m_rows;
    const QStringList removals = m_removals;
    QList<ConversationRow> rows;
    rows.reserve(written.size());
    for (const WaitingRow &pending : written)
        rows.append(pending.row);

    const std::optional<ConversationTable::OnScreen> onScreen = m_onScreen;

    QString error;
    std::optional<qsizetype> stored;
    {
        // Scoped: the wait limit holds only for this one table write.
        const StoreWaitLimit limit(wait);
        stored = m_conversations->write(rows, removals, onScreen, &error);
    }
    // On failure the queue stays as it was, so the retry or the next write sends all of it again.
    if (!stored) {
        m_retry.schedule();
        Q_EMIT rowsFailed(error);
        return false;
    }
    m_rows.clear();
    m_removals.clear();
    m_onScreen.reset();
    cancelRetryWhenDone();
    Q_EMIT rowsWritten(*stored, written);
    return true;
}

QString PendingWrites::leftAtQuitPath() const
{
    return WritesLeftAtQuit::pathFor(m_defaults.path());
}

WritesLeftAtQuit::Contents PendingWrites::waiting() const
{
    // Rows and deletions left from the last quit come before the current ones; a queued on-screen
    // change overrides the left one.
    WritesLeftAtQuit::Contents contents;
    {
        QMutexLocker locker(&registryLock());
        contents.settings = m_unsaved;
    }
    {
        QMutexLocker locker(&m_leftLock);
        contents.rows = m_leftConversations.rows;
        contents.removals = m_leftConversations.removals;
        contents.onScreen = m_leftConversations.onScreen;
    }
    for (const WaitingRow &pending : m_rows)
        contents.rows.append(pending.row);
    contents.removals += m_removals;
    if (m_onScreen)
        contents.onScreen = m_onScreen;
    return contents;
}

bool PendingWrites::finishAtQuit()
{
    m_quitting = true;
    m_retry.cancel();
    // One deadline for both steps: the values wait up to quitWait (through m_quitting), the rows
    // only for what is left of it.
    const auto deadline = std::chrono::steady_clock::now() + quitWait;
    const auto remaining = [&deadline] {
        return std::max(std::chrono::milliseconds(0),
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    };
    const bool hadUnsaved = hasUnsavedValues();
    writeWaitingValues();
    settle(hadUnsaved);
    if (hasWaitingRows())
        writeRows(remaining());
    // Cancelled again because a failed writeRows schedules a retry.
    m_retry.cancel();

    const WritesLeftAtQuit::Contents left = waiting();
    const QString path = leftAtQuitPath();
    QString error;
    const bool kept = WritesLeftAtQuit::write(path, left, &error);
    m_quitting = false;
    if (left.isEmpty())
        return true;
    // Kept where the next start finds them: the rows are written from the
    // file now, not again from here.
    m_rows.clear();
    m_removals.clear();
    m_onScreen.reset();
    {
        QMutexLocker locker(&m_leftLock);
        m_leftConversations = {};
        // When the file was written, later successful writes in this session rewrite it without
        // what they stored.
        m_leftFileKept = kept;
    }
    QStringList keys;
    for (const auto &entry : left.settings)
        keys.append(entry.first);
    // For example two settings a and b, one row, one deletion and an on-screen change give "2
    // settings (a, b) and 3 conversation changes".
    const QString what = QStringLiteral("%1 settings (%2) and %3 conversation changes")
                             .arg(left.settings.size())
                             .arg(keys.join(QLatin1String(", ")))
                             .arg(left.rows.size() + left.removals.size() + (left.onScreen ? 1 : 0));
    if (kept)
        Log::line(QStringLiteral("⚠️ The settings file did not take %1 before quitting; they are kept in %2 "
                                 "and stored at the next start")
                      .arg(what, path));
    else
        Log::line(QStringLiteral("❌ The settings file did not take %1 before quitting, and they could not be "
                                 "kept in %2 either (%3): they are lost")
                      .arg(what, path, error));
    return false;
}

void PendingWrites::readLeftAtQuit()
{
    const QString path = leftAtQuitPath();
    QString error;
    const std::optional<WritesLeftAtQuit::Contents> left = WritesLeftAtQuit::read(path, &error);
    if (!left) {
        // Kept for the user to look at; never read again as if it were new.
        const QString aside = path + QStringLiteral(".unreadable-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QFile::rename(path, aside);
        Log::line(QStringLiteral("❌ What the last quit left in %1 could not be read (%2); it was moved to %3")
                      .arg(path, error, aside));
        return;
    }
    if (left->isEmpty())
        return;
    Log::line(QStringLiteral("📂 Found %1 settings and %2 conversation changes that the settings file did not "
                             "take at the last quit, in %3; storing them")
                  .arg(left->settings.size())
                  .arg(left->rows.size() + left->removals.size() + (left->onScreen ? 1 : 0))
                  .arg(path));
    {
        QMutexLocker locker(&registryLock());
        // What was set since (nothing, at the start) stays newer.
        for (const auto &[key, value] : left->settings) {
            // A key only joins when it is not already waiting, so a value set since stays in
            // place.
            if (std::none_of(m_unsaved.cbegin(), m_unsaved.cend(),
                    [&key](const auto &entry) { return entry.first == key; }))
                m_unsaved.append({ key, value });
        }
    }
    {
        QMutexLocker locker(&m_leftLock);
        m_leftConversations.rows = left->rows;
        m_leftConversations.removals = left->removals;
        m_leftConversations.onScreen = left->onScreen;
        // Marks the file as present, so updateLeftAtQuit rewrites it as its contents get stored.
        m_leftFileKept = true;
    }
    if (m_notices)
        m_notices->set(StoreNotices::Kind::WritesLeftAtQuit,
            QStringLiteral("⚠️ Changes that the settings file did not take when Pexilo last quit are kept in %1 "
                           "and stored as soon as the file takes them.")
                .arg(path));
    // Only settings start a retry; the left conversations wait for the next load of the list,
    // through takeLeftConversations.
    if (!left->settings.isEmpty())
        m_retry.schedule();
}

void PendingWrites::updateLeftAtQuit()
{
    {
        QMutexLocker locker(&m_leftLock);
        if (!m_leftFileKept)
            return;
    }
    // Only what came from the file and still waits, and what was set since:
    // nothing that is stored.
    WritesLeftAtQuit::Contents still;
    {
        QMutexLocker locker(&registryLock());
        // Copied, and the registry lock released, before m_leftLock is taken, so the two locks are
        // never held together here.
        still.settings = m_unsaved;
    }
    QMutexLocker locker(&m_leftLock);
    still.rows = m_leftConversations.rows;
    still.removals = m_leftConversations.removals;
    still.onScreen = m_leftConversations.onScreen;
    QString error;
    // Only a successful write of nothing clears the flag and the notice; otherwise a later call
    // tries again.
    if (WritesLeftAtQuit::write(leftAtQuitPath(), still, &error) && still.isEmpty()) {
        m_leftFileKept = false;
        if (m_notices)
            m_notices->clear(StoreNotices::Kind::WritesLeftAtQuit);
    }
}

WritesLeftAtQuit::Contents PendingWrites::takeLeftConversations()
{
    QMutexLocker locker(&m_leftLock);
    WritesLeftAtQuit::Contents taken;
    // Emptied as they are taken, so a second load gets nothing.
    taken.rows = std::exchange(m_leftConversations.rows, {});
    taken.removals = std::exchange(m_leftConversations.removals, {});
    taken.onScreen = std::exchange(m_leftConversations.onScreen, std::nullopt);
    return taken;
}

void PendingWrites::returnLeftConversations(const WritesLeftAtQuit::Contents &contents)
{
    QMutexLocker locker(&m_leftLock);
    // Returned rows and deletions go before any kept since; an on-screen change already kept wins
    // over the returned one.
    m_leftConversations.rows = contents.rows + m_leftConversations.rows;
    m_leftConversations.removals = contents.removals + m_leftConversations.removals;
    if (!m_leftConversations.onScreen)
        m_leftConversations.onScreen = contents.onScreen;
}

void PendingWrites::leftConversationsWritten()
{
    // Rewrites the file from m_unsaved and what remains in m_leftConversations, which no longer
    // holds the conversations the load took.
    updateLeftAtQuit();
}
