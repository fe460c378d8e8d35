/*
 * Checks how ConversationJson turns saved conversations into JSON text and reads them back, and
 * how JsonWriter writes Base64. The written text is compared byte for byte: it is compact, members
 * come in a fixed order, "/" is escaped as "\/", dates are seconds since 1 January 2001 UTC, and
 * the screenshot is optional Base64. The reading tests show that each read gives new identifiers
 * and that members may come in any order, with unknown ones skipped. They also show that type,
 * Base64 and syntax rules are strict, and that one bad record rejects the whole array. The record
 * functions write one conversation without its screenshot, whose bytes are passed separately on
 * reading.
 */
#include "store/ConversationJson.h"

#include "store/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// 1 January 2001 00:00:00 UTC.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// Identifiers are written in upper case without braces, so the expected texts are built with the
// same form.
QString upperUuid(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QList<Conversation> decoded(const QByteArray &json)
{
    // When reading fails, the error and the input are printed and an empty list is returned, so
    // the calling test can go on and report its own failures.
    QString error;
    const std::optional<QList<Conversation>> conversations = ConversationJson::decode(json, &error);
    EXPECT_TRUE(conversations.has_value()) << error.toStdString() << "\n" << json.toStdString();
    return conversations.value_or(QList<Conversation>());
}

} // namespace

TEST(ConversationJsonTest, WritesCompactTextInMemberOrderWithEscapedSolidus)
{
    // 726000000123 ms after the reference date is written as 726000000.123. The answer time, 1500
    // ms before it, becomes -1.5, so dates before 2001 are negative.
    const QDateTime created = referenceDate.addMSecs(726000000123);
    const QDateTime answered = referenceDate.addMSecs(-1500);
    const Conversation withImage(QStringLiteral("What is a/b \"here\"?\n"), created,
        QByteArray("\xff\xff\xff\x00\x10", 5),
        { SavedMessage(QStringLiteral("Tab\there \\ é 👍🏽"), true, answered),
            SavedMessage(QStringLiteral("\x01"), false, answered) });
    // With no screenshot, the screenshotData member is left out entirely rather than written as
    // null. A zero date is written as a plain 0, with no fraction.
    const Conversation withoutImage(QString(), referenceDate, std::nullopt, {});

    const std::optional<QByteArray> json = ConversationJson::encode({ withImage, withoutImage });
    ASSERT_TRUE(json.has_value());

    // The member order is id, title, createdAt, screenshotData, messages, and within a message id,
    // content, isUser, timestamp; no spaces are written anywhere.
    const QString expected
        = QStringLiteral(R"([{"id":"%1","title":"What is a\/b \"here\"?\n","createdAt":726000000.123,)"
                         R"("screenshotData":"\/\/\/\/ABA=","messages":[)"
                         R"({"id":"%2","content":"Tab\there \\ é 👍🏽","isUser":true,"timestamp":-1.5},)"
                         R"({"id":"%3","content":"\u0001","isUser":false,"timestamp":-1.5}]},)"
                         R"({"id":"%4","title":"","createdAt":0,"messages":[]}])")
              .arg(upperUuid(withImage.id()), upperUuid(withImage.messages().at(0).id()),
                  upperUuid(withImage.messages().at(1).id()), upperUuid(withoutImage.id()));
    EXPECT_EQ(QString::fromUtf8(*json), expected);
}

TEST(ConversationJsonTest, ReadsBackWhatItWroteWithNewIdentifiers)
{
    // 100 KiB of bytes from a seeded generator, so every run writes the same screenshot.
    QByteArray png(100 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &byte : png)
        byte = char(generator.bounded(256));
    // The 250 ms part checks that fractions of a second survive the round trip.
    const QDateTime when = QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0, 250), Qt::UTC);
    // The title holds U+2028, a control character and characters that need escaping. The second
    // conversation has an empty screenshot that is present, which must stay different from the
    // third one's missing screenshot.
    const QList<Conversation> original {
        Conversation(QStringLiteral("Grüße 👋 \u2028 \\ / \" \x1f"), when, png,
            { SavedMessage(QStringLiteral("q"), true, when),
                SavedMessage(QStringLiteral("a"), false, when) }),
        Conversation(QStringLiteral("empty screenshot"), referenceDate.addDays(-400), QByteArray(""), {}),
        Conversation(QStringLiteral("no screenshot"), referenceDate, std::nullopt,
            { SavedMessage(QStringLiteral("unpaired"), true, when) }),
    };

    const std::optional<QByteArray> json = ConversationJson::encode(original);
    ASSERT_TRUE(json.has_value());
    const QList<Conversation> first = decoded(*json);
    // The same text is read twice to show that identifiers are not taken from the JSON: each read
    // makes new ones.
    const QList<Conversation> second = decoded(*json);

    ASSERT_EQ(first.size(), original.size());
    for (qsizetype i = 0; i < original.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first[i].title(), original[i].title());
        EXPECT_EQ(first[i].createdAt(), original[i].createdAt());
        EXPECT_EQ(first[i].screenshotData(), original[i].screenshotData());
        ASSERT_EQ(first[i].messages().size(), original[i].messages().size());
        for (qsizetype m = 0; m < original[i].messages().size(); ++m) {
            EXPECT_EQ(first[i].messages()[m].content(), original[i].messages()[m].content());
            EXPECT_EQ(first[i].messages()[m].isUser(), original[i].messages()[m].isUser());
            EXPECT_EQ(first[i].messages()[m].timestamp(), original[i].messages()[m].timestamp());
            EXPECT_NE(first[i].messages()[m].id(), original[i].messages()[m].id());
            EXPECT_NE(first[i].messages()[m].id(), second[i].messages()[m].id());
        }
        EXPECT_NE(first[i].id(), original[i].id());
        EXPECT_NE(first[i].id(), second[i].id());
    }

    // Another JSON reader sees the same document, with Base64 that Qt's own
    // decoder takes as it is.
    QJsonParseError parseError;
    // QJsonDocument serves as an independent reader, and its unescaping must turn "\/" back into
    // the plain Base64 digit.
    const QJsonArray array = QJsonDocument::fromJson(*json, &parseError).array();
    ASSERT_EQ(parseError.error, QJsonParseError::NoError);
    // AbortOnBase64DecodingErrors makes any stray character fail, so equality with the screenshot
    // shows the written digits are standard Base64 with padding.
    const auto fromBase64 = QByteArray::fromBase64Encoding(
        array[0].toObject()[QLatin1String("screenshotData")].toString().toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(fromBase64);
    EXPECT_EQ(*fromBase64, png);
    EXPECT_EQ(array[0].toObject()[QLatin1String("title")].toString(), original[0].title());
}

TEST(ConversationJsonTest, WritesBase64OfEveryLengthAsMeasured)
{
    QByteArray random(10000, Qt::Uninitialized); // several of the writer's chunks
    QRandomGenerator generator(11);
    for (char &byte : random)
        byte = char(generator.bounded(256));
    QList<QByteArray> cases;
    // Lengths 0 to 9 cover every remainder modulo three, with and without padding. The all-0xff
    // data makes every digit a solidus, and each one costs two characters once escaped.
    for (int length = 0; length <= 9; ++length) {
        cases.append(QByteArray(length, '\xff')); // every digit a solidus
        cases.append(random.left(length));
    }
    // 3072 bytes is a multiple of three, so it needs no padding, while 3073 ends with one leftover
    // byte. The whole 10000 bytes crosses several chunks.
    cases += { QByteArray("\xfb\xff\xbf", 3), random.left(3072), random.left(3073), random };

    for (const QByteArray &data : cases) {
        SCOPED_TRACE(data.size());
        // The expected text is Qt's own Base64 with each "/" escaped, inside quotes. For example,
        // one 0xff byte gives "/w==", written as "\/w==" in quotes, eight characters.
        const QByteArray expected = '"' + data.toBase64().replace("/", "\\/") + '"';
        // A measuring writer only counts the bytes. Its count must equal what a real writer
        // writes, so a buffer can be sized before writing.
        JsonWriter measure = JsonWriter::measuring();
        measure.base64String(data);
        EXPECT_EQ(measure.size(), expected.size());

        // The buffer is exactly the expected size, so any extra byte written would show as a size
        // mismatch.
        QByteArray text(expected.size(), '\0');
        JsonWriter writer(text.data(), text.size());
        writer.base64String(data);
        EXPECT_EQ(writer.size(), expected.size());
        EXPECT_EQ(text, expected);
    }

    // A writer given fewer bytes than the text needs stores nothing past them.
    QByteArray guarded(16, '#');
    // Ten digit bytes become 16 Base64 characters, none of them a solidus, plus two quotes. size()
    // reports all 18, while the bytes past the first 5 keep their '#'.
    JsonWriter tooSmall(guarded.data(), 5);
    tooSmall.base64String(QByteArray("0123456789"));
    EXPECT_EQ(tooSmall.size(), 18);
    EXPECT_EQ(guarded.mid(5), QByteArray(11, '#'));
}

TEST(ConversationJsonTest, LargeListIsTheSameTextAsItsConversationsWrittenOneByOne)
{
    // Enough screenshot bytes for the list to be written on several threads.
    QList<Conversation> conversations;
    QRandomGenerator generator(3);
    const QDateTime when = QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);
    // Every fifth conversation has no screenshot. The others carry a little over 1 MiB, with sizes
    // one byte apart so their Base64 ends differ.
    for (int i = 0; i < 24; ++i) {
        std::optional<QByteArray> png;
        if (i % 5 != 4) {
            png = QByteArray(1024 * 1024 + i, Qt::Uninitialized);
            generator.fillRange(reinterpret_cast<quint32 *>(png->data()), png->size() / 4);
        }
        conversations.append(Conversation(QStringLiteral("Nº %1 \"/\\ 👋").arg(i), when.addSecs(-i * 7), png,
            { SavedMessage(QStringLiteral("q%1").arg(i), true, when),
                SavedMessage(QStringLiteral("a").repeated(i), false, when) }));
    }

    // The expected text is each conversation written on its own, stripped of its surrounding
    // brackets and joined with commas. Writing the whole list must give exactly these bytes.
    QByteArray oneByOne = "[";
    for (const Conversation &conversation : conversations) {
        const std::optional<QByteArray> single = ConversationJson::encode({ conversation });
        ASSERT_TRUE(single.has_value());
        if (oneByOne.size() > 1)
            oneByOne += ',';
        oneByOne += single->mid(1, single->size() - 2);
    }
    oneByOne += ']';
    EXPECT_EQ(ConversationJson::encode(conversations), oneByOne);

    // The first conversation without a date is the one named.
    conversations[17] = Conversation(QStringLiteral("later"), QDateTime(), std::nullopt, {});
    conversations[5] = Conversation(QStringLiteral("first"), QDateTime(), std::nullopt, {});
    QString error;
    EXPECT_FALSE(ConversationJson::encode(conversations, &error).has_value());
    // When a conversation has no date, encode gives no text and the error quotes that
    // conversation's title.
    EXPECT_EQ(error, QStringLiteral("The conversation 'first' has a date without a value"));
}

TEST(ConversationJsonTest, ReadsMembersInAnyOrderAndPassesOverUnknownOnes)
{
    // This input has surrounding whitespace, members in shuffled order, the unknown members
    // "future" and "extra", a null screenshot, an id that is not a UUID and a numeric id. It also
    // uses number forms such as 1.25e1 and 7.5E-1.
    const QList<Conversation> conversations = decoded(R"( [
        {"messages": [{"timestamp": 2, "extra": {"a": [1, 2, {"b": null}]}, "isUser": false, "content": "A"},
                      {"isUser": true, "content": "Q", "timestamp": 1.25e1, "id": 12}],
         "future": "member", "screenshotData": null, "createdAt": 0, "title": "t", "id": "not a uuid"},
        {"title": "u", "createdAt": -3, "messages": [], "screenshotData": "QUJD"},
        {"title": "v", "createdAt": 7.5E-1, "messages": [], "screenshotData": "QQ=="}
    ] )");
    ASSERT_EQ(conversations.size(), 3);
    EXPECT_EQ(conversations[0].title(), QStringLiteral("t"));
    // A createdAt of 0 is the reference date itself.
    EXPECT_EQ(conversations[0].createdAt(), referenceDate);
    EXPECT_FALSE(conversations[0].screenshotData().has_value());
    ASSERT_EQ(conversations[0].messages().size(), 2);
    EXPECT_EQ(conversations[0].messages()[0].content(), QStringLiteral("A"));
    EXPECT_FALSE(conversations[0].messages()[0].isUser());
    EXPECT_EQ(conversations[0].messages()[0].timestamp(), referenceDate.addSecs(2));
    // 1.25e1 is 12.5 seconds, which is 12500 ms.
    EXPECT_EQ(conversations[0].messages()[1].timestamp(), referenceDate.addMSecs(12500));
    EXPECT_EQ(conversations[1].createdAt(), referenceDate.addSecs(-3));
    EXPECT_EQ(conversations[1].screenshotData(), QByteArray("ABC"));
    EXPECT_TRUE(conversations[1].messages().isEmpty());
    EXPECT_EQ(conversations[2].createdAt(), referenceDate.addMSecs(750));
    EXPECT_EQ(conversations[2].screenshotData(), QByteArray("A"));

    EXPECT_TRUE(decoded("[]").isEmpty());
    // A leading UTF-8 byte order mark and whitespace around an empty array are accepted.
    EXPECT_TRUE(decoded("\xEF\xBB\xBF [ ] \n").isEmpty());
}

TEST(ConversationJsonTest, ReadsBase64WithOrWithoutEscapedSolidus)
{
    const struct
    {
        const char *stored;
        QByteArray bytes;
    } cases[] = {
        { R"(////)", QByteArray("\xff\xff\xff") },
        { R"(\/\/\/\/)", QByteArray("\xff\xff\xff") },
        { R"(\u002f\u002F+\/)", QByteArray("\xff\xff\xbf") },
        { R"(\/w==)", QByteArray("\xff") },
        { R"(AAE\/)", QByteArray("\x00\x01\x3f", 3) },
        { R"()", QByteArray() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const QList<Conversation> conversations = decoded(
            QByteArray(R"([{"title":"","createdAt":0,"messages":[],"screenshotData":")") + c.stored + "\"}]");
        ASSERT_EQ(conversations.size(), 1);
        // Even the empty string must yield a screenshot that has a value, not nullopt.
        ASSERT_TRUE(conversations[0].screenshotData().has_value());
        EXPECT_EQ(*conversations[0].screenshotData(), c.bytes);
    }
}

TEST(ConversationJsonTest, OneDamagedRecordMakesTheWholeArrayUnreadable)
{
    const QByteArray good = R"({"title":"ok","createdAt":0,"messages":[]})";
    const QByteArray message = R"({"content":"c","isUser":true,"timestamp":0})";
    // Each entry breaks exactly one rule. Some have unpadded or misplaced padding, a newline,
    // URL-safe digits, or data after padding. Others have a missing or mistyped member, an
    // unpaired surrogate, a bad escape, invalid UTF-8, a leading zero, nesting 300 deep, or a
    // cut-off object.
    const QByteArray damaged[] = {
        // Base64 that is not standard and padded
        R"({"title":"","createdAt":0,"messages":[],"screenshotData":"QUJ"})",
        R"({"title":"","createdAt":0,"messages":[],"screenshotData":"QU=D"})",
        R"({"title":"","createdAt":0,"messages":[],"screenshotData":"Q==="})",
        R"({"title":"","createdAt":0,"messages":[],"screenshotData":"QUJD\nQUJD"})",
        R"({"title":"","createdAt":0,"messages":[],"screenshotData":"QU-_"})",
        R"({"title":"","createdAt":0,"messages":[],"screenshotData":"QQ==QUJD"})",
        R"({"title":"","createdAt":0,"messages":[],"screenshotData":42})",
        // missing or mistyped members
        R"({"createdAt":0,"messages":[]})",
        R"({"title":"","messages":[]})",
        R"({"title":"","createdAt":0})",
        R"({"title":null,"createdAt":0,"messages":[]})",
        R"({"title":"","createdAt":"0","messages":[]})",
        R"({"title":"","createdAt":0,"messages":{}})",
        R"({"title":"","createdAt":0,"messages":[{"content":"c","isUser":1,"timestamp":0}]})",
        R"({"title":"","createdAt":0,"messages":[{"content":"c","timestamp":0}]})",
        R"({"title":"","createdAt":0,"messages":[{"content":"c","isUser":true}]})",
        R"({"title":"","createdAt":0,"messages":[null]})",
        R"({"title":"","createdAt":1e300,"messages":[]})",
        R"("not an object")",
        // not JSON
        R"({"title":"","createdAt":0,"messages":[]})"
        "]",
        R"({"title":"","createdAt":0,"messages":[],})",
        R"({"title":"raw)"
        "\n"
        R"(line","createdAt":0,"messages":[]})",
        R"({"title":"\ud83d","createdAt":0,"messages":[]})",
        R"({"title":"\x","createdAt":0,"messages":[]})",
        "{\"title\":\"\xC3\x28\",\"createdAt\":0,\"messages\":[]}",
        R"({"title":"","createdAt":01,"messages":[]})",
        R"({"title":"","createdAt":0,"messages":[],"deep":)" + QByteArray(300, '[') + QByteArray(300, ']')
            + "}",
        R"({"title":"","createdAt":0,"messages":[)",
    };
    for (const QByteArray &record : damaged) {
        SCOPED_TRACE(record.toStdString());
        QString error;
        // The damaged record sits between two good ones. Reading must fail as a whole, with an
        // error, rather than keep the good conversations.
        const QByteArray array = "[" + good + "," + record + "," + good + "]";
        EXPECT_FALSE(ConversationJson::decode(array, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(ConversationJson::decode("[" + message + "]").has_value()); // a message is no conversation
    EXPECT_FALSE(ConversationJson::decode("").has_value());
    EXPECT_FALSE(ConversationJson::decode(good).has_value()); // not an array
}

TEST(ConversationJsonTest, DatesAreSecondsSinceTheStartOf2001)
{
    // The Unix epoch lies 978307200 seconds before the reference date.
    EXPECT_EQ(ConversationJson::secondsSinceReferenceDate(referenceDate), 0.0);
    EXPECT_EQ(ConversationJson::secondsSinceReferenceDate(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)),
        -978307200.0);
    // A thousandth of a second maps to 1 ms.
    EXPECT_EQ(ConversationJson::dateFromSecondsSinceReferenceDate(0.001), referenceDate.addMSecs(1));
    // A value far outside any date gives nullopt rather than an overflowed date.
    EXPECT_FALSE(ConversationJson::dateFromSecondsSinceReferenceDate(1e300).has_value());

    QString error;
    // An invalid QDateTime cannot be written even when it is the only conversation.
    const Conversation undated(QStringLiteral("undated"), QDateTime(), std::nullopt, {});
    EXPECT_FALSE(ConversationJson::encode({ undated }, &error).has_value());
    EXPECT_EQ(error, QStringLiteral("The conversation 'undated' has a date without a value"));
}

// A row keeps one conversation's object without its screenshot, whose bytes
// the row holds on their own.
TEST(ConversationJsonTest, OneConversationsRecordLeavesTheScreenshotToItsRow)
{
    // The screenshot bytes include a solidus, so if Base64 of them appeared in the record, it
    // would show up in the exact text.
    const QByteArray png("\x89PNG bytes/of a screenshot", 26);
    const Conversation conversation(QStringLiteral("a/b"), referenceDate.addSecs(90), png,
        { SavedMessage(QStringLiteral("q"), true, referenceDate) });

    // The record is the conversation object without screenshotData; the title's "/" is still
    // escaped, and 90 seconds is written as 90.
    const std::optional<QByteArray> record = ConversationJson::encodeRecord(conversation);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(QString::fromUtf8(*record),
        QStringLiteral(R"({"id":"%1","title":"a\/b","createdAt":90,"messages":[)"
                       R"({"id":"%2","content":"q","isUser":true,"timestamp":0}]})")
            .arg(upperUuid(conversation.id()), upperUuid(conversation.messages().first().id())));

    QString error;
    // The screenshot comes from the row's bytes passed in here, and the conversation gets a new
    // identifier.
    const std::optional<Conversation> read = ConversationJson::decodeRecord(*record, png, &error);
    ASSERT_TRUE(read.has_value()) << error.toStdString();
    EXPECT_NE(read->id(), conversation.id());
    EXPECT_EQ(read->title(), QStringLiteral("a/b"));
    EXPECT_EQ(read->createdAt(), conversation.createdAt());
    EXPECT_EQ(read->screenshotData(), png);
    EXPECT_EQ(read->messages().size(), 1);
    EXPECT_FALSE(ConversationJson::decodeRecord(*record, std::nullopt)->screenshotData().has_value());

    // The row's bytes rule over any in the record; a record is one object.
    EXPECT_EQ(ConversationJson::decodeRecord(
                  R"({"title":"t","createdAt":0,"screenshotData":"AAAA","messages":[]})", std::nullopt)
                  ->screenshotData(),
        std::nullopt);
    // An array, an object without messages, and an object followed by other text are all rejected,
    // each with an error.
    for (const QByteArray &damaged : { QByteArray("[]"), QByteArray(R"({"title":"t","createdAt":0})"),
             QByteArray(R"({"title":"t","createdAt":0,"messages":[]} x)") }) {
        EXPECT_FALSE(ConversationJson::decodeRecord(damaged, png, &error).has_value())
            << damaged.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// A failure text shown in place of an answer is saved as one, in a field of
// its own that only such a line has; anything but true there is no failure.
TEST(ConversationJsonTest, AFailureTextInPlaceOfAnAnswerIsMarkedAsOne)
{
    // Only the last message is built with the failure flag set.
    const Conversation conversation(QStringLiteral("t"), referenceDate, std::nullopt,
        { SavedMessage(QStringLiteral("q"), true, referenceDate),
            SavedMessage(QStringLiteral("A real answer."), false, referenceDate),
            SavedMessage(QStringLiteral("q2"), true, referenceDate),
            SavedMessage(QStringLiteral("❌ Request timed out. Please try again."), false, referenceDate, true) });

    const QByteArray record = ConversationJson::encodeRecord(conversation).value();
    // The "failed" member is written only for the failure line, so it appears exactly once.
    EXPECT_EQ(record.count(R"("failed":true)"), 1) << record.toStdString();
    const QList<SavedMessage> read = ConversationJson::decodeRecord(record, std::nullopt)->messages();
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(QList<bool>({ read[0].isFailure(), read[1].isFailure(), read[2].isFailure(), read[3].isFailure() }),
        QList<bool>({ false, false, false, true }));

    // Each of these values still reads as a valid record, but none of them marks the message as a
    // failure.
    for (const char *mark : { R"("failed":false)", R"("failed":"yes")", R"("failed":1)", R"("failed":null)" }) {
        const QByteArray other
            = QByteArray(R"({"title":"t","createdAt":0,"messages":[{"content":"a","isUser":false,"timestamp":0,)")
            + mark + "}]}";
        const std::optional<Conversation> decoded = ConversationJson::decodeRecord(other, std::nullopt);
        ASSERT_TRUE(decoded.has_value()) << mark;
        EXPECT_FALSE(decoded->messages().first().isFailure()) << mark;
    }
}
