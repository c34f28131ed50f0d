/*
 * Compares a fetched request list with the statuses and episode counts recorded before it, and
 * returns the differences as notices together with the state to record next. The diff and the JSON
 * conversion are plain functions over values, while the notifier holds the live state. Its changes
 * go through _set, which publishes the state and then writes it to the account's file. build reads
 * that file back, so a restart goes on comparing where it stopped instead of taking a new
 * baseline.
 */
#include "services/request_notices.h"

#include "core/json_file.h"
#include "state/paths_entries.h"

#include <cmath>

namespace ombla {

using models::MediaRequest;
using models::RequestStatus;

namespace {

qint64 _countOf(const MediaRequest& r)
{
    return r.availableCount.value_or(0);
}

// A decimal integer key, as the file writes request ids; anything else is
// not a request of ours.
std::optional<qint64> _decimalId(const std::string& key)
{
    // A minus sign counts towards the 19 characters, so a negative id can have at most 18 digits.
    if (key.empty() || key.size() > 19)
        return std::nullopt;
    std::size_t i = key[0] == '-' ? 1 : 0;
    // A lone "-" has no digits and is refused here.
    if (i == key.size())
        return std::nullopt;
    for (std::size_t j = i; j < key.size(); ++j) {
        if (key[j] < '0' || key[j] > '9')
            return std::nullopt;
    }
    // Nineteen digits can still be too large: 9999999999999999999 passes the loop, but toLongLong
    // clears ok and the key is refused.
    bool ok = false;
    const qint64 id = QString::fromStdString(key).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

std::optional<QString> _noticesFile(reg::Ref& ref)
{
    try {
        return ref.read(accountPathsProvider).requestsSeenFile();
    } catch (const std::exception&) {
        return std::nullopt; // no support folder: the state lives in memory only
    }
}

} // namespace

RequestNoticeState
RequestNoticeState::copyWith(std::optional<std::map<qint64, SeenRequest>> nextSeen,
                             std::optional<std::set<qint64>> nextUnseen) const
{
    // A null argument keeps the old field, while an engaged but empty one replaces it; markSeen
    // relies on this to clear the set. initialized is carried over unchanged.
    RequestNoticeState out = *this;
    if (nextSeen)
        out.seen = std::move(*nextSeen);
    if (nextUnseen)
        out.unseenReady = std::move(*nextUnseen);
    return out;
}

RequestNoticeState RequestNoticeState::remember(const MediaRequest& request) const
{
    // With an entry in place the next diff has something to compare with: a request remembered as
    // pending and then listed as available raises a notice, whereas an unknown id is passed over.
    // On an uninitialized state the next list replaces the entry along with the rest of the map.
    auto nextSeen = seen;
    nextSeen[request.id] = SeenRequest{request.status, _countOf(request)};
    return copyWith(std::move(nextSeen), std::nullopt);
}

QString RequestNotice::title() const
{
    switch (kind) {
    case RequestNoticeKind::ready:
        return QStringLiteral("%1 is ready 🍿").arg(request.name);
    case RequestNoticeKind::newEpisodes:
        if (count == 1)
            return QStringLiteral("A new episode of %1 is ready 🍿").arg(request.name);
        // The count fills %1 first and the name goes in last, so a "%1" inside a name is not
        // replaced.
        return QStringLiteral("%1 new episodes of %2 are ready 🍿").arg(count).arg(request.name);
    case RequestNoticeKind::declined:
        return QStringLiteral("About your request for %1").arg(request.name);
    }
    return {};
}

QString RequestNotice::body() const
{
    if (kind == RequestNoticeKind::declined) {
        return request.adminNote.isEmpty() ? QStringLiteral("It isn't available right now.")
                                           : request.adminNote;
    }
    return request.autoDownload ? QStringLiteral("Downloading to this computer now.")
                                : QStringLiteral("Open Ombla to watch it.");
}

RequestDiff diffRequests(const RequestNoticeState& state, const QList<MediaRequest>& list)
{
    // Built from the new list alone, so requests that left the list are forgotten. If an id occurs
    // twice, its last entry is the one recorded.
    std::map<qint64, SeenRequest> nextSeen;
    for (const MediaRequest& r : list)
        nextSeen[r.id] = SeenRequest{r.status, _countOf(r)};

    if (!state.initialized)
        return {{}, RequestNoticeState{true, std::move(nextSeen), {}}};

    RequestDiff diff;
    std::set<qint64> nextUnseen;
    // An unseen id survives as long as its request is still listed, whatever its status is now;
    // otherwise the badge would go on counting a request that is gone.
    for (qint64 id : state.unseenReady) {
        if (nextSeen.contains(id))
            nextUnseen.insert(id);
    }
    for (const MediaRequest& r : list) {
        const auto old = state.seen.find(r.id);
        if (old == state.seen.end())
            continue; // new since the last list: nothing to compare with
        const RequestStatus was = old->second.status;
        const qint64 m = _countOf(r);
        std::optional<RequestNotice> notice;
        switch (r.status) {
        case RequestStatus::available:
            if (was != RequestStatus::available)
                notice = RequestNotice{RequestNoticeKind::ready, r, 0};
            break;
        case RequestStatus::partiallyAvailable:
            // Only growth counts: 3 seen and 5 now gives a notice for 2. A drop from 5 to 3 is
            // silent, but 3 is recorded, so a return to 5 announces 2 again.
            if (was == RequestStatus::partiallyAvailable) {
                if (m > old->second.count)
                    notice =
                        RequestNotice{RequestNoticeKind::newEpisodes, r, m - old->second.count};
            } else if (was != RequestStatus::available) {
                // No episodes were announced under the earlier status, so the whole count is new.
                // An absent count reads as 0 and is raised to 1 to give a sensible title. Going
                // back from available to partially available raises nothing.
                notice = RequestNotice{RequestNoticeKind::newEpisodes, r, std::max<qint64>(m, 1)};
            }
            break;
        case RequestStatus::declined:
            if (was != RequestStatus::declined)
                notice = RequestNotice{RequestNoticeKind::declined, r, 0};
            break;
        // Other statuses are silent but still recorded, so a request that leaves available and
        // returns to it raises a ready notice again.
        default:
            break;
        }
        if (!notice)
            continue;
        // A declined request has nothing to watch, so it raises a notice without adding to the
        // unseen set.
        if (notice->kind != RequestNoticeKind::declined)
            nextUnseen.insert(r.id);
        diff.notices.push_back(*notice);
    }
    diff.next = RequestNoticeState{true, std::move(nextSeen), std::move(nextUnseen)};
    return diff;
}

RequestNoticeState requestNoticeStateFromJson(const Json& document)
{
    if (!document.is_object())
        return {};
    RequestNoticeState out;
    const Json& initialized = json::member(document, "initialized");
    // Anything but a true boolean counts as uninitialized, and the next list then becomes the
    // baseline even if seen has entries.
    out.initialized = initialized.is_boolean() && initialized.get<bool>();

    const Json& seen = json::member(document, "seen");
    if (seen.is_object()) {
        for (const auto& [key, value] : seen.items()) {
            // A bad key or a non-object value costs only that entry, unlike a wrongly typed status
            // or count below, which discards the whole document.
            const auto id = _decimalId(key);
            if (!id || !value.is_object())
                continue;
            SeenRequest entry;
            const Json& s = json::member(value, "s");
            const Json& n = json::member(value, "n");
            // A status or count of the wrong type means the file is not ours
            // to trust at all: it starts over as a silent baseline.
            if (value.contains("s") && !s.is_string())
                return {};
            if (value.contains("n") && !n.is_number())
                return {};
            if (s.is_string())
                entry.status = models::parseRequestStatus(json::toString(s));
            if (n.is_number()) {
                // A number that toInt can't convert is treated like one of the wrong type.
                const auto count = json::toInt(n);
                if (!count)
                    return {};
                entry.count = *count;
            }
            out.seen[*id] = entry;
        }
    }

    const Json& unseen = json::member(document, "unseen_ready");
    if (unseen.is_array()) {
        for (const Json& id : unseen) {
            // Bad elements are dropped singly here. Ids are not checked against seen, since the
            // next diff removes those that are no longer listed.
            if (const auto v = id.is_number() ? json::toInt(id) : std::nullopt)
                out.unseenReady.insert(*v);
        }
    }
    return out;
}

Json requestNoticeStateToJson(const RequestNoticeState& state)
{
    Json seen = Json::object();
    for (const auto& [id, entry] : state.seen) {
        // JSON object keys must be strings, hence the decimal text; the ids in unseen_ready stay
        // numbers.
        seen[std::to_string(id)] =
            Json{{"s", models::wireName(entry.status).toStdString()}, {"n", entry.count}};
    }
    Json unseen = Json::array();
    for (qint64 id : state.unseenReady)
        unseen.push_back(id);
    Json out = Json::object();
    out["initialized"] = state.initialized;
    out["seen"] = std::move(seen);
    out["unseen_ready"] = std::move(unseen);
    return out;
}

RequestNoticeState RequestNoticesNotifier::build(reg::Ref& ref)
{
    // The value isn't used: watching it makes build run again when the active account changes.
    ref.watch(activeAccountKeyProvider);
    std::optional<QString> path;
    try {
        path = ref.watch(accountPathsProvider).requestsSeenFile();
    } catch (const std::exception&) {
    }
    if (!path)
        return {};
    const std::optional<Json> file = JsonFile::readSync(*path);
    return file ? requestNoticeStateFromJson(*file) : RequestNoticeState{};
}

void RequestNoticesNotifier::remember(const MediaRequest& request)
{
    _set(state().remember(request));
}

QList<RequestNotice> RequestNoticesNotifier::apply(const QList<MediaRequest>& list)
{
    // The diff has to be taken before _set replaces the state it compares with.
    RequestDiff diff = diffRequests(state(), list);
    _set(std::move(diff.next));
    return diff.notices;
}

void RequestNoticesNotifier::markSeen()
{
    if (state().unseenReady.empty())
        return;
    _set(state().copyWith(std::nullopt, std::set<qint64>{}));
}

void RequestNoticesNotifier::_set(RequestNoticeState next)
{
    // Memory comes first, so listeners see the change even when there is no path or the write
    // fails.
    setState(next);
    auto r = ref();
    const auto path = _noticesFile(r);
    if (!path)
        return;
    try {
        JsonFile::writeSync(*path, requestNoticeStateToJson(next));
    } catch (const std::exception&) {
        // The state in memory stays; the next change tries the file again.
    }
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<RequestNoticesNotifier> requestNoticesProvider("requestNoticesProvider");

} // namespace ombla

#include "moc_request_notices.cpp"
