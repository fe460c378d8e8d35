#include "storage/StoreTransaction.h"

#include "storage/StoreConnection.h"
#include "storage/StoreWaitLimit.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// A file in SQLite's default rollback-journal mode, where a reader on
// another connection keeps a commit from going through.
class StoreTransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StoreFailure failure;
        ASSERT_TRUE(m_connection.open(path(), StoreConnection::Mode::OpenOrCreate, &failure))
            << failure.reason.toStdString();
        ASSERT_TRUE(m_connection.execute("CREATE TABLE rows(value TEXT)"));
    }

    QString path() const { return m_dir.filePath(QStringLiteral("file.sqlite3")); }

    // How many rows the file holds, as another connection reads it.
    int storedRows() const
    {
        sqlite3 *db = nullptr;
        int count = -1;
        if (sqlite3_open(QFile::encodeName(path()).constData(), &db) == SQLITE_OK) {
            sqlite3_stmt *select = nullptr;
            sqlite3_prepare_v2(db, "SELECT count(*) FROM rows", -1, &select, nullptr);
            if (sqlite3_step(select) == SQLITE_ROW)
                count = sqlite3_column_int(select, 0);
            sqlite3_finalize(select);
        }
        sqlite3_close(db);
        return count;
    }

    QTemporaryDir m_dir;
    StoreConnection m_connection;
};

} // namespace

// A scope left without a commit keeps nothing it wrote, and leaves the
// connection free for the next transaction; one that commits keeps it.
TEST_F(StoreTransactionTest, AnEarlyReturnRollsBackAndACommitKeeps)
{
    {
        // A write that stops halfway, as a step that fails makes it.
        StoreTransaction transaction(m_connection, StoreTransaction::Kind::Write);
        ASSERT_TRUE(transaction.isOpen());
        ASSERT_TRUE(m_connection.execute("INSERT INTO rows VALUES('left')"));
    }
    EXPECT_EQ(storedRows(), 0);
    {
        StoreTransaction transaction(m_connection, StoreTransaction::Kind::Write);
        ASSERT_TRUE(transaction.isOpen()) << "the earlier one has ended";
        ASSERT_TRUE(m_connection.execute("INSERT INTO rows VALUES('kept')"));
        EXPECT_TRUE(transaction.commit());
        EXPECT_FALSE(transaction.commit()) << "once only";
    }
    EXPECT_EQ(storedRows(), 1);
}

// A commit that another reader keeps from going through fails, with the
// reason still the connection's; the end of the scope rolls it back, so
// that the connection neither holds the file nor stays in the transaction.
TEST_F(StoreTransactionTest, ACommitThatFailsIsRolledBackAtTheEndOfTheScope)
{
    sqlite3 *reader = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path()).constData(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM rows", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        const StoreWaitLimit noWait(std::chrono::milliseconds(0));
        StoreTransaction transaction(m_connection, StoreTransaction::Kind::Write);
        ASSERT_TRUE(transaction.isOpen());
        ASSERT_TRUE(m_connection.execute("INSERT INTO rows VALUES('refused')"));
        EXPECT_FALSE(transaction.commit());
        EXPECT_TRUE(m_connection.failure().busy) << m_connection.failure().reason.toStdString();
    }
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    EXPECT_EQ(storedRows(), 0);
    StoreTransaction next(m_connection, StoreTransaction::Kind::Write);
    EXPECT_TRUE(next.isOpen()) << m_connection.failure().reason.toStdString();
}
