#pragma once

// Search without the server: every title card found in the saved answers
// of the catalog cache (pages, title pages, home pages, the snapshot).
// Blocking file work; the repository runs it off the event loop.

#include "api/models/catalog_models.h"
#include "core/json.h"

#include <QList>
#include <QString>

#include <unordered_set>

namespace ombla {

// Collects the cards of decoded documents, each id once (the first one
// found wins), and keeps those that match one query.
class OfflineCardSearch
{
public:
    // The query is lower-cased and trimmed; an empty one matches every card.
    explicit OfflineCardSearch(const QString& query);

    // Walks the value depth-first in document order: an object whose "id"
    // is a number, whose "kind" is "movie" or "show" and whose "name" is a
    // text is a card; the walk goes on into every object and list.
    void walk(const Json& value);

    // The matching cards in the order they were first found.
    const QList<models::TitleCard>& results() const { return m_results; }

private:
    void visitObject(const Json& object);

    QString m_query;
    std::unordered_set<qint64> m_seen;
    QList<models::TitleCard> m_results;
};

// The offline search over the ".json" files directly inside dir, in the
// order the file system lists them; files that cannot be read or decoded
// are skipped, and a missing folder gives no cards.
QList<models::TitleCard> searchCacheFolder(const QString& dir, const QString& query);

} // namespace ombla
