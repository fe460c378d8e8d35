#pragma once

#include "ai/AIManager.h"
#include "capture/ScreenshotManager.h"
#include "chat/ChatWindowManager.h"
#include "store/ConversationManager.h"
#include "store/CurrentConversation.h"
#include "ui/FocusRings.h"

class PendingWrites;
class Storage;
class StoreNotices;

// The application's shared objects, made once at start-up in the order in
// which they need each other: the AI client and the store of saved
// conversations, then the conversation the user is in (its owner comes
// before anything that shows it), then the managers of the chat window and
// of the capture, which show it. The keyboard focus ring of every window
// comes first and goes last. Each is handed what it uses, and so is every
// view; nothing below the application looks them up. The hot key, one for
// the process, is handed the capture it starts.
//
// Tests make a set of their own for each case; it goes, windows and all,
// with the case. The saved list is not loaded here: the application loads it
// in the background once it runs, a test when it needs it.
class AppObjects
{
public:
    explicit AppObjects(Storage &storage);
    // The process's settings file.
    AppObjects();
    ~AppObjects();
    AppObjects(const AppObjects &) = delete;
    AppObjects &operator=(const AppObjects &) = delete;

    AIManager &aiManager() { return m_aiManager; }
    ConversationManager &conversationManager() { return m_conversationManager; }
    CurrentConversation &currentConversation() { return m_currentConversation; }
    ChatWindowManager &chatWindowManager() { return m_chatWindowManager; }
    ScreenshotManager &screenshotManager() { return m_screenshotManager; }
    // What shows the keyboard focus in every window.
    FocusRings &focusRings() { return m_focusRings; }
    // The settings that wait to be stored (the file did not take them yet),
    // in the one queue of the writes the file refused.
    PendingWrites &pendingSettings() { return m_pendingSettings; }
    PendingWrites &pendingWrites() { return m_pendingSettings; }
    // What the user is to be told of the settings file.
    StoreNotices &storeNotices() { return m_storeNotices; }

private:
    FocusRings m_focusRings;
    PendingWrites &m_pendingSettings;
    StoreNotices &m_storeNotices;
    AIManager m_aiManager;
    ConversationManager m_conversationManager;
    CurrentConversation m_currentConversation;
    ChatWindowManager m_chatWindowManager;
    ScreenshotManager m_screenshotManager;
};
