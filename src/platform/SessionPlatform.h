#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// Which of Qt's platforms the application starts on, and whether it can start
// at all. The hot key and the screen grab need X11: on a Wayland session Qt
// would pick its Wayland platform, where neither works, so the application
// asks for XWayland when the session has it. Without an X display to talk to
// it does not start: Qt would abort on its own, with advice that does not
// help (reinstalling).
struct SessionPlatform
{
    // The platform to ask Qt for with "-platform"; empty leaves Qt's choice.
    QString platform;
    // One line for the log; empty when there is nothing to say.
    QString logLine;
    // One "❌" line that says what is missing when the application cannot
    // start; then there is no log line besides it.
    QString failureLine;

    // What happened on connecting to a display: an X server let us in, one
    // answered but turned us away (an X authorisation it does not accept,
    // or none), or none answered at all.
    struct DisplayAnswer
    {
        enum class Kind { accepted, refused, silent };
        Kind kind = Kind::silent;
        // What a server that refused said, as it said it.
        QString reason = {};
    };
    // Tells what an X server on the named display answers.
    using DisplayCheck = std::function<DisplayAnswer(const QString &display)>;

    // Decides from the process's environment and command-line arguments
    // (without the program's name). A platform named on the command line is
    // kept; so is one named by QT_QPA_PLATFORM, unless it is Wayland, which
    // sessions often set for every program. When X11 is what will run, the
    // display (DISPLAY, or "-display" on the command line) must be set and
    // let us in.
    static SessionPlatform choose(const QProcessEnvironment &environment, const QStringList &arguments,
        const DisplayCheck &displayAnswers);

    // Connects to the display as Qt will, and says how that went.
    static DisplayAnswer displayAnswers(const QString &display);

    bool operator==(const SessionPlatform &) const = default;
};
