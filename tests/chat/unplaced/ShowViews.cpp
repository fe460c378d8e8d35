// Draws every message view, in each state that looks different, to PNG
// files for a look at the result: usage: show-views <out-dir>
//
// Each picture is one view laid out at a fixed width on a plain ground, drawn
// at a device pixel ratio of 2 on the offscreen platform, with animations
// settled. Times are shown in English (United States) in UTC.

#include "chat/unplaced/ActionButton.h"
#include "chat/unplaced/LoadingBubble.h"
#include "chat/unplaced/MessageBubble.h"
#include "chat/unplaced/MessageBubbleView.h"
#include "chat/unplaced/ModernLoadingRow.h"
#include "chat/unplaced/ModernMessageRow.h"
#include "chat/unplaced/QuickActionButton.h"
#include "chat/unplaced/TypingIndicatorView.h"
#include "store/DateEnvironment.h"
#include "ui/AnimatedValue.h"
#include "ui/Palette.h"
#include "ui/PulsingDots.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

namespace {

// Factor between logical and image pixels: save() makes the image this many times the window's
// size and sets it as the image's device pixel ratio, so a 480-wide ground gives a 960-pixel-wide
// PNG while the views still paint in 480 logical pixels.
constexpr qreal pictureScale = 2;
// Margin on every side of the view inside the ground; relayOut() takes it off the width twice and
// adds it to the height twice, so a 480-wide ground gives the view 456 pixels.
constexpr int groundPadding = 12;

// One timestamp shared by every sample message, so the time a view prints stays the same from one
// run to the next.
const QDateTime sampleTime(QDate(2024, 3, 15), QTime(15, 7), Qt::UTC);
// Colours handed to the row views' constructors; textSecondary and accentBeige go to both
// ModernMessageRow and ModernLoadingRow, so the two kinds of row are drawn in one scheme.
const QColor textPrimary = QColor::fromRgbF(0.1f, 0.1f, 0.12f);
const QColor textSecondary = QColor::fromRgbF(0.5f, 0.5f, 0.55f);
const QColor accentBeige = QColor::fromRgbF(0.96f, 0.94f, 0.90f);

// Short and long texts for both sides, so each view is seen with text that fits on one line and
// with text that has to wrap at the ground's width.
const QString shortQuestion = QStringLiteral("What does this chart show?");
const QString longQuestion = QStringLiteral(
    "Could you explain what the three lines in this chart stand for, and why the second one drops so "
    "sharply after the summer months?");
const QString longAnswer = QStringLiteral(
    "The chart compares monthly sales of three products over a year. Sales of the first rise steadily "
    "from January to December, the second peaks in summer, and the third stays flat throughout.");
// Mixes a heading, bold runs, bullet and numbered lists and a closing line of literal tag and
// entity text, so the markup pictures show how each kind of line is drawn.
const QString markupAnswer = QStringLiteral("## Summary\n"
                                            "The chart shows **monthly sales** of three products.\n"
                                            "- Product A rises steadily\n"
                                            "- Product B peaks in **July**\n"
                                            "1. Look at the legend\n"
                                            "2. Compare the lines\n"
                                            "Tags stay text: <b>not bold</b> &amp;");

// Set once in main from the command line before any view is saved; save() joins every picture's
// file name onto it.
QDir outputFolder;

// Any failed wait or write ends the whole run at that point with status 1; pictures written before
// it stay in the folder.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "show-views: %s\n", qPrintable(message));
    std::exit(1);
}

// Sends a synthetic enter event at local point (1, 1), with the matching global point, straight to
// the widget, so it takes its hover state without a real pointer on the offscreen platform.
void pointerEnters(QWidget *widget)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(widget, &enter);
}

// Spins the event loop until the dots report the wanted phase, so a picture is taken at a known
// frame of an animation whose timing this program does not control; after 5000 ms the run stops
// through fail().
void waitForPhase(PulsingDots *dots, int phase)
{
    if (!QTest::qWaitFor([&] { return dots->phase() == phase; }, 5000))
        fail(QStringLiteral("the dots never reached phase %1").arg(phase));
}

// A window of the given width on the plain ground, holding the view, laid
// out as tall as the view asks.
class Ground : public QWidget
{
public:
    // The layout reparents the view to the ground, so the view is deleted with the ground when the
    // ground leaves scope; callers hand over views made with new and never delete them.
    Ground(QWidget *view, int width)
        : m_view(view)
        , m_width(width)
    {
        // Fills the window with the control background colour, so the PNG shows the view on that
        // ground rather than on transparency.
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Palette::controlBackground());
        setPalette(palette);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(groundPadding, groundPadding, groundPadding, groundPadding);
        // Sized by hand below; the offscreen platform takes no size limits.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        layout->addWidget(view);
        // The stretch takes any height the view does not claim, keeping the view against the top
        // margin.
        layout->addStretch(1);
        // The height of 100 is only a starting size; relayOut() sets the real height right after
        // show().
        resize(width, 100);
        show();
        relayOut();
    }

    // Events are processed first so pending polish and layout work reaches the view before its
    // height is asked. The height comes from heightForWidth at the inner width when the view
    // supports it, else from its size hint: at width 520 the inner width is 496, and a view asking
    // 80 pixels makes the window 104 tall. The layout is then activated and events processed again
    // so the child geometry matches the new size before anything is drawn.
    void relayOut()
    {
        QCoreApplication::processEvents();
        const int inner = m_width - 2 * groundPadding;
        const int height
            = m_view->hasHeightForWidth() ? m_view->heightForWidth(inner) : m_view->sizeHint().height();
        resize(m_width, height + 2 * groundPadding);
        layout()->activate();
        QCoreApplication::processEvents();
    }

    void save(const QString &name)
    {
        // Lays out again on each save because a state change since the last picture, such as hover
        // or press, may change the view's height.
        relayOut();
        QImage image(size() * pictureScale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pictureScale);
        image.fill(Qt::transparent);
        {
            // The painter lives in its own block so it is ended, and all drawing finished, before
            // the image is written.
            QPainter painter(&image);
            render(&painter);
        }
        const QString path = outputFolder.filePath(name + QStringLiteral(".png"));
        if (!image.save(path, "PNG"))
            fail(QStringLiteral("cannot write %1").arg(path));
        // Prints the logical size; the PNG itself is pictureScale times larger in each direction.
        std::printf("%s: %d x %d logical pixels\n", qPrintable(path), width(), height());
    }

private:
    QWidget *m_view;
    int m_width;
};

void showBubbleViews()
{
    // For each side a short message is drawn plain and then under the pointer, and a long one on a
    // fresh ground; the hover picture reuses the same ground, so it differs from the plain one
    // only by the entered state.
    for (const bool isUser : { true, false }) {
        const QString side = isUser ? QStringLiteral("user") : QStringLiteral("assistant");
        const QString text = isUser ? shortQuestion : QStringLiteral("It shows monthly sales.");
        {
            // Kept in a variable because pointerEnters needs the view after the ground has taken
            // it over.
            auto *view = new MessageBubbleView(ChatMessage(text, isUser, sampleTime));
            Ground ground(view, 480);
            ground.save(QStringLiteral("message-bubble-view-%1").arg(side));
            pointerEnters(view);
            ground.save(QStringLiteral("message-bubble-view-%1-hover").arg(side));
        }
        {
            Ground ground(
                new MessageBubbleView(ChatMessage(isUser ? longQuestion : longAnswer, isUser, sampleTime)),
                480);
            ground.save(QStringLiteral("message-bubble-view-%1-long").arg(side));
        }
    }
    // Empty text shows how the view sizes and draws with nothing to wrap.
    Ground empty(new MessageBubbleView(ChatMessage(QString(), false, sampleTime)), 480);
    empty.save(QStringLiteral("message-bubble-view-assistant-empty"));
}

// Waits for each listed phase in turn and saves it, so one ground gives three pictures named by
// phase, such as typing-indicator-phase-1; View must offer dots() returning the PulsingDots it
// animates. The ground, and with it the view, is destroyed on return.
template<typename View> void showPhases(View *view, const QString &name, int width)
{
    Ground ground(view, width);
    for (const int phase : { 1, 2, 0 }) {
        waitForPhase(view->dots(), phase);
        ground.save(QStringLiteral("%1-phase-%2").arg(name).arg(phase));
    }
}

void showRows()
{
    // User rows carry the short question and assistant rows the long answer, all on a 520-wide
    // ground, 40 pixels wider than the bubble views.
    for (const bool isUser : { true, false }) {
        const QString side = isUser ? QStringLiteral("user") : QStringLiteral("assistant");
        Ground ground(
            new ModernMessageRow(ChatMessage(isUser ? shortQuestion : longAnswer, isUser, sampleTime),
                textPrimary, textSecondary, accentBeige),
            520);
        ground.save(QStringLiteral("modern-message-row-%1").arg(side));
    }
    // An empty assistant row, as with the bubble views, for how the row draws with no text.
    Ground empty(new ModernMessageRow(
                     ChatMessage(QString(), false, sampleTime), textPrimary, textSecondary, accentBeige),
        520);
    empty.save(QStringLiteral("modern-message-row-assistant-empty"));
}

void showMarkupBubbles()
{
    const QColor primaryColor = Palette::blue();
    // Both sides get the markup text as well, so the pictures show whether user bubbles format
    // markup the same way assistant bubbles do.
    for (const bool isUser : { true, false }) {
        const QString side = isUser ? QStringLiteral("user") : QStringLiteral("assistant");
        {
            Ground ground(
                new MessageBubble(ChatMessage(isUser ? shortQuestion : QStringLiteral("Monthly sales."),
                                      isUser, sampleTime),
                    primaryColor),
                520);
            ground.save(QStringLiteral("message-bubble-%1").arg(side));
        }
        {
            Ground ground(
                new MessageBubble(
                    ChatMessage(isUser ? longQuestion : longAnswer, isUser, sampleTime), primaryColor),
                520);
            ground.save(QStringLiteral("message-bubble-%1-long").arg(side));
        }
        {
            Ground ground(
                new MessageBubble(ChatMessage(markupAnswer, isUser, sampleTime), primaryColor), 520);
            ground.save(QStringLiteral("message-bubble-%1-markup").arg(side));
        }
    }
}

// Each button gets an empty callback, so the click finishing on release does nothing. The pressed
// picture is saved between press and release, and the release still comes before the ground, and
// the button with it, is destroyed.
void showButtons()
{
    {
        auto *button = new QuickActionButton(QStringLiteral("Summarize"), QStringLiteral("doc.text"), [] {});
        Ground ground(button, 200);
        ground.save(QStringLiteral("quick-action-button"));
        QTest::mousePress(button, Qt::LeftButton);
        ground.save(QStringLiteral("quick-action-button-pressed"));
        QTest::mouseRelease(button, Qt::LeftButton);
    }
    {
        auto *button = new ActionButton(QStringLiteral("Copy answer"), QStringLiteral("doc.on.doc"), [] {});
        Ground ground(button, 200);
        ground.save(QStringLiteral("action-button"));
        QTest::mousePress(button, Qt::LeftButton);
        ground.save(QStringLiteral("action-button-pressed"));
        QTest::mouseRelease(button, Qt::LeftButton);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The platform is chosen only when the caller has named none, and before QApplication exists,
    // since the application picks its platform when it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Arguments are checked after QApplication is made, as it takes its own options out of argc
    // and argv; bad usage exits with 2, distinct from the 1 used by fail().
    if (argc != 2) {
        std::fprintf(stderr, "usage: show-views <out-dir>\n");
        return 2;
    }
    outputFolder = QDir(QString::fromLocal8Bit(argv[1]));
    // mkpath on "." creates the folder and any missing parents, and succeeds when the folder
    // already exists.
    if (!outputFolder.mkpath(QStringLiteral(".")))
        fail(QStringLiteral("cannot make %1").arg(outputFolder.path()));

    // Set before any view is made, so every view formats its times through this one fixed
    // environment.
    DateEnvironment::setCurrent(DateEnvironment::fixed(
        QDateTime::currentDateTimeUtc(), QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc()));
    // Set before the first view is built, so no picture catches a view part way through an
    // animation.
    AnimatedValue::setFinishAtOnce(true);

    // Each call builds and destroys its own grounds, so this order only sets the order of pictures
    // and printed lines.
    showButtons();
    showBubbleViews();
    showPhases(new TypingIndicatorView, QStringLiteral("typing-indicator"), 480);
    showRows();
    showPhases(new ModernLoadingRow(textSecondary, accentBeige), QStringLiteral("modern-loading-row"), 520);
    showMarkupBubbles();
    showPhases(new LoadingBubble(Palette::blue()), QStringLiteral("loading-bubble"), 520);
    return 0;
}
