#pragma once

#include "StoreSalvage.h"

#include <QString>

#include <optional>

class StoreConnection;

// The check of a settings file as it opens, and what follows from it.
// Damage that SQLite can repair (an index, built again from its table) is
// repaired, and the file is used as it is. A file that is damaged otherwise,
// or whose own tables are in a form this program cannot use, is replaced by
// a new file with every row of them that can still be read (StoreSalvage);
// the old file is moved aside, never deleted. Each outcome is said in one
// line of the log.
class StoreRepair
{
public:
    enum class State {
        Usable,
        // It cannot be read now (busy, an I/O error, no memory): tried
        // again later, never replaced for it.
        Failed,
        // Damaged, or not a database: to be replaced by what can be read.
        Unusable,
    };

    // Checks the file open on the connection, repairing what SQLite can;
    // the reason when it is not usable. A damaged file's rows are counted
    // into `rowsBefore` before anything is repaired, unless it holds a count.
    static State check(const StoreConnection &connection, const QString &path, QString *failure,
        std::optional<StoreSalvage::RowCounts> *rowsBefore);
    // What the last failure of the connection says of the file; the reason.
    static State stateAfterFailure(const StoreConnection &connection, QString *failure);

    // Starts a new file at `path` from the readable rows of the unusable
    // one, which is open on the connection (and closed on return), and moves
    // that one aside as `path`.unreadable-<UTC time>. False when the new
    // file could not be made; the old one then stays where it is.
    // The rows counted before any repair say how many a salvage may lose.
    // `notice` gets what the user is told besides the log: where the old
    // file is kept, and what could not be read.
    static bool replaceUnusableFile(StoreConnection &connection, const QString &path, const QString &problem,
        const StoreSalvage::RowCounts &rowsBefore, QString *notice);

private:
    static std::optional<QString> checkIntegrity(const StoreConnection &connection);
    static QString pathAside(const QString &path);
};
