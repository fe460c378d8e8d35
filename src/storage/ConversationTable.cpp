/*
 * Keeps saved conversations as rows of an SQLite file shared through StoreFile, their thumbnails
 * as blob values in the defaults table under a per-conversation key, and at most one conversation
 * left on screen in the on_screen table. Each public method first calls access, which takes the
 * connection's lock and opens the connection on first use; when the lock is refused, the caller
 * returns at once with the in-use reason. Reads and writes run inside StoreTransaction scopes, and
 * failures go through fail, which copies the connection's reason into the caller's error. After a
 * write that replaced or deleted bytes, the write-ahead log is emptied, so erased content does not
 * stay behind there. Screenshots are read in chunks through the blob interface, straight into a
 * buffer allocated once.
 */
#include "ConversationTable.h"

#include "SqliteStatement.h"
#include "StoreFile.h"
#include "StoreSchema.h"
#include "StoreTransaction.h"
#include "StoreWaitLimit.h"
#include "platform/FreshMemory.h"
#include "platform/Log.h"

#include <sqlite3.h>

namespace {

// sqlite3_blob_read takes an int count, so a screenshot is copied in pieces of at most 4 MiB: one
// of 10 MiB takes three reads, of 4, 4 and 2 MiB.
constexpr int blobChunkSize = 4 * 1024 * 1024;

} // namespace

ConversationTable::ConversationTable(std::shared_ptr<StoreFile> file)
    : m_file(std::move(file))
{ }

ConversationTable::~ConversationTable() = default;

// Returns either a lock that holds an open connection or an unowned lock with error already set;
// every caller checks owns_lock and returns when it is unowned.
std::unique_lock<QMutex> ConversationTable::access(QString *error)
{
    std::unique_lock<QMutex> lock = m_connection.lock();
    if (!lock.owns_lock()) {
        StoreWaitLimit::noteBusy();
        if (error)
            *error = StoreFile::inUse().reason;
        return lock;
    }
    if (m_connection.isOpen())
        return lock;
    if (!m_file->openConnection(m_connection, error)) {
        // A failed open releases the lock, so the caller sees the same unowned lock as when the
        // connection was busy.
        lock.unlock();
        return lock;
    }
    // What a deletion frees is overwritten with zeros, the pages a
    // screenshot spilled onto included.
    m_connection.execute("PRAGMA secure_delete = ON");
    return lock;
}

// Always returns false, so methods returning bool can return its result directly; a busy failure
// also counts toward the wait limit.
bool ConversationTable::fail(QString *error)
{
    const StoreFailure failure = m_connection.failure();
    if (failure.busy)
        StoreWaitLimit::noteBusy();
    if (error)
        *error = failure.reason;
    return false;
}

// Rows come newest first: the highest position first and, for equal positions, the later rowid.
// With Screenshots::Included, each screenshot is read while the select is still stepping, inside
// the same read transaction, so the rows and their bytes match.
std::optional<QList<ConversationRow>> ConversationTable::readAll(Screenshots screenshots, QString *error)
{
    const std::unique_lock<QMutex> lock = access(error);
    if (!lock.owns_lock())
        return std::nullopt;
    StoreTransaction read(m_connection, StoreTransaction::Kind::Read);
    if (!read.isOpen()) {
        fail(error);
        return std::nullopt;
    }
    const auto failed = [&]() -> std::optional<QList<ConversationRow>> {
        fail(error);
        return std::nullopt;
    };

    SqliteStatement select(m_connection.handle(),
        "SELECT rowid, id, position, record, typeof(screenshot), length(screenshot) FROM conversations "
        "ORDER BY position DESC, rowid DESC");
    if (!select)
        return failed();
    QList<ConversationRow> rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_stmt *row = select.get();
        ConversationRow conversation;
        // Column 0, the rowid, is read only to open the screenshot's blob handle; the id, position
        // and record are columns 1 to 3.
        conversation.id = QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(row, 1)), sqlite3_column_bytes(row, 1));
        conversation.position = sqlite3_column_int64(row, 2);
        const void *record = sqlite3_column_blob(row, 3);
        conversation.record = QByteArray(static_cast<const char *>(record), sqlite3_column_bytes(row, 3));

        // Only bytes can be a screenshot. A number in its place (a row
        // another program wrote) is no screenshot, and must not make the
        // whole list unreadable: the blob handle refuses numbers.
        const QByteArray screenshotType(reinterpret_cast<const char *>(sqlite3_column_text(row, 4)));
        // Text is counted as a screenshot too, because a blob handle reads a text value's bytes as
        // well.
        conversation.hasScreenshot = screenshotType == "blob" || screenshotType == "text";
        if (conversation.hasScreenshot && screenshots == Screenshots::Included) {
            QByteArray bytes;
            if (!readScreenshot(sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 5), &bytes)) {
                // The saved reason is used instead of fail(), because closing the blob has already
                // reset the connection's error.
                if (error)
                    *error = m_lastFailure;
                return std::nullopt;
            }
            conversation.screenshot = bytes;
        }
        rows.append(conversation);
    }
    // Any result other than DONE after the last row drops the whole list rather than returning a
    // shortened one.
    if (step != SQLITE_DONE)
        return failed();
    read.commit();
    return rows;
}

// The length comes from the caller's select; a length of 0 or less yields an empty buffer without
// opening a blob. On failure, the reason goes into m_lastFailure before the blob is closed.
bool ConversationTable::readScreenshot(qint64 rowid, qint64 length, QByteArray *bytes)
{
    // Read straight into the conversation's own buffer: the largest part of
    // the file is never held twice.
    *bytes = QByteArray(qsizetype(length), Qt::Uninitialized);
    FreshMemory::prepareForWriting(bytes->data(), bytes->size());
    if (length <= 0)
        return true;
    sqlite3_blob *blob = nullptr;
    if (sqlite3_blob_open(m_connection.handle(), "main", "conversations", "screenshot", rowid, 0, &blob)
        != SQLITE_OK) {
        m_lastFailure = m_connection.failure().reason;
        sqlite3_blob_close(blob);
        return false;
    }
    // Worked offsets: for 9 MiB, the reads start at 0, 4 and 8 MiB and copy 4, 4 and 1 MiB.
    for (qint64 offset = 0; offset < length; offset += blobChunkSize) {
        const int chunk = int(qMin<qint64>(blobChunkSize, length - offset));
        if (sqlite3_blob_read(blob, bytes->data() + offset, chunk, int(offset)) != SQLITE_OK) {
            m_lastFailure = m_connection.failure().reason; // before the close resets the reason
            sqlite3_blob_close(blob);
            return false;
        }
    }
    sqlite3_blob_close(blob);
    return true;
}

// Three outcomes: nullopt when the read fails or the id is not stored (error set), an empty inner
// optional when the row holds no screenshot bytes, and the bytes otherwise.
std::optional<std::optional<QByteArray>> ConversationTable::screenshot(const QString &id, QString *error)
{
    const std::unique_lock<QMutex> lock = access(error);
    if (!lock.owns_lock())
        return std::nullopt;
    StoreTransaction read(m_connection, StoreTransaction::Kind::Read);
    if (!read.isOpen()) {
        fail(error);
        return std::nullopt;
    }
    std::optional<std::optional<QByteArray>> result;
    {
        SqliteStatement select(m_connection.handle(),
            "SELECT rowid, typeof(screenshot), length(screenshot) FROM conversations WHERE id = ?1");
        if (select) {
            select.bindText(1, id);
            const int step = sqlite3_step(select.get());
            if (step == SQLITE_ROW) {
                const QByteArray type(reinterpret_cast<const char *>(sqlite3_column_text(select.get(), 1)));
                if (type != "blob" && type != "text") {
                    result = std::optional<QByteArray>();
                } else {
                    QByteArray bytes;
                    if (readScreenshot(sqlite3_column_int64(select.get(), 0),
                            sqlite3_column_int64(select.get(), 2), &bytes))
                        result = std::optional<QByteArray>(bytes);
                    else if (error)
                        *error = m_lastFailure;
                }
            } else if (step == SQLITE_DONE) {
                if (error)
                    *error = QStringLiteral("The conversation is not stored");
            } else {
                fail(error);
            }
        } else {
            fail(error);
        }
    }
    // Committed on failure as well; the read transaction changed nothing.
    read.commit();
    return result;
}

QString ConversationTable::thumbnailKey(const QString &id)
{
    // Thumbnails share one key prefix in the defaults table, followed by the conversation's id.
    return StoreSchema::thumbnailKeyPrefix() + id;
}

// Returns nullopt both when no thumbnail is stored and on failure, but sets error only on failure;
// only values of blob type count.
std::optional<QByteArray> ConversationTable::thumbnail(const QString &id, QString *error)
{
    const std::unique_lock<QMutex> lock = access(error);
    if (!lock.owns_lock())
        return std::nullopt;
    SqliteStatement select(
        m_connection.handle(), "SELECT value FROM defaults WHERE key = ?1 AND typeof(value) = 'blob'");
    if (!select) {
        fail(error);
        return std::nullopt;
    }
    select.bindText(1, thumbnailKey(id));
    const int step = sqlite3_step(select.get());
    if (step == SQLITE_ROW)
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(select.get(), 0)),
            sqlite3_column_bytes(select.get(), 0));
    if (step != SQLITE_DONE)
        fail(error);
    return std::nullopt;
}

bool ConversationTable::setThumbnail(const QString &id, const QByteArray &png, QString *error)
{
    const std::unique_lock<QMutex> lock = access(error);
    if (!lock.owns_lock())
        return false;
    // Only beside a row that is there: a deletion in the meantime leaves no
    // picture behind.
    SqliteStatement insert(m_connection.handle(),
        "INSERT OR REPLACE INTO defaults(key, value) SELECT ?1, ?2 "
        "WHERE EXISTS (SELECT 1 FROM conversations WHERE id = ?3)");
    if (!insert)
        return fail(error);
    insert.bindText(1, thumbnailKey(id));
    insert.bindBytes(2, png);
    insert.bindText(3, id);
    // When the conversation is gone, the select yields no row and the step still ends with DONE,
    // so the call reports success without writing anything.
    if (sqlite3_step(insert.get()) != SQLITE_DONE)
        return fail(error);
    return true;
}

// In one write transaction: upserts the rows, deletes removedIds together with their thumbnails,
// and, when onScreen is given, replaces what on_screen holds. It returns the count of
// conversations stored after all of this. An absent onScreen leaves on_screen as it is; an empty
// one only clears it.
std::optional<qsizetype> ConversationTable::write(const QList<ConversationRow> &rows,
    const QStringList &removedIds, const std::optional<OnScreen> &onScreen, QString *error)
{
    const std::unique_lock<QMutex> lock = access(error);
    if (!lock.owns_lock())
        return std::nullopt;
    sqlite3 *db = m_connection.handle();
    // Becomes true when old bytes were removed or overwritten (a removal asked for, a row
    // replaced, on_screen rows cleared), which decides whether the log is emptied after the
    // commit.
    bool erased = !removedIds.isEmpty();
    qsizetype stored = 0;
    {
        StoreTransaction write(m_connection, StoreTransaction::Kind::Write);
        const auto failed = [&]() -> std::optional<qsizetype> {
            fail(error);
            return std::nullopt;
        };
        if (!write.isOpen())
            return failed();
        {
            SqliteStatement existing(db, "SELECT 1 FROM conversations WHERE id = ?1");
            // A new row given no position gets the current maximum plus one, worked out again for
            // each row: three new rows into an empty table get 1, 2 and 3, so the last one listed
            // reads first. A stored row keeps its position unless one is given.
            SqliteStatement upsert(db,
                "INSERT INTO conversations(id, position, record, screenshot) "
                "VALUES(?1, coalesce(?2, (SELECT coalesce(max(position), 0) + 1 FROM conversations)), ?3, "
                "?4) "
                "ON CONFLICT(id) DO UPDATE SET position = coalesce(?2, conversations.position), "
                "record = excluded.record, screenshot = excluded.screenshot");
            if (!existing || !upsert)
                return failed();
            for (const ConversationRow &row : rows) {
                // A row replaced leaves its old bytes in the write-ahead log.
                sqlite3_reset(existing.get());
                existing.bindText(1, row.id);
                erased = erased || sqlite3_step(existing.get()) == SQLITE_ROW;
                sqlite3_reset(upsert.get());
                // Without this, a row with no position would reuse the previous row's ?2 instead
                // of binding null.
                sqlite3_clear_bindings(upsert.get());
                upsert.bindText(1, row.id);
                if (row.position)
                    sqlite3_bind_int64(upsert.get(), 2, *row.position);
                upsert.bindBytes(3, row.record);
                upsert.bindBytes(4, row.screenshot);
                if (sqlite3_step(upsert.get()) != SQLITE_DONE)
                    return failed();
            }
            SqliteStatement remove(db, "DELETE FROM conversations WHERE id = ?1");
            SqliteStatement removeThumbnail(db, "DELETE FROM defaults WHERE key = ?1");
            if (!remove || !removeThumbnail)
                return failed();
            // An id that is not stored deletes nothing and is no error.
            for (const QString &id : removedIds) {
                sqlite3_reset(remove.get());
                remove.bindText(1, id);
                sqlite3_reset(removeThumbnail.get());
                removeThumbnail.bindText(1, thumbnailKey(id));
                if (sqlite3_step(remove.get()) != SQLITE_DONE
                    || sqlite3_step(removeThumbnail.get()) != SQLITE_DONE)
                    return failed();
            }
        }
        if (onScreen) {
            // What it held goes, erased like a deleted conversation.
            SqliteStatement clear(db, "DELETE FROM on_screen");
            if (!clear || sqlite3_step(clear.get()) != SQLITE_DONE)
                return failed();
            // sqlite3_changes counts the rows this DELETE just removed.
            erased = erased || sqlite3_changes(db) > 0;
            if (const ConversationRow *row = onScreen->has_value() ? &**onScreen : nullptr) {
                SqliteStatement keep(db, "INSERT INTO on_screen(id, record, screenshot) VALUES(?1, ?2, ?3)");
                if (!keep)
                    return failed();
                keep.bindText(1, row->id);
                keep.bindBytes(2, row->record);
                keep.bindBytes(3, row->screenshot);
                if (sqlite3_step(keep.get()) != SQLITE_DONE)
                    return failed();
            }
        }
        {
            SqliteStatement count(db, "SELECT count(*) FROM conversations");
            if (!count || sqlite3_step(count.get()) != SQLITE_ROW)
                return failed();
            // Counted inside the transaction, so the number matches what is committed.
            stored = qsizetype(sqlite3_column_int64(count.get(), 0));
        }
        if (!write.commit())
            return failed();
    }
    // A log that could not be emptied before is emptied by the next write.
    if (erased || m_file->isErasePending())
        m_file->emptyLog(m_connection);
    return stored;
}

// Unlike write, an existing row updated here without a position moves to the front, because
// excluded.position is the maximum plus one: with positions 1 to 5, updating the row at 2 gives it
// 6. Returns the position stored, read back through RETURNING.
std::optional<qint64> ConversationTable::upsert(const ConversationRow &row, QString *error)
{
    const std::unique_lock<QMutex> lock = access(error);
    if (!lock.owns_lock())
        return std::nullopt;
    sqlite3 *db = m_connection.handle();
    // A row replaced leaves its old bytes in the write-ahead log.
    bool replaced = false;
    std::optional<qint64> position;
    {
        StoreTransaction write(m_connection, StoreTransaction::Kind::Write);
        if (!write.isOpen()) {
            fail(error);
            return std::nullopt;
        }
        {
            SqliteStatement existing(db, "SELECT 1 FROM conversations WHERE id = ?1");
            // When the check cannot be prepared, replaced stays false, and the log is emptied only
            // if an earlier erase is still pending.
            if (existing) {
                existing.bindText(1, row.id);
                replaced = sqlite3_step(existing.get()) == SQLITE_ROW;
            }
        }
        SqliteStatement upsert(db,
            "INSERT INTO conversations(id, position, record, screenshot) "
            "VALUES(?1, coalesce(?2, (SELECT coalesce(max(position), 0) + 1 FROM conversations)), ?3, ?4) "
            "ON CONFLICT(id) DO UPDATE SET position = excluded.position, record = excluded.record, "
            "screenshot = excluded.screenshot RETURNING position");
        if (upsert) {
            upsert.bindText(1, row.id);
            if (row.position)
                sqlite3_bind_int64(upsert.get(), 2, *row.position);
            upsert.bindBytes(3, row.record);
            upsert.bindBytes(4, row.screenshot);
            if (sqlite3_step(upsert.get()) == SQLITE_ROW) {
                position = sqlite3_column_int64(upsert.get(), 0);
                // The second step finishes the statement; anything other than DONE drops the
                // position, so the commit is skipped and the call fails.
                if (sqlite3_step(upsert.get()) != SQLITE_DONE)
                    position.reset();
            }
        }
        if (!position || !write.commit()) {
            fail(error);
            return std::nullopt;
        }
    }
    // A log that could not be emptied before is emptied by the next write.
    if (replaced || m_file->isErasePending())
        m_file->emptyLog(m_connection);
    return position;
}

std::optional<qint64> ConversationTable::positionOf(const QString &id, QString *error)
{
    const std::unique_lock<QMutex> lock = access(error);
    if (!lock.owns_lock())
        return std::nullopt;
    SqliteStatement select(m_connection.handle(), "SELECT position FROM conversations WHERE id = ?1");
    if (!select) {
        fail(error);
        return std::nullopt;
    }
    select.bindText(1, id);
    const int step = sqlite3_step(select.get());
    // A missing row and a failure both return nullopt; error tells them apart.
    if (step == SQLITE_ROW)
        return sqlite3_column_int64(select.get(), 0);
    if (step != SQLITE_DONE)
        fail(error);
    else if (error)
        *error = QStringLiteral("The conversation is not stored");
    return std::nullopt;
}

bool ConversationTable::remove(const QString &id, QString *error)
{
    const std::unique_lock<QMutex> lock = access(error);
    if (!lock.owns_lock())
        return false;
    sqlite3 *db = m_connection.handle();
    {
        StoreTransaction write(m_connection, StoreTransaction::Kind::Write);
        if (!write.isOpen())
            return fail(error);
        SqliteStatement remove(db, "DELETE FROM conversations WHERE id = ?1");
        SqliteStatement removeThumbnail(db, "DELETE FROM defaults WHERE key = ?1");
        if (!remove || !removeThumbnail)
            return fail(error);
        remove.bindText(1, id);
        removeThumbnail.bindText(1, thumbnailKey(id));
        if (sqlite3_step(remove.get()) != SQLITE_DONE || sqlite3_step(removeThumbnail.get()) != SQLITE_DONE
            || !write.commit())
            return fail(error);
    }
    // The log is emptied after every removal, including one whose id was not stored.
    m_file->emptyLog(m_connection);
    return true;
}

// Moves the conversations held under one defaults value into rows, then rebuilds the file with
// VACUUM and empties the log, so the old value's pages are gone. A failed VACUUM is logged but
// does not undo the import. Returns the count of rows, or 0 when the value was already gone.
std::optional<qsizetype> ConversationTable::importRows(
    const QList<ConversationRow> &rows, const QString &fromDefaultsKey, QString *error)
{
    const std::unique_lock<QMutex> lock = access(error);
    if (!lock.owns_lock())
        return std::nullopt;
    {
        StoreTransaction write(m_connection, StoreTransaction::Kind::Write);
        if (!write.isOpen()) {
            fail(error);
            return std::nullopt;
        }
        const std::optional<bool> imported = writeImport(rows, fromDefaultsKey);
        if (!imported) {
            fail(error);
            return std::nullopt;
        }
        if (!*imported)
            return 0; // rolled back: nothing was written
        if (!write.commit()) {
            fail(error);
            return std::nullopt;
        }
    }
    if (m_connection.execute("VACUUM"))
        m_file->emptyLog(m_connection);
    else
        Log::line(
            QStringLiteral("⚠️ The settings store %1 could not be rebuilt after its conversations were "
                           "moved into rows: %2")
                .arg(m_file->path(), m_connection.failure().reason));
    return rows.size();
}

// Returns nullopt when a statement fails, false when the defaults key had no row, and true once
// every row is inserted; the caller owns the transaction.
std::optional<bool> ConversationTable::writeImport(
    const QList<ConversationRow> &rows, const QString &fromDefaultsKey)
{
    sqlite3 *db = m_connection.handle();
    // The value goes first: when it is gone, another program moved it in
    // the meantime, and its rows are there already.
    SqliteStatement remove(db, "DELETE FROM defaults WHERE key = ?1");
    if (!remove)
        return std::nullopt;
    remove.bindText(1, fromDefaultsKey);
    if (sqlite3_step(remove.get()) != SQLITE_DONE)
        return std::nullopt;
    if (sqlite3_changes(db) == 0)
        return false;

    // Behind the rows stored: the value comes from an earlier version.
    SqliteStatement lowest(db, "SELECT min(position) FROM conversations");
    if (!lowest || sqlite3_step(lowest.get()) != SQLITE_ROW)
        return std::nullopt;
    // Worked example: with stored positions from 5 to 9, the imported rows get 4, 3, 2 and so on
    // in list order. With no rows stored, three rows get 3, 2 and 1, and later new rows start at
    // 4. Positions may go below zero: a stored minimum of 1 and three rows give 0, -1 and -2.
    qint64 position = sqlite3_column_type(lowest.get(), 0) == SQLITE_NULL
        ? qint64(rows.size())
        : sqlite3_column_int64(lowest.get(), 0) - 1;

    SqliteStatement insert(
        db, "INSERT INTO conversations(id, position, record, screenshot) VALUES(?1, ?2, ?3, ?4)");
    if (!insert)
        return std::nullopt;
    for (const ConversationRow &row : rows) {
        sqlite3_reset(insert.get());
        insert.bindText(1, row.id);
        sqlite3_bind_int64(insert.get(), 2, position--);
        insert.bindBytes(3, row.record);
        insert.bindBytes(4, row.screenshot);
        if (sqlite3_step(insert.get()) != SQLITE_DONE)
            return std::nullopt;
    }
    return true;
}

// The outer nullopt means failure; an empty inner OnScreen means nothing is kept. Only one row is
// read.
std::optional<ConversationTable::OnScreen> ConversationTable::onScreen(QString *error)
{
    const std::unique_lock<QMutex> lock = access(error);
    if (!lock.owns_lock())
        return std::nullopt;
    SqliteStatement select(m_connection.handle(), "SELECT id, record, screenshot FROM on_screen LIMIT 1");
    if (!select) {
        fail(error);
        return std::nullopt;
    }
    const int step = sqlite3_step(select.get());
    if (step == SQLITE_DONE)
        return OnScreen();
    if (step != SQLITE_ROW) {
        fail(error);
        return std::nullopt;
    }
    sqlite3_stmt *row = select.get();
    ConversationRow kept;
    kept.id = QString::fromUtf8(
        reinterpret_cast<const char *>(sqlite3_column_text(row, 0)), sqlite3_column_bytes(row, 0));
    kept.record = QByteArray(static_cast<const char *>(sqlite3_column_blob(row, 1)), sqlite3_column_bytes(row, 1));
    // A null screenshot column leaves hasScreenshot false.
    if (sqlite3_column_type(row, 2) != SQLITE_NULL) {
        kept.screenshot
            = QByteArray(static_cast<const char *>(sqlite3_column_blob(row, 2)), sqlite3_column_bytes(row, 2));
        kept.hasScreenshot = true;
    }
    return OnScreen(kept);
}

// Moves the kept conversation into the list through write: with no position given, it goes in
// front as a new row or keeps its place if already stored. on_screen is cleared in the same
// transaction. Returns what was kept; when nothing was kept, that result comes back unchanged.
std::optional<ConversationTable::OnScreen> ConversationTable::recoverOnScreen(QString *error)
{
    const std::optional<OnScreen> kept = onScreen(error);
    if (!kept || !*kept)
        return kept;
    // The same write as a save's, which keeps nothing on screen any more.
    if (!write({ **kept }, {}, OnScreen(), error))
        return std::nullopt;
    return kept;
}
