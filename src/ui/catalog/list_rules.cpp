/*
 * Turns the shared list and the group's words into what the list page shows: counts, labels, empty
 * states, tile marks and avatar positions. The free functions work on typed values. The ListRules
 * methods unpack the variants that QML passes with _items, _words and _filter, call a free
 * function or a models helper, and wrap the answer for QML. Nothing is kept between calls; refresh
 * and reload are the two methods that go to the registry.
 */
#include "ui/catalog/list_rules.h"

#include "registry/async_value.h"
#include "registry/registry.h"
#include "services/watchlist.h"

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

using models::WatchlistFilter;
using models::WatchlistItem;

// This order is the one filters() returns. _filter and counts() walk the same array, so a filter
// left out here could not be found by name and would have no count.
constexpr std::array kFilters{WatchlistFilter::all, WatchlistFilter::both, WatchlistFilter::mine,
                              WatchlistFilter::theirs};

// These names are the keys QML uses: filters() hands them out, _filter reads them back and
// counts() files its numbers under them.
QString _name(WatchlistFilter f)
{
    switch (f) {
    case WatchlistFilter::all:
        return QStringLiteral("all");
    case WatchlistFilter::both:
        return QStringLiteral("both");
    case WatchlistFilter::mine:
        return QStringLiteral("mine");
    case WatchlistFilter::theirs:
        return QStringLiteral("theirs");
    }
    return {};
}

// The inverse of _name. An unknown name falls back to `all`, so a wrong string shows the whole
// list instead of an empty one.
WatchlistFilter _filter(const QString& name)
{
    for (auto f : kFilters)
        if (_name(f) == name)
            return f;
    return WatchlistFilter::all;
}

// The entries of the shared list entry's value; none while it loads or
// after a failed first load.
QList<WatchlistItem> _items(const QVariant& value)
{
    using Value = reg::AsyncValue<QList<WatchlistItem>>;
    // The async wrapper is tried first; without a value inside, it counts as an empty list.
    if (value.canConvert<Value>()) {
        const auto v = value.value<Value>();
        return v.value ? *v.value : QList<WatchlistItem>{};
    }
    // A bare list is accepted too, so a caller may pass the entries without the wrapper.
    if (value.canConvert<QList<WatchlistItem>>())
        return value.value<QList<WatchlistItem>>();
    return {};
}

models::GroupWords _words(const QVariant& v)
{
    return v.canConvert<models::GroupWords>() ? v.value<models::GroupWords>()
                                              : models::GroupWords{};
}

// An empty optional becomes an invalid variant, which QML sees as undefined.
QVariant _optional(const std::optional<QString>& s)
{
    return s ? QVariant(*s) : QVariant();
}

} // namespace

WatchlistCounts watchlistCounts(const QList<WatchlistItem>& items, qint64 myId)
{
    WatchlistCounts out{};
    for (const auto& item : items) {
        ++out[int(WatchlistFilter::all)];
        // Tested before hasUser, or an entry everyone wants would land in `mine`.
        if (item.all)
            ++out[int(WatchlistFilter::both)];
        else if (item.hasUser(myId))
            ++out[int(WatchlistFilter::mine)];
        else
            ++out[int(WatchlistFilter::theirs)];
    }
    return out;
}

// One entry with bothCount 0 gives "1 title"; the second part appears from a bothCount of 1.
QString listHeaderLine(int entries, int bothCount, const models::GroupWords& words)
{
    if (entries == 0)
        return QStringLiteral("Things ") + words.youAll() +
               QStringLiteral(" want to watch, in one place.");
    QString line = QString::number(entries) + QStringLiteral(" title") +
                   (entries == 1 ? QString() : QStringLiteral("s"));
    if (bothCount >= 1)
        line += QStringLiteral("  ·  ") + QString::number(bothCount) + u' ' + words.allWant();
    return line;
}

// The group size is tested first, so a partner passed for three or more people has no effect.
std::optional<QString> theirsLabel(qint64 groupSize, const std::optional<models::User>& partner)
{
    if (groupSize >= 3)
        return QStringLiteral("Others'");
    if (partner)
        return partner->name() + QStringLiteral("'s");
    return std::nullopt;
}

std::optional<QString> bothLabel(const models::GroupWords& words)
{
    if (words.count > 2)
        return words.allFilter();
    return std::nullopt;
}

EmptyFilterText emptyFilterText(WatchlistFilter filter, const QString& name)
{
    switch (filter) {
    case WatchlistFilter::both:
        return {QStringLiteral("Nothing you both want yet"),
                QStringLiteral("Add something ") + name +
                    QStringLiteral(
                        " added (or the other way round) and it shows up here with ❤️❤️.")};
    case WatchlistFilter::mine:
        return {QStringLiteral("Nothing only you added"), QStringLiteral("Everything you added, ") +
                                                              name +
                                                              QStringLiteral(" wants too. Cute.")};
    case WatchlistFilter::theirs:
        return {QStringLiteral("Nothing only ") + name + QStringLiteral(" added"),
                QStringLiteral("You've already said yes to everything on ") + name +
                    QStringLiteral("'s side.")};
    // `all` shares the return after the switch, which also covers a value outside the enum.
    case WatchlistFilter::all:
        break;
    }
    return {QStringLiteral("Our List is empty"), QString()};
}

// `all` wins over the count, so an entry that all four want gets the hearts and no pill. With `of`
// at 4, two users give the pill and one user gives no mark.
TileMark tileMark(const WatchlistItem& item)
{
    if (item.all)
        return TileMark::both;
    if (item.of >= 3 && item.users.size() >= 2)
        return TileMark::wantCount;
    return TileMark::none;
}

QString tileBothTooltip(const WatchlistItem& item)
{
    return item.of >= 3 ? QStringLiteral("Everyone wants to watch this") : QString();
}

QString wantCountText(const WatchlistItem& item)
{
    models::GroupWords words;
    words.count = item.of;
    return words.want(item.users.size(), item.of);
}

// The size check comes before each person is looked at, so the scan stops once `most` is reached,
// and a `most` of 0 gives an empty list. People are compared by id: users 1, 2 and then 2, 3 give
// 1, 2, 3.
QList<models::User> listPeople(const QList<WatchlistItem>& items, int most)
{
    QList<models::User> out;
    for (const auto& item : items) {
        for (const auto& u : item.users) {
            if (out.size() >= most)
                return out;
            const bool seen = std::any_of(out.cbegin(), out.cend(),
                                          [&u](const models::User& o) { return o.id == u.id; });
            if (!seen)
                out.append(u);
        }
    }
    return out;
}

// Each place is size + 3 wide, less the overlap. At size 20 the step is 23 - 6.8 = 16.2, so index
// 2 sits at 32.4.
double avatarStackX(int index, double size)
{
    return index * (size + 3 - 0.34 * size);
}

// Equals the last avatar's x plus size + 3: three avatars of size 20 take 69 - 13.6 = 55.4, which
// is 32.4 + 23.
double avatarStackWidth(int count, double size)
{
    // Without this, a count of 0 would yield 0.34 * size instead of no width.
    if (count <= 0)
        return 0;
    return count * (size + 3) - (count - 1) * 0.34 * size;
}

// The limit is reached at index 12 (45 * 12 = 540); later tiles enter together with it. A negative
// index waits 0 ms.
int staggerDelayMs(int index)
{
    return std::min(45 * std::max(index, 0), 540);
}

QString ListRules::listState(const QVariant& value) const
{
    using Value = reg::AsyncValue<QList<WatchlistItem>>;
    if (!value.canConvert<Value>())
        return QStringLiteral("loading");
    const auto v = value.value<Value>();
    // The value is tested before the error, so a list that is there stays on screen even if an
    // error comes with it.
    if (v.value)
        return QStringLiteral("list");
    return v.hasError() ? QStringLiteral("failed") : QStringLiteral("loading");
}

QStringList ListRules::filters() const
{
    QStringList out;
    for (auto f : kFilters)
        out.append(_name(f));
    return out;
}

QString ListRules::filterLabel(const QString& filter) const
{
    return models::label(_filter(filter));
}

QVariantList ListRules::shown(const QVariant& items, const QString& filter, qint64 myId) const
{
    QVariantList out;
    for (const auto& item : models::filterWatchlist(_items(items), _filter(filter), myId))
        out.append(QVariant::fromValue(item));
    return out;
}

QVariantMap ListRules::counts(const QVariant& items, qint64 myId) const
{
    const auto c = watchlistCounts(_items(items), myId);
    QVariantMap out;
    for (auto f : kFilters)
        out.insert(_name(f), c[int(f)]);
    return out;
}

QString ListRules::headerLine(int entries, int bothCount, const QVariant& words) const
{
    return listHeaderLine(entries, bothCount, _words(words));
}

// The partner is looked up for at most two people, as a larger group gets its label from the size
// alone. The ombla:: prefix is needed because this method hides the free function of the same
// name.
QVariant ListRules::theirsLabel(const QVariant& items, const QVariant& words, qint64 myId) const
{
    const auto w = _words(words);
    const auto partner = w.count <= 2 ? models::partnerOf(_items(items), myId) : std::nullopt;
    return _optional(ombla::theirsLabel(w.count, partner));
}

QVariant ListRules::bothLabel(const QVariant& words) const
{
    return _optional(ombla::bothLabel(_words(words)));
}

QString ListRules::partnerName(const QVariant& items, const QVariant& words, qint64 myId) const
{
    const auto w = _words(words);
    const auto partner = w.count <= 2 ? models::partnerOf(_items(items), myId) : std::nullopt;
    return partner ? partner->name() : QStringLiteral("they");
}

QVariantMap ListRules::emptyFilter(const QString& filter, const QString& name) const
{
    const auto t = emptyFilterText(_filter(filter), name);
    return {{"title", t.title}, {"text", t.text}};
}

// A variant that holds no WatchlistItem yields a default-constructed one, which is then judged
// like any other entry.
QString ListRules::tileMark(const QVariant& item) const
{
    switch (ombla::tileMark(item.value<WatchlistItem>())) {
    case TileMark::both:
        return QStringLiteral("both");
    case TileMark::wantCount:
        return QStringLiteral("want");
    case TileMark::none:
        break;
    }
    return QStringLiteral("none");
}

QVariantList ListRules::people(const QVariant& items) const
{
    QVariantList out;
    for (const auto& u : listPeople(_items(items)))
        out.append(QVariant::fromValue(u));
    return out;
}

// Unlike people(), this neither limits the number nor drops repeated ids.
QVariantList ListRules::entryPeople(const QVariant& item) const
{
    QVariantList out;
    for (const auto& u : item.value<WatchlistItem>().users)
        out.append(QVariant::fromValue(u));
    return out;
}

QCoro::QmlTask ListRules::refresh() const
{
    return reg::Registry::current()->holder(watchlistProvider).refresh();
}

void ListRules::reload() const
{
    reg::Registry::current()->invalidate(watchlistProvider);
}

} // namespace ombla

#include "moc_list_rules.cpp"
