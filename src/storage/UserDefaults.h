#pragma once

#include "StoreFailure.h"
#include "StoredValue.h"
#include "StoredValues.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

class StoreFile;

// The per-user key-value store: the table
//   defaults(key TEXT PRIMARY KEY NOT NULL, value)
// of the settings file (StoreFile), holding a text as TEXT, a Boolean as
// INTEGER 0 or 1 and data as BLOB. The same file holds the saved
// conversations (ConversationTable).
//
// Every write is its own transaction, committed (to the file's write-ahead
// log) before the call returns. A value that is replaced or removed is
// overwritten with zeros in the file, and the log emptied, except for the
// pages a large one (longer than a page of the file) spills onto: those are
// left as they are, free, until later writes reuse them. When the log
// cannot be emptied, the file says so and tries again (StoreErasure).
//
// The file is opened, checked and, where it must be, repaired or replaced
// at the first call (StoreFile). When it is busy (another program holds it
// locked), each call waits for it: up to 5 s, or as long as a StoreWaitLimit
// on the calling thread allows.
//
// Failures are logged with "❌" and never thrown. A read that fails is told
// apart from an absent value (valueForKey), a busy file from other failures
// (StoredValue::isBusy, StoreWaitLimit::busy), and a key whose value could
// not be read is not written over until a read of it succeeds: what could not
// be read is never replaced by what a caller assumed in its place. A failed
// write leaves the stored value as it was and returns false.
class UserDefaults
{
public:
    // The process-wide store at $XDG_CONFIG_HOME/Pexilo/defaults.sqlite3,
    // Storage::standard()'s.
    static UserDefaults &standard();
    static QString standardPath();

    // The defaults of this file.
    explicit UserDefaults(std::shared_ptr<StoreFile> file);
    // The defaults of the file at `path`, opened for them alone.
    explicit UserDefaults(const QString &path);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    QString path() const;
    const std::shared_ptr<StoreFile> &file() const { return m_file; }

    // The stored value, no value, or the failure to read it.
    StoredValue valueForKey(const QString &key) const;
    // The values of several keys as one read, at the same moment: a file
    // that another program holds is waited for once, and either every key is
    // read or the read fails as a whole.
    StoredValues valuesForKeys(const QStringList &keys) const;

    // The stored value as a QString, qlonglong, double or QByteArray; absent
    // when the key holds nothing or cannot be read.
    std::optional<QVariant> objectForKey(const QString &key) const;
    bool contains(const QString &key) const { return objectForKey(key).has_value(); }

    // Text only; a number or data under the key yields nothing.
    std::optional<QString> stringForKey(const QString &key) const;
    // See StoredValue::toBool; false when absent or unreadable.
    bool boolForKey(const QString &key) const;
    // Data only; a text or number under the key yields nothing.
    std::optional<QByteArray> dataForKey(const QString &key) const;

    bool setString(const QString &key, const QString &value);
    bool setBool(const QString &key, bool value);
    bool setData(const QString &key, const QByteArray &value);
    // Stores by the value's type: text, Boolean, whole or real number, data.
    // An invalid value removes the key.
    bool setObject(const QString &key, const QVariant &value);
    // Stores each value as setObject does, all in one transaction: a file
    // that another program holds is waited for once, not once per value, and
    // a failure writes none of them. A key whose value could not be read is
    // left out, as setObject leaves it. False when any value was not
    // written; `notWritten` then names those keys.
    bool setObjects(const QList<std::pair<QString, QVariant>> &values, QStringList *notWritten = nullptr);
    bool removeObject(const QString &key);
    // Moves the value out of the store into a new file at `filePath`, mode
    // 0600 (data as it is, a text in UTF-8, a number as its decimal text),
    // then removes the key with its bytes, the pages a large value spills
    // onto included, overwritten in the store. Nothing is copied within the
    // store. False, with the reason, when the key holds nothing or was not
    // read, or either step failed: the key then keeps its value, and no file
    // is left behind.
    bool moveValueToFile(const QString &key, const QString &filePath, QString *error = nullptr);

private:
    StoredValue readValue(const QString &key) const;
    // One key's value, in the caller's read transaction.
    StoredValue readRow(const QString &key) const;
    StoredValue failedRead() const;
    void logReadFailure(const QStringList &keys, const StoredValue &failure) const;
    bool mayReplace(const QString &key);
    void noteRead(const QStringList &keys, bool failed) const;
    bool writeValue(const QString &key, const QVariant &value);
    // One value as setObject stores it, in the caller's transaction; the
    // reason when it could not be written.
    std::optional<StoreFailure> storeObject(const QString &key, const QVariant &value);
    std::optional<StoreFailure> upsertValue(const QString &key, const QVariant &value);
    std::optional<StoreFailure> deleteRow(const QString &key);
    bool writeData(const QString &key, const QByteArray &value);
    std::optional<StoreFailure> replaceData(const QString &key, const QByteArray &value);
    void logWriteFailure(const QString &key, const StoreFailure &failure) const;

    const std::shared_ptr<StoreFile> m_file;
    // Keys whose last read failed: they are not written until read again.
    // A lock of their own: a read that could not have the file's lock in
    // time notes its failure all the same.
    mutable QMutex m_unreadMutex;
    mutable QSet<QString> m_unreadKeys;
};
