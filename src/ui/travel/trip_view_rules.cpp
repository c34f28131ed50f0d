/*
 * Builds the texts, numbers and colours that the trip views draw: the storage meter, a box's
 * packing status, the paired box card, state chips, pick captions and the quota field. The
 * functions keep no state between calls, and those with relative times take the current time as an
 * argument. The view builders start from a default struct and fill in what applies, so a field
 * left at its default means that part has nothing to show.
 */
#include "ui/travel/trip_view_rules.h"

#include "core/format.h"
#include "travel/trip_meter_rules.h"
#include "ui/admin/admin_kit.h"

#include <cmath>

namespace ombla {

namespace {

QString plural(qint64 n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString bytes(qint64 b)
{
    return formatBytes(double(b));
}

} // namespace

// An unknown meter returns early with just the line that explains it, chosen by whether the trip
// has a box; byte texts and shares stay empty.
MeterView meterView(const models::Trip& trip, const QColor& accent)
{
    MeterView v;
    const models::TripMeter& m = trip.meter;
    if (!m.known) {
        v.unknownLine = trip.box ? QStringLiteral("The box hasn't said how much space it has yet. "
                                                  "It does within a minute of being on.")
                                 : QStringLiteral("Pick a box for this trip to see how much fits.");
        return v;
    }
    v.used = bytes(m.usedBytes);
    v.capacity = bytes(m.capacityBytes);
    v.capacityBytes = m.capacityBytes;
    v.shares.append(
        {accent, QStringLiteral("Family picks"), m.familyUsedBytes, m.familyQuotaBytes});
    const QList<models::TripMember> party = trip.party();
    // Colours go by place in the party, so a traveller's colour can change when someone before
    // them drops out.
    for (int i = 0; i < party.size(); ++i) {
        const models::TripMember& p = party[i];
        v.shares.append({tripShareColour(i), p.user.name(), p.usedBytes, p.quotaBytes});
    }
    v.leftLine = meterLeftLine(m.leftBytes(), m.avgTitleBytes);
    return v;
}

PackView packView(const models::Trip& trip, const QDateTime& now)
{
    PackView v;
    if (!trip.box) {
        v.line = QStringLiteral("No box yet. The organizer picks one in the trip settings.");
        return v;
    }
    const models::TripBox& box = *trip.box;
    const models::TripPack& p = trip.pack;
    v.boxName = box.name;
    v.online = box.online;
    v.seen = box.online ? QStringLiteral("Online")
                        : QStringLiteral("Seen ") + agoLabel(box.lastSeen, now);
    // Tested before the totals, since a box that has not reported may also have 0 files and would
    // then read as having nothing to pack.
    if (!p.statusAt) {
        v.kind = PackView::Kind::NeverReported;
        v.line = QStringLiteral(
            "The box hasn't checked in yet. Turn it on at home and it starts packing.");
    } else if (p.filesTotal == 0) {
        v.kind = PackView::Kind::Nothing;
        v.line = QStringLiteral("Nothing to pack yet. Add some picks.");
    } else if (p.filesTotal < 1 || p.filesDone < p.filesTotal) {
        // Files decide the kind while bytes fill the line: 3 of 4 files done stays Copying
        // whatever the byte counts say, and 4 of 4 goes on to Packed.
        v.kind = PackView::Kind::Copying;
        v.line = QStringLiteral("%1 of %2 on the box").arg(bytes(p.bytesDone), bytes(p.bytesTotal));
        if (const auto eta = doneAround(p.etaS, now))
            v.line += QStringLiteral(", ") + *eta;
        v.fraction = p.fraction();
        // The reported state wins; when it is not copying, online chooses between waiting and
        // paused.
        v.hint = p.state == u"copying" ? QStringLiteral("Copying over your home network")
                 : box.online ? QStringLiteral("Waiting to copy. It copies while it is at home.")
                              : QStringLiteral("Paused while the box is away from home");
    } else {
        v.kind = PackView::Kind::Packed;
        v.line = QStringLiteral("All packed: %1, %2")
                     .arg(plural(p.filesDone, "file", "files"), bytes(p.bytesTotal));
    }
    // Independent of the kind chosen above, so a fully packed trip can still show failures; 1
    // error reads "1 file" and 2 read "2 files".
    if (p.errors > 0)
        v.errorLine = plural(p.errors, "file", "files") +
                      QStringLiteral(" couldn't be copied yet. The box tries again.");
    return v;
}

BoxCardView boxCardView(const models::PairedBox& box, const QDateTime& now)
{
    BoxCardView v;
    // The online state and the code are always listed; an empty version or unknown free space is
    // left out, and join() then leaves no stray separator.
    QStringList parts;
    parts << (box.online ? QStringLiteral("Online")
                         : QStringLiteral("Last seen ") + agoLabel(box.lastSeen, now));
    if (!box.version.isEmpty())
        parts << QStringLiteral("version ") + box.version;
    if (const auto free = box.freeBytes())
        parts << bytes(*free) + QStringLiteral(" free");
    parts << QStringLiteral("code ") + box.fingerprint.code;
    v.facts = parts.join(QStringLiteral(" · "));
    v.tooOld = box.tooOld;
    const models::TripPack p = box.pack();
    // Without files the packing part stays off. At 2 of 5 files the line shows bytes with a bar;
    // at 5 of 5 it says all packed, without one.
    if (p.filesTotal > 0) {
        v.packing = true;
        if (p.filesDone < p.filesTotal) {
            v.packLine =
                QStringLiteral("%1 of %2 copied").arg(bytes(p.bytesDone), bytes(p.bytesTotal));
            if (const auto eta = doneAround(p.etaS, now))
                v.packLine += QStringLiteral(", ") + *eta;
            v.showBar = true;
            v.fraction = p.fraction();
        } else {
            v.packLine = QStringLiteral("All packed: %1, %2")
                             .arg(plural(p.filesDone, "file", "files"), bytes(p.bytesTotal));
        }
    }
    return v;
}

// There is no default case, so a compiler that checks enum switches can point out a newly added
// state.
QString tripStateLabel(models::TripState state)
{
    switch (state) {
    case models::TripState::planning:
        return QStringLiteral("Planning");
    case models::TripState::packing:
        return QStringLiteral("Packing");
    case models::TripState::away:
        return QStringLiteral("On the trip");
    case models::TripState::home:
        return QStringLiteral("Back home");
    case models::TripState::done:
        break;
    }
    return QStringLiteral("Done");
}

QColor tripStateColour(models::TripState state, const QColor& accent)
{
    switch (state) {
    case models::TripState::planning:
        return QColor::fromRgba(0xFFB8AFAA);
    case models::TripState::packing:
        return accent;
    case models::TripState::away:
        return QColor::fromRgba(0xFF6FF0D2);
    case models::TripState::home:
        return QColor::fromRgba(0xFFFF4F9A);
    case models::TripState::done:
        break;
    }
    return QColor::fromRgba(0xFF857B77);
}

QString pickMeta(const std::optional<QString>& note, const std::optional<QString>& episodeCode,
                 qint64 sizeBytes)
{
    if (note)
        return *note;
    QStringList parts;
    if (episodeCode && !episodeCode->isEmpty())
        parts << *episodeCode;
    if (sizeBytes > 0)
        parts << bytes(sizeBytes);
    return parts.join(QStringLiteral(" · "));
}

QString quotaPrefill(const models::TripMember& member)
{
    if (!member.customQuota)
        return {};
    // Decimal gigabytes, with halves rounded up: 25,400,000,000 bytes give 25 and 25,500,000,000
    // give 26.
    return QString::number(std::llround(double(member.quotaBytes) / 1e9));
}

} // namespace ombla
