#pragma once

// The shared watchlist: titles with the people who want to watch them, an
// entry everyone in the group wants marked as wanted by all, and the rules
// that sort, filter and change the list optimistically.

#include "api/models/catalog_models.h"
#include "api/models/user_models.h"

namespace ombla::models {

struct WatchlistItem
{
    Q_GADGET
    Q_PROPERTY(ombla::models::TitleCard title MEMBER title)
    Q_PROPERTY(QList<ombla::models::User> users MEMBER users)
    Q_PROPERTY(QVariant addedAt READ qmlAddedAt)
    Q_PROPERTY(bool all MEMBER all)
    Q_PROPERTY(qint64 of MEMBER of)
public:
    TitleCard title;
    // The people who want it, in the server's order; never a user with id 0.
    QList<User> users;
    // When it was last added to or joined.
    std::optional<QDateTime> addedAt;
    bool all = false;
    // How many people the list is shared among.
    qint64 of = 0;

    static WatchlistItem fromJson(const Json& object);
    Json toJson() const;
    WatchlistItem copyWith(bool all, QList<User> users,
                           std::optional<QDateTime> addedAt = std::nullopt) const;
    bool hasUser(qint64 userId) const;

    QVariant qmlAddedAt() const { return qmlOptional(addedAt); }
    bool operator==(const WatchlistItem&) const = default;
};

enum class WatchlistFilter { all, both, mine, theirs };
// The pill labels: "All", "Both of us", "Mine", "Theirs".
QString label(WatchlistFilter f);

// The users of a list, without those whose id is 0.
QList<User> usersFromJson(const Json& value);
// The entries under "items" with a title and at least one person, sorted.
QList<WatchlistItem> parseWatchlist(const Json& answer);
// Wanted by all first, then newest first, then by name ignoring case.
QList<WatchlistItem> sortWatchlist(QList<WatchlistItem> items);
QList<WatchlistItem> filterWatchlist(const QList<WatchlistItem>& items, WatchlistFilter filter,
                                     qint64 myId);
// The first person on the list who is not me.
std::optional<User> partnerOf(const QList<WatchlistItem>& items, qint64 myId);
// The list after I add (on) or remove a title; an unchanged list is the
// input itself (it shares its data).
QList<WatchlistItem> applyWatchlistChange(const QList<WatchlistItem>& items, bool on,
                                          const TitleCard& title, const User& me);
// {"items": [...]}, read back by parseWatchlist.
Json watchlistToJson(const QList<WatchlistItem>& items);

} // namespace ombla::models
