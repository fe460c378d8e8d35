/*
 * Keeps settings as rows of a SQLite table, defaults(key, value), reached through a StoreFile that
 * may be shared. Every public read or write first takes the file's lock; when the lock is not
 * owned, the call fails as busy without touching the file. Otherwise it opens the file, runs its
 * statements inside a StoreTransaction or as one statement, and turns errors into a StoredValue or
 * StoreFailure that is logged. Busy failures are also reported to StoreWaitLimit. A set of keys
 * whose last read failed, guarded by its own mutex, blocks writes to those keys until a read
 * succeeds, so a value never seen is not overwritten. Large blobs move between memory and file in
 * 4 MiB pieces.
 */
#include "UserDefaults.h"

#include "SqliteStatement.h"
#include "Storage.h"
#include "StoreFile.h"
#include "StoreTransaction.h"
#include "StoreWaitLimit.h"
#include "StoredValueExport.h"
#include "platform/FreshMemory.h"
#include "platform/Log.h"

#include <QFile>

#include <sqlite3.h>

namespace {

// Large values are written and read in pieces straight between the caller's
// buffer and the file, so that a value is never held twice in memory.
constexpr int blobChunkSize = 4 * 1024 * 1024;

// Example: the keys a and b give "a", "b" (each in double quotes, joined by a comma and a space)
// for the log lines.
QString quotedKeys(const QStringList &keys)
{
    QStringList quoted;
    for (const QString &key : keys)
        quoted.append(QLatin1Char('"') + key + QLatin1Char('"'));
    return quoted.join(QLatin1String(", "));
}

} // namespace

UserDefaults &UserDefaults::standard()
{
    return Storage::standard().defaults();
}

QString UserDefaults::standardPath()
{
    return Storage::standardPath();
}

UserDefaults::UserDefaults(std::shared_ptr<StoreFile> file)
    : m_file(std::move(file))
{ }

UserDefaults::UserDefaults(const QString &path)
    : UserDefaults(std::make_shared<StoreFile>(path))
{ }

UserDefaults::~UserDefaults() = default;

QString UserDefaults::path() const
{
    return m_file->path();
}

// Turns the file's last failure into a read result. A busy one is also reported to the innermost
// StoreWaitLimit of this thread, so that its busy() tells the caller why.
StoredValue UserDefaults::failedRead() const
{
    const StoreFailure failed = m_file->failure();
    if (failed.busy) {
        StoreWaitLimit::noteBusy();
        return StoredValue::busy(failed.reason);
    }
    return StoredValue::failure(failed.reason);
}

void UserDefaults::logReadFailure(const QStringList &keys, const StoredValue &failure) const
{
    Log::line(QStringLiteral("❌ Could not read %1 from the settings store %2: %3")
                  .arg(quotedKeys(keys), path(), failure.failureReason()));
}

// A failed read adds each key to the unread set, and a successful one removes it. mayReplace()
// consults this set before any write.
void UserDefaults::noteRead(const QStringList &keys, bool failed) const
{
    const QMutexLocker locker(&m_unreadMutex);
    for (const QString &key : keys) {
        if (failed)
            m_unreadKeys.insert(key);
        else
            m_unreadKeys.remove(key);
    }
}

StoredValue UserDefaults::valueForKey(const QString &key) const
{
    // Not owning the lock means another thread of this program holds the store past the wait
    // allowed; that reads as busy without opening the file.
    const std::unique_lock<QMutex> lock = m_file->lock();
    const StoredValue value
        = lock.owns_lock() ? readValue(key) : StoredValue::busy(StoreFile::inUse().reason);
    noteRead({ key }, value.isFailure());
    if (value.isFailure()) {
        if (value.isBusy())
            StoreWaitLimit::noteBusy();
        logReadFailure({ key }, value);
    }
    return value;
}

StoredValues UserDefaults::valuesForKeys(const QStringList &keys) const
{
    const std::unique_lock<QMutex> lock = m_file->lock();
    std::optional<StoredValue> failed;
    StoredValues values;
    // The same busy result as in valueForKey, but reported to StoreWaitLimit here because this
    // path does not go through failedRead().
    if (!lock.owns_lock()) {
        failed = StoredValue::busy(StoreFile::inUse().reason);
        StoreWaitLimit::noteBusy();
    } else if (!m_file->ensureOpen()) {
        failed = failedRead();
    } else {
        // One read transaction for all keys, so their values come from the same moment.
        StoreTransaction read(m_file->connection(), StoreTransaction::Kind::Read);
        if (!read.isOpen())
            failed = failedRead();
        // Reading stops at the first key that fails, and the whole result becomes that failure.
        // noteRead then marks every requested key as unread, including those already read.
        for (qsizetype i = 0; read.isOpen() && i < keys.size(); ++i) {
            const StoredValue value = readRow(keys.at(i));
            if (value.isFailure()) {
                failed = value;
                break;
            }
            values.insert(keys.at(i), value);
        }
        if (!failed)
            read.commit();
    }
    noteRead(keys, failed.has_value());
    if (failed) {
        logReadFailure(keys, *failed);
        return StoredValues::failed(*failed);
    }
    return values;
}

StoredValue UserDefaults::readValue(const QString &key) const
{
    if (!m_file->ensureOpen())
        return failedRead();
    // One read transaction, so that the two statements see the same value.
    StoreTransaction read(m_file->connection(), StoreTransaction::Kind::Read);
    if (!read.isOpen())
        return failedRead();
    const StoredValue value = readRow(key);
    if (!value.isFailure())
        read.commit();
    return value;
}

// Runs inside the caller's read transaction. The first statement gives the row's type and length
// without loading the value, so a blob can be sized and read in pieces while a text or number is
// fetched by rowid.
StoredValue UserDefaults::readRow(const QString &key) const
{
    sqlite3 *db = m_file->connection().handle();
    SqliteStatement select(db, "SELECT rowid, typeof(value), length(value) FROM defaults WHERE key = ?1");
    if (!select)
        return failedRead();
    select.bindText(1, key);
    const int step = sqlite3_step(select.get());
    if (step == SQLITE_DONE)
        return StoredValue::absent();
    if (step != SQLITE_ROW)
        return failedRead();

    const sqlite3_int64 rowid = sqlite3_column_int64(select.get(), 0);
    const QByteArray type(reinterpret_cast<const char *>(sqlite3_column_text(select.get(), 1)));
    const sqlite3_int64 length = sqlite3_column_int64(select.get(), 2);

    if (type == "blob") {
        // An empty blob is returned as a non-null empty QByteArray, so it still reads as data
        // rather than as no value.
        if (length == 0)
            return StoredValue::of(QVariant(QByteArray("")));
        QByteArray bytes(qsizetype(length), Qt::Uninitialized);
        FreshMemory::prepareForWriting(bytes.data(), bytes.size());
        sqlite3_blob *blob = nullptr;
        if (sqlite3_blob_open(db, "main", "defaults", "value", rowid, 0, &blob) != SQLITE_OK) {
            const StoredValue failure = failedRead();
            sqlite3_blob_close(blob);
            return failure;
        }
        // The buffer holds the whole value; only the copy from the file is done in pieces.
        // Example: 9 MiB is read as 4, 4 and 1 MiB at offsets 0, 4 MiB and 8 MiB.
        for (sqlite3_int64 offset = 0; offset < length; offset += blobChunkSize) {
            const int chunk = int(qMin<sqlite3_int64>(blobChunkSize, length - offset));
            if (sqlite3_blob_read(blob, bytes.data() + offset, chunk, int(offset)) != SQLITE_OK) {
                const StoredValue failure = failedRead();
                sqlite3_blob_close(blob);
                return failure;
            }
        }
        sqlite3_blob_close(blob);
        return StoredValue::of(QVariant(bytes));
    }

    SqliteStatement value(db, "SELECT value FROM defaults WHERE rowid = ?1");
    if (!value)
        return failedRead();
    sqlite3_bind_int64(value.get(), 1, rowid);
    const int valueStep = sqlite3_step(value.get());
    // Stepping past the end here reads as no value, the same as a missing key.
    if (valueStep == SQLITE_DONE)
        return StoredValue::absent();
    if (valueStep != SQLITE_ROW)
        return failedRead();
    if (type == "text") {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(value.get(), 0));
        // The byte count is passed so the text is decoded to its full stored length.
        return StoredValue::of(QVariant(QString::fromUtf8(text, sqlite3_column_bytes(value.get(), 0))));
    }
    if (type == "integer")
        return StoredValue::of(QVariant(qlonglong(sqlite3_column_int64(value.get(), 0))));
    if (type == "real")
        return StoredValue::of(QVariant(sqlite3_column_double(value.get(), 0)));
    return StoredValue::absent(); // a stored NULL is no value
}

std::optional<QVariant> UserDefaults::objectForKey(const QString &key) const
{
    const StoredValue value = valueForKey(key);
    if (!value.hasValue())
        return std::nullopt;
    return value.value();
}

std::optional<QString> UserDefaults::stringForKey(const QString &key) const
{
    return valueForKey(key).text();
}

bool UserDefaults::boolForKey(const QString &key) const
{
    return valueForKey(key).toBool();
}

std::optional<QByteArray> UserDefaults::dataForKey(const QString &key) const
{
    const std::optional<QVariant> value = objectForKey(key);
    if (!value || value->typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value->toByteArray();
}

bool UserDefaults::setString(const QString &key, const QString &value)
{
    // A null QString is replaced by an empty one, so the key always ends up holding an empty text.
    return writeValue(key, QVariant(value.isNull() ? QString(QLatin1String("")) : value));
}

bool UserDefaults::setBool(const QString &key, bool value)
{
    // Booleans are stored as the integers 1 and 0; toBool() reads any non-zero integer back as
    // true.
    return writeValue(key, QVariant(qlonglong(value ? 1 : 0)));
}

bool UserDefaults::setData(const QString &key, const QByteArray &value)
{
    const std::unique_lock<QMutex> lock = m_file->lock();
    if (!lock.owns_lock()) {
        logWriteFailure(key, StoreFile::inUse());
        return false;
    }
    // mayReplace() logs its own refusal. writeData() opens the file and its own write transaction
    // under this lock.
    return mayReplace(key) && writeData(key, value);
}

bool UserDefaults::setObject(const QString &key, const QVariant &value)
{
    // An invalid QVariant means "no value", so the key is removed. Other types map onto the four
    // stored kinds: any other type is stored as the text toString() gives.
    if (!value.isValid())
        return removeObject(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return setBool(key, value.toBool());
    case QMetaType::QByteArray:
        return setData(key, value.toByteArray());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return writeValue(key, QVariant(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return writeValue(key, QVariant(value.toDouble()));
    default:
        return setString(key, value.toString());
    }
}

bool UserDefaults::removeObject(const QString &key)
{
    const std::unique_lock<QMutex> lock = m_file->lock();
    if (!lock.owns_lock()) {
        logWriteFailure(key, StoreFile::inUse());
        return false;
    }
    if (!mayReplace(key))
        return false;
    // A single DELETE with no explicit transaction. Deleting a key that holds nothing is not an
    // error.
    const std::optional<StoreFailure> failed = m_file->ensureOpen() ? deleteRow(key) : m_file->failure();
    if (failed) {
        logWriteFailure(key, *failed);
        return false;
    }
    m_file->emptyLog();
    return true;
}

// Writes the value to filePath, then deletes the row. Both steps run under one hold of the file's
// lock. On failure, error (if given) receives the reason, the key stays in the store, and no
// exported copy is left.
bool UserDefaults::moveValueToFile(const QString &key, const QString &filePath, QString *error)
{
    const auto fail = [&](const StoreFailure &reason) {
        logWriteFailure(key, reason);
        if (error)
            *error = reason.reason;
        return false;
    };
    const std::unique_lock<QMutex> lock = m_file->lock();
    if (!lock.owns_lock())
        return fail(StoreFile::inUse());
    if (!mayReplace(key)) {
        if (error)
            *error = QStringLiteral("its stored value could not be read");
        return false;
    }
    if (!m_file->ensureOpen())
        return fail(m_file->failure());
    const StoreConnection &connection = m_file->connection();
    // The export failed before anything was deleted, so the stored value is untouched. The reason
    // comes as text only and is never marked busy.
    if (const std::optional<QString> notWritten = StoredValueExport::write(connection, key, filePath))
        return fail({ *notWritten, false });

    // The value leaves no bytes behind, the pages it spilled onto included:
    // they are overwritten as they are freed.
    connection.execute("PRAGMA secure_delete = ON");
    std::optional<StoreFailure> failed;
    {
        StoreTransaction write(connection, StoreTransaction::Kind::Write);
        failed = !write.isOpen() ? connection.failure() : deleteRow(key);
        if (!failed && !write.commit())
            failed = connection.failure();
    }
    // Restored once the delete transaction has ended, whether or not it succeeded, so that later
    // deletes on this connection run with FAST again.
    connection.execute("PRAGMA secure_delete = FAST");
    if (failed) {
        // One copy only: the value stays where it was.
        QFile::remove(filePath);
        return fail(*failed);
    }
    m_file->emptyLog();
    return true;
}

// The mutex is released before logging. A key refused here stays refused until a read of it
// succeeds.
bool UserDefaults::mayReplace(const QString &key)
{
    {
        const QMutexLocker locker(&m_unreadMutex);
        if (!m_unreadKeys.contains(key))
            return true;
    }
    logWriteFailure(
        key, { QStringLiteral("its stored value could not be read, so it is not replaced"), false });
    return false;
}

bool UserDefaults::writeValue(const QString &key, const QVariant &value)
{
    const std::unique_lock<QMutex> lock = m_file->lock();
    if (!lock.owns_lock()) {
        logWriteFailure(key, StoreFile::inUse());
        return false;
    }
    if (!mayReplace(key))
        return false;
    // The upsert runs as one statement, with no explicit transaction around it.
    const std::optional<StoreFailure> failed
        = m_file->ensureOpen() ? upsertValue(key, value) : m_file->failure();
    if (failed) {
        logWriteFailure(key, *failed);
        return false;
    }
    m_file->emptyLog();
    return true;
}

std::optional<StoreFailure> UserDefaults::upsertValue(const QString &key, const QVariant &value)
{
    const StoreConnection &connection = m_file->connection();
    SqliteStatement upsert(connection.handle(),
        "INSERT INTO defaults(key, value) VALUES(?1, ?2) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    if (!upsert)
        return connection.failure();
    upsert.bindText(1, key);
    // The QVariant's type picks the SQLite type bound: a QString as text, a double as real, and
    // anything else (the qlonglong the callers pass) as an integer.
    if (value.typeId() == QMetaType::QString)
        upsert.bindText(2, value.toString());
    else if (value.typeId() == QMetaType::Double)
        sqlite3_bind_double(upsert.get(), 2, value.toDouble());
    else
        sqlite3_bind_int64(upsert.get(), 2, value.toLongLong());
    if (sqlite3_step(upsert.get()) != SQLITE_DONE)
        return connection.failure();
    return std::nullopt;
}

std::optional<StoreFailure> UserDefaults::deleteRow(const QString &key)
{
    const StoreConnection &connection = m_file->connection();
    SqliteStatement remove(connection.handle(), "DELETE FROM defaults WHERE key = ?1");
    if (!remove)
        return connection.failure();
    remove.bindText(1, key);
    if (sqlite3_step(remove.get()) != SQLITE_DONE)
        return connection.failure();
    return std::nullopt;
}

// Writes all keys that may be replaced in one transaction, so they change together or not at all.
// Keys refused by mayReplace() are skipped but listed in notWritten. Example: a, b and c with b
// unread gives writable a and c. A successful commit leaves notWritten as b and returns false; a
// failed one makes it b, a, c.
bool UserDefaults::setObjects(const QList<std::pair<QString, QVariant>> &values, QStringList *notWritten)
{
    const std::unique_lock<QMutex> lock = m_file->lock();
    QList<std::pair<QString, QVariant>> writable;
    QStringList unwritten;
    const auto done = [&](bool written) {
        if (!written) {
            for (const auto &entry : std::as_const(writable))
                unwritten.append(entry.first);
        }
        if (notWritten)
            *notWritten = unwritten;
        return unwritten.isEmpty();
    };
    const auto fail = [&](const StoreFailure &reason) {
        for (const auto &entry : std::as_const(writable))
            logWriteFailure(entry.first, reason);
        return done(false);
    };
    // Without the lock, every key is unwritten and logged as busy.
    if (!lock.owns_lock()) {
        writable = values;
        return fail(StoreFile::inUse());
    }
    for (const auto &entry : values) {
        if (mayReplace(entry.first))
            writable.append(entry);
        else
            unwritten.append(entry.first);
    }
    // Every key was refused, so nothing is opened. done(true) still returns false, because
    // unwritten is not empty.
    if (writable.isEmpty())
        return done(true);
    if (!m_file->ensureOpen())
        return fail(m_file->failure());
    const StoreConnection &connection = m_file->connection();
    {
        StoreTransaction write(connection, StoreTransaction::Kind::Write);
        if (!write.isOpen())
            return fail(connection.failure());
        // The first key that fails stops the batch before commit is reached. The failure is logged
        // for every writable key, not only the one that failed.
        for (const auto &[key, value] : std::as_const(writable)) {
            if (const std::optional<StoreFailure> failed = storeObject(key, value))
                return fail(*failed);
        }
        if (!write.commit())
            return fail(connection.failure());
    }
    m_file->emptyLog();
    return done(true);
}

// Mirrors setObject() for use inside the caller's transaction, without taking the lock or checking
// mayReplace(). An invalid value deletes the row, and a null text is stored as an empty one.
std::optional<StoreFailure> UserDefaults::storeObject(const QString &key, const QVariant &value)
{
    if (!value.isValid())
        return deleteRow(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return upsertValue(key, QVariant(qlonglong(value.toBool() ? 1 : 0)));
    case QMetaType::QByteArray:
        return replaceData(key, value.toByteArray());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return upsertValue(key, QVariant(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return upsertValue(key, QVariant(value.toDouble()));
    default: {
        const QString text = value.toString();
        return upsertValue(key, QVariant(text.isNull() ? QString(QLatin1String("")) : text));
    }
    }
}

// replaceData() makes two changes, the sized upsert and the byte copy, so they are wrapped in one
// write transaction here.
bool UserDefaults::writeData(const QString &key, const QByteArray &value)
{
    if (!m_file->ensureOpen()) {
        logWriteFailure(key, m_file->failure());
        return false;
    }
    const StoreConnection &connection = m_file->connection();
    std::optional<StoreFailure> failed;
    {
        StoreTransaction write(connection, StoreTransaction::Kind::Write);
        failed = !write.isOpen() ? connection.failure() : replaceData(key, value);
        if (!failed && !write.commit())
            failed = connection.failure();
    }
    if (failed) {
        logWriteFailure(key, *failed);
        return false;
    }
    m_file->emptyLog();
    return true;
}

std::optional<StoreFailure> UserDefaults::replaceData(const QString &key, const QByteArray &value)
{
    // Room for the value is made first, then the bytes are copied into it
    // piece by piece; the caller's transaction makes the two one change.
    //
    // SQLite puts a value of another size than the stored one into free
    // pages (or at the end of the file) and only then frees the old value's,
    // so that none of the new pages needs a copy in the journal. A value of
    // the same size is overwritten in place, each old page copied to the
    // journal first: slower, just as safe.
    const StoreConnection &connection = m_file->connection();
    sqlite3 *db = connection.handle();
    // zeroblob reserves the value's length without the bytes, and RETURNING gives the rowid
    // whether the row was inserted or updated. The statement therefore yields one row, then DONE.
    SqliteStatement upsert(db,
        "INSERT INTO defaults(key, value) VALUES(?1, zeroblob(?2)) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value RETURNING rowid");
    if (!upsert)
        return connection.failure();
    upsert.bindText(1, key);
    sqlite3_bind_int64(upsert.get(), 2, value.size());
    if (sqlite3_step(upsert.get()) != SQLITE_ROW)
        return connection.failure();
    const sqlite3_int64 rowid = sqlite3_column_int64(upsert.get(), 0);
    if (sqlite3_step(upsert.get()) != SQLITE_DONE)
        return connection.failure();
    // An empty value is fully stored by zeroblob(0), so no blob handle is opened.
    if (value.isEmpty())
        return std::nullopt;

    sqlite3_blob *blob = nullptr;
    // The handle is opened for writing (flag 1) on the row just made. It can only write within the
    // length reserved above, which is exactly value.size().
    if (sqlite3_blob_open(db, "main", "defaults", "value", rowid, 1, &blob) != SQLITE_OK) {
        const StoreFailure failed = connection.failure();
        sqlite3_blob_close(blob);
        return failed;
    }
    for (qsizetype offset = 0; offset < value.size(); offset += blobChunkSize) {
        const int chunk = int(qMin<qsizetype>(blobChunkSize, value.size() - offset));
        if (sqlite3_blob_write(blob, value.constData() + offset, chunk, int(offset)) != SQLITE_OK) {
            // Closing the handle resets the connection's error: read it first.
            const StoreFailure failed = connection.failure();
            sqlite3_blob_close(blob);
            return failed;
        }
    }
    // The result of closing is checked, because the close is the last step of the writes through
    // the handle.
    if (sqlite3_blob_close(blob) != SQLITE_OK)
        return connection.failure();
    return std::nullopt;
}

void UserDefaults::logWriteFailure(const QString &key, const StoreFailure &failure) const
{
    // Busy write failures reach the StoreWaitLimit of this thread too, so its busy() covers failed
    // writes as well as reads.
    if (failure.busy)
        StoreWaitLimit::noteBusy();
    Log::line(QStringLiteral("❌ Could not save \"%1\" in the settings store %2: %3")
                  .arg(key, path(), failure.reason));
}
