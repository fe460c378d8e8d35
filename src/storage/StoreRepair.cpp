/*
 * Decides whether a settings file open on a connection can be used, and replaces one that cannot.
 * check() runs quick_check: a clean result is Usable and read errors are Failed. Other findings
 * lead to a row count, a REINDEX and a second check, which ends in Usable or Unusable.
 * replaceUnusableFile() copies the readable rows through StoreSalvage, moves the old file to a
 * stamped name beside it and renames the new file into its place, writing a log line and the
 * user's notice.
 */
#include "StoreRepair.h"

#include "SqliteStatement.h"
#include "StoreConnection.h"
#include "StoreSalvage.h"
#include "platform/Log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// The first line of what SQLite's integrity check says, without the header
// that names the database.
QString firstFinding(const QString &verdict)
{
    // Lines starting with "***" are headers. For "*** in database main ***\nPage 4: ..." the
    // result is "Page 4: ...", and a verdict made only of headers is returned whole.
    for (const QString &line : verdict.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("***")))
            return line;
    }
    return verdict;
}

} // namespace

StoreRepair::State StoreRepair::stateAfterFailure(const StoreConnection &connection, QString *failure)
{
    // A failure not caused by damage keeps its reason unchanged. A failure from damage gets the
    // same prefix as every Unusable reason.
    if (!connection.failedOnDamage()) {
        *failure = connection.failure().reason;
        return State::Failed;
    }
    *failure = QStringLiteral("it is damaged: %1").arg(connection.failure().reason);
    return State::Unusable;
}

StoreRepair::State StoreRepair::check(const StoreConnection &connection, const QString &path, QString *failure,
    std::optional<StoreSalvage::RowCounts> *rowsBefore)
{
    // A file that opens may still be damaged: repaired where SQLite can (a
    // damaged index is built again from its table), it is used as it is.
    std::optional<QString> verdict = checkIntegrity(connection);
    // No verdict means the check itself failed, so the connection's last failure decides the
    // state.
    if (!verdict)
        return stateAfterFailure(connection, failure);
    if (*verdict == QLatin1String("ok"))
        return State::Usable;

    const QString finding = firstFinding(*verdict);
    // A page that could not be read now (an I/O error, no memory) is no
    // damage of the file.
    if (verdict->contains(QLatin1String("error code 10"))
        || verdict->contains(QLatin1String("error code 7"))) {
        *failure = finding;
        return State::Failed;
    }
    // Counted while the indexes still name the rows that damaged pages of
    // their tables hide; the rebuild below makes them from the tables.
    if (!*rowsBefore)
        *rowsBefore = StoreSalvage::countRows(connection.handle());
    if (!connection.execute("REINDEX")) {
        const State state = stateAfterFailure(connection, failure);
        // A REINDEX that fails on damage is reported with the integrity finding rather than the
        // REINDEX error.
        if (state == State::Unusable)
            *failure = QStringLiteral("it is damaged: %1").arg(finding);
        return state;
    }
    // The file is checked again, because the rebuild only makes indexes anew; any findings that
    // remain are in the tables themselves.
    verdict = checkIntegrity(connection);
    if (!verdict)
        return stateAfterFailure(connection, failure);
    if (*verdict != QLatin1String("ok")) {
        *failure = QStringLiteral("it is damaged: %1").arg(firstFinding(*verdict));
        return State::Unusable;
    }
    Log::line(QStringLiteral("⚠️ The settings store %1 was damaged (%2); its indexes were rebuilt and "
                             "nothing was lost")
                  .arg(path, finding));
    return State::Usable;
}

std::optional<QString> StoreRepair::checkIntegrity(const StoreConnection &connection)
{
    // quick_check gives the single row "ok" for a sound file and otherwise one row per finding.
    // The rows are joined with newlines, so "ok" only matches when it is the whole result.
    SqliteStatement check(connection.handle(), "PRAGMA quick_check");
    if (!check)
        return std::nullopt;
    QStringList findings;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(check.get())) == SQLITE_ROW)
        findings.append(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0))));
    // A step that stops on an error gives no verdict rather than a partial one.
    if (step != SQLITE_DONE)
        return std::nullopt;
    return findings.join(QLatin1Char('\n'));
}

QString StoreRepair::pathAside(const QString &path)
{
    // The stamp is to the second. When that name is taken, "-2", "-3" and so on are appended until
    // a free name is found.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QLatin1String(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QLatin1String(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    return aside;
}

bool StoreRepair::replaceUnusableFile(StoreConnection &connection, const QString &path, const QString &problem,
    const StoreSalvage::RowCounts &rowsBefore, QString *notice)
{
    const QString fresh = path + QLatin1String(".salvage");
    QString error;
    const std::optional<StoreSalvage::Outcome> salvaged
        = StoreSalvage::copyReadableRows(connection.handle(), fresh, rowsBefore, &error);
    // The connection is closed whether or not the copy worked, and before the old file is renamed.
    connection.close();
    if (!salvaged) {
        Log::line(
            QStringLiteral("❌ The settings store %1 cannot be used (%2), and no new one could be started "
                           "from it: %3")
                .arg(path, problem, error));
        return false;
    }

    // The old file stays where it is until the new one takes its place in
    // one step: a program killed in between finds the old one again. A log
    // and an index of shared memory beside it belong to it.
    const QString aside = pathAside(path);
    const QByteArray nativePath = QFile::encodeName(path);
    // link() gives the old file a second name while path still names it; where that fails,
    // rename() moves it away at once. If both fail, the new file is removed and the old one stays
    // in use.
    if (::link(nativePath.constData(), QFile::encodeName(aside).constData()) != 0
        && !QFile::rename(path, aside)) {
        QFile::remove(fresh);
        Log::line(QStringLiteral("❌ The settings store %1 cannot be used (%2) and could not be moved aside")
                      .arg(path, problem));
        return false;
    }
    // Side files that exist follow the old file's new name; a failed rename of one of them is not
    // checked.
    for (const char *sidecar : { "-journal", "-wal", "-shm" }) {
        const QString from = path + QLatin1String(sidecar);
        if (QFileInfo::exists(from))
            QFile::rename(from, aside + QLatin1String(sidecar));
    }
    // rename() replaces path in one step. If it fails, the new file is removed, and open() creates
    // an empty file only where nothing is at path, since it does not truncate.
    if (::rename(QFile::encodeName(fresh).constData(), nativePath.constData()) != 0) {
        QFile::remove(fresh);
        const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }

    const StoreSalvage::Outcome &outcome = *salvaged;
    // When not even the list of tables could be read, the notice says everything starts afresh and
    // gives no counts.
    if (outcome.unreadable) {
        Log::line(QStringLiteral(
            "⚠️ The settings store %1 could not be read (%2); it was moved to %3 and a new "
            "one started")
                      .arg(path, problem, aside));
        *notice = QStringLiteral("⚠️ The settings file could not be read. It is kept as %1, and Pexilo started "
                                 "a new one: your settings and conversations start afresh.")
                      .arg(aside);
        return true;
    }
    *notice = QStringLiteral("⚠️ The settings file was damaged. It is kept as %1, and Pexilo started a new one "
                             "with what could be read; %2 conversations and %3 settings could not be.")
                  .arg(aside)
                  .arg(outcome.conversationsLost)
                  .arg(outcome.settingsLost);
    QString line
        = QStringLiteral("⚠️ The settings store %1 could not be used as it was (%2); it was moved to %3 "
                         "and a new one started with what could still be read: %4 settings and %5 "
                         "conversations, skipping %6 settings and %7 conversations that could not be "
                         "read")
              .arg(path, problem, aside)
              .arg(outcome.settingsKept)
              .arg(outcome.conversationsKept)
              .arg(outcome.settingsLost)
              .arg(outcome.conversationsLost);
    for (const QString &table : outcome.tablesLost)
        line += QStringLiteral("; nothing of its table \"%1\" could be read").arg(table);
    Log::line(line);
    return true;
}
