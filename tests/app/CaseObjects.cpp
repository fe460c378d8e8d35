#include "CaseObjects.h"

#include "support/CaseEnd.h"

#include <QCoreApplication>

#include <memory>

AppObjects &caseObjects()
{
    static std::unique_ptr<AppObjects> objects;
    if (!objects) {
        objects = std::make_unique<AppObjects>();
        // As a process that asks the store for its list before anything else.
        objects->conversationManager().loadConversations();
        CaseEnd::atEnd([] {
            objects.reset();
            // What the windows left to delete goes with them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
    }
    return *objects;
}
