/*
 * Each construction, including when a stored line is read back, gets a freshly generated
 * identifier.
 */
#include "SavedMessage.h"

SavedMessage::SavedMessage(const QString &content, bool isUser, const QDateTime &timestamp, bool isFailure)
    : m_id(QUuid::createUuid())
    , m_content(content)
    , m_isUser(isUser)
    , m_timestamp(timestamp)
    , m_isFailure(isFailure)
{ }
