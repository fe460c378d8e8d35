#pragma once

class StoreConnection;

// A transaction on a connection of the settings store, as a scope: what it
// wrote is kept only when commit() succeeds; a scope left any other way (an
// early return, a failed step) rolls it back. Statements made inside the
// scope end before it does.
//
//     StoreTransaction transaction(connection, StoreTransaction::Kind::Write);
//     if (!transaction.isOpen())
//         return connection.failure();
//     ... statements; return on a failure ...
//     if (!transaction.commit())
//         return connection.failure(); // read before the rollback clears it
//
// A failure's reason stays the connection's until the scope ends: read it
// before.
class StoreTransaction
{
public:
    enum class Kind {
        // Sees one state of the file throughout.
        Read,
        // Takes the file's write lock at once (waiting for it as
        // StoreWaitLimit allows), so that it never fails halfway for the
        // want of it.
        Write,
    };

    StoreTransaction(const StoreConnection &connection, Kind kind);
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction &) = delete;
    StoreTransaction &operator=(const StoreTransaction &) = delete;

    // Whether it began.
    bool isOpen() const { return m_open; }
    // Keeps what it wrote; false when it could not (then it is rolled back
    // at the end of the scope) or had not begun.
    bool commit();
    // Ends it now, keeping nothing it wrote.
    void rollback();

private:
    const StoreConnection &m_connection;
    bool m_open = false;
};
