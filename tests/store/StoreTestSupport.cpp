/*
 * Helpers shared by the store tests: fixed dates in the Berlin time zone, sample AI answers,
 * generated images, and a CaseStore that owns a Storage over a defaults file under its own config
 * directory. readStoreInNewProcess runs the store-reader executable, whose path comes from the
 * STORE_READER macro, and splits its output into the STATE object and log lines. FailingWrites
 * installs SQLite triggers on a database file, which make matching writes abort until the object
 * is destroyed.
 */
#include "StoreTestSupport.h"

#include "storage/Storage.h"
#include "storage/UserDefaults.h"
#include "store/ConversationJson.h"
#include "store/ConversationManager.h"

#include <QFile>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace StoreTestSupport {

DateEnvironment berlinEnvironment(const QDateTime &now)
{
    // A fixed US English locale and Berlin zone make date formatting the same on every machine.
    return DateEnvironment::fixed(
        now, QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone(QByteArrayLiteral("Europe/Berlin")));
}

QDateTime berlinTime(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(
        QDate(year, month, day), QTime(hour, minute, second), QTimeZone(QByteArrayLiteral("Europe/Berlin")));
}

AIResponse answer(const QString &question, const QString &content, const QDateTime &timestamp)
{
    return AIResponse { content, timestamp, std::nullopt, question };
}

QImage sampleImage(int width, int height, int seed)
{
    // The pixels depend only on position and seed; for example x 1, y 2, seed 5 gives red 12,
    // green 31, blue 7, fully opaque.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y, qRgba((x * 7 + seed) % 256, (y * 13 + seed) % 256, (x * y + seed) % 256, 255));
    return image;
}

CaseStore::CaseStore()
{
    m_storage = std::make_unique<Storage>(path());
}

CaseStore::~CaseStore() = default;

UserDefaults &CaseStore::defaults()
{
    return m_storage->defaults();
}

Storage &CaseStore::reopen()
{
    // The old Storage is destroyed before the new one opens, so two never hold the same file at
    // once.
    m_storage.reset();
    m_storage = std::make_unique<Storage>(path());
    return *m_storage;
}

QString CaseStore::path() const
{
    return m_configHome.filePath(QStringLiteral("Pexilo/defaults.sqlite3"));
}

void storeConversations(UserDefaults &defaults, const QList<Conversation> &conversations)
{
    const std::optional<QByteArray> json = ConversationJson::encode(conversations);
    ASSERT_TRUE(json.has_value());
    ASSERT_TRUE(defaults.setData(QStringLiteral("SavedConversations"), *json));
}

NewProcessState readStoreInNewProcess(const QString &configHome)
{
    QProcess reader;
    // An empty configHome leaves the child process with this process's environment and its default
    // config location.
    if (!configHome.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        reader.setProcessEnvironment(environment);
    }
    reader.start(QStringLiteral(STORE_READER), {});
    EXPECT_TRUE(reader.waitForFinished(30000));
    // On a nonzero exit, the child's standard error is printed with the failure.
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();

    NewProcessState result;
    for (const QString &line : QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("STATE ")))
            result.state = QJsonDocument::fromJson(line.mid(6).toUtf8()).object();
        else if (!line.isEmpty())
            result.logLines.append(line);
    }
    return result;
}

FailingWrites::FailingWrites(const QString &path, const QString &table, const QString &condition)
    : m_path(path)
    , m_table(table)
{
    // Creates one trigger each for INSERT, UPDATE and DELETE, named failing_INSERT and so on; the
    // condition is raw SQL evaluated for each row.
    for (const char *operation : { "INSERT", "UPDATE", "DELETE" })
        execute(QStringLiteral("CREATE TRIGGER failing_%1 BEFORE %1 ON %2 WHEN %3 "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                    .arg(QLatin1String(operation), table, condition));
}

FailingWrites::~FailingWrites()
{
    // Drops the same three triggers, so the failures last exactly as long as this object.
    for (const char *operation : { "INSERT", "UPDATE", "DELETE" })
        execute(QStringLiteral("DROP TRIGGER failing_%1").arg(QLatin1String(operation)));
}

void FailingWrites::execute(const QString &sql)
{
    sqlite3 *db = nullptr;
    // Each statement opens its own connection to the file; a failed open returns early through
    // ASSERT_EQ.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(m_path).constData(), &db), SQLITE_OK);
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK) << message;
    sqlite3_free(message);
    sqlite3_close(db);
}

} // namespace StoreTestSupport
