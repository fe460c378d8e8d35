#pragma once

#include <QString>

#include <memory>

class ConversationTable;
class PendingWrites;
class StoreNotices;
class StoreFile;
class UserDefaults;

// The settings file with what works on it: the user defaults, the saved
// conversations' table, and the one queue of the writes the file refused.
// Made once per file; the application's is standard().
class Storage
{
public:
    // The process-wide one at $XDG_CONFIG_HOME/Pexilo/defaults.sqlite3,
    // made on first use; lives as long as the process.
    static Storage &standard();
    static QString standardPath();

    explicit Storage(const QString &path);
    ~Storage();
    Storage(const Storage &) = delete;
    Storage &operator=(const Storage &) = delete;

    QString path() const;
    UserDefaults &defaults() { return *m_defaults; }
    // Shared with whoever reads screenshots from it later.
    const std::shared_ptr<ConversationTable> &conversationTable() { return m_conversationTable; }
    PendingWrites &pendingWrites() { return *m_pendingWrites; }
    // What the user is to be told of the file, besides the log.
    StoreNotices &notices() { return *m_notices; }

private:
    // First made, last to go: everything below tells it.
    const std::unique_ptr<StoreNotices> m_notices;
    const std::shared_ptr<StoreFile> m_file;
    const std::unique_ptr<UserDefaults> m_defaults;
    const std::shared_ptr<ConversationTable> m_conversationTable;
    // First to go: it writes through the others.
    const std::unique_ptr<PendingWrites> m_pendingWrites;
};
