/*
 * Keeps one text per kind under a mutex, so any thread may set or clear it. Each real change emits
 * noticesChanged on this object's thread, and notices() gives only the non-empty texts.
 */
#include "StoreNotices.h"

#include <QMutexLocker>

#include <utility>

StoreNotices::StoreNotices(QObject *parent)
    : QObject(parent)
{ }

void StoreNotices::set(Kind kind, const QString &text)
{
    {
        QMutexLocker locker(&m_lock);
        // exchange stores the new text and hands back the old one, so an unchanged text announces
        // nothing.
        if (std::exchange(m_texts[std::size_t(kind)], text) == text)
            return;
    }
    // This runs after the lock is released: on this object's own thread the signal is emitted at
    // once, and a slot reading notices() would otherwise block on the held mutex.
    announce();
}

void StoreNotices::clear(Kind kind)
{
    set(kind, QString());
}

QStringList StoreNotices::notices() const
{
    QMutexLocker locker(&m_lock);
    QStringList texts;
    for (const QString &text : m_texts) {
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

void StoreNotices::announce()
{
    // On this object's thread, whichever thread set it.
    QMetaObject::invokeMethod(this, &StoreNotices::noticesChanged, Qt::AutoConnection);
}
