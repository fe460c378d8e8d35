#include "StoreFile.h"

#include "StoreSchema.h"
#include "StoreWaitLimit.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

StoreFile::StoreFile(const QString &path)
    : m_path(path)
    , m_erasure(path, [this] { retryEmptyingLog(); })
{ }

StoreFile::~StoreFile() = default;

StoreFailure StoreFile::inUse()
{
    return { QStringLiteral("another part of Pexilo is using the settings store"), true };
}

StoreFailure StoreFile::failure() const
{
    if (!m_connection.isOpen())
        return { m_openFailure.isEmpty() ? QStringLiteral("not open") : m_openFailure, m_openFailedBusy };
    return m_connection.failure();
}

bool StoreFile::ensureOpen()
{
    if (m_connection.isOpen())
        return true;

    const QString folder = QFileInfo(m_path).absolutePath();
    const QFileInfo file(m_path);
    StoreFailure failure;
    if (file.exists() && !file.isFile()) {
        // A pipe (or a link to one) would hold the open, and the program,
        // until something writes into it; a folder or a device holds no
        // store. It is left where it is: it is not a damaged store of ours.
        failure.reason = QStringLiteral("it is not a regular file");
    } else if (QDir().mkpath(folder)) {
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
        StoreRepair::State state = openDatabase(&failure);
        if (state == StoreRepair::State::Unusable) {
            // A read that failed for a moment (SQLite reports some failed
            // reads as damage) is no reason to start a new file: it is
            // started only when a second look finds the same.
            m_connection.close();
            state = openDatabase(&failure);
            QString notice;
            if (state == StoreRepair::State::Unusable
                && StoreRepair::replaceUnusableFile(m_connection, m_path, failure.reason,
                    m_rowsBeforeRepair.value_or(StoreSalvage::RowCounts {}), &notice)) {
                if (m_noticeSink)
                    m_noticeSink(notice);
                state = openDatabase(&failure);
            }
        }
        if (state == StoreRepair::State::Usable) {
            m_rowsBeforeRepair.reset();
            m_openFailure.clear();
            m_openFailedBusy = false;
            return true;
        }
        m_connection.close();
    } else {
        failure.reason = QStringLiteral("the folder %1 could not be created").arg(folder);
    }
    m_openFailedBusy = failure.busy;
    // Tried again at the next call; each reason is said once.
    if (failure.reason != m_openFailure) {
        Log::line(QStringLiteral("❌ Could not open the settings store %1: %2").arg(m_path, failure.reason));
        m_openFailure = failure.reason;
    }
    return false;
}

StoreRepair::State StoreFile::openDatabase(StoreFailure *failure)
{
    if (!m_connection.open(m_path, StoreConnection::Mode::OpenOrCreate, failure))
        return StoreRepair::State::Failed;
    const auto failed = [&](StoreRepair::State state) {
        // Whether it failed because the file was busy is the last failure's.
        failure->busy = m_connection.failure().busy;
        return state;
    };
    // Large pages for a new file: a screenshot of a megabyte then takes a
    // sixteenth of the page reads and writes. An existing file keeps its
    // page size.
    m_connection.execute("PRAGMA page_size = 65536");
    // What a write removes from the table's pages is overwritten with zeros,
    // but the pages a large value is freed from are left as they are, for
    // later writes to reuse: erasing them (Debian's default, "ON") copies
    // each into the journal and writes it again. The saved conversations,
    // whose deletion must erase them, are written with "ON" (ConversationTable).
    m_connection.execute("PRAGMA secure_delete = FAST");

    const StoreRepair::State state = StoreRepair::check(m_connection, m_path, &failure->reason, &m_rowsBeforeRepair);
    if (state != StoreRepair::State::Usable)
        return failed(state);

    // A log left behind (a program killed before it emptied it) still holds
    // what its last writes replaced or deleted: it goes before anything else
    // is written. (The connection knows the file's log only once it has read
    // the file, as the check above does.) Another program reading the file
    // may keep it; that is tried again later rather than waited for here.
    if (QFileInfo(m_path + QLatin1String("-wal")).size() > 0) {
        const StoreWaitLimit noWait(std::chrono::milliseconds(0));
        QString reason;
        if (m_connection.checkpoint(&reason))
            m_erasure.noteComplete();
        else if (!m_connection.failedOnDamage())
            m_erasure.noteIncomplete(reason);
    }

    // Tables of its own that this program cannot use would fail every write
    // for ever; other tables (a later version's) are no concern of it.
    bool askFailed = false;
    if (const std::optional<QString> problem = StoreSchema::problem(m_connection.handle(), &askFailed)) {
        failure->reason = *problem;
        return failed(StoreRepair::State::Unusable);
    }
    if (askFailed || !StoreSchema::createMissing(m_connection.handle()))
        return failed(StoreRepair::stateAfterFailure(m_connection, &failure->reason));

    // Write-ahead logging: a commit appends its pages to the log, and a read
    // never waits for a write. A commit is not synced to the disk on its own
    // (a rollback journal takes four syncs, each of which can take longer
    // than the whole write): a crash of the program loses nothing, a power
    // cut at worst the last writes, and neither leaves a write half done.
    // The log is synced and copied into the file whenever it has grown by
    // 16 MiB, and by each write of a value here (emptyLog). A file that
    // another program holds open keeps its mode until a later start.
    m_connection.execute("PRAGMA journal_mode = WAL");
    m_connection.execute("PRAGMA synchronous = NORMAL");
    m_connection.execute("PRAGMA wal_autocheckpoint = 256");

    {
        // Neither is waited for when another program holds the file: both
        // are tried again at the next opening.
        const StoreWaitLimit noWait(std::chrono::milliseconds(0));
        StoreSchema::createIndexes(m_connection.handle());
        removeStrayThumbnails();
    }
    return StoreRepair::State::Usable;
}

void StoreFile::removeStrayThumbnails()
{
    // What they showed is erased with them, as with their conversations:
    // the pages a picture spills onto in a file of small pages included.
    m_connection.execute("PRAGMA secure_delete = ON");
    const std::optional<int> removed = StoreSchema::removeStrayThumbnails(m_connection.handle());
    m_connection.execute("PRAGMA secure_delete = FAST");
    if (removed && *removed > 0)
        emptyLog();
}

bool StoreFile::openConnection(StoreConnection &connection, QString *error)
{
    const auto fail = [error](const StoreFailure &failure) {
        if (failure.busy)
            StoreWaitLimit::noteBusy();
        if (error)
            *error = failure.reason;
        return false;
    };
    {
        // The defaults' connection opens the file first: it creates it and
        // its tables, repairs it, or starts a new one from what a damaged
        // one holds.
        const std::unique_lock<QMutex> lock = this->lock();
        if (!lock.owns_lock())
            return fail(inUse());
        if (!ensureOpen())
            return fail(failure());
    }
    StoreFailure failure;
    if (!connection.open(m_path, StoreConnection::Mode::OpenExisting, &failure))
        return fail(failure);
    // As the defaults' connection (openDatabase): a write is appended to the
    // write-ahead log without a sync of its own.
    connection.execute("PRAGMA synchronous = NORMAL");
    connection.execute("PRAGMA wal_autocheckpoint = 256");
    return true;
}

void StoreFile::emptyLog(const StoreConnection &connection)
{
    // What a write replaced or removed is overwritten in the file only once
    // the log is copied into it; the log itself still holds earlier versions
    // of the pages until it is emptied. Neither is left behind: a reader of
    // an older state (another program) that keeps the log is waited for, and
    // then the emptying is tried again until it succeeds.
    QString reason;
    if (connection.checkpoint(&reason))
        m_erasure.noteComplete();
    else
        m_erasure.noteIncomplete(reason);
}

void StoreFile::retryEmptyingLog()
{
    const std::unique_lock<QMutex> lock = this->lock();
    // A store that is not open empties its log as it opens.
    if (!ensureOpen())
        return;
    // Never waited for: a reader that holds the log is met again later.
    const StoreWaitLimit noWait(std::chrono::milliseconds(0));
    QString reason;
    if (m_connection.checkpoint(&reason))
        m_erasure.noteComplete();
}
