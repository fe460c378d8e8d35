/*
 * Builds sample data for the chat tests: a synthetic chart picture, lists of AI answers, and saved
 * conversations, plus a helper that writes conversations into the user defaults under the
 * SavedConversations key. The screenshot function draws the same image for the same seed. The
 * conversations function turns those images into PNG data for most entries and varies the message
 * counts, missing images and broken images by index, so one list covers several row cases.
 * storeConversations encodes its list through ConversationJson, so a list built by conversations()
 * can be stored directly.
 */
#include "ChatSamples.h"

#include "platform/ImageData.h"
#include "storage/UserDefaults.h"
#include "store/ConversationJson.h"

#include <QPainter>

namespace ChatSamples {

QImage screenshot(const QSize &size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    // The hue steps by 47 degrees per seed and wraps at 360, so neighbouring seeds get distinct
    // accents: seed 3 gives hue 141, and seed 8 gives 376 % 360 = 16.
    const QColor accent = QColor::fromHsv((seed * 47) % 360, 160, 220);
    image.fill(QColor(246, 247, 249));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, 0, size.width(), size.height() / 8), accent.darker(120));
    painter.setPen(QColor(60, 64, 72));
    // The font scales to one twenty-fourth of the height but never goes below 6 points; a
    // 150-pixel-high image gets 150 / 24 = 6.
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), qMax(6, size.height() / 24)));
    for (int line = 0; line < 4; ++line)
        painter.drawText(QPoint(size.width() / 20, size.height() / 4 + line * size.height() / 12),
            QStringLiteral("Quarterly figures, line %1").arg(line + 1));
    const int bars = 5;
    // Five bars and their gaps share the width in slots of width / 14: a 240-wide image gives
    // 17-pixel slots, and the bars fill two thirds of each (11 pixels).
    const int barWidth = size.width() / (2 * bars + 4);
    for (int bar = 0; bar < bars; ++bar) {
        // Heights grow bar by bar and shift with seed % 3, and height / 3 is truncated first: at
        // height 150 and seed 0, bar 1 is 50 * 1 / 7 = 7 and bar 5 is 250 / 7 = 35.
        const int height = size.height() / 3 * (bar + 1 + seed % 3) / (bars + 2);
        painter.fillRect(QRect(size.width() / 2 + bar * barWidth, size.height() * 9 / 10 - height,
                             barWidth * 2 / 3, height),
            accent);
    }
    return image;
}

QList<AIResponse> responses(int count, const QDateTime &last)
{
    QList<AIResponse> answers;
    // Answer i sits (i - count + 1) minutes from last, so the answers run a minute apart and end
    // exactly at last. With count 3 they fall at last minus 2 min, last minus 1 min, and last.
    for (int i = 0; i < count; ++i)
        answers.append(AIResponse {
            QStringLiteral("Answer %1: the chart shows revenue rising each quarter, with the largest step "
                           "between the second and the third. <b>Tags</b> and **markup** stay as written.")
                .arg(i + 1),
            last.addSecs(60 * (i - count + 1)), std::nullopt,
            QStringLiteral("Question %1 about the chart?").arg(i + 1) });
    return answers;
}

QList<Conversation> conversations(int count, const QDateTime &now)
{
    static const QStringList topics { QStringLiteral("What does this error message mean?"),
        QStringLiteral("Summarize this article about renewable energy and its effects on the grid in "
                       "northern Europe over the last ten years"),
        QStringLiteral("Extract the table"), QStringLiteral("Explain this chart"),
        QStringLiteral("Identify this plant") };
    QList<Conversation> list;
    for (int i = 0; i < count; ++i) {
        // Each conversation is three hours older than the previous one, so index 0 is created at
        // now.
        const QDateTime created = now.addSecs(-qint64(i) * 3 * 3600);
        std::optional<QByteArray> png;
        // Index 10, 21 and so on gets bytes that are not an image, index 6, 13 and so on gets
        // none, and all others get a PNG seeded by i. The broken case is tested first, so i = 76,
        // which matches both, gets the broken bytes.
        if (i % 11 == 10)
            png = QByteArray("not an image");
        else if (i % 7 != 6)
            png = ImageData::pngData(screenshot(QSize(240, 150), i));
        QList<SavedMessage> messages;
        // One to three question-and-answer pairs, cycling with i, so the exchange counts differ
        // from row to row.
        const int pairs = 1 + i % 3;
        for (int pair = 0; pair < pairs; ++pair) {
            messages.append(SavedMessage(topics.at(i % topics.size()), true, created));
            messages.append(SavedMessage(QStringLiteral("An answer."), false, created));
        }
        list.append(Conversation(topics.at(i % topics.size()), created, png, messages));
    }
    return list;
}

void storeConversations(const QList<Conversation> &conversations)
{
    // If encoding yields no value, an empty byte array is stored instead.
    UserDefaults::standard().setData(
        QStringLiteral("SavedConversations"), ConversationJson::encode(conversations).value_or(QByteArray()));
}

} // namespace ChatSamples
