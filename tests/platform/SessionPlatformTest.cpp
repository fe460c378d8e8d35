/*
 * Checks how SessionPlatform::choose picks a platform, using a table of session environments and
 * command lines. Each case builds a QProcessEnvironment from NAME=value strings and passes it,
 * with the arguments and a fake display prober, to choose. The chosen platform, the warning log
 * line and the failure line are then compared with what the case expects. The fake prober accepts
 * only ":0", refuses ":3" with an authorisation message and stays silent on every other display,
 * so no real X server is contacted. The first test covers sessions where an X display is reached;
 * the second covers those where none is, and one line must say why.
 */
#include "platform/SessionPlatform.h"

#include <gtest/gtest.h>

namespace {

// One table row, filled by brace initialisation in declaration order; a row that gives five values
// leaves fails empty, as every row of the first test does.
struct Case
{
    const char *name;
    // environmentOf splits each entry at its first '=', and everything after it becomes the value,
    // so a value may itself contain '='.
    QStringList environment; // NAME=value
    QStringList arguments;
    // Expected platform; an empty string means choose must not force one.
    QString platform;
    // A part of the log line; empty for no line.
    QString says;
    // A part of the line that stops the start; empty when it goes on.
    QString fails = {};
};

// Starts from an empty environment rather than the test process's own, so variables of the machine
// running the tests cannot reach choose. "DISPLAY=" yields DISPLAY set to an empty value, which
// one row relies on.
QProcessEnvironment environmentOf(const QStringList &variables)
{
    QProcessEnvironment environment;
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    return environment;
}

// Only ":0" has an X server that lets us in in these cases; the one on ":3"
// turns us away.
SessionPlatform::DisplayAnswer onlyZeroAnswers(const QString &display)
{
    using Kind = SessionPlatform::DisplayAnswer::Kind;
    if (display == QLatin1String(":0"))
        return { Kind::accepted };
    if (display == QLatin1String(":3"))
        return { Kind::refused,
            QStringLiteral("Authorization required, but no authorization protocol specified") };
    // Any other display, such as ":7", acts as if no server is there, which produces the "none
    // answers on" rows.
    return { Kind::silent };
}

// Every expectation streams the case name, so a failing row can be found in the table; says and
// fails are matched as substrings, so a row gives only the distinctive part of its line.
void check(const Case &c)
{
    const SessionPlatform chosen
        = SessionPlatform::choose(environmentOf(c.environment), c.arguments, onlyZeroAnswers);
    EXPECT_EQ(chosen.platform, c.platform) << c.name;
    if (c.says.isEmpty())
        EXPECT_TRUE(chosen.logLine.isEmpty()) << c.name << ": " << chosen.logLine.toStdString();
    else
        EXPECT_TRUE(chosen.logLine.startsWith(QStringLiteral("⚠️ ")) && chosen.logLine.contains(c.says))
            << c.name << ": " << chosen.logLine.toStdString();
    if (c.fails.isEmpty()) {
        EXPECT_TRUE(chosen.failureLine.isEmpty()) << c.name << ": " << chosen.failureLine.toStdString();
    } else {
        // Every failure line must start with the cross sign, contain the row's reason and also
        // contain the sentence that X11 is needed, so each reason carries the same requirement.
        EXPECT_TRUE(chosen.failureLine.startsWith(QStringLiteral("❌ "))
            && chosen.failureLine.contains(c.fails)
            && chosen.failureLine.contains(QStringLiteral("Pexilo needs X11")))
            << c.name << ": " << chosen.failureLine.toStdString();
        // The failure must stay a single line, as the second test's name requires.
        EXPECT_FALSE(chosen.failureLine.contains(u'\n')) << c.name;
    }
}

} // namespace

// Rows where an X display answers. A Wayland session, detected by WAYLAND_DISPLAY,
// XDG_SESSION_TYPE or a QT_QPA_PLATFORM that lists wayland first, forces "xcb" with a warning. An
// explicit xcb or other platform, from the environment or from -platform/--platform, is left
// alone.
TEST(SessionPlatformTest, XWaylandWhereverWaylandWouldLeaveTheHotKeyAndCaptureWithoutX11)
{
    // Expected only when the command line insists on Wayland: that choice is kept, the platform
    // stays empty, and a warning says what will not work.
    const QString noX11 = QStringLiteral("the Ctrl+Shift+2 hot key and screen captures will not work");
    const QString xWayland = QStringLiteral("⚠️ Wayland session: Pexilo runs on XWayland (DISPLAY :0)");
    // Rows give name, environment, arguments, expected platform and warning. In the last row
    // -display overrides DISPLAY: ":7" would not answer, but ":0" does, so nothing is reported.
    const Case cases[] = {
        { "an X11 session", { "DISPLAY=:0", "XDG_SESSION_TYPE=x11" }, {}, {}, {} },
        { "Wayland with XWayland", { "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland" },
            {}, "xcb", xWayland },
        { "Wayland known only by its display", { "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0" }, {}, "xcb",
            xWayland },
        { "Wayland known only by the session type", { "DISPLAY=:0", "XDG_SESSION_TYPE=wayland" }, {}, "xcb",
            xWayland },
        { "Wayland set for every program of the session",
            { "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=wayland" }, {}, "xcb", xWayland },
        { "a list that tries Wayland first", { "DISPLAY=:0", "QT_QPA_PLATFORM=wayland;xcb" }, {}, "xcb",
            xWayland },
        { "xcb already set", { "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=xcb" }, {}, {},
            {} },
        { "another platform set (tests)", { "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=offscreen" }, {},
            {}, {} },
        { "the command line asks for xcb", { "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0" },
            { "-platform", "xcb" }, {}, {} },
        { "the command line asks for Wayland", { "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0" },
            { "-platform", "wayland" }, {}, noX11 },
        { "the command line's other spelling", { "WAYLAND_DISPLAY=wayland-0" }, { "--platform=offscreen" },
            {}, {} },
        { "the command line names the display", { "DISPLAY=:7" }, { "-display", ":0" }, {}, {} },
    };
    // check uses EXPECT rather than ASSERT, so every row runs even after one fails.
    for (const Case &c : cases)
        check(c);
}

// Rows where no X display can be used. The platform stays empty, no warning is logged, and the
// failure tells apart an unset DISPLAY, a display with no answer, a server that refuses this user,
// and Wayland without XWayland.
TEST(SessionPlatformTest, WithoutAnXDisplayToTalkToOneLineSaysWhatIsMissing)
{
    // Each reason names where the display came from, (DISPLAY) or (-display); the ":3" row quotes
    // the refusal text that onlyZeroAnswers returns.
    const Case cases[] = {
        { "no session variables at all", {}, {}, {}, {}, "DISPLAY is not set" },
        { "an X11 session without DISPLAY", { "XDG_SESSION_TYPE=x11" }, {}, {}, {}, "DISPLAY is not set" },
        { "a display nobody answers on", { "DISPLAY=:7" }, {}, {}, {}, "none answers on \":7\" (DISPLAY)" },
        { "the command line's display does not answer", { "DISPLAY=:0" }, { "-display", ":7" }, {}, {},
            "none answers on \":7\" (-display)" },
        // Not "none answers": one does, and says why it will not serve.
        { "a display that refuses this user", { "DISPLAY=:3" }, {}, {}, {},
            "the X server on \":3\" (DISPLAY) refused the connection (\"Authorization required, but no "
            "authorization protocol specified\"): this user is not authorised on it" },
        { "Wayland without XWayland", { "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland" }, {}, {}, {},
            "Wayland session without XWayland (DISPLAY is not set)" },
        { "an empty DISPLAY is no XWayland", { "DISPLAY=", "WAYLAND_DISPLAY=wayland-0" }, {}, {}, {},
            "Wayland session without XWayland" },
        { "Wayland set, no XWayland", { "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=wayland-egl" }, {}, {},
            {}, "Wayland session without XWayland" },
        { "an XWayland display that does not answer", { "DISPLAY=:7", "WAYLAND_DISPLAY=wayland-0" }, {}, {},
            {}, "none answers on \":7\"" },
        { "xcb set without a display", { "QT_QPA_PLATFORM=xcb" }, {}, {}, {}, "DISPLAY is not set" },
        { "the command line asks for xcb without a display", { "WAYLAND_DISPLAY=wayland-0" },
            { "-platform", "xcb" }, {}, {}, "DISPLAY is not set" },
    };
    for (const Case &c : cases)
        check(c);
}
