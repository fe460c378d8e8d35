#include "chat/TranscriptMessageView.h"
#include "ui/markup/VerbatimText.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QImage>
#include <QKeyEvent>

#include <gtest/gtest.h>

// An override in an answer (U+202E) would show "gnp.exe" as "exe.png": the
// transcript shows it as a small mark that turns nothing round, so the line
// draws as it does with the opposite override (U+202D) in its place, and
// unlike the line without one. A copy of the whole text keeps the override.
TEST(TranscriptIsolationTest, AnOverrideShowsAsAMarkAndTurnsNothingRound)
{
    const QDateTime when = QDateTime::currentDateTime();
    const auto drawn = [&](const QString &content) {
        TranscriptMessageView line(ChatMessage(content, false, when));
        line.resize(600, line.heightForWidth(600));
        return line.grab().toImage();
    };
    const QString spoofing = QStringLiteral("Result: \u202Egnp.exe\u202C\nThe rest reads as written.");
    EXPECT_EQ(
        drawn(spoofing), drawn(QStringLiteral("Result: \u202Dgnp.exe\u202C\nThe rest reads as written.")));
    EXPECT_NE(drawn(spoofing), drawn(QStringLiteral("Result: gnp.exe\nThe rest reads as written.")));

    TranscriptMessageView line(ChatMessage(spoofing, false, when));
    line.resize(600, line.heightForWidth(600));
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(line.text(), &selectAll);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(line.text(), &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), spoofing);
}
