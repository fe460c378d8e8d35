#pragma once

#include "StoreFailure.h"

#include <QMutex>
#include <QString>

#include <mutex>

struct sqlite3;

// One SQLite connection to the settings file, and the lock that lets one
// operation at a time use it. Every connection waits for a file that
// another connection holds as StoreWaitLimit allows, and reports SQLite's
// extended result codes.
class StoreConnection
{
public:
    StoreConnection() = default;
    ~StoreConnection();
    StoreConnection(const StoreConnection &) = delete;
    StoreConnection &operator=(const StoreConnection &) = delete;

    enum class Mode { OpenOrCreate, OpenExisting };
    // Opens the file at `path`; false, with the reason (whether it was
    // busy included), when it cannot be opened, and the connection stays
    // closed.
    bool open(const QString &path, Mode mode, StoreFailure *failure);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }

    // Runs SQL that gives no rows; false when it fails (the reason is the
    // connection's, until its next call).
    bool execute(const char *sql) const;
    // SQLite's reason for the last failure on this connection, and whether
    // the file was busy (locked by another connection).
    StoreFailure failure() const;
    // The last failure's extended result code.
    int errorCode() const;
    // Whether the last failure says the file is not a database or damaged.
    bool failedOnDamage() const;

    // Takes the connection's lock, for no longer than a StoreWaitLimit on
    // this thread allows; the lock is not owned when it could not be had.
    std::unique_lock<QMutex> lock() const;

    // Copies every page of the write-ahead log into the file and empties the
    // log. Succeeds only when all of it is done; otherwise (another
    // connection reads an older state of the file, or writes) false, with
    // the reason.
    bool checkpoint(QString *reason) const;

private:
    sqlite3 *m_db = nullptr;
    mutable QMutex m_mutex;
};
