/*
 * Exports one value of the defaults table into a file of its own. write() creates a temporary file
 * beside the target, and copyValue() streams the value into it inside one read transaction. Only
 * after an fsync is the temporary file renamed to the target. Blobs are read through SQLite's
 * incremental blob handle in 4 MiB pieces, while texts and numbers come from a second query by
 * rowid as the UTF-8 text SQLite gives for the column. Each failure after the open closes and
 * deletes the temporary file and returns the reason as text.
 */
#include "StoredValueExport.h"

#include "SqliteStatement.h"
#include "StoreConnection.h"
#include "StoreTransaction.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr int blobChunkSize = 4 * 1024 * 1024;

// Loops because write() may store fewer bytes than asked for. EINTR retries the same piece; any
// other error, or a write of zero bytes, returns false.
bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

QString systemError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// Copies the value under the key into the open file.
std::optional<QString> copyValue(const StoreConnection &connection, const QString &key, int fd)
{
    sqlite3 *db = connection.handle();
    SqliteStatement select(db, "SELECT rowid, typeof(value), length(value) FROM defaults WHERE key = ?1");
    select.bindText(1, key);
    // A statement that failed to prepare counts as an error step. A row whose value is NULL gets
    // the same reason as no row at all.
    const int step = select ? sqlite3_step(select.get()) : SQLITE_ERROR;
    const QByteArray type(
        step == SQLITE_ROW ? reinterpret_cast<const char *>(sqlite3_column_text(select.get(), 1)) : "");
    if (step == SQLITE_DONE || type == "null")
        return QStringLiteral("nothing is stored under it");
    if (step != SQLITE_ROW)
        return connection.failure().reason;

    if (type == "blob") {
        // Copied piece by piece from the file: a large value is never held
        // in memory whole.
        const sqlite3_int64 rowid = sqlite3_column_int64(select.get(), 0);
        const sqlite3_int64 length = sqlite3_column_int64(select.get(), 2);
        sqlite3_blob *blob = nullptr;
        std::optional<QString> failure;
        // A zero-length blob opens no handle: the loop below does not run and the file stays
        // empty, and closing the null handle does nothing.
        if (length > 0 && sqlite3_blob_open(db, "main", "defaults", "value", rowid, 0, &blob) != SQLITE_OK) {
            failure = connection.failure().reason;
        } else {
            QByteArray buffer(int(qMin<sqlite3_int64>(blobChunkSize, length)), Qt::Uninitialized);
            // Example: a 10 MiB value is read at offsets 0, 4 MiB and 8 MiB, in pieces of 4, 4 and
            // 2 MiB, through one 4 MiB buffer. The loop stops at the first failed read or write.
            for (sqlite3_int64 offset = 0; offset < length && !failure; offset += blobChunkSize) {
                const int chunk = int(qMin<sqlite3_int64>(blobChunkSize, length - offset));
                if (sqlite3_blob_read(blob, buffer.data(), chunk, int(offset)) != SQLITE_OK)
                    failure = connection.failure().reason;
                else if (!writeAll(fd, buffer.constData(), chunk))
                    failure = systemError();
            }
        }
        sqlite3_blob_close(blob);
        return failure;
    }

    // A text (in UTF-8) or a number (as its decimal text).
    SqliteStatement value(db, "SELECT value FROM defaults WHERE rowid = ?1");
    // Looks the row up again by the rowid the first statement found. Both statements run in the
    // caller's read transaction, so they see the same row.
    sqlite3_bind_int64(value.get(), 1, sqlite3_column_int64(select.get(), 0));
    if (!value || sqlite3_step(value.get()) != SQLITE_ROW)
        return connection.failure().reason;
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(value.get(), 0));
    if (!writeAll(fd, text, sqlite3_column_bytes(value.get(), 0)))
        return systemError();
    return std::nullopt;
}

} // namespace

std::optional<QString> StoredValueExport::write(
    const StoreConnection &connection, const QString &key, const QString &filePath)
{
    // The leftover .part is removed first, so that O_EXCL then makes the descriptor refer to a
    // file created by this call with mode 0600.
    const QString partial = filePath + QLatin1String(".part");
    const QByteArray nativePartial = QFile::encodeName(partial);
    ::unlink(nativePartial.constData());
    const int fd = ::open(nativePartial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError();
    const auto failed = [&](const QString &reason) -> std::optional<QString> {
        ::close(fd);
        ::unlink(nativePartial.constData());
        return reason;
    };

    std::optional<QString> readFailure;
    {
        // One read, so that the statements see the same value.
        StoreTransaction read(connection, StoreTransaction::Kind::Read);
        if (!read.isOpen())
            return failed(connection.failure().reason);
        // The read transaction is committed even when the copy failed, and the failure is handled
        // once the transaction has ended.
        readFailure = copyValue(connection, key, fd);
        read.commit();
    }
    if (readFailure)
        return failed(*readFailure);
    // Syncing before the rename means the file under its final name already has its whole content
    // on the disk.
    if (::fsync(fd) != 0)
        return failed(systemError());
    ::close(fd);
    // rename replaces any file already at filePath in one step. When it fails, the temporary file
    // is removed and the target is left as it was.
    if (::rename(nativePartial.constData(), QFile::encodeName(filePath).constData()) != 0) {
        const QString reason = systemError();
        ::unlink(nativePartial.constData());
        return reason;
    }
    return std::nullopt;
}
