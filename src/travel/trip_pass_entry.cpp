/*
 * Converts a trip pass between its JSON form and the struct, and answers two questions about it:
 * whether it has run out and which device it names. `fromJson` and `toJson` use the same keys, so
 * a change to one needs the same change in the other. The output of `toJson` includes the pass
 * text under "token", so it has to be taken out before the object goes to a file.
 */
#include "travel/trip_pass_entry.h"

#include "api/models/model_reading.h"
#include "core/scheduler.h"

namespace ombla {

TripPassEntry TripPassEntry::fromJson(const Json& object)
{
    const Json& o = json::objectOrEmpty(object);
    TripPassEntry p;
    p.tripId = json::toInt(json::member(o, "trip_id")).value_or(0);
    // Assigned only when there is a name, so the struct's default "Trip" survives a missing one.
    if (const auto name = models::reading::printedText(json::member(o, "trip_name")))
        p.tripName = *name;
    p.state = models::parseTripState(json::member(o, "state"));
    p.pass = models::reading::printedText(json::member(o, "token")).value_or(QString());
    p.box = models::TripBox::fromJson(json::objectOrEmpty(json::member(o, "box")));
    p.expiresAt = models::reading::dateTime(json::member(o, "expires_at"));
    return p;
}

Json TripPassEntry::toJson() const
{
    Json addrs = Json::array();
    for (const QString& a : box.addrs)
        addrs.push_back(json::str(a));
    Json boxJson = {
        {"id", box.id},
        {"name", json::str(box.name)},
        {"tls_spki", json::str(box.tlsSpki)},
        {"addrs", std::move(addrs)},
        {"fingerprint",
         {{"emoji", json::str(box.fingerprint.emoji)}, {"code", json::str(box.fingerprint.code)}}},
    };
    Json out = {
        {"trip_id", tripId},
        {"trip_name", json::str(tripName)},
        {"state", json::str(models::wireName(state))},
        {"token", json::str(pass)},
    };
    // Whole seconds lose their empty fraction: 12:00:00.000Z is written 12:00:00Z, while
    // 12:00:00.250Z stays as it is.
    out["expires_at"] =
        expiresAt ? Json(json::str(expiresAt->toUTC()
                                       .toString(Qt::ISODateWithMs)
                                       .replace(QStringLiteral(".000Z"), QStringLiteral("Z"))))
                  : Json(nullptr);
    out["box"] = std::move(boxJson);
    return out;
}

bool TripPassEntry::expired() const
{
    // A pass without an expiry never runs out, and one at its exact expiry millisecond still
    // counts as valid.
    return expiresAt && Scheduler::instance().wallMs() > expiresAt->toMSecsSinceEpoch();
}

std::optional<QString> TripPassEntry::deviceUid() const
{
    // The head is the text before the first dot, or the whole text when there is none.
    const QString head = pass.section(u'.', 0, 0);
    const auto decoded = QByteArray::fromBase64Encoding(
        head.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || head.isEmpty())
        return std::nullopt;
    const auto object = json::parse(*decoded);
    if (!object || !object->is_object())
        return std::nullopt;
    return json::toString(json::member(*object, "device_uid"));
}

} // namespace ombla
