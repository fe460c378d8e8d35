#include "PendingWrites.h"

#include "ConversationTable.h"
#include "Storage.h"
#include "StoreWaitLimit.h"
#include "UserDefaults.h"
#include "platform/Log.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace {

// Which PendingWrites waits for which store, so that a reader holding only
// the store finds the values. One lock for the registry and every list of
// waiting values: a reader takes it for a lookup, a writer for a change.
QMutex &registryLock()
{
    static QMutex lock;
    return lock;
}

QHash<const UserDefaults *, PendingWrites *> &registry()
{
    static QHash<const UserDefaults *, PendingWrites *> pending;
    return pending;
}

} // namespace

PendingWrites &PendingWrites::standard()
{
    return Storage::standard().pendingWrites();
}

PendingWrites::PendingWrites(
    UserDefaults &defaults, std::shared_ptr<ConversationTable> conversations, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_conversations(std::move(conversations))
    , m_retry([this] { return retry(); }, this) // a child: it moves with this object
{
    QMutexLocker locker(&registryLock());
    registry().insert(&defaults, this);
}

PendingWrites::~PendingWrites()
{
    QMutexLocker locker(&registryLock());
    if (registry().value(&m_defaults) == this)
        registry().remove(&m_defaults);
}

std::optional<QVariant> PendingWrites::unsavedValue(const UserDefaults &defaults, const QString &key)
{
    QMutexLocker locker(&registryLock());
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
            for (Write &earlier : m_writes)
                earlier.waiting.removeAll(key);
            write.waiting.append(key);
        }
    }
    m_writes.append(std::move(write));

    // Values that wait for a retry are written by it; rows that wait for
    // one are no reason to keep these from the file.
    if (!hadUnsaved || !m_retry.isScheduled() || m_retry.isQuitting()) {
        if (writeWaitingValues())
            cancelRetryWhenDone();
        else
            m_retry.schedule();
    }
    const bool storedNow = m_writes.constLast().waiting.isEmpty();
    settle(hadUnsaved);
    return storedNow;
}

bool PendingWrites::retry()
{
    const bool hadUnsaved = hasUnsavedValues();
    bool written = writeWaitingValues();
    settle(hadUnsaved);
    // At quit no retry follows: the file may be waited for as long as any
    // other write would.
    if (hasWaitingRows())
        written = writeRows(m_retry.isQuitting() ? StoreWaitLimit::defaultWait : rowsWriteWait) && written;
    return written;
}

bool PendingWrites::writeWaitingValues()
{
    QList<std::pair<QString, QVariant>> values;
    {
        QMutexLocker locker(&registryLock());
        values = m_unsaved;
    }
    if (values.isEmpty())
        return true;

    // The GUI thread waits for a file that another program holds no longer
    // than a moment: what is not written then waits for the next retry. At
    // quit no retry follows, and what is not written is lost, so the last
    // attempt waits as long as any other call of the store.
    const StoreWaitLimit wait(m_retry.isQuitting() ? StoreWaitLimit::defaultWait : settingsWriteWait);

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
    for (Write &write : m_writes) {
        for (const QString &key : std::as_const(write.waiting)) {
            if (!notWritten.contains(key))
                write.stored.append(key);
        }
        write.waiting.removeIf([&notWritten](const QString &key) { return !notWritten.contains(key); });
    }
    if (!notWritten.isEmpty() && m_retry.isQuitting())
        Log::line(QStringLiteral("❌ Settings not saved before quitting: %1")
                      .arg(notWritten.join(QLatin1String(", "))));
    return notWritten.isEmpty();
}

void PendingWrites::settle(bool hadUnsaved)
{
    QList<Write> finished;
    for (qsizetype index = 0; index < m_writes.size();) {
        if (m_writes.at(index).waiting.isEmpty())
            finished.append(m_writes.takeAt(index));
        else
            ++index;
    }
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
    if (!hasUnsavedValues() && !hasWaitingRows())
        m_retry.cancel();
}

void PendingWrites::queueRow(const QUuid &conversation, const ConversationRow &row)
{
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
    return !m_rows.isEmpty() || !m_removals.isEmpty();
}

void PendingWrites::dropRows()
{
    m_rows.clear();
    m_removals.clear();
    cancelRetryWhenDone();
}

bool PendingWrites::writeRows(std::chrono::milliseconds wait)
{
    if (!hasWaitingRows()) {
        cancelRetryWhenDone();
        return true;
    }
    const QList<WaitingRow> written = m_rows;
    const QStringList removals = m_removals;
    QList<ConversationRow> rows;
    rows.reserve(written.size());
    for (const WaitingRow &pending : written)
        rows.append(pending.row);

    QString error;
    std::optional<qsizetype> stored;
    {
        const StoreWaitLimit limit(wait);
        stored = m_conversations->write(rows, removals, &error);
    }
    if (!stored) {
        m_retry.schedule();
        Q_EMIT rowsFailed(error);
        return false;
    }
    m_rows.clear();
    m_removals.clear();
    cancelRetryWhenDone();
    Q_EMIT rowsWritten(*stored, written);
    return true;
}
