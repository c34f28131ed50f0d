/*
 * Loads the connections between people, the audit log and the reaction counts for the admin pages.
 * The first two watch the people version and the counts watch the reactions epoch, so a change
 * there runs them again, while the API client is just read. With social features off, the list of
 * all links and the audit log are empty and no request is made.
 */
#include "admin/admin_people_entries.h"

#include "account/api_entries.h"
#include "api/models/model_reading.h"
#include "services/people_list.h"
#include "services/server_caps.h"
#include "services/together/reactions_service.h"

namespace ombla {

namespace {

const bool kCountsKeyFromText = QMetaType::registerConverter<QString, ReactionCountsKey>(
    [](const QString& text) { return ReactionCountsKey::parse(text); });

// The whole text must be a number: "" and "12a" give none, so an absent half of a key does not
// turn into id 0.
std::optional<qint64> idOrNone(const QString& text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Lenient where AdminEmailLog is strict: text or null counts 0, and 2.7 becomes 2.
qint64 wholeOrZero(const Json& v)
{
    return v.is_number() ? static_cast<qint64>(v.get<double>()) : 0;
}

} // namespace

QCoro::Task<QHash<qint64, models::AdminPersonLinks>> loadAdminLinks(reg::Ref ref)
{
    ref.watch(peopleVersionProvider);
    // Watched before the early return, so the entry runs again once social features are switched
    // on.
    const bool social = ref.watch(socialProvider);
    QHash<qint64, models::AdminPersonLinks> out;
    if (!social)
        co_return out;
    const auto api = ref.read(apiProvider);
    auto call = api->adminConnections();
    const Json answer = co_await std::move(call);
    // A later line for the same person replaces an earlier one.
    for (auto& links : models::parseAdminLinks(answer))
        out.insert(links.user.id, std::move(links));
    co_return out;
}

// Does not look at socialProvider, so the request goes out whatever that says.
QCoro::Task<models::AdminPersonConnections> loadAdminPersonLinks(reg::Ref ref, qint64 userId)
{
    ref.watch(peopleVersionProvider);
    const auto api = ref.read(apiProvider);
    auto call = api->adminConnections(userId);
    const Json answer = co_await std::move(call);
    co_return models::AdminPersonConnections::fromJson(answer);
}

QCoro::Task<QList<models::AuditEntry>> loadAdminAudit(reg::Ref ref)
{
    ref.watch(peopleVersionProvider);
    if (!ref.watch(socialProvider))
        co_return QList<models::AuditEntry>{};
    const auto api = ref.read(apiProvider);
    auto call = api->adminAudit();
    const Json answer = co_await std::move(call);
    co_return models::parseAudit(answer);
}

AdminReactionCounts AdminReactionCounts::fromJson(const Json& answer)
{
    AdminReactionCounts counts;
    counts.total = wholeOrZero(json::member(answer, "total"));
    const Json& items = json::member(answer, "items");
    if (!items.is_array())
        return counts;
    for (const Json& item : items) {
        if (!item.is_object())
            continue;
        // An item without a proper user is still listed: its user is read from an empty object,
        // not from null.
        const Json& user = json::member(item, "user");
        counts.items.push_back({models::UserRef::fromJson(user.is_object() ? user : Json::object()),
                                wholeOrZero(json::member(item, "count"))});
    }
    return counts;
}

// Title 7 alone gives "7/", user 3 alone "/3", both "7/3" and neither "/". The slash is always
// there, so a title and a user with the same id get different keys.
QString ReactionCountsKey::familyKey() const
{
    return (titleId ? QString::number(*titleId) : QString()) + u'/' +
           (userId ? QString::number(*userId) : QString());
}

// Undoes familyKey(): "/3" gives no title and user 3. Text without a slash is read as a title
// alone.
ReactionCountsKey ReactionCountsKey::parse(const QString& text)
{
    return {idOrNone(text.section(u'/', 0, 0)), idOrNone(text.section(u'/', 1, 1))};
}

QCoro::Task<AdminReactionCounts> loadAdminReactionCounts(reg::Ref ref, ReactionCountsKey key)
{
    ref.watch(reactionsEpochProvider);
    const auto api = ref.read(apiProvider);
    auto call = api->adminReactionCounts(key.titleId, key.userId);
    const Json answer = co_await std::move(call);
    co_return AdminReactionCounts::fromJson(answer);
}

const reg::AsyncProvider<QHash<qint64, models::AdminPersonLinks>>
    adminLinksProvider("adminLinksProvider", loadAdminLinks, reg::Lifetime::AutoDispose);
const reg::AsyncFamily<models::AdminPersonConnections, qint64>
    adminPersonLinksProvider("adminPersonLinksProvider", loadAdminPersonLinks,
                             reg::Lifetime::AutoDispose);
const reg::AsyncProvider<QList<models::AuditEntry>>
    adminAuditProvider("adminAuditProvider", loadAdminAudit, reg::Lifetime::AutoDispose);
// One entry per pair, so "7/" and "7/3" are fetched separately, and a new reactions epoch renews
// both.
const reg::AsyncFamily<AdminReactionCounts, ReactionCountsKey>
    adminReactionCountsProvider("adminReactionCountsProvider", loadAdminReactionCounts,
                                reg::Lifetime::AutoDispose);

} // namespace ombla

#include "moc_admin_people_entries.cpp"
