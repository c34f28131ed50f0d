/*
 * Turns the travel rules' plain structs into maps, lists and strings that QML can bind to, and
 * sends the few changes the travel screens make. Reads keep no state: each converts its arguments,
 * asks a rule function and flattens the answer, passing in the current time where the rule depends
 * on it. Writes share one path: take the API from the current registry, wrap a single call in a
 * closure, run it through runAdmin, then bump the trips version. They are detached, so the
 * invokable returns before the request has finished.
 */
#include "ui/travel/trip_views.h"

#include "core/async.h"
#include "core/format.h"
#include "travel/trip_meter_rules.h"
#include "travel/trips_entries.h"
#include "ui/admin/admin_kit.h"
#include "ui/travel/trip_view_rules.h"

#include <QPointer>

namespace ombla {

namespace {

// The strings are the ones the header promises to QML, so both must change together. Packed leaves
// the switch through break and shares the last return, and with no default label a compiler can
// warn when a new kind is left out.
const char* packKind(PackView::Kind k)
{
    switch (k) {
    case PackView::Kind::NoBox:
        return "noBox";
    case PackView::Kind::NeverReported:
        return "never";
    case PackView::Kind::Nothing:
        return "nothing";
    case PackView::Kind::Copying:
        return "copying";
    case PackView::Kind::Packed:
        break;
    }
    return "packed";
}

// Does nothing without a current registry. That case matters because this also runs after a
// co_await, when the registry may already be gone.
void bumpTrips()
{
    if (auto* r = reg::Registry::current())
        r->holder(tripsVersionProvider).bump();
}

// The write, then the refetch whatever came of it.
QCoro::Task<void> writeThenRefetch(QPointer<QObject> context,
                                   std::function<QCoro::Task<void>()> action, QString done)
{
    auto running = runAdmin(context.data(), std::move(action), std::move(done));
    co_await std::move(running);
    // Placed after the await so that the refetch can't overtake the write. It relies on runAdmin
    // dealing with a failed action itself: an exception that escaped the await would skip this
    // line.
    bumpTrips();
}

// Looked up anew for each action and null when there is no current registry, so callers test it
// before use.
std::shared_ptr<TripsApi> tripsApi()
{
    auto* r = reg::Registry::current();
    return r ? r->read(tripsApiProvider) : nullptr;
}

// Takes its parameters by value because a coroutine keeps them in its frame: the shared pointer
// holds the API alive while the request is pending, whatever happens to the closure that started
// it. The three calls below follow the same pattern.
QCoro::Task<void> patchQuota(std::shared_ptr<TripsApi> api, qint64 tripId, Json body)
{
    auto patching = api->patchTrip(tripId, std::move(body));
    co_await std::move(patching);
}

QCoro::Task<void> renameCall(std::shared_ptr<TripsApi> api, qint64 id, QString name)
{
    auto renaming = api->renameBox(id, std::move(name));
    co_await std::move(renaming);
}

QCoro::Task<void> updateCall(std::shared_ptr<TripsApi> api, qint64 id)
{
    auto updating = api->updateBox(id);
    co_await std::move(updating);
}

QCoro::Task<void> unpairCall(std::shared_ptr<TripsApi> api, qint64 id, bool lost)
{
    auto unpairing = api->unpairBox(id, lost);
    co_await std::move(unpairing);
}

// Wraps the bare string in a Json value, the form parseTripState takes, so that the label and the
// colour rest on the same parsing.
models::TripState stateOf(const QString& wire)
{
    return models::parseTripState(Json(json::str(wire)));
}

} // namespace

// Byte counts leave as doubles, the number type of QML, which holds whole numbers exactly up to
// 2^53. "known" is simply the absence of unknownLine. A variant that holds no Trip casts to a
// default-constructed one.
QVariantMap TripViews::meter(const QVariant& trip, const QColor& accent) const
{
    const MeterView v = meterView(qvariant_cast<models::Trip>(trip), accent);
    QVariantList shares;
    for (const MeterShare& s : v.shares)
        shares << QVariantMap{{"colour", s.colour},
                              {"label", s.label},
                              {"used", double(s.usedBytes)},
                              {"quota", double(s.quotaBytes)},
                              {"text", formatBytes(double(s.usedBytes)) + QStringLiteral(" of ") +
                                           formatBytes(double(s.quotaBytes))},
                              {"over", s.over()}};
    return {{"known", !v.unknownLine},
            {"unknownLine", v.unknownLine.value_or(QString())},
            {"used", v.used},
            {"capacity", v.capacity},
            {"capacityBytes", double(v.capacityBytes)},
            {"leftLine", v.leftLine},
            {"shares", shares}};
}

// Takes back the maps meter() made and reads only their "used" key; a map without it counts as 0
// bytes.
QVariantList TripViews::segmentWidths(const QVariantList& shares, double capacityBytes,
                                      double width) const
{
    QList<qint64> bytes;
    for (const QVariant& s : shares)
        bytes << qint64(s.toMap().value(QStringLiteral("used")).toDouble());
    QVariantList out;
    for (double w : meterSegmentWidths(bytes, qint64(capacityBytes), width))
        out << w;
    return out;
}

// A snapshot for the moment of the call: it doesn't age by itself, so QML has to ask again for a
// newer one.
QVariantMap TripViews::pack(const QVariant& trip) const
{
    const PackView v = packView(qvariant_cast<models::Trip>(trip), QDateTime::currentDateTime());
    return {{"kind", QString::fromLatin1(packKind(v.kind))},
            {"boxName", v.boxName},
            {"online", v.online},
            {"seen", v.seen},
            {"line", v.line},
            {"fraction", v.fraction},
            {"hint", v.hint},
            {"errorLine", v.errorLine}};
}

QVariantMap TripViews::boxCard(const QVariant& box) const
{
    const BoxCardView v =
        boxCardView(qvariant_cast<models::PairedBox>(box), QDateTime::currentDateTime());
    return {{"facts", v.facts},     {"packing", v.packing},   {"packLine", v.packLine},
            {"showBar", v.showBar}, {"fraction", v.fraction}, {"tooOld", v.tooOld}};
}

QString TripViews::stateLabel(const QString& state) const
{
    return tripStateLabel(stateOf(state));
}

QColor TripViews::stateColour(const QString& state, const QColor& accent) const
{
    return tripStateColour(stateOf(state), accent);
}

QColor TripViews::shareColour(int index) const
{
    return tripShareColour(index);
}

QString TripViews::pickMeta(const QVariant& note, const QVariant& episodeCode,
                            double sizeBytes) const
{
    // Undefined and null both become nullopt, while an empty string stays a present value, so the
    // rule can tell a missing note from an empty one.
    const auto opt = [](const QVariant& v) {
        return v.isValid() && !v.isNull() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    // The prefix is needed: inside the class the bare name would find this member function instead
    // of the free one.
    return ombla::pickMeta(opt(note), opt(episodeCode), qint64(sizeBytes));
}

QString TripViews::tripDates(const QVariant& trip) const
{
    const auto t = qvariant_cast<models::Trip>(trip);
    return ombla::tripDates(t.startsOn.date(), t.endsOn.date());
}

QVariant TripViews::doneAround(const QVariant& etaS) const
{
    std::optional<qint64> eta;
    // A fractional estimate is cut to whole seconds, so 90.7 is passed on as 90.
    if (etaS.isValid() && !etaS.isNull())
        eta = qint64(etaS.toDouble());
    const auto text = ombla::doneAround(eta, QDateTime::currentDateTime());
    return text ? QVariant(*text) : QVariant();
}

QVariantMap TripViews::quotaDialog(const QVariant& member) const
{
    const auto m = qvariant_cast<models::TripMember>(member);
    return {{"title", m.user.name() + QStringLiteral("'s space on the box")},
            {"prefill", quotaPrefill(m)},
            {"hint", QStringLiteral("Even split (%1)").arg(formatBytes(double(m.quotaBytes)))}};
}

void TripViews::saveQuota(QObject* context, double tripId, double userId, const QString& answer)
{
    auto api = tripsApi();
    if (!api)
        return;
    const auto bytes = quotaBytesFromText(answer);
    Json quotas = Json::object();
    // An answer that gives no byte count is sent as an explicit null, not left out. For user 7 the
    // body is then {"quotas": {"7": null}}; other travellers are not mentioned in it.
    quotas[std::to_string(qint64(userId))] = bytes ? Json(*bytes) : Json(nullptr);
    Json body{{"quotas", std::move(quotas)}};
    const qint64 trip = qint64(tripId);
    detach(
        writeThenRefetch(context, [api, trip, body]() { return patchQuota(api, trip, body); }, {}),
        QStringLiteral("travel"));
}

void TripViews::renameBox(QObject* context, double boxId, const QString& answer)
{
    const QString name = answer.trimmed();
    auto api = tripsApi();
    // A name of spaces only trims to empty and sends no request, but the trips are still
    // refetched, as after a cancelled step.
    if (name.isEmpty() || !api) {
        refetch();
        return;
    }
    const qint64 id = qint64(boxId);
    detach(writeThenRefetch(context, [api, id, name]() { return renameCall(api, id, name); }, {}),
           QStringLiteral("travel"));
}

void TripViews::updateBox(QObject* context, double boxId)
{
    auto api = tripsApi();
    if (!api)
        return;
    const qint64 id = qint64(boxId);
    // The one write here with a done text; the others pass an empty string.
    detach(writeThenRefetch(
               context, [api, id]() { return updateCall(api, id); },
               QStringLiteral("The box updates itself the next time it checks in at home.")),
           QStringLiteral("travel"));
}

void TripViews::unpairBox(QObject* context, double boxId, bool lost)
{
    auto api = tripsApi();
    if (!api)
        return;
    const qint64 id = qint64(boxId);
    detach(writeThenRefetch(context, [api, id, lost]() { return unpairCall(api, id, lost); }, {}),
           QStringLiteral("travel"));
}

void TripViews::refetch()
{
    bumpTrips();
}

} // namespace ombla

#include "moc_trip_views.cpp"
