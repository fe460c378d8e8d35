/*
 * Builds the objects that work on one settings file, in the order their constructors need each
 * other, and gives the process a single instance. Notices the file raises when it sets a damaged
 * file aside reach StoreNotices through a sink set in the constructor.
 */
#include "Storage.h"

#include "ConversationTable.h"
#include "PendingWrites.h"
#include "StoreFile.h"
#include "StoreNotices.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QThread>

Storage &Storage::standard()
{
    // A function-local static is initialised once, even when threads race on first use.
    static Storage *storage = [] {
        auto *made = new Storage(standardPath()); // lives as long as the process
        // Its retries run on the application's thread, whichever thread
        // used it first.
        const QCoreApplication *application = QCoreApplication::instance();
        if (application && application->thread() != QThread::currentThread()) {
            // Qt lets only the thread an object lives on move it, and both were made on this one.
            made->m_pendingWrites->moveToThread(application->thread());
            made->m_notices->moveToThread(application->thread());
        }
        return made;
    }();
    return *storage;
}

QString Storage::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1String("/Pexilo/defaults.sqlite3");
}

Storage::Storage(const QString &path)
    : m_notices(std::make_unique<StoreNotices>())
    , m_file(std::make_shared<StoreFile>(path))
    , m_defaults(std::make_unique<UserDefaults>(m_file))
    , m_conversationTable(std::make_shared<ConversationTable>(m_file))
    , m_pendingWrites(std::make_unique<PendingWrites>(*m_defaults, m_conversationTable, m_notices.get()))
{
    m_file->setNoticeSink([notices = m_notices.get()](const QString &text) {
        notices->set(StoreNotices::Kind::FileSetAside, text);
    });
}

Storage::~Storage() = default;

QString Storage::path() const
{
    return m_file->path();
}
