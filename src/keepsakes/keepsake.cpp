/*
 * Turns the server's keepsake JSON into sorted pages and derives from them what a ticket stub
 * prints. The loader fetches a year's body through the catalog cache, the page reader drops
 * entries it cannot use and sorts the rest, and numbering relies on that order. Admit count and
 * seats share one party size, and row and seats share one hash of the id, so they agree with each
 * other for a given keepsake.
 */
#include "keepsakes/keepsake.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "looks/theater_theme.h"
#include "services/catalog_entries.h"

#include <algorithm>
#include <set>

namespace ombla::keepsakes {

using models::reading::Fields;

namespace keepsakeKind {
KeepsakeKind parse(const Json& value)
{
    return value.is_string() && value.get_ref<const std::string&>() == "watch_party"
               ? KeepsakeKind::watchParty
               : KeepsakeKind::movieNight;
}
} // namespace keepsakeKind

namespace {

// The id as text whatever its JSON type: 17 and "17" seat a night alike.
std::optional<QString> idText(const Json& v)
{
    if (v.is_null())
        return std::nullopt;
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    // Dumping an integer gives its plain digits, the same text a string id would hold.
    if (v.is_number_integer() || v.is_number_unsigned())
        return QString::fromStdString(v.dump());
    return models::reading::printedText(v);
}

std::optional<models::UserRef> person(const Json& v)
{
    // An id that is missing, unreadable or 0 does not count as a person, and the caller skips the
    // entry.
    const std::optional<qint64> id = Fields(v).whole("id");
    if (!id || *id == 0)
        return std::nullopt;
    return models::UserRef::fromJson(v);
}

std::optional<KeepsakeRating> rating(const Json& v)
{
    const Fields f(v);
    if (!f["stars"].is_number() || !f["user"].is_object())
        return std::nullopt;
    KeepsakeRating r;
    r.user = models::UserRef::fromJson(f["user"]);
    // Out-of-range stars are pulled to the nearest end: 7 becomes 5 and -1 becomes 0.
    r.stars = std::clamp(f["stars"].get<double>(), 0.0, 5.0);
    return r;
}

bool newerFirst(const Keepsake& a, const Keepsake& b)
{
    // Strictly greater, as sorting requires. Nights with the same start compare equal, and the
    // stable sorts keep them in their incoming order.
    return a.started > b.started;
}

} // namespace

std::optional<Keepsake> Keepsake::fromJson(const Json& object)
{
    const Fields f(object);
    const std::optional<QString> id = idText(f["id"]);
    // A start given as a number is refused here, and the whole keepsake with it.
    const std::optional<QDateTime> started =
        f["started_at"].is_string() ? f.dateTime("started_at") : std::nullopt;
    if (!f["title"].is_object() || !started || !id)
        return std::nullopt;
    Keepsake k;
    k.kind = keepsakeKind::parse(f["kind"]);
    k.id = *id;
    k.title = models::TitleCard::fromJson(f["title"]);
    k.episode = f.record<models::EpisodeLite>("episode");
    k.started = *started;
    for (const Json& p : models::reading::objects(f["people"])) {
        if (auto ref = person(p))
            k.people.append(*ref);
    }
    for (const Json& r : models::reading::objects(f["ratings"])) {
        std::optional<KeepsakeRating> read = rating(r);
        if (!read)
            continue;
        // The people must be read before the ratings: a rating counts only if its user is among
        // them. With nobody listed there is nothing to check against, so every readable rating
        // stays.
        const bool among =
            std::any_of(k.people.cbegin(), k.people.cend(),
                        [&](const models::UserRef& u) { return u.id == read->user.id; });
        if (k.people.isEmpty() || among)
            k.ratings.append(*read);
    }
    k.theme = f.nonEmptyText("theme");
    if (f["circle"].is_object())
        k.circleName = f.fields("circle").nonEmptyText("name");
    return k;
}

int Keepsake::_partySize() const
{
    return std::max<int>(1, static_cast<int>(people.size()));
}

QString Keepsake::admit() const
{
    static const char* const kWords[] = {"ONE", "TWO",   "THREE", "FOUR", "FIVE",
                                         "SIX", "SEVEN", "EIGHT", "NINE", "TEN"};
    // The party size is at least 1, so the index n - 1 stays within the ten words; 11 is printed
    // as digits.
    const int n = _partySize();
    return QStringLiteral("ADMIT ") +
           (n <= 10 ? QString::fromLatin1(kWords[n - 1]) : QString::number(n));
}

quint32 Keepsake::_seatHash() const
{
    // The unsigned 32-bit product wraps by design. Any change to these steps would move every
    // night to other seats.
    quint32 h = 0x811C9DC5u;
    for (const QChar c : id) {
        h ^= c.unicode();
        h *= 0x01000193u;
    }
    return h;
}

QString Keepsake::seatRow() const
{
    // 65 is the letter A and the remainder runs from 0 to 11. The id "a" hashes to 0xE40C292C,
    // whose remainder is 4, giving ROW E.
    return QStringLiteral("ROW ") + QChar(char16_t(65 + _seatHash() % 12));
}

QString Keepsake::seats() const
{
    // The low 8 bits are dropped and the first seat falls in 1 to 20. For the id "a", 0xE40C29
    // leaves remainder 1, so the first seat is 2: three people get "SEATS 2, 3, 4" and five get
    // "SEATS 2 TO 6".
    const int first = static_cast<int>((_seatHash() >> 8) % 20) + 1;
    const int n = _partySize();
    if (n == 1)
        return QStringLiteral("SEAT ") + QString::number(first);
    if (n <= 3) {
        QStringList numbers;
        for (int i = 0; i < n; ++i)
            numbers << QString::number(first + i);
        return QStringLiteral("SEATS ") + numbers.join(QStringLiteral(", "));
    }
    return QStringLiteral("SEATS %1 TO %2").arg(first).arg(first + n - 1);
}

const TheaterTheme* Keepsake::stubTheme() const
{
    return theaterTheme(theme);
}

QString Keepsake::kindLabel() const
{
    return watchParty() ? QStringLiteral("Watch party") : QStringLiteral("Movie night");
}

QVariant Keepsake::qmlEpisode() const
{
    return models::qmlOptional(episode);
}

KeepsakePage KeepsakePage::fromJson(const Json& object)
{
    const Fields f(object);
    KeepsakePage page;
    for (const Json& item : models::reading::objects(f["items"])) {
        if (auto k = Keepsake::fromJson(item))
            page.items.append(std::move(*k));
    }
    std::stable_sort(page.items.begin(), page.items.end(), newerFirst);
    // The set removes duplicates and its descending order puts the newest year first.
    std::set<qint64, std::greater<>> years;
    if (f["years"].is_array()) {
        for (const Json& y : f["years"]) {
            // Numbers and numeric texts only; a stray 1899 or "x" is noise.
            const std::optional<qint64> year =
                y.is_number() || y.is_string() ? models::reading::whole(y) : std::nullopt;
            if (year && *year > 1900)
                years.insert(*year);
        }
    }
    page.years = QList<qint64>(years.begin(), years.end());
    return page;
}

int KeepsakePage::numberOf(const Keepsake& keepsake) const
{
    const int year = keepsake.started.toLocalTime().date().year();
    QList<const Keepsake*> sameYear;
    for (const Keepsake& k : items) {
        if (k.started.toLocalTime().date().year() == year)
            sameYear.append(&k);
    }
    // The items are newest first, so the position is counted from the end: of three nights in a
    // year, the newest at position 0 is number 3 and the oldest at position 2 is number 1.
    for (qsizetype p = 0; p < sameYear.size(); ++p) {
        if (*sameYear[p] == keepsake)
            return static_cast<int>(sameYear.size() - p);
    }
    return 1;
}

QList<KeepsakeMonth> groupByMonth(QList<Keepsake> items)
{
    // Sorting puts nights of one month side by side, so comparing with the last group is enough.
    // The year is compared too, since two Decembers can be neighbours.
    std::stable_sort(items.begin(), items.end(), newerFirst);
    QList<KeepsakeMonth> months;
    for (Keepsake& k : items) {
        const QDate day = k.started.toLocalTime().date();
        if (months.isEmpty() || months.back().year != day.year() ||
            months.back().month != day.month())
            months.append(KeepsakeMonth{day.year(), day.month(), {}});
        // The date was taken before this move, since the keepsake must not be read afterwards.
        months.back().items.append(std::move(k));
    }
    return months;
}

QCoro::Task<KeepsakePage> loadKeepsakes(reg::Ref ref, qint64 year)
{
    // The token itself is not used; watching it ties this load to the sign-in, so a new token
    // loads the page again.
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    auto catalog = ref.watch(catalogProvider);
    auto api = ref.read(apiProvider);
    CatalogRepository::Fetch fetch = [api, year]() { return api->keepsakes(year); };
    // The year is part of the cache key, as in "keepsakes_2024", so pages of different years do
    // not replace one another.
    auto pending =
        catalog->_cached(QStringLiteral("keepsakes_") + QString::number(year), std::move(fetch));
    CatalogRepository::Sourced got = co_await std::move(pending);
    co_return KeepsakePage::fromJson(*got.body);
}

} // namespace ombla::keepsakes

namespace ombla::keepsakes {

const reg::AsyncFamily<KeepsakePage, qint64> keepsakesProvider("keepsakesProvider", loadKeepsakes);

} // namespace ombla::keepsakes
