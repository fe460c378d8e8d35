#pragma once

#include "StoreConnection.h"
#include "StoreErasure.h"
#include "StoreFailure.h"
#include "StoreRepair.h"
#include "StoreSalvage.h"

#include <QMutex>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// The settings file, one SQLite file that holds the user defaults
// (UserDefaults) and the saved conversations (ConversationTable), with the
// connection the defaults use.
//
// The file is opened, and checked, at the first call that needs it
// (ensureOpen); one that could not be opened is opened again at the next. It
// holds the user's API key, so it is created 0600 in a folder of mode 0700.
// As it opens, damage that SQLite can repair is repaired, and a file that
// cannot be used is replaced by what can be read of it (StoreRepair); its
// own tables are created when they are not there (StoreSchema), and tables
// of other names are left alone.
//
// Writes go to the write-ahead log and are not synced on their own. The
// tables have the log emptied into the file after their writes (emptyLog:
// the defaults after each, the conversations after those that replaced or
// removed a row), which is what erases what they replaced or removed
// (StoreErasure); a log found not empty as the file opens (a program killed
// between a deletion and the emptying) is emptied first.
//
// When the file is busy (another program holds it locked), each call waits
// for it: up to 5 s, or as long as a StoreWaitLimit on the calling thread
// allows; the same limit bounds the wait for another thread of this program
// that is using the same connection (lock).
class StoreFile
{
public:
    explicit StoreFile(const QString &path);
    ~StoreFile();
    StoreFile(const StoreFile &) = delete;
    StoreFile &operator=(const StoreFile &) = delete;

    const QString &path() const { return m_path; }

    // The failure of a call that could not have a connection's lock in time.
    static StoreFailure inUse();

    // The connection of the defaults. Take its lock, then ensureOpen(),
    // before using it.
    const StoreConnection &connection() const { return m_connection; }
    std::unique_lock<QMutex> lock() const { return m_connection.lock(); }
    // Opens the file when it is not open yet (or could not be opened
    // before); false when it cannot be opened now. Each reason it could not
    // is logged once, with "❌". Call with the lock held.
    bool ensureOpen();
    // Why the last call on the connection failed, or why the file could not
    // be opened.
    StoreFailure failure() const;

    // Opens another connection to the file for a table that works beside
    // the defaults, configured as the defaults' is; the file is opened
    // through the defaults' connection first, which creates, checks and
    // repairs it. False, with the reason, when it cannot be opened now (a
    // busy failure is noted with StoreWaitLimit).
    bool openConnection(StoreConnection &connection, QString *error);

    // Empties the write-ahead log into the file through the connection,
    // which erases what writes replaced or removed; when it cannot, that is
    // said and tried again in the background until it is done.
    void emptyLog(const StoreConnection &connection);
    void emptyLog() { emptyLog(m_connection); }
    // Whether an emptying of the log has not succeeded yet: the next write
    // tries it again.
    bool isErasePending() const { return m_erasure.isPending(); }

    // Hears what the user is to be told of the file (a damaged one set
    // aside), on the thread that opens it.
    void setNoticeSink(std::function<void(const QString &)> sink) { m_noticeSink = std::move(sink); }

private:
    StoreRepair::State openDatabase(StoreFailure *failure);
    // Deletes the pictures kept for conversations that are gone, and
    // erases them from the file.
    void removeStrayThumbnails();
    // The retry of an emptying of the log, on the erasure's thread.
    void retryEmptyingLog();

    const QString m_path;
    StoreConnection m_connection;
    // The rows of a damaged file as counted before its repair, kept until
    // the file is usable (repaired, or replaced by its salvage).
    std::optional<StoreSalvage::RowCounts> m_rowsBeforeRepair;
    // The reason the last open failed, so that each reason is logged once.
    QString m_openFailure;
    bool m_openFailedBusy = false;
    std::function<void(const QString &)> m_noticeSink;
    // Last, so that its thread has ended before the connection closes.
    StoreErasure m_erasure;
};
