#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <array>

// What the user is to be told about the settings file, beyond the log: the
// tray panel shows it as one notice. Set and cleared from any thread; the
// change is announced on this object's thread.
class StoreNotices : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList notices READ notices NOTIFY noticesChanged)

public:
    enum class Kind {
        // A damaged file was set aside and a new one started from it.
        FileSetAside,
        // What the file refused at the last quit still waits to be stored.
        WritesLeftAtQuit,
        // The saved conversations could not be read yet.
        ListUnavailable,
    };

    explicit StoreNotices(QObject *parent = nullptr);

    void set(Kind kind, const QString &text);
    void clear(Kind kind);
    // The texts set, in the order of their kinds.
    QStringList notices() const;

Q_SIGNALS:
    void noticesChanged();

private:
    void announce();

    mutable QMutex m_lock;
    std::array<QString, 3> m_texts;
};
