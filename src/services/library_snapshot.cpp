/*
 * Filters, sorts and pages a list of title cards in memory, and converts such lists to and from
 * the JSON of a saved snapshot. A snapshot's items become cards in snapshotCards; snapshotPage and
 * snapshotLetters then both run them through filterCards and sortCards before building their JSON
 * answer. Nothing is kept between calls, so each answer filters and sorts the list anew.
 */
#include "services/library_snapshot.h"

#include "api/models/model_reading.h"

#include <algorithm>
#include <numeric>

namespace ombla {

using models::TitleCard;

// Keeps the incoming order. An empty genre means no genre filter, but an empty kind is still
// compared and keeps only cards whose kind is empty. Genre ignores case, kind does not.
QList<TitleCard> filterCards(const QList<TitleCard>& cards, const std::optional<QString>& genre,
                             const std::optional<QString>& kind)
{
    const bool byGenre = genre && !genre->isEmpty();
    const QString wanted = byGenre ? genre->toLower() : QString();
    QList<TitleCard> out;
    for (const TitleCard& card : cards) {
        if (kind && card.kind != *kind)
            continue;
        if (byGenre && std::none_of(card.genres.begin(), card.genres.end(),
                                    [&](const QString& g) { return g.toLower() == wanted; }))
            continue;
        out.push_back(card);
    }
    return out;
}

namespace {

// Code unit by code unit, as the lower-cased names are compared.
int _compareNames(const QString& a, const QString& b)
{
    return QStringView(a).compare(QStringView(b), Qt::CaseSensitive);
}

template <typename T> int _compare(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Cards with a value of `field` first, by it (reversed when descending),
// ties by name and id ascending; cards without one keep their order after
// all others.
template <typename Field>
void _sortByOptional(std::vector<int>& order, const QList<TitleCard>& cards,
                     const QStringList& names, bool desc, Field field)
{
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto& va = field(cards[a]);
        const auto& vb = field(cards[b]);
        // A card with a value precedes one without, whatever the direction; two without compare as
        // equal, so the stable sort leaves them as they were. Descending years 1999, none, 2005
        // become 2005, 1999, none.
        if (!va || !vb)
            return va.has_value() && !vb.has_value();
        if (int c = _compare(*va, *vb))
            return desc ? c > 0 : c < 0;
        if (int c = _compareNames(names[a], names[b]))
            return c < 0;
        return cards[a].id < cards[b].id;
    });
}

} // namespace

// Sorts positions instead of cards, so the lower-cased names and dates, computed once per card,
// stay aligned with the cards during the sort. Any order but "desc" is ascending, and any sort key
// but name, year or rating sorts by the date added.
QList<TitleCard> sortCards(QList<TitleCard> cards, const QString& sort, const QString& order)
{
    const bool desc = order == u"desc";
    QStringList names;
    names.reserve(cards.size());
    for (const TitleCard& card : cards)
        names.push_back(card.name.toLower());
    std::vector<int> idx(cards.size());
    std::iota(idx.begin(), idx.end(), 0);

    if (sort == u"name") {
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
            int c = _compareNames(names[a], names[b]);
            if (c == 0)
                c = _compare(cards[a].id, cards[b].id);
            // Descending reverses the id tie-break too, unlike year and rating, where ties stay
            // ascending.
            return desc ? c > 0 : c < 0;
        });
    } else if (sort == u"year") {
        _sortByOptional(idx, cards, names, desc,
                        [](const TitleCard& c) -> const std::optional<qint64>& { return c.year; });
    } else if (sort == u"rating") {
        _sortByOptional(
            idx, cards, names, desc,
            [](const TitleCard& c) -> const std::optional<double>& { return c.rating; });
    } else {
        // A card without a date counts as added at local midnight, 1 January 1970.
        const qint64 fallback = QDateTime(QDate(1970, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
        std::vector<qint64> added(cards.size());
        for (qsizetype i = 0; i < cards.size(); ++i)
            added[i] = cards[i].addedAt ? cards[i].addedAt->toMSecsSinceEpoch() : fallback;
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
            int c = _compare(added[a], added[b]);
            if (c == 0)
                c = _compare(cards[a].id, cards[b].id);
            return desc ? c > 0 : c < 0;
        });
    }

    QList<TitleCard> out;
    out.reserve(cards.size());
    // Each position occurs once in idx, so no card is read after it was moved from.
    for (int i : idx)
        out.push_back(std::move(cards[i]));
    return out;
}

// Takes kind before genre, the reverse of filterCards; both have the same type, so the compiler
// won't notice a swap. The total counts the filtered cards, not those on the page.
Json snapshotPage(const QList<TitleCard>& cards, const std::optional<QString>& kind,
                  const std::optional<QString>& genre, const QString& sort, const QString& order,
                  qint64 page, qint64 pageSize)
{
    const QList<TitleCard> sorted = sortCards(filterCards(cards, genre, kind), sort, order);
    Json items = Json::array();
    const qint64 total = sorted.size();
    // Pages count from 1: page 3 of 20 starts at position 40. Page 0 is clamped to the start, and
    // a page past the end gives no items.
    const qint64 from = std::max<qint64>(0, (page - 1) * pageSize);
    for (qint64 i = from; i < total && i < from + pageSize; ++i)
        items.push_back(sorted[i].raw);
    return Json{
        {"items", std::move(items)}, {"total", total}, {"page", page}, {"page_size", pageSize}};
}

Json snapshotLetters(const QList<TitleCard>& cards, const std::optional<QString>& genre,
                     const std::optional<QString>& kind)
{
    const QList<TitleCard> sorted =
        sortCards(filterCards(cards, genre, kind), QStringLiteral("name"), QStringLiteral("asc"));
    Json letters = Json::array();
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const QString& name = sorted[i].name;
        const QChar first = name.isEmpty() ? QChar() : name.at(0).toUpper();
        const std::string letter =
            first >= u'A' && first <= u'Z' ? std::string(1, char(first.unicode())) : "#";
        if (!letters.empty() && letters.back()["letter"] == letter) {
            letters.back()["count"] = letters.back()["count"].get<qint64>() + 1;
            continue;
        }
        // A letter's cards needn't be adjacent, since names sort by code unit. "12 Monkeys",
        // "Alien", "Élite" give # at index 0 with count 2 and A at index 1: "Élite" sorts after z
        // and joins the earlier # entry, whose index stays that of its first card.
        auto earlier = std::find_if(letters.begin(), letters.end(),
                                    [&](const Json& e) { return e["letter"] == letter; });
        if (earlier != letters.end()) {
            (*earlier)["count"] = (*earlier)["count"].get<qint64>() + 1;
            continue;
        }
        letters.push_back(Json{{"letter", letter}, {"index", qint64(i)}, {"count", 1}});
    }
    return Json{{"letters", std::move(letters)}, {"total", qint64(sorted.size())}};
}

QList<TitleCard> readCards(const std::vector<Json>& objects)
{
    QList<TitleCard> out;
    out.reserve(qsizetype(objects.size()));
    for (const Json& o : objects) {
        if (o.is_object())
            out.push_back(TitleCard::fromJson(o));
    }
    return out;
}

// No value means there is no usable snapshot, which differs from a snapshot with an empty item
// list.
std::optional<QList<TitleCard>> snapshotCards(const std::optional<Json>& file)
{
    if (!file || !file->is_object())
        return std::nullopt;
    const Json& items = json::member(*file, "items");
    if (!items.is_array())
        return std::nullopt;
    return models::reading::records<TitleCard>(items);
}

Json snapshotFile(const QDateTime& savedAt, std::vector<Json> items)
{
    // Starts as an array so that an empty list is written as [] and not null, which snapshotCards
    // would reject.
    Json list = Json::array();
    for (Json& item : items)
        list.push_back(std::move(item));
    return Json{{"saved_at", models::writing::value(savedAt)}, {"items", std::move(list)}};
}

} // namespace ombla
