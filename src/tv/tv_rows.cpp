/*
 * Turns dates, trips, shared-list items and finished downloads into lists of cards with plain
 * functions, and feeds the date and trip rows from watched providers. Tonight's row passes three
 * stages: loadTvTonightDates merges, filters and sorts the dates, tvTonightProvider takes the
 * loaded value, and tonightRow flattens it into cards. Trips go through activeTrips and then
 * tripPicksRow in the same way. The card lists are built with addOnce, which keeps the first card
 * of a title id, so the order of the input decides the order on screen.
 */
#include "tv/tv_rows.h"

#include "account/auth_controller.h"
#include "core/app_log.h"
#include "core/format.h"
#include "core/scheduler.h"
#include "downloads/downloads_state.h"
#include "nav/router_provider.h"
#include "services/tonight_entries.h"
#include "together/movie_dates.h"
#include "travel/trips_entries.h"
#include "tv/profiles.h"
#include "tv/tv_api.h"

#include <QHash>

#include <algorithm>

namespace ombla {

using models::DateStatus;
using models::MovieDate;
using models::TitleCard;

namespace {

// 10800, in seconds because isTonight adds it with addSecs.
constexpr qint64 kDefaultLengthS = 3 * 60 * 60;

// Adds the card unless its title is already in the row.
void addOnce(QList<TitleCard>& items, QSet<qint64>& taken, const TitleCard& card)
{
    // The set holds the ids already in the list. Callers keep one set for a whole row, or a title
    // shared by two dates or trips would appear twice.
    if (taken.contains(card.id))
        return;
    taken.insert(card.id);
    items.append(card);
}

QString joinNames(const QStringList& names)
{
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return names.front();
    // For A, B and C, mid(0, 2) joins to "A, B" and the rest adds " and C". With two names nothing
    // is joined, so no comma appears.
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           names.back();
}

} // namespace

bool isTonight(const MovieDate& date, const QDateTime& now)
{
    // Decided before the times are looked at: a started date stays past midnight and past its
    // planned end.
    if (date.status == DateStatus::started)
        return true;
    if (date.status != DateStatus::confirmed && date.status != DateStatus::proposed)
        return false;
    const QDateTime start = date.startsAt.toLocalTime();
    // The day is compared in local time, the end as an instant. A confirmed date at 23:00 without
    // an end would last until 02:00, but drops out at midnight because its start day is then
    // yesterday.
    const QDateTime end = date.endsAt ? *date.endsAt : date.startsAt.addSecs(kDefaultLengthS);
    return start.date() == now.toLocalTime().date() && end > now;
}

QString tonightSubtitle(const MovieDate& date, qint64 selfId)
{
    QStringList names;
    for (const models::User& person : date.people())
        if (person.id != selfId)
            names << person.name();
    QString out = date.isNight() ? QStringLiteral("Movie night") : QStringLiteral("Movie date");
    if (!names.isEmpty())
        out += QStringLiteral(" with ") + joinNames(names);
    out += QStringLiteral(" · ");
    out += date.status == DateStatus::started ? QStringLiteral("on now")
                                              : formatTimeOfDay(date.startsAt.toLocalTime());
    return out;
}

TvRowData tonightRow(const QList<MovieDate>& dates, qint64 selfId)
{
    TvRowData row;
    // The subtitle stays unset too, so isEmpty holds and the row is hidden. dates.front() below
    // relies on this check.
    if (dates.isEmpty())
        return row;
    QSet<qint64> taken;
    for (const MovieDate& date : dates) {
        if (date.items.isEmpty()) {
            addOnce(row.items, taken, date.title);
            continue;
        }
        for (const models::DateItem& item : date.items) {
            // A line-up with nothing left adds no card, yet its date can still give the row its
            // subtitle.
            if (!item.title || item.status == u"done" || item.status == u"skipped")
                continue;
            addOnce(row.items, taken, *item.title);
        }
    }
    // loadTvTonightDates sorts by start, so the first date is the earliest one.
    row.subtitle = tonightSubtitle(dates.front(), selfId);
    return row;
}

QList<models::Trip> activeTrips(bool available, const QList<models::Trip>& trips)
{
    QList<models::Trip> out;
    if (!available)
        return out;
    for (const models::Trip& trip : trips)
        if (trip.me.status == u"accepted" && trip.state == models::TripState::away)
            out.append(trip);
    return out;
}

TvRowData tripPicksRow(const QList<models::Trip>& active, const QSet<qint64>& hidden)
{
    TvRowData row;
    if (active.isEmpty())
        return row;
    QSet<qint64> taken;
    QStringList names;
    for (const models::Trip& trip : active) {
        names << trip.name;
        // A hidden person's pick is skipped before addOnce, so it does not take the title's id:
        // the same title picked by someone else still shows.
        for (const models::TripItem& item : trip.items)
            if (!item.ownerId || !hidden.contains(*item.ownerId))
                addOnce(row.items, taken, item.title);
    }
    row.subtitle = names.join(QStringLiteral(", "));
    return row;
}

QList<models::WatchlistItem> sharedScreenList(const QList<models::WatchlistItem>& items,
                                              const QSet<qint64>& hidden)
{
    QList<models::WatchlistItem> out;
    for (const models::WatchlistItem& item : items) {
        // any_of is false for an empty list, hence the separate test. With 1 hidden, a title
        // wanted by 1 and 2 stays and one wanted by 1 alone goes.
        const bool shown = item.users.isEmpty() || std::any_of(item.users.begin(), item.users.end(),
                                                               [&](const models::User& u) {
                                                                   return !hidden.contains(u.id);
                                                               });
        if (shown)
            out.append(item);
    }
    return out;
}

QList<TitleCard> deviceTitles(const std::vector<DownloadJob>& completed)
{
    QList<TitleCard> out;
    QSet<qint64> taken;
    for (const DownloadJob& job : completed)
        addOnce(out, taken, cardFromFile(job.file));
    return out;
}

QList<TitleCard> watchDeviceTitles(reg::Ref& ref)
{
    return deviceTitles(ref.watch(downloadsProvider).completed());
}

void pushTvTitle(reg::Registry* registry, qint64 titleId)
{
    if (!registry)
        return;
    if (Router* router = registry->read(routerProvider))
        router->push(QStringLiteral("/tv/title/%1").arg(titleId));
}

QCoro::Task<QList<MovieDate>> loadTvTonightDates(reg::Ref ref)
{
    // The profiles are copied before the first wait, so the loop below runs over one fixed set
    // even if the state changes meanwhile.
    const auto own = ref.watch(datesProvider);
    const ProfilesState profiles = ref.watch(profilesProvider);
    const auto api = ref.read(tvApiProvider);
    auto& controller = ref.holder(profilesProvider);
    QList<MovieDate> dates = own.value.value_or(QList<MovieDate>{});
    QSet<qint64> held;
    for (const MovieDate& d : dates)
        held.insert(d.id);
    for (const TvProfile& profile : profiles.watching()) {
        // The active profile's dates are those already taken from datesProvider.
        if (profiles.activeKey && profile.key == *profiles.activeKey)
            continue;
        auto reading = controller.tokenOf(profile.key);
        const auto token = co_await std::move(reading);
        if (!token || token->isEmpty() || !api)
            continue;
        try {
            auto fetching = api->datesAs(*token);
            const QList<MovieDate> theirs = co_await std::move(fetching);
            for (const MovieDate& d : theirs) {
                // Two people on the couch may share a date; the copy found first is kept.
                if (held.contains(d.id))
                    continue;
                held.insert(d.id);
                dates.append(d);
            }
        } catch (...) {
            // A failed fetch costs this profile's dates alone; the loop goes on with the next one.
            appLog().warn(
                QStringLiteral("tv"), QStringLiteral("couch dates failed"),
                Json{{"error", json::str(reg::describeException(std::current_exception()))}});
        }
    }
    // Read after the fetches, so that slow ones do not leave the filter with an old time.
    const QDateTime now =
        QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs()).toLocalTime();
    QList<MovieDate> tonight;
    for (const MovieDate& d : dates)
        if (isTonight(d, now))
            tonight.append(d);
    // Stable, so of dates with the same start the signed-in account's own comes first and names
    // the row.
    std::stable_sort(tonight.begin(), tonight.end(), [](const MovieDate& a, const MovieDate& b) {
        return a.startsAt < b.startsAt;
    });
    co_return tonight;
}

const reg::AsyncProvider<QList<MovieDate>> tvTonightDatesProvider("tvTonightDatesProvider",
                                                                  loadTvTonightDates);

const reg::ValueProvider<TvRowData> tvTonightProvider("tvTonightProvider", [](reg::Ref& ref) {
    const auto dates = ref.watch(tvTonightDatesProvider);
    const qint64 self =
        ref.watch(authProvider, [](const AuthState& s) { return s.user ? s.user->id : qint64(0); });
    // An error gives an empty row even if a value is present.
    if (dates.hasError() || !dates.value)
        return TvRowData{};
    return tonightRow(*dates.value, self);
});

const reg::ValueProvider<QList<models::Trip>>
    tvActiveTripsProvider("tvActiveTripsProvider", [](reg::Ref& ref) {
        const bool available = ref.watch(tripsAvailableProvider);
        const auto trips = ref.watch(tripsProvider);
        return activeTrips(available, trips.value.value_or(QList<models::Trip>{}));
    });

const reg::ValueProvider<TvRowData> tvTripPicksProvider("tvTripPicksProvider", [](reg::Ref& ref) {
    return tripPicksRow(ref.watch(tvActiveTripsProvider), ref.watch(hiddenOnSharedScreenProvider));
});

} // namespace ombla
