#include "together/movie_dates.h"

#include "account/api_entries.h"
#include "api/api_exception.h"
#include "core/time_zones.h"
#include "services/catalog_entries.h"
#include "services/group_scope_entry.h"

namespace ombla {

QString datePeopleTimes(const QDateTime& startsAt, const QList<models::Person>& people)
{
    QStringList parts{dayClockLabel(myWallTime(startsAt)) + QStringLiteral(" for you")};
    for (const auto& person : people) {
        if (const auto wall = wallTimeIn(person.timezone, startsAt))
            parts.push_back(dayClockLabel(*wall) + QStringLiteral(" for ") + person.name());
    }
    return parts.join(QStringLiteral(" · "));
}

QList<models::MovieDate> DatesNotifier::build(reg::Ref&)
{
    return {};
}

QCoro::Task<PlannedDate>
DatesNotifier::planFromSchedule(qint64 entryId, std::optional<QList<qint64>> guestIds,
                                QList<qint64> moreTitleIds, std::optional<QTime> releaseTime,
                                bool request, std::optional<QDateTime> startsAt)
{
    reg::Ref r = ref();
    reg::Registry* registry = &r.registry();
    auto api = r.read(apiProvider);
    if (!api)
        throw ApiException(std::nullopt, QStringLiteral("no_server"),
                           ApiException::kNetworkMessage);
    auto call = api->planFromSchedule(entryId, std::move(guestIds), std::move(moreTitleIds),
                                      releaseTime, request, std::move(startsAt));
    const Json answer = co_await std::move(call);
    PlannedDate out;
    out.date = models::MovieDate::fromJson(answer);
    if (const auto it = answer.find("request_notes"); it != answer.end() && it->is_array()) {
        for (const auto& note : *it) {
            if (note.is_string())
                out.requestNotes.push_back(QString::fromStdString(note.get<std::string>()));
        }
    }
    // The plan shows on its entry once the schedule is read again (unless
    // the dates entry, and with it perhaps the registry, went meanwhile).
    if (r.mounted())
        registry->invalidate(scheduleProvider);
    co_return out;
}

QString movieDateHeart(reg::Ref& ref, qint64 dateId)
{
    for (const auto& date : ref.watch(datesProvider)) {
        if (date.id == dateId)
            return dateHeart(ref, date);
    }
    return QStringLiteral("❤\uFE0F");
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<DatesNotifier> datesProvider("datesProvider");

const reg::ValueFamily<QString, qint64> movieDateHeartProvider("movieDateHeartProvider",
                                                               movieDateHeart);

} // namespace ombla

#include "moc_movie_dates.cpp"
