#include "StoreConnection.h"

#include "StoreWaitLimit.h"

#include <QFile>

#include <sqlite3.h>

namespace {

bool isBusyError(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

} // namespace

StoreConnection::~StoreConnection()
{
    close();
}

bool StoreConnection::open(const QString &path, Mode mode, StoreFailure *failure)
{
    close();
    const int flags = SQLITE_OPEN_READWRITE | (mode == Mode::OpenOrCreate ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        // Without a handle SQLite could not even allocate one.
        *failure = m_db ? this->failure() : StoreFailure { QStringLiteral("out of memory"), false };
        close();
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    StoreWaitLimit::install(m_db);
    return true;
}

void StoreConnection::close()
{
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool StoreConnection::execute(const char *sql) const
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

StoreFailure StoreConnection::failure() const
{
    return { QString::fromUtf8(sqlite3_errmsg(m_db)), isBusyError(errorCode()) };
}

int StoreConnection::errorCode() const
{
    return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_NOMEM;
}

bool StoreConnection::failedOnDamage() const
{
    const int primary = errorCode() & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::unique_lock<QMutex> StoreConnection::lock() const
{
    const std::optional<std::chrono::steady_clock::time_point> deadline = StoreWaitLimit::deadline();
    if (!deadline)
        return std::unique_lock<QMutex>(m_mutex);
    std::unique_lock<QMutex> lock(m_mutex, std::defer_lock);
    lock.try_lock_until(*deadline);
    return lock;
}

bool StoreConnection::checkpoint(QString *reason) const
{
    // In truncating mode it succeeds only when every page of the log is in
    // the file and the log is empty; in any other case it reports the
    // failure (another connection reads an older state, or writes).
    if (sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK)
        return true;
    *reason = failure().reason;
    return false;
}
