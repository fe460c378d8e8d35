/*
 * Keeps the left-over writes as one QDataStream: a header, the settings pairs, the rows, the
 * removals and a tag for what is on screen, read back field by field in the same order. read()
 * accepts the file only when the header matches and the stream ends exactly after the last field.
 * write() builds the bytes in memory, then replaces the file through a synced temporary file that
 * is renamed over it.
 */
#include "WritesLeftAtQuit.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr quint32 magic = 0x50584c51; // "PXLQ"
constexpr quint16 version = 1;

QString systemError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

void writeRow(QDataStream &out, const ConversationRow &row)
{
    // Each optional becomes a presence flag and then a value, 0 or an empty array when absent, so
    // every row has the same fields and readRow needs no lookahead.
    out << row.id << row.position.has_value() << row.position.value_or(0) << row.record
        << row.screenshot.has_value() << row.screenshot.value_or(QByteArray());
}

ConversationRow readRow(QDataStream &in)
{
    ConversationRow row;
    bool hasPosition = false;
    qint64 position = 0;
    bool hasScreenshot = false;
    QByteArray screenshot;
    in >> row.id >> hasPosition >> position >> row.record >> hasScreenshot >> screenshot;
    if (hasPosition)
        row.position = position;
    if (hasScreenshot)
        row.screenshot = screenshot;
    row.hasScreenshot = hasScreenshot;
    return row;
}

} // namespace

QString WritesLeftAtQuit::pathFor(const QString &storePath)
{
    return storePath + QLatin1String(".unsaved");
}

std::optional<WritesLeftAtQuit::Contents> WritesLeftAtQuit::read(const QString &path, QString *error)
{
    QFile file(path);
    // A missing file means nothing was left: empty contents, not an error.
    if (!file.exists())
        return Contents();
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 readMagic = 0;
    quint16 readVersion = 0;
    in >> readMagic >> readVersion;
    if (readMagic != magic || readVersion != version) {
        *error = QStringLiteral("it is not in a form this version knows");
        return std::nullopt;
    }
    Contents contents;
    qint32 count = 0;
    in >> count;
    // Stops once the stream fails; the status check after the last field then refuses the whole
    // file.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString key;
        QVariant value;
        in >> key >> value;
        contents.settings.append({ key, value });
    }
    in >> count;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i)
        contents.rows.append(readRow(in));
    in >> contents.removals;
    quint8 onScreen = 0;
    in >> onScreen;
    // The tag follows write(): 0 leaves onScreen absent, 1 is an empty OnScreen, and 2 is followed
    // by a row.
    if (onScreen == 1)
        contents.onScreen = ConversationTable::OnScreen();
    else if (onScreen == 2)
        contents.onScreen = ConversationTable::OnScreen(readRow(in));
    // Extra bytes after the last field also count as damage.
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        *error = QStringLiteral("it is cut short or damaged");
        return std::nullopt;
    }
    return contents;
}

bool WritesLeftAtQuit::write(const QString &path, const Contents &contents, QString *error)
{
    const QByteArray nativePath = QFile::encodeName(path);
    if (contents.isEmpty()) {
        // With nothing to keep, the file is removed; one that is already gone counts as done.
        if (::unlink(nativePath.constData()) != 0 && errno != ENOENT) {
            *error = systemError();
            return false;
        }
        return true;
    }

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_6_4);
        out << magic << version << qint32(contents.settings.size());
        for (const auto &[key, value] : contents.settings)
            out << key << value;
        out << qint32(contents.rows.size());
        for (const ConversationRow &row : contents.rows)
            writeRow(out, row);
        out << contents.removals;
        if (!contents.onScreen) {
            out << quint8(0);
        } else if (!*contents.onScreen) {
            out << quint8(1);
        } else {
            out << quint8(2);
            writeRow(out, **contents.onScreen);
        }
    }

    // Written under another name and renamed once complete and on disk: a
    // program killed on the way leaves the earlier file, or none.
    const QByteArray partial = nativePath + ".part";
    ::unlink(partial.constData());
    // The leftover .part from an interrupted run was unlinked just before, so O_EXCL can create it
    // anew; its mode 0600 can only be narrowed by the umask.
    const int fd = ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = systemError();
        return false;
    }
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        // A write interrupted by a signal is tried again; a short write advances and loops for the
        // rest.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            *error = written < 0 ? systemError() : QStringLiteral("nothing could be written");
            ::close(fd);
            ::unlink(partial.constData());
            return false;
        }
        data += written;
        left -= written;
    }
    // Any failure from here removes the partial file; only the rename touches the real name.
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(partial.constData(), nativePath.constData()) != 0) {
        *error = systemError();
        ::unlink(partial.constData());
        return false;
    }
    return true;
}
