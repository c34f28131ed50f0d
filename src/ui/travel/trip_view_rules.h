#pragma once

#include "api/models/trip_models.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace ombla {

// One share of the storage meter: its colour, what it is called and its
// bytes and limit.
struct MeterShare
{
    QColor colour;
    QString label;
    qint64 usedBytes = 0;
    qint64 quotaBytes = 0;
    // Over a limit that is set (a limit of 0 is none).
    bool over() const { return quotaBytes > 0 && usedBytes > quotaBytes; }
    bool operator==(const MeterShare&) const = default;
};

// The storage meter of a trip, as its view draws it.
struct MeterView
{
    // Without a known meter: the one grey line saying why; nothing else.
    std::optional<QString> unknownLine;
    QString used;     // formatBytes of the meter's used bytes
    QString capacity; // formatBytes of its capacity
    // The family share first (in the accent), then each traveller of the
    // party in order; the bar's segments come from the same list.
    QList<MeterShare> shares;
    qint64 capacityBytes = 0;
    QString leftLine;
};
MeterView meterView(const models::Trip& trip, const QColor& accent);

// How far a box has copied a trip's picks.
struct PackView
{
    enum class Kind { NoBox, NeverReported, Nothing, Copying, Packed };
    Kind kind = Kind::NoBox;
    // The status row: the box's name, online or "Seen <ago>".
    QString boxName;
    bool online = false;
    QString seen;
    // The main line (no box, never reported, nothing, progress or packed).
    QString line;
    // While copying: the bar and the grey line under it.
    double fraction = 0;
    QString hint;
    // "<n> file(s) couldn't be copied yet. The box tries again."
    QString errorLine;
};
PackView packView(const models::Trip& trip, const QDateTime& now);

// The card of a paired box: the facts line, the packing line with its bar
// (only while the box has files to pack) and the too-old warning.
struct BoxCardView
{
    QString facts;
    bool packing = false;
    QString packLine;
    bool showBar = false;
    double fraction = 0;
    bool tooOld = false;
};
BoxCardView boxCardView(const models::PairedBox& box, const QDateTime& now);

// A trip state's chip label ("On the trip") and colour; packing takes the
// look's accent.
QString tripStateLabel(models::TripState state);
QColor tripStateColour(models::TripState state, const QColor& accent);

// The second line of a pick tile: the note when one is given (even an
// empty one), else the episode code and the size (when above 0) joined by
// " · ".
QString pickMeta(const std::optional<QString>& note, const std::optional<QString>& episodeCode,
                 qint64 sizeBytes);

// The quota field's first text: the custom share in whole GB, else empty.
QString quotaPrefill(const models::TripMember& member);

} // namespace ombla
