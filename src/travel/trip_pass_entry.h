#pragma once

#include "api/models/trip_models.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace ombla {

// One trip pass: what the home server handed this device for reaching the
// trip's travel box without it. `pass` is a credential: it goes to secure
// storage and never into a file or a log line.
struct TripPassEntry
{
    qint64 tripId = 0;
    QString tripName = QStringLiteral("Trip");
    models::TripState state = models::TripState::planning;
    QString pass;
    models::TripBox box;
    std::optional<QDateTime> expiresAt;

    // The form the heartbeat carries. Reading never fails: a missing or
    // odd member takes its default.
    static TripPassEntry fromJson(const Json& object);
    // Keys in the server's order; the box with only the members the link
    // uses, so a pass read back from the file has the others at defaults.
    Json toJson() const;

    // An expiry that has passed, on the scheduler's wall clock.
    bool expired() const;
    // The device the pass was issued for, from the JSON head of the pass
    // text; none when the head does not say.
    std::optional<QString> deviceUid() const;

    bool operator==(const TripPassEntry&) const = default;
};

} // namespace ombla
