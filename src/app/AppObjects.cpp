#include "AppObjects.h"

#include "app/GlobalHotkeyManager.h"
#include "storage/PendingWrites.h"
#include "storage/Storage.h"

AppObjects::AppObjects(Storage &storage)
    : m_pendingSettings(storage.pendingWrites())
    , m_storeNotices(storage.notices())
    , m_conversationManager(storage)
    , m_currentConversation(m_aiManager, m_conversationManager)
    , m_chatWindowManager(m_currentConversation, m_conversationManager)
    , m_screenshotManager(m_aiManager, m_currentConversation, m_chatWindowManager, m_conversationManager)
{
    // The screen selection, then the analysis overlay, take Escape before
    // the chat window does; the chat, which may not use the capture, asks.
    m_chatWindowManager.setCaptureHoldsKeys([this] {
        return m_screenshotManager.isSelecting() || m_screenshotManager.isShowingOverlay();
    });
    GlobalHotkeyManager::shared().setCapture(&m_screenshotManager);
}

AppObjects::AppObjects()
    : AppObjects(Storage::standard())
{ }

// The capture's windows and the chat window go before the conversation they
// show: members go in the reverse order of their making. The hot key forgets
// the capture as it goes.
AppObjects::~AppObjects() = default;
