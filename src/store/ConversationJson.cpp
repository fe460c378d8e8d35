/*
 * Converts saved conversations to and from JSON: a whole list as one array, or one conversation as
 * a record without its screenshot. Encoding writes each object through JsonWriter twice, first
 * only measuring its size and then into its exact slot of a preallocated buffer, so the list can
 * be split across worker threads and a size mismatch is caught. Decoding runs a
 * ConversationDecoder over a JsonReader; the reader keeps its first failure, which becomes the one
 * error returned. Dates are stored as seconds, possibly fractional, since the reference date.
 */
#include "ConversationJson.h"

#include "JsonReader.h"
#include "JsonWriter.h"
#include "platform/Background.h"
#include "platform/FreshMemory.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace ConversationJson {

namespace {

// 1 January 2001 00:00:00 UTC in milliseconds since the Unix epoch.
constexpr qint64 referenceDateMsecs = 978307200000;

// Upper-case and without braces, the same text that ConversationManager uses for row ids.
QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

bool writeDate(JsonWriter &writer, const QDateTime &date)
{
    // An invalid date writes nothing and returns false, so the caller's whole object is discarded
    // instead of being stored with a missing value.
    return date.isValid() && writer.number(secondsSinceReferenceDate(date));
}

// Writes one conversation's object, with or without its screenshot; false
// when a date cannot be written.
bool writeConversation(JsonWriter &writer, const Conversation &conversation, bool withScreenshot = true)
{
    writer.punctuation('{');
    writer.key(QLatin1StringView("id"));
    writer.string(uuidText(conversation.id()));
    writer.punctuation(',');
    writer.key(QLatin1StringView("title"));
    writer.string(conversation.title());
    writer.punctuation(',');
    writer.key(QLatin1StringView("createdAt"));
    if (!writeDate(writer, conversation.createdAt()))
        return false;
    writer.punctuation(',');
    // The screenshot member is written only when it is asked for and present; it carries its own
    // comma because "messages" always follows.
    if (withScreenshot && conversation.screenshotData()) {
        writer.key(QLatin1StringView("screenshotData"));
        writer.base64String(*conversation.screenshotData());
        writer.punctuation(',');
    }
    writer.key(QLatin1StringView("messages"));
    writer.punctuation('[');
    for (qsizetype m = 0; m < conversation.messages().size(); ++m) {
        const SavedMessage &message = conversation.messages().at(m);
        // Commas go between messages only, so an empty list writes [].
        if (m > 0)
            writer.punctuation(',');
        writer.punctuation('{');
        writer.key(QLatin1StringView("id"));
        writer.string(uuidText(message.id()));
        writer.punctuation(',');
        writer.key(QLatin1StringView("content"));
        writer.string(message.content());
        writer.punctuation(',');
        writer.key(QLatin1StringView("isUser"));
        writer.boolean(message.isUser());
        writer.punctuation(',');
        writer.key(QLatin1StringView("timestamp"));
        if (!writeDate(writer, message.timestamp()))
            return false;
        // Only failed messages carry "failed"; its absence reads back as false.
        if (message.isFailure()) {
            writer.punctuation(',');
            writer.key(QLatin1StringView("failed"));
            writer.boolean(true);
        }
        writer.punctuation('}');
    }
    writer.punctuation(']');
    writer.punctuation('}');
    return true;
}

// Encoding takes about a millisecond per megabyte of screenshots; a thread
// of its own only pays for itself with a few of those.
int threadsFor(const QList<Conversation> &conversations)
{
    // Example: 10 MiB of screenshots gives 10/4 = 2 threads; under 4 MiB, or none, gives 1; the
    // result never exceeds the hardware thread count, which is taken as 1 when reported as 0.
    constexpr qsizetype bytesPerThread = 4 * 1024 * 1024;
    qsizetype bytes = 0;
    for (const Conversation &conversation : conversations)
        bytes += conversation.screenshotData() ? conversation.screenshotData()->size() : 0;
    return int(
        std::clamp<qsizetype>(bytes / bytesPerThread, 1, std::max(1u, std::thread::hardware_concurrency())));
}

class ConversationDecoder
{
public:
    explicit ConversationDecoder(QByteArrayView json)
        : m_reader(json)
    { }

    std::optional<Conversation> decodeOne(QString *error)
    {
        // Index 0 only labels errors as "conversation 0". Trailing text after a complete object is
        // an error, and once the reader has failed, its first error is returned and any object
        // already built is dropped.
        std::optional<Conversation> conversation = readConversation(0);
        if (conversation && !m_reader.atEnd())
            m_reader.fail(QStringLiteral("Unexpected text after the conversation"));
        if (!m_reader.failed())
            return conversation;
        if (error)
            *error = m_reader.error();
        return std::nullopt;
    }

    std::optional<QList<Conversation>> decode(QString *error)
    {
        // Works as decodeOne does, for a whole array: a single bad conversation fails the entire
        // list.
        std::optional<QList<Conversation>> conversations = readList();
        if (conversations && !m_reader.atEnd())
            m_reader.fail(QStringLiteral("Unexpected text after the array"));
        if (!m_reader.failed())
            return conversations;
        if (error)
            *error = m_reader.error();
        return std::nullopt;
    }

private:
    std::optional<QList<Conversation>> readList()
    {
        // The top-level value must be an array; anything else is refused with its own message.
        if (m_reader.peek() != JsonReader::Kind::Array) {
            m_reader.fail(QStringLiteral("The saved conversations are not a JSON array"));
            return std::nullopt;
        }
        m_reader.expect('[');
        QList<Conversation> conversations;
        // An empty array is a valid, empty list.
        if (m_reader.consume(']'))
            return conversations;
        do {
            // The index, counted from the conversations read so far, names the element in error
            // messages.
            std::optional<Conversation> conversation = readConversation(conversations.size());
            if (!conversation)
                return std::nullopt;
            conversations.append(std::move(*conversation));
        } while (m_reader.consume(','));
        if (!m_reader.expect(']'))
            return std::nullopt;
        return conversations;
    }

    std::optional<Conversation> readConversation(qsizetype index)
    {
        const QString where = QStringLiteral("conversation %1").arg(index);
        if (!expectKind(JsonReader::Kind::Object, where))
            return std::nullopt;
        m_reader.expect('{');
        std::optional<QString> title;
        std::optional<QDateTime> createdAt;
        std::optional<QByteArray> screenshotData;
        std::optional<QList<SavedMessage>> messages;
        // Members may come in any order; a repeated member overwrites the earlier one, and members
        // this reader does not know are skipped.
        const bool complete = readMembers([&](const QString &key) {
            if (key == QLatin1String("title"))
                return readString(title, key, where);
            if (key == QLatin1String("createdAt"))
                return readDate(createdAt, key, where);
            if (key == QLatin1String("screenshotData")) {
                // A null screenshot clears any earlier one, so the conversation has none.
                if (m_reader.peek() == JsonReader::Kind::Null) {
                    screenshotData.reset();
                    return m_reader.readNull();
                }
                if (!expectKind(JsonReader::Kind::String, where, key))
                    return false;
                screenshotData = m_reader.readBase64String();
                return screenshotData.has_value();
            }
            if (key == QLatin1String("messages")) {
                messages = readMessages(where);
                return messages.has_value();
            }
            return m_reader.skipValue();
        });
        // Title, createdAt and messages must all be present; screenshotData may be missing.
        if (!complete || !present(title, "title", where) || !present(createdAt, "createdAt", where)
            || !present(messages, "messages", where))
            return std::nullopt;
        return Conversation(*title, *createdAt, screenshotData, *messages);
    }

    std::optional<QList<SavedMessage>> readMessages(const QString &conversation)
    {
        if (!expectKind(JsonReader::Kind::Array, conversation, QStringLiteral("messages")))
            return std::nullopt;
        m_reader.expect('[');
        QList<SavedMessage> messages;
        if (m_reader.consume(']'))
            return messages;
        do {
            // Messages are named by their index within their conversation, for example
            // "conversation 3, message 0".
            const QString where = QStringLiteral("%1, message %2").arg(conversation).arg(messages.size());
            if (!expectKind(JsonReader::Kind::Object, where))
                return std::nullopt;
            m_reader.expect('{');
            std::optional<QString> content;
            std::optional<bool> isUser;
            std::optional<QDateTime> timestamp;
            bool failed = false;
            const bool complete = readMembers([&](const QString &key) {
                if (key == QLatin1String("content"))
                    return readString(content, key, where);
                if (key == QLatin1String("isUser")) {
                    if (!expectKind(JsonReader::Kind::Boolean, where, key))
                        return false;
                    isUser = m_reader.readBoolean();
                    return isUser.has_value();
                }
                if (key == QLatin1String("timestamp"))
                    return readDate(timestamp, key, where);
                // A mark of this version's: anything but true is no failure.
                if (key == QLatin1String("failed") && m_reader.peek() == JsonReader::Kind::Boolean) {
                    // A "failed" that is not a Boolean falls through to skipValue below.
                    failed = m_reader.readBoolean().value_or(false);
                    return true;
                }
                return m_reader.skipValue();
            });
            // content, isUser and timestamp are required; a message missing one fails the whole
            // decode.
            if (!complete || !present(content, "content", where) || !present(isUser, "isUser", where)
                || !present(timestamp, "timestamp", where))
                return std::nullopt;
            messages.append(SavedMessage(*content, *isUser, *timestamp, failed));
        } while (m_reader.consume(','));
        if (!m_reader.expect(']'))
            return std::nullopt;
        return messages;
    }

    // Reads the members of an object whose "{" has been read, handing each
    // key to `readValue`, up to and including the closing "}".
    template<typename ReadValue> bool readMembers(ReadValue readValue)
    {
        // An object with no members is accepted right after its "{".
        if (m_reader.consume('}'))
            return true;
        do {
            if (m_reader.peek() != JsonReader::Kind::String) {
                m_reader.fail(QStringLiteral("Expected a member name"));
                return false;
            }
            const std::optional<QString> key = m_reader.readString();
            // A key that cannot be read, a missing colon or a value rejected by readValue ends the
            // object at once.
            if (!key || !m_reader.expect(':') || !readValue(*key))
                return false;
        } while (m_reader.consume(','));
        return m_reader.expect('}');
    }

    bool readString(std::optional<QString> &value, const QString &key, const QString &where)
    {
        if (!expectKind(JsonReader::Kind::String, where, key))
            return false;
        value = m_reader.readString();
        return value.has_value();
    }

    bool readDate(std::optional<QDateTime> &value, const QString &key, const QString &where)
    {
        // Dates must be JSON numbers; a date given as a string is an error.
        if (!expectKind(JsonReader::Kind::Number, where, key))
            return false;
        const std::optional<double> seconds = m_reader.readNumber();
        if (!seconds)
            return false;
        // A number the reader accepted can still lie outside the range of dates; that case gets
        // its own message.
        value = dateFromSecondsSinceReferenceDate(*seconds);
        if (!value)
            m_reader.fail(QStringLiteral("The date \"%1\" of %2 is out of range").arg(key, where));
        return value.has_value();
    }

    bool expectKind(JsonReader::Kind kind, const QString &where, const QString &key = {})
    {
        if (m_reader.peek() == kind)
            return true;
        // Indexed by the Kind's integer value, so the order of these names must follow the order
        // of JsonReader::Kind.
        static const char *const names[]
            = { "the end", "an object", "an array", "a string", "a number", "true or false", "null", "" };
        // With a key, the subject reads like "\"title\" of conversation 2"; without one, it is
        // just the location.
        const QString subject = key.isEmpty() ? where : QStringLiteral("\"%1\" of %2").arg(key, where);
        m_reader.fail(QStringLiteral("Expected %1 for %2").arg(QLatin1String(names[int(kind)]), subject));
        return false;
    }

    template<typename T> bool present(const std::optional<T> &value, const char *key, const QString &where)
    {
        if (!value)
            m_reader.fail(QStringLiteral("Missing \"%1\" in %2").arg(QLatin1String(key), where));
        return value.has_value();
    }

    JsonReader m_reader;
};

} // namespace

double secondsSinceReferenceDate(const QDateTime &date)
{
    // Example: 2001-01-01T00:00:01.500Z is 1500 ms after the reference, so 1.5; earlier dates give
    // negative seconds.
    return double(date.toMSecsSinceEpoch() - referenceDateMsecs) / 1000.0;
}

std::optional<QDateTime> dateFromSecondsSinceReferenceDate(double seconds)
{
    // Dates are held to the millisecond; about ±285 000 years fit.
    constexpr double limit = 9.0e12;
    // 9e12 s is 9e15 ms, still under 2^53 (about 9.007e15), so the product is exact for llround
    // and the sum stays within qint64; NaN and infinities fail here.
    if (!std::isfinite(seconds) || std::abs(seconds) > limit)
        return std::nullopt;
    const QDateTime date
        = QDateTime::fromMSecsSinceEpoch(referenceDateMsecs + std::llround(seconds * 1000.0), Qt::UTC);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QByteArray> encode(const QList<Conversation> &conversations, QString *error)
{
    // Each conversation's object is measured, then written into its own place
    // in one buffer of the exact size; both steps on several threads. The
    // conversations are only read meanwhile, which Qt's shared containers
    // allow from several threads at once.
    const qsizetype count = conversations.size();
    const int threads = threadsFor(conversations);
    // A size of -1 marks a conversation whose dates cannot be written; it stops the encode before
    // the buffer is made.
    constexpr qsizetype undated = -1;
    std::vector<qsizetype> sizes(count);
    // Each index writes only its own element of sizes, so the threads share no writable state.
    Background::forEachIndex(
        count,
        [&](qsizetype i) {
            JsonWriter measure = JsonWriter::measuring();
            sizes[i] = writeConversation(measure, conversations.at(i)) ? measure.size() : undated;
        },
        threads);

    std::vector<qsizetype> offsets(count);
    qsizetype size = 1; // "["
    // Example: sizes 10 and 20 give offsets 1 and 12 and a total of 33: "[" at 0, the first object
    // at 1..10, "," at 11, the second at 12..31, "]" at 32. An empty list gives "[]".
    for (qsizetype i = 0; i < count; ++i) {
        if (sizes[i] == undated) {
            if (error)
                *error = QStringLiteral("The conversation '%1' has a date without a value")
                             .arg(conversations.at(i).title());
            return std::nullopt;
        }
        size += i > 0 ? 1 : 0; // ","
        offsets[i] = size;
        size += sizes[i];
    }
    size += 1; // "]"

    // Leaving the buffer uninitialized is acceptable because, when the sizes hold, every byte is
    // written below: the brackets, the commas and each object in its measured slot.
    QByteArray text(size, Qt::Uninitialized);
    FreshMemory::prepareForWriting(text.data(), size);
    char *out = text.data();
    out[0] = '[';
    // The comma before object i sits just before its offset.
    for (qsizetype i = 1; i < count; ++i)
        out[offsets[i] - 1] = ',';
    out[size - 1] = ']';
    // Set from several threads, hence atomic; any single mismatch rejects the whole text.
    std::atomic<bool> asMeasured = true;
    Background::forEachIndex(
        count,
        [&](qsizetype i) {
            // Each writer is given its object's offset and measured size, and its final size is
            // compared with that measurement.
            JsonWriter writer(out + offsets[i], sizes[i]);
            writeConversation(writer, conversations.at(i));
            if (writer.size() != sizes[i])
                asMeasured = false;
        },
        threads);
    if (!asMeasured) {
        // Only a fault in the writer can get here; never store such a text.
        if (error)
            *error = QStringLiteral("The conversations were not written as they were measured");
        return std::nullopt;
    }
    return text;
}

std::optional<QList<Conversation>> decode(QByteArrayView json, QString *error)
{
    return ConversationDecoder(json).decode(error);
}

std::optional<QByteArray> encodeRecord(const Conversation &conversation, QString *error)
{
    // The same measure-then-write as encode, for one object on this thread and without the
    // screenshot, which is kept apart from the record.
    JsonWriter measure = JsonWriter::measuring();
    if (!writeConversation(measure, conversation, false)) {
        if (error)
            *error = QStringLiteral("The conversation '%1' has a date without a value")
                         .arg(conversation.title());
        return std::nullopt;
    }
    QByteArray text(measure.size(), Qt::Uninitialized);
    JsonWriter writer(text.data(), text.size());
    writeConversation(writer, conversation, false);
    if (writer.size() != text.size()) {
        if (error)
            *error = QStringLiteral("The conversation was not written as it was measured");
        return std::nullopt;
    }
    return text;
}

std::optional<Conversation> decodeRecord(
    QByteArrayView record, const std::optional<QByteArray> &screenshot, QString *error)
{
    // The record is decoded as a single object; the screenshot passed in then replaces whatever
    // the record held, even when it is none.
    const std::optional<Conversation> decoded = ConversationDecoder(record).decodeOne(error);
    if (!decoded)
        return std::nullopt;
    return Conversation(decoded->title(), decoded->createdAt(), screenshot, decoded->messages());
}

} // namespace ConversationJson
