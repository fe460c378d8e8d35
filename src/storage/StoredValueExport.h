#pragma once

#include <QString>

#include <optional>

class StoreConnection;

// Copies one value of the defaults table into a file of its own: data as it
// is, a text in UTF-8, a number as its decimal text. A large value is copied
// piece by piece, never held in memory whole.
class StoredValueExport
{
public:
    // Writes the value under `key` into a new file at `filePath`, mode 0600,
    // synced to the disk; on an open connection. The file is written under
    // another name and renamed when complete, so that a program killed on
    // the way leaves no half a value that looks whole. The reason when the
    // key holds nothing or a step failed; no file is left behind then.
    static std::optional<QString> write(
        const StoreConnection &connection, const QString &key, const QString &filePath);
};
