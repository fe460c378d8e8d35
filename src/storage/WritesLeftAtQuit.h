#pragma once

#include "ConversationRow.h"
#include "ConversationTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

// The writes that the settings file still refused when the application quit
// (another program held it, the disk was full), kept in a file of their own
// beside it until the next start stores them: the settings, the rows of
// conversations and their deletions, and what is kept on screen. The file is
// the user's alone (mode 0600): it may hold the API key. It is written as a
// whole or not at all.
class WritesLeftAtQuit
{
public:
    struct Contents
    {
        QList<std::pair<QString, QVariant>> settings;
        QList<ConversationRow> rows;
        QStringList removals;
        std::optional<ConversationTable::OnScreen> onScreen;

        bool hasConversations() const { return !rows.isEmpty() || !removals.isEmpty() || onScreen.has_value(); }
        bool isEmpty() const { return settings.isEmpty() && !hasConversations(); }
    };

    // Where they are kept for the settings file at `storePath`.
    static QString pathFor(const QString &storePath);

    // What the file holds: nothing when there is no file; absent, with the
    // reason, when it cannot be read.
    static std::optional<Contents> read(const QString &path, QString *error);
    // Replaces the file with these contents, or removes it when there are
    // none. False, with the reason, when that failed: the file is as it was.
    static bool write(const QString &path, const Contents &contents, QString *error);
};
