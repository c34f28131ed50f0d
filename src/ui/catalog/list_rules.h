#pragma once

// The rules of the shared list page: the counts and labels of its filters,
// its header line, the empty states, the marks on each tile and the
// geometry of the avatar stacks and the tiles' entrance.

#include "api/models/group_words.h"
#include "api/models/shared_list_models.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

#include <qcoro/qcoroqmltask.h>

namespace ombla {

// Entries each filter keeps, indexed by WatchlistFilter.
using WatchlistCounts = std::array<int, 4>;
WatchlistCounts watchlistCounts(const QList<models::WatchlistItem>& items, qint64 myId);

// "3 titles  ·  1 you both want", or for an empty list "Things you both
// want to watch, in one place.".
QString listHeaderLine(int entries, int bothCount, const models::GroupWords& words);

// The `theirs` pill: "Others'" in a group of three or more, else the
// partner's name with "'s", else the pill's own label.
std::optional<QString> theirsLabel(qint64 groupSize, const std::optional<models::User>& partner);
// The `both` pill: the group's word for everyone, past two people.
std::optional<QString> bothLabel(const models::GroupWords& words);

struct EmptyFilterText
{
    QString title;
    QString text;
    bool operator==(const EmptyFilterText&) const = default;
};
// What a filter that keeps nothing says; `name` is the partner's or "they".
EmptyFilterText emptyFilterText(models::WatchlistFilter filter, const QString& name);

// The mark at a tile's top left: the hearts for an entry everyone wants, a
// "2 of 4 want this" pill in a group of three or more, or nothing.
enum class TileMark { none, both, wantCount };
TileMark tileMark(const models::WatchlistItem& item);
// The hearts' tooltip on a tile; empty for the badge's own.
QString tileBothTooltip(const models::WatchlistItem& item);
// "2 of 4 want this", said for a group the size of the entry's list.
QString wantCountText(const models::WatchlistItem& item);

// The first six distinct people of the list, in the order they first appear.
QList<models::User> listPeople(const QList<models::WatchlistItem>& items, int most = 6);

// Avatars overlap the previous one by 34 % of their size.
double avatarStackX(int index, double size);
double avatarStackWidth(int count, double size);

// A tile's entrance waits 45 ms per place, at most 540 ms.
int staggerDelayMs(int index);

// The rules above for the list views: ListRules.counts(list, me), ...
class ListRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // "list" once a list is there (also while it is fetched again),
    // "failed" after a failed first load, else "loading".
    Q_INVOKABLE QString listState(const QVariant& value) const;
    // The filter names in the bar's order.
    Q_INVOKABLE QStringList filters() const;
    Q_INVOKABLE QString filterLabel(const QString& filter) const;
    // The entries of the shared list's value (a WatchlistState) kept by a
    // filter, as WatchlistItems.
    Q_INVOKABLE QVariantList shown(const QVariant& items, const QString& filter, qint64 myId) const;
    // {all, both, mine, theirs}
    Q_INVOKABLE QVariantMap counts(const QVariant& items, qint64 myId) const;
    Q_INVOKABLE QString headerLine(int entries, int bothCount, const QVariant& words) const;
    // Undefined where the pill keeps its own label.
    Q_INVOKABLE QVariant theirsLabel(const QVariant& items, const QVariant& words,
                                     qint64 myId) const;
    Q_INVOKABLE QVariant bothLabel(const QVariant& words) const;
    // The partner's shown name, or "they".
    Q_INVOKABLE QString partnerName(const QVariant& items, const QVariant& words,
                                    qint64 myId) const;
    // {title, text}
    Q_INVOKABLE QVariantMap emptyFilter(const QString& filter, const QString& name) const;
    // "none" | "both" | "want"
    Q_INVOKABLE QString tileMark(const QVariant& item) const;
    Q_INVOKABLE QString tileBothTooltip(const QVariant& item) const
    {
        return ombla::tileBothTooltip(item.value<models::WatchlistItem>());
    }
    Q_INVOKABLE QString wantCount(const QVariant& item) const
    {
        return wantCountText(item.value<models::WatchlistItem>());
    }
    // The header's people; an entry's own people for its tile.
    Q_INVOKABLE QVariantList people(const QVariant& items) const;
    Q_INVOKABLE QVariantList entryPeople(const QVariant& item) const;
    Q_INVOKABLE double stackX(int index, double size) const { return avatarStackX(index, size); }
    Q_INVOKABLE double stackWidth(int count, double size) const
    {
        return avatarStackWidth(count, size);
    }
    Q_INVOKABLE int staggerDelay(int index) const { return staggerDelayMs(index); }
    // Pull to refresh: fetches the list again, done when the answer is in.
    Q_INVOKABLE QCoro::QmlTask refresh() const;
    // "Try again" after a failed first load: the entry is built afresh.
    Q_INVOKABLE void reload() const;
};

} // namespace ombla
