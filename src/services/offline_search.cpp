/*
 * Searches saved JSON answers for title cards without the server. searchCacheFolder decodes each
 * file and feeds it to one OfflineCardSearch, whose walk visits nested values and hands each
 * object to visitObject. The set of seen ids and the results are shared across the files, so a
 * card found in several is listed at most once.
 */
#include "services/offline_search.h"

#include "api/models/model_reading.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <vector>

namespace ombla {

using models::TitleCard;

OfflineCardSearch::OfflineCardSearch(const QString& query) : m_query(query.toLower().trimmed()) {}

void OfflineCardSearch::walk(const Json& value)
{
    // An explicit stack: a deeply nested file must not overflow the
    // thread's stack. Children go on in reverse so they come off in order.
    std::vector<const Json*> stack{&value};
    while (!stack.empty()) {
        const Json* v = stack.back();
        stack.pop_back();
        if (v->is_object()) {
            // Visited before its children, so an outer card comes ahead of the cards nested in it.
            visitObject(*v);
            const std::size_t at = stack.size();
            for (auto it = v->begin(); it != v->end(); ++it)
                stack.push_back(&it.value());
            // Only the part above the old top is turned round. Children a, b, c are pushed in that
            // order and become c, b, a, so a is taken next.
            std::reverse(stack.begin() + qsizetype(at), stack.end());
        } else if (v->is_array()) {
            for (auto it = v->rbegin(); it != v->rend(); ++it)
                stack.push_back(&*it);
        }
    }
}

void OfflineCardSearch::visitObject(const Json& object)
{
    const auto id = object.find("id");
    const auto kind = object.find("kind");
    const auto name = object.find("name");
    if (id == object.end() || !id->is_number() || kind == object.end() || !kind->is_string() ||
        name == object.end() || !name->is_string())
        return;
    const std::string& k = kind->get_ref<const std::string&>();
    if (k != "movie" && k != "show")
        return;
    const qint64 cardId = json::toInt(*id).value_or(0);
    // The id is recorded before the query is tested, so a first copy that does not match also
    // shuts out later copies with the same id.
    if (!m_seen.insert(cardId).second)
        return;
    bool match =
        m_query.isEmpty() ||
        QString::fromStdString(name->get_ref<const std::string&>()).toLower().contains(m_query);
    // The year must equal the whole query: "1999" finds a title from 1999, while "199" can only
    // match within names.
    if (!match) {
        const auto year = object.find("year");
        if (year != object.end()) {
            const auto value = models::reading::whole(*year);
            match = value && QString::number(*value) == m_query;
        }
    }
    if (match)
        m_results.push_back(TitleCard::fromJson(object));
}

QList<TitleCard> searchCacheFolder(const QString& dir, const QString& query)
{
    OfflineCardSearch search(query);
    QDir folder(dir);
    if (!folder.exists())
        return {};
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // The comparison is case-sensitive, so a name ending in ".JSON" is passed over.
        if (!entry.fileName().endsWith(QStringLiteral(".json")))
            continue;
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const auto decoded = json::parse(file.readAll());
        if (decoded)
            search.walk(*decoded);
    }
    return search.results();
}

} // namespace ombla
