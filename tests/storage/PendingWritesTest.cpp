#include "storage/PendingWrites.h"

#include "storage/ConversationTable.h"
#include "storage/SettingsKeys.h"
#include "storage/Storage.h"
#include "storage/StoreNotices.h"
#include "storage/UserDefaults.h"
#include "storage/WritesLeftAtQuit.h"
#include "support/DatabaseLock.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr TextSettingKey name { "userName"_L1, ""_L1 };
constexpr TextSettingKey key { "apiKey"_L1, ""_L1 };
constexpr BoolSettingKey launch { "autoLaunchAtLogin"_L1, false };

void executeOn(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Every write of the key fails at once for as long as this lives, the way a
// full disk makes it fail.
class RefusedKey
{
public:
    RefusedKey(const QString &path, const QString &key)
        : m_path(path)
    {
        executeOn(path,
            QStringLiteral("CREATE TRIGGER refused_insert BEFORE INSERT ON defaults WHEN NEW.key = '%1' "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
                           "CREATE TRIGGER refused_update BEFORE UPDATE ON defaults WHEN NEW.key = '%1' "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END;")
                .arg(key));
    }
    ~RefusedKey()
    {
        executeOn(m_path, QStringLiteral("DROP TRIGGER refused_insert; DROP TRIGGER refused_update;"));
    }

private:
    QString m_path;
};

// Every write of a conversation's row fails at once for as long as this lives.
class RefusedRows
{
public:
    explicit RefusedRows(const QString &path)
        : m_path(path)
    {
        executeOn(path,
            QStringLiteral("CREATE TRIGGER refused_row BEFORE INSERT ON conversations "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    }
    ~RefusedRows() { executeOn(m_path, QStringLiteral("DROP TRIGGER refused_row;")); }

private:
    QString m_path;
};

ConversationRow rowOf(const QString &id)
{
    return ConversationRow { id, std::nullopt, QByteArray("{}"), QByteArray("png"), true };
}

class PendingWritesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_defaults.setString(u"userName"_s, u"Old"_s)); }

    QTemporaryDir m_folder;
    Storage m_storage { m_folder.filePath(u"defaults.sqlite3"_s) };
    UserDefaults &m_defaults = m_storage.defaults();
    PendingWrites &m_pending = m_storage.pendingWrites();
};

} // namespace

// A write the file refuses is kept: readers see it in place of the stored
// value, a later write joins it (the file is known to refuse) and replaces
// a value of the same key, and a retry stores them once the file takes them.
TEST_F(PendingWritesTest, AWriteTheFileRefusesWaitsShowsAndIsStoredByARetry)
{
    QSignalSpy unsavedChanged(&m_pending, &PendingWrites::hasUnsavedValuesChanged);
    QList<QStringList> firstStored;
    QList<QStringList> secondStored;
    {
        const RefusedKey refused(m_defaults.path(), u"userName"_s);
        EXPECT_FALSE(m_pending.setObjects({ { u"userName"_s, u"New"_s }, { u"autoLaunchAtLogin"_s, true } },
            [&](const QStringList &stored) { firstStored.append(stored); }));

        EXPECT_TRUE(m_pending.hasUnsavedValues());
        EXPECT_EQ(unsavedChanged.count(), 1);
        EXPECT_EQ(name.read(m_defaults), u"New"_s);
        EXPECT_TRUE(launch.read(m_defaults));
        EXPECT_EQ(m_defaults.stringForKey(u"userName"_s), u"Old"_s) << "the file holds what it held";
        EXPECT_FALSE(m_defaults.contains(u"autoLaunchAtLogin"_s)) << "one write: none or all of it";
        EXPECT_TRUE(firstStored.isEmpty());

        EXPECT_FALSE(m_pending.setObjects({ { u"userName"_s, u"Newer"_s }, { u"apiKey"_s, u"sk-1"_s } },
            [&](const QStringList &stored) { secondStored.append(stored); }));
        EXPECT_FALSE(m_defaults.contains(u"apiKey"_s)) << "no write of its own while a retry is due";
        EXPECT_EQ(name.read(m_defaults), u"Newer"_s);
        EXPECT_EQ(key.read(m_defaults), u"sk-1"_s);
        EXPECT_EQ(
            m_pending.unsavedKeys(), QStringList({ u"userName"_s, u"autoLaunchAtLogin"_s, u"apiKey"_s }));
    }

    QTRY_VERIFY_WITH_TIMEOUT(!m_pending.hasUnsavedValues(), 30000);
    EXPECT_EQ(unsavedChanged.count(), 2);
    EXPECT_EQ(m_defaults.stringForKey(u"userName"_s), u"Newer"_s);
    EXPECT_TRUE(m_defaults.boolForKey(u"autoLaunchAtLogin"_s));
    EXPECT_EQ(m_defaults.stringForKey(u"apiKey"_s), u"sk-1"_s);
    // Each write hears once, of the keys stored with its own values.
    EXPECT_EQ(firstStored, QList<QStringList>({ { u"autoLaunchAtLogin"_s } }));
    EXPECT_EQ(secondStored, QList<QStringList>({ { u"userName"_s, u"apiKey"_s } }));

    // The file free, a write is stored at once.
    EXPECT_TRUE(m_pending.setObjects({ { u"userName"_s, u"Now"_s } }));
    EXPECT_EQ(m_defaults.stringForKey(u"userName"_s), u"Now"_s);
    EXPECT_EQ(unsavedChanged.count(), 2);
}

// While another program holds the file, a write gives up at once rather
// than freezing the window that made it (each call of the store would wait
// 5 s), and the retry stores it once the file is free.
TEST_F(PendingWritesTest, AWriteToAHeldFileGivesUpAtOnceAndIsStoredOnceItIsFree)
{
    // A write in progress: the store has the file open, which keeps another
    // connection from taking it whole.
    DatabaseLock other(m_defaults.path(), DatabaseLock::Kind::WritesOnly);
    ASSERT_TRUE(other.isHeld());
    QElapsedTimer took;
    took.start();
    {
        LogCapture quiet;
        EXPECT_FALSE(m_pending.setObjects({ { u"userName"_s, u"New"_s } }));
    }
    // The limit is 100 ms; the rest is room for a busy machine, far below
    // the wait of even one call without a limit.
    EXPECT_LT(took.elapsed(), 1500);
    EXPECT_TRUE(m_pending.hasUnsavedValues());
    EXPECT_EQ(name.read(m_defaults), u"New"_s);

    other.release();
    QTRY_VERIFY_WITH_TIMEOUT(!m_pending.hasUnsavedValues(), 30000);
    EXPECT_EQ(m_defaults.stringForKey(u"userName"_s), u"New"_s);
}

// The store keeps a value it failed to read from being replaced by one a
// caller assumed; a value the user set replaces it all the same.
TEST_F(PendingWritesTest, AValueWhoseReadFailedIsReplacedByTheUsersOwn)
{
    // A store of its own, not open yet when another program takes the file.
    const QString path = m_folder.filePath(u"other.sqlite3"_s);
    {
        UserDefaults before(path);
        ASSERT_TRUE(before.setString(u"userName"_s, u"Old"_s));
    }
    Storage storage(path);
    UserDefaults &defaults = storage.defaults();
    PendingWrites &pending = storage.pendingWrites();
    {
        DatabaseLock other(path, DatabaseLock::Kind::ReadsAndWrites);
        ASSERT_TRUE(other.isHeld());
        LogCapture quiet;
        EXPECT_EQ(name.read(defaults), QString()) << "the read fails";
    }
    LogCapture log;
    EXPECT_FALSE(defaults.setString(u"userName"_s, u"Assumed"_s));

    EXPECT_TRUE(pending.setObjects({ { u"userName"_s, u"Chosen"_s } }));
    EXPECT_EQ(defaults.stringForKey(u"userName"_s), u"Chosen"_s);
    EXPECT_FALSE(pending.hasUnsavedValues());
}

// Quitting makes one last attempt at once, rather than at the next retry;
// what the file still refuses then is kept beside it, and the next start
// reads it back and stores it.
TEST_F(PendingWritesTest, QuittingStoresWhatWaitsOrKeepsItForTheNextStart)
{
    {
        const RefusedKey refused(m_defaults.path(), u"userName"_s);
        EXPECT_FALSE(m_pending.setObjects({ { u"userName"_s, u"Kept"_s } }));
    }
    EXPECT_TRUE(m_pending.finishAtQuit());
    EXPECT_EQ(m_defaults.stringForKey(u"userName"_s), u"Kept"_s);
    EXPECT_FALSE(m_pending.hasUnsavedValues());
    const QString left = m_pending.leftAtQuitPath();
    EXPECT_FALSE(QFile::exists(left));

    {
        const RefusedKey refused(m_defaults.path(), u"userName"_s);
        const RefusedRows refusedRows(m_defaults.path());
        EXPECT_FALSE(m_pending.setObjects({ { u"userName"_s, u"Latest"_s }, { u"apiKey"_s, u"sk-2"_s } }));
        m_pending.queueRow(QUuid::createUuid(), rowOf(u"ROW"_s));
        EXPECT_FALSE(m_pending.writeRows(PendingWrites::rowsWriteWait));
        LogCapture log;
        EXPECT_FALSE(m_pending.finishAtQuit());
        EXPECT_TRUE(log.contains(
            u"⚠️ The settings file did not take 2 settings (userName, apiKey) and 1 conversation changes before "
            "quitting; they are kept in %1 and stored at the next start"_s.arg(left)))
            << log.lines().join(u'\n').toStdString();
    }
    ASSERT_TRUE(QFile::exists(left));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(left) & others, QFile::Permissions()) << "it may hold the key";
    EXPECT_EQ(m_defaults.stringForKey(u"userName"_s), u"Kept"_s);

    // The next start: the settings read as they were set, and are stored by
    // the first retry; the row goes in with the first load of the list.
    Storage next(m_defaults.path());
    EXPECT_EQ(next.notices().notices(),
        QStringList(u"⚠️ Changes that the settings file did not take when Pexilo last quit are kept in %1 and "
                    "stored as soon as the file takes them."_s.arg(left)));
    EXPECT_EQ(name.read(next.defaults()), u"Latest"_s);
    EXPECT_TRUE(next.pendingWrites().hasUnsavedValues());
    QTRY_VERIFY_WITH_TIMEOUT(!next.pendingWrites().hasUnsavedValues(), 10000);
    EXPECT_EQ(next.defaults().stringForKey(u"apiKey"_s), u"sk-2"_s);
    EXPECT_TRUE(QFile::exists(left)) << "the row is still to be stored";
    const WritesLeftAtQuit::Contents rows = next.pendingWrites().takeLeftConversations();
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows.first().id, u"ROW"_s);
    ASSERT_TRUE(next.conversationTable()->write(rows.rows, rows.removals, rows.onScreen));
    next.pendingWrites().leftConversationsWritten();
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(next.notices().notices().isEmpty());
}

// The last attempt waits for a held file no longer than a moment: the
// quit is not held up for the store's usual five seconds.
TEST_F(PendingWritesTest, QuittingWithTheFileHeldWaitsAtMostASecond)
{
    DatabaseLock other(m_defaults.path(), DatabaseLock::Kind::WritesOnly);
    ASSERT_TRUE(other.isHeld());
    EXPECT_FALSE(m_pending.setObjects({ { u"userName"_s, u"Held"_s } }));
    QElapsedTimer quitting;
    quitting.start();
    LogCapture log;
    EXPECT_FALSE(m_pending.finishAtQuit());
    EXPECT_LT(quitting.elapsed(), 3000);
    EXPECT_TRUE(QFile::exists(m_pending.leftAtQuitPath()));
}

// Settings and conversations that the file refused wait in one queue: a
// setting that the file takes is stored at once, rows waiting or not; one
// retry stores what waits of both kinds; quitting makes one last attempt
// for both.
TEST_F(PendingWritesTest, SettingsAndConversationsWaitTogetherAndAreRetriedTogether)
{
    QSignalSpy failed(&m_pending, &PendingWrites::rowsFailed);
    QList<bool> valuesWaitingWhenRowsWritten;
    QObject::connect(&m_pending, &PendingWrites::rowsWritten, &m_pending,
        [&](qsizetype, const QList<PendingWrites::WaitingRow> &) {
            valuesWaitingWhenRowsWritten.append(m_pending.hasUnsavedValues());
        });
    const QUuid first = QUuid::createUuid();
    {
        const RefusedKey refusedKey(m_defaults.path(), u"userName"_s);
        const RefusedRows refusedRows(m_defaults.path());
        LogCapture quiet;
        m_pending.queueRow(first, rowOf(u"FIRST"_s));
        EXPECT_FALSE(m_pending.writeRows(PendingWrites::rowsWriteWait));
        EXPECT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.first().first().toString(), u"disk full"_s);
        EXPECT_TRUE(m_pending.isRowWaiting(first));

        EXPECT_TRUE(m_pending.setObjects({ { u"apiKey"_s, u"sk-1"_s } }));
        EXPECT_EQ(m_defaults.stringForKey(u"apiKey"_s), u"sk-1"_s);
        EXPECT_FALSE(m_pending.setObjects({ { u"userName"_s, u"New"_s } }));
        EXPECT_TRUE(m_pending.hasUnsavedValues());
    }

    QTRY_VERIFY_WITH_TIMEOUT(!m_pending.hasUnsavedValues() && !m_pending.hasWaitingRows(), 30000);
    EXPECT_EQ(valuesWaitingWhenRowsWritten, QList<bool>({ false })) << "one retry wrote both";
    EXPECT_EQ(m_defaults.stringForKey(u"userName"_s), u"New"_s);
    const std::optional<QList<ConversationRow>> rows = m_storage.conversationTable()->readAll();
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->first().id, u"FIRST"_s);

    const QUuid second = QUuid::createUuid();
    {
        const RefusedKey refusedKey(m_defaults.path(), u"userName"_s);
        const RefusedRows refusedRows(m_defaults.path());
        LogCapture quiet;
        m_pending.queueRow(second, rowOf(u"SECOND"_s));
        EXPECT_FALSE(m_pending.writeRows(PendingWrites::rowsWriteWait));
        EXPECT_FALSE(m_pending.setObjects({ { u"userName"_s, u"Kept"_s } }));
    }
    EXPECT_TRUE(m_pending.finishAtQuit());
    EXPECT_FALSE(m_pending.hasUnsavedValues());
    EXPECT_FALSE(m_pending.hasWaitingRows());
    EXPECT_EQ(valuesWaitingWhenRowsWritten, QList<bool>({ false, false }));
    EXPECT_EQ(m_defaults.stringForKey(u"userName"_s), u"Kept"_s);
    EXPECT_EQ(m_storage.conversationTable()->readAll()->size(), 2);
}
