#pragma once

#include "ConversationRow.h"
#include "StoreConnection.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

class StoreFile;

// The saved conversations in the settings file, one row each:
//   conversations(id TEXT PRIMARY KEY NOT NULL, position INTEGER NOT NULL,
//                 record BLOB NOT NULL, screenshot BLOB)
// so that no limit on the size of one value caps the list, a save writes only
// the conversation it saves, and two programs saving at once each keep
// their own rows.
//
// Each operation is one transaction: interrupted at any point (a crash, a
// kill), the table holds what it held before or what the operation wrote.
// The table is written with SQLite's secure deletion on, so that what a
// deletion or replacement removes is overwritten with zeros in the file,
// including the pages a screenshot spills onto, and the file's write-ahead
// log is emptied after it, so that no earlier copy stays there either. When
// the log cannot be emptied (another program reads an older state of the
// file), the file says so and tries again until it is (StoreFile).
//
// Failures come back as an absent result or false, with SQLite's reason;
// nothing is logged here but the rare clean-up failure after an import.
// Safe to use from any thread; the operations run one at a time. Each waits
// for a busy file as UserDefaults does (StoreWaitLimit).
class ConversationTable
{
public:
    // Works on the file, through a connection of its own, so that a read
    // of the conversations on a worker never holds up one of the defaults.
    explicit ConversationTable(std::shared_ptr<StoreFile> file);
    ~ConversationTable();
    ConversationTable(const ConversationTable &) = delete;
    ConversationTable &operator=(const ConversationTable &) = delete;

    enum class Screenshots { Included, Left };

    // Every row, newest first (largest position first), as one consistent
    // read; absent when they cannot be read (a busy, locked or damaged file),
    // which never means "no rows". With the screenshots left, a row says
    // only whether it has one (hasScreenshot), and screenshot() reads it.
    std::optional<QList<ConversationRow>> readAll(
        Screenshots screenshots = Screenshots::Included, QString *error = nullptr);
    std::optional<QList<ConversationRow>> readAll(QString *error) { return readAll(Screenshots::Included, error); }

    // The screenshot of the row with this id: absent when it cannot be read
    // or there is no such row; an absent inner value when the row has none.
    std::optional<std::optional<QByteArray>> screenshot(const QString &id, QString *error = nullptr);

    // The small picture kept for the row with this id (PNG bytes); absent
    // when none is kept or it cannot be read. Kept in the defaults table
    // under thumbnailKey(id), where a version that knows nothing of it
    // passes it by, and erased with its row; one that such a version left
    // behind when it deleted the row is erased when the file is next opened
    // (StoreSchema::removeStrayThumbnails).
    std::optional<QByteArray> thumbnail(const QString &id, QString *error = nullptr);
    // Keeps the picture for the row with this id, when there is such a row.
    bool setThumbnail(const QString &id, const QByteArray &png, QString *error = nullptr);
    static QString thumbnailKey(const QString &id);

    // The conversation on screen, kept in the file beside the saved ones from
    // its first answer until it is saved, so that no end of the program
    // (a crash, a kill, a lost display) loses what was shown:
    //   on_screen(id TEXT PRIMARY KEY NOT NULL, record BLOB NOT NULL, screenshot BLOB)
    // It holds one row at most, in the form of a saved conversation's: the id
    // of the saved conversation it continues, or one of its own. A change of
    // it: the row to keep (replacing any), or none to keep nothing.
    using OnScreen = std::optional<ConversationRow>;

    // Writes the rows and deletes the rows with these ids (with their
    // pictures), and changes what is kept on screen when told, in one
    // transaction: a row without a position goes in front of every row
    // stored when it is new and keeps its place when it is stored already.
    // Gives the number of rows stored afterwards.
    std::optional<qsizetype> write(const QList<ConversationRow> &rows, const QStringList &removedIds,
        const std::optional<OnScreen> &onScreen, QString *error = nullptr);
    std::optional<qsizetype> write(
        const QList<ConversationRow> &rows, const QStringList &removedIds, QString *error = nullptr)
    {
        return write(rows, removedIds, std::nullopt, error);
    }
    // What is kept on screen; absent when it cannot be read.
    std::optional<OnScreen> onScreen(QString *error = nullptr);
    // Saves what a program that ended before it saved it kept on screen: as
    // the row of the same id, where that stands, or in front of every row.
    // Gives what it saved (none when nothing was kept); absent when the
    // file could not be read or written.
    std::optional<OnScreen> recoverOnScreen(QString *error = nullptr);

    // Writes the row, replacing a row with the same id; a row without a
    // position goes in front of every row stored. Gives the position written.
    std::optional<qint64> upsert(const ConversationRow &row, QString *error = nullptr);

    // The place of the row with this id in the list; absent when there is no
    // such row or it cannot be read.
    std::optional<qint64> positionOf(const QString &id, QString *error = nullptr);
    // Deletes the row with this id (true also when there is none) and erases
    // its bytes from the file.
    bool remove(const QString &id, QString *error = nullptr);

    // Writes the rows, newest first, behind every row stored, and removes the
    // defaults key that held them as one value, in one transaction. Then the
    // file is rebuilt once, so that earlier versions of that value, left in
    // free pages of the file by the saves that replaced them, are gone too.
    // Gives the number of rows written: none when the key holds nothing any
    // more (another program moved the value in the meantime).
    std::optional<qsizetype> importRows(
        const QList<ConversationRow> &rows, const QString &fromDefaultsKey, QString *error = nullptr);

private:
    // Takes the table's connection, for no longer than a StoreWaitLimit
    // allows, and opens it when it is not open yet.
    std::unique_lock<QMutex> access(QString *error);
    // Reads the screenshot of the row with this SQLite rowid into a buffer
    // of its own; false when it cannot be read.
    bool readScreenshot(qint64 rowid, qint64 length, QByteArray *bytes);
    // The import's writes, inside the caller's transaction; false when
    // there is nothing to import.
    std::optional<bool> writeImport(const QList<ConversationRow> &rows, const QString &fromDefaultsKey);
    // Gives the connection's reason for its last failure, noting a busy one.
    bool fail(QString *error);

    const std::shared_ptr<StoreFile> m_file;
    StoreConnection m_connection;
    // Why the last blob read failed.
    QString m_lastFailure;
};
