/*
 * Before each test case starts, empties the defaults and conversations tables of the standard
 * defaults file, so every case begins from an empty store. A file that does not exist is left
 * alone.
 */
#include "StandardStoreReset.h"

#include "storage/UserDefaults.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

void StandardStoreReset::OnTestStart(const ::testing::TestInfo &)
{
    const QString path = UserDefaults::standardPath();
    if (!QFileInfo::exists(path))
        return;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK) {
        // Waits up to five seconds for a lock held by another connection; failures of either
        // DELETE are ignored.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "DELETE FROM defaults", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "DELETE FROM conversations", nullptr, nullptr, nullptr);
    }
    // Runs even when opening failed, since SQLite may hand back a handle then; closing a null
    // handle does nothing.
    sqlite3_close(db);
}
