/*
 * Converts the shared watchlist between JSON and values, and holds the functions that sort, filter
 * and edit it. parseWatchlist reads an answer, drops unusable entries and ends in sortWatchlist;
 * the edits made by applyWatchlistChange end there too, so a list has the same order whether it
 * was read or changed locally. The functions share no state, and lists come in by const reference
 * or by value, so a caller's own list is not altered.
 */
#include "api/models/shared_list_models.h"

#include <QSet>

#include <algorithm>

namespace ombla::models {

using reading::Fields;

QList<User> usersFromJson(const Json& value)
{
    QList<User> out = reading::records<User>(value);
    // A user with id 0 would still count as a person in wanted_by and among the distinct ids of
    // applyWatchlistChange, so it is dropped before it reaches an item.
    out.removeIf([](const User& u) { return u.id == 0; });
    return out;
}

WatchlistItem WatchlistItem::fromJson(const Json& object)
{
    const Fields f(object);
    WatchlistItem w;
    w.title = TitleCard::fromJson(f["title"]);
    w.users = usersFromJson(f["users"]);
    w.addedAt = f.dateTime("added_at");
    // "both" is the older name of the flag, from the two-person list.
    w.all = f["all"].is_null() ? f.flag("both") : f.flag("all");
    // The fallback 0 means the group size is not known; applyWatchlistChange then reckons with two
    // people.
    w.of = f.whole("of").value_or(0);
    return w;
}

Json WatchlistItem::toJson() const
{
    Json out = Json::object();
    // The card's own JSON is written back when there is some, so keys that TitleCard has no field
    // for are kept. A card without it shrinks to an object holding just the id.
    if (title.raw.is_object() && !title.raw.empty()) {
        out["title"] = title.raw;
    } else {
        Json id = Json::object();
        id["id"] = title.id;
        out["title"] = id;
    }
    Json people = Json::array();
    for (const User& u : users) {
        Json o = Json::object();
        o["id"] = u.id;
        o["display_name"] = writing::value(u.name());
        o["avatar"] = writing::nullable(u.avatar);
        people.push_back(o);
    }
    out["users"] = people;
    out["added_at"] = writing::nullable(addedAt);
    // Both names carry the same value, so a reader that knows only the older one still gets the
    // flag.
    out["both"] = all;
    out["all"] = all;
    // Derived from users on each write; fromJson does not read it back.
    out["wanted_by"] = static_cast<qint64>(users.size());
    out["of"] = of;
    return out;
}

WatchlistItem WatchlistItem::copyWith(bool all, QList<User> users,
                                      std::optional<QDateTime> addedAt) const
{
    // Starting from a full copy keeps title and of. A missing addedAt argument keeps the old time,
    // so this method cannot clear it.
    WatchlistItem w = *this;
    w.all = all;
    w.users = std::move(users);
    if (addedAt)
        w.addedAt = addedAt;
    return w;
}

bool WatchlistItem::hasUser(qint64 userId) const
{
    return std::any_of(users.begin(), users.end(),
                       [userId](const User& u) { return u.id == userId; });
}

QString label(WatchlistFilter f)
{
    switch (f) {
    case WatchlistFilter::all:
        return QStringLiteral("All");
    case WatchlistFilter::both:
        return QStringLiteral("Both of us");
    case WatchlistFilter::mine:
        return QStringLiteral("Mine");
    case WatchlistFilter::theirs:
        return QStringLiteral("Theirs");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QList<WatchlistItem> parseWatchlist(const Json& answer)
{
    QList<WatchlistItem> items = reading::records<WatchlistItem>(Fields(answer)["items"]);
    // A title id of 0 could not be told apart from others by applyWatchlistChange, which finds
    // entries by that id.
    items.removeIf([](const WatchlistItem& w) { return w.title.id == 0 || w.users.isEmpty(); });
    return sortWatchlist(std::move(items));
}

QList<WatchlistItem> sortWatchlist(QList<WatchlistItem> items)
{
    const auto addedMs = [](const WatchlistItem& w) {
        // An entry without a time counts as the epoch, so it sorts behind entries with any later
        // time.
        return w.addedAt ? w.addedAt->toMSecsSinceEpoch() : qint64(0);
    };
    // The sort is stable, so entries equal in flag, time and lowercased name keep their incoming
    // order. With "Zed" (time 2000), "Bee" (wanted by all, time 1000) and "abc" (time 2000), the
    // result is Bee, abc, Zed.
    std::stable_sort(items.begin(), items.end(),
                     [&addedMs](const WatchlistItem& a, const WatchlistItem& b) {
                         if (a.all != b.all)
                             return a.all;
                         const qint64 ta = addedMs(a);
                         const qint64 tb = addedMs(b);
                         if (ta != tb)
                             return ta > tb;
                         return a.title.name.toLower() < b.title.name.toLower();
                     });
    return items;
}

QList<WatchlistItem> filterWatchlist(const QList<WatchlistItem>& items, WatchlistFilter filter,
                                     qint64 myId)
{
    if (filter == WatchlistFilter::all)
        return items;
    QList<WatchlistItem> out;
    for (const auto& w : items) {
        // Apart from the unfiltered case, an entry matches exactly one filter: what everyone wants
        // shows under both and is kept out of mine and theirs.
        const bool shown = filter == WatchlistFilter::both ? w.all
                           : filter == WatchlistFilter::mine
                               ? !w.all && w.hasUser(myId)
                               : /* theirs */ !w.all && !w.hasUser(myId);
        if (shown)
            out.push_back(w);
    }
    return out;
}

// The answer depends on the order of the list, and in a larger group it is just the first other
// person met.
std::optional<User> partnerOf(const QList<WatchlistItem>& items, qint64 myId)
{
    for (const auto& w : items) {
        for (const auto& u : w.users) {
            if (u.id != myId)
                return u;
        }
    }
    return std::nullopt;
}

QList<WatchlistItem> applyWatchlistChange(const QList<WatchlistItem>& items, bool on,
                                          const TitleCard& title, const User& me)
{
    const auto it = std::find_if(items.begin(), items.end(), [&title](const WatchlistItem& w) {
        return w.title.id == title.id;
    });
    const bool found = it != items.end();
    // The iterator points into the const input while edits go to a copy, so the position is kept
    // as an index. The -1 is never used, since both branches return early when nothing was found.
    const qsizetype index = found ? it - items.begin() : -1;
    if (on) {
        const QDateTime now = readingMomentUtc();
        QList<WatchlistItem> out = items;
        if (!found) {
            WatchlistItem w;
            w.title = title;
            w.users = {me};
            w.addedAt = now;
            out.push_back(w);
            return sortWatchlist(std::move(out));
        }
        // Joining twice changes nothing, not even the time, so the entry does not jump up the
        // list.
        if (it->hasUser(me.id))
            return items;
        QList<User> users = it->users;
        users.push_back(me);
        // Counting distinct ids keeps a user listed twice from counting as two people.
        QSet<qint64> distinct;
        for (const auto& u : users)
            distinct.insert(u.id);
        // Sizes below 3, including the unknown 0, count as a pair. With of 0 and one other user,
        // my joining gives 2 of 2 and sets all; with of 4 the same step gives 2 of 4 and leaves it
        // false.
        const qint64 groupSize = it->of < 3 ? 2 : it->of;
        out[index] = it->copyWith(distinct.size() >= groupSize, users, now);
        return sortWatchlist(std::move(out));
    }
    if (!found || !it->hasUser(me.id))
        return items;
    QList<User> users = it->users;
    users.removeIf([&me](const User& u) { return u.id == me.id; });
    QList<WatchlistItem> out = items;
    if (users.isEmpty())
        out.removeAt(index);
    else
        out[index] = it->copyWith(false, users);
    return sortWatchlist(std::move(out));
}

Json watchlistToJson(const QList<WatchlistItem>& items)
{
    Json list = Json::array();
    for (const auto& w : items)
        list.push_back(w.toJson());
    Json out = Json::object();
    out["items"] = list;
    return out;
}

} // namespace ombla::models

#include "moc_shared_list_models.cpp"
