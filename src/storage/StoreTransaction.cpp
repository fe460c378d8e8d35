/*
 * Begins the transaction on construction and records whether it began. commit() and rollback()
 * clear that flag, so the destructor's rollback only undoes a transaction that was never
 * committed.
 */
#include "StoreTransaction.h"

#include "StoreConnection.h"

StoreTransaction::StoreTransaction(const StoreConnection &connection, Kind kind)
    : m_connection(connection)
    , m_open(connection.execute(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN"))
{ }

StoreTransaction::~StoreTransaction()
{
    rollback();
}

bool StoreTransaction::commit()
{
    // A failed COMMIT leaves the transaction open, so the rollback in the destructor undoes it.
    if (!m_open || !m_connection.execute("COMMIT"))
        return false;
    m_open = false;
    return true;
}

void StoreTransaction::rollback()
{
    if (!m_open)
        return;
    m_connection.execute("ROLLBACK");
    m_open = false;
}
