/*
 * Holds the process's one X11 grab of Ctrl+Shift+2 and passes its presses to the capture. Each
 * registration first undoes any earlier one, so a keyboard mapping change, which calls
 * registerGlobalHotkey again, replaces the grab rather than adding a second. A press is queued on
 * the event loop, where the shared instance emits hotkeyPressed and then starts the capture
 * selection.
 */
#include "GlobalHotkeyManager.h"

#include "platform/Log.h"

#include <QTimer>

GlobalHotkeyManager &GlobalHotkeyManager::shared()
{
    static GlobalHotkeyManager *manager = new GlobalHotkeyManager; // lives as long as the process
    return *manager;
}

GlobalHotkeyManager::GlobalHotkeyManager()
{
    connect(&m_hotKey, &X11HotKey::keyboardMappingChanged, this, &GlobalHotkeyManager::registerGlobalHotkey);
}

void GlobalHotkeyManager::registerGlobalHotkey()
{
    unregisterGlobalHotkey();

    const int status = m_hotKey.registerHotKey(X11HotKey::Keysym2, Qt::ControlModifier | Qt::ShiftModifier);
    if (status != X11HotKey::Success) {
        Log::line(QStringLiteral("❌ Failed to register global hotkey. Status: %1").arg(status));
        return;
    }
    Log::line(QStringLiteral("✅ Global hotkey Ctrl+Shift+2 registered successfully"));
    // The connection is kept so that unregisterGlobalHotkey can drop it; a refused grab connects
    // nothing, so no press reaches the handler.
    m_eventHandler = connect(&m_hotKey, &X11HotKey::pressed, &GlobalHotkeyManager::hotKeyEventHandler);
}

void GlobalHotkeyManager::unregisterGlobalHotkey()
{
    if (m_hotKey.isRegistered()) {
        m_hotKey.unregisterHotKey();
        Log::line(QStringLiteral("🗑️ Unregistered previous hotkey"));
    }
    if (m_eventHandler) {
        disconnect(m_eventHandler);
        m_eventHandler = {};
    }
}

void GlobalHotkeyManager::hotKeyEventHandler()
{
    QTimer::singleShot(0, &shared(), [] { shared().handleHotkeyPressed(); });
}

void GlobalHotkeyManager::handleHotkeyPressed()
{
    Log::line(QStringLiteral("🔥 Global hotkey pressed! Starting screenshot..."));
    Q_EMIT hotkeyPressed();
    if (m_capture)
        m_capture->startScreenshotSelection();
}

quint32 fourCharCode(QStringView text)
{
    Q_ASSERT(text.toUcs4().size() == 4);
    quint32 code = 0;
    // Each UTF-8 byte is shifted in at the low end, so the first character ends in the most
    // significant byte.
    for (const char byte : text.toUtf8())
        code = (code << 8) + quint8(byte);
    return code;
}
