/*
 * Turns the server's JSON about trips, travel boxes and packing suggestions into plain value
 * structs and works out a few figures from them. Each fromJson wraps its object in Fields, starts
 * from a default-built struct and fills it key by key, often with a fallback where a key yields
 * nothing. Trip::fromJson is the widest reader and hands its nested parts to the readers of the
 * smaller structs. The derived methods, such as party, nights and leftBytes, compute afresh from
 * the stored fields on each call and change nothing.
 */
#include "api/models/trip_models.h"

#include <algorithm>

namespace ombla::models {

using reading::Fields;

namespace {

// Tries the ordinary date-time reading first, then a second one as UTC, and gives none when the
// value is no text or neither reading succeeds. Only the date is kept, so the time of day is
// dropped either way.
std::optional<QDate> _dayOf(const Json& v)
{
    if (auto t = reading::dateTime(v))
        return t->date();
    // get_ref throws on a value that is not a string, so numbers, null and objects must leave here
    // first.
    if (!v.is_string())
        return std::nullopt;
    // A wall time the local clock skips (midnight on some clock-change days)
    // is no local instant, yet it still names a day: read it as UTC instead.
    const QString s = QString::fromStdString(v.get_ref<const std::string&>());
    // A text with a time gets only the zone mark, so "2031-03-30 00:00" becomes "2031-03-30
    // 00:00Z". A bare "2031-03-30" needs a midnight as well and becomes "2031-03-30T00:00Z".
    const bool hasTime = s.contains(u'T') || s.contains(u' ');
    if (auto t = reading::parseDateTime(hasTime ? s + u'Z' : s + QStringLiteral("T00:00Z")))
        return t->date();
    return std::nullopt;
}

} // namespace

QDateTime readTripDay(const Json& v)
{
    // An unreadable day turns into a fixed date and not into an error, so one malformed date does
    // not stop the whole trip from loading.
    const QDate day = _dayOf(v).value_or(QDate(2000, 1, 1));
    // startOfDay copes with zones where a clock change skips midnight.
    return day.startOfDay(Qt::LocalTime);
}

TripMe TripMe::fromJson(const Json& object)
{
    const Fields f(object);
    TripMe m;
    // A missing status becomes empty text here, not "invited" as for a TripMember, so invited()
    // holds only when the server said so.
    m.status = f.text("status").value_or(QString());
    m.organizer = f.flag("organizer");
    m.canEdit = f.flag("can_edit");
    return m;
}

TripMember TripMember::fromJson(const Json& object)
{
    const Fields f(object);
    TripMember m;
    m.user = UserRef::fromJson(f["user"]);
    m.status = f.text("status").value_or(QStringLiteral("invited"));
    m.quotaBytes = f.whole("quota_bytes").value_or(0);
    m.customQuota = f.flag("custom_quota");
    m.usedBytes = f.whole("used_bytes").value_or(0);
    m.picks = f.whole("picks").value_or(0);
    return m;
}

TripItem TripItem::fromJson(const Json& object)
{
    const Fields f(object);
    TripItem i;
    i.id = f.whole("id").value_or(0);
    // Stays none when no whole number is there. A fallback of 0 would turn a family pick into one
    // owned by user 0.
    i.ownerId = f.whole("owner_id");
    i.title = TitleCard::fromJson(f["title"]);
    i.episode = f.record<EpisodeLite>("episode");
    i.size = f.whole("size").value_or(0);
    i.onBox = f.flag("on_box");
    return i;
}

TripMeter TripMeter::fromJson(const Json& object)
{
    const Fields f(object);
    TripMeter m;
    m.known = f.flag("known");
    m.capacityBytes = f.whole("capacity_bytes").value_or(0);
    m.reserveBytes = f.whole("reserve_bytes").value_or(0);
    m.freeBytes = f.whole("free_bytes").value_or(0);
    m.usedBytes = f.whole("used_bytes").value_or(0);
    m.familyQuotaBytes = f.whole("family_quota_bytes").value_or(0);
    m.familyUsedBytes = f.whole("family_used_bytes").value_or(0);
    m.avgTitleBytes = f.whole("avg_title_bytes").value_or(0);
    return m;
}

// Works from capacity and use alone; freeBytes and reserveBytes play no part. With a capacity of
// 100, a use of 30 leaves 70 and a use of 120 leaves 0.
qint64 TripMeter::leftBytes() const
{
    if (capacityBytes <= 0)
        return 0;
    // Compared before subtracting, so a huge use cannot overflow.
    if (usedBytes >= capacityBytes)
        return 0;
    // Subtracting a negative use would push the result above the capacity.
    if (usedBytes <= 0)
        return capacityBytes;
    return capacityBytes - usedBytes;
}

TripPack TripPack::fromJson(const Json& object)
{
    const Fields f(object);
    TripPack p;
    p.state = f.text("state").value_or(QString());
    p.filesDone = f.whole("files_done").value_or(0);
    p.filesTotal = f.whole("files_total").value_or(0);
    p.bytesDone = f.whole("bytes_done").value_or(0);
    p.bytesTotal = f.whole("bytes_total").value_or(0);
    // Kept as none when absent, because 0 would read as an estimate of no time left.
    p.etaS = f.whole("eta_s");
    // Only the length of the list survives, not its entries. A value of another kind, such as a
    // text, counts as 0 errors.
    const Json& errors = f["errors"];
    p.errors = errors.is_array() ? static_cast<qint64>(errors.size()) : 0;
    p.statusAt = f.dateTime("status_at");
    return p;
}

double TripPack::fraction() const
{
    // Keeps a zero total out of the division and a negative one from flipping the sign.
    if (bytesTotal < 1)
        return 0;
    // Both counts become doubles first, since whole-number division would give 0 for 3 of 4 where
    // 0.75 is wanted. The clamp holds 5 of 4 at 1.0 and a negative count at 0.0.
    return std::clamp(static_cast<double>(bytesDone) / static_cast<double>(bytesTotal), 0.0, 1.0);
}

TripSummary TripSummary::fromJson(const Json& object)
{
    const Fields f(object);
    TripSummary s;
    s.movies = f.whole("movies").value_or(0);
    s.episodes = f.whole("episodes").value_or(0);
    s.nightsTogether = f.whole("nights_together").value_or(0);
    s.synced = f.flag("synced");
    return s;
}

BoxFingerprint BoxFingerprint::fromJson(const Json& object)
{
    const Fields f(object);
    BoxFingerprint b;
    b.emoji = f.text("emoji").value_or(QString());
    b.code = f.text("code").value_or(QString());
    return b;
}

TripBox TripBox::fromJson(const Json& object)
{
    const Fields f(object);
    TripBox b;
    b.id = f.whole("id").value_or(0);
    b.name = f.text("name").value_or(QStringLiteral("Travel Box"));
    b.online = f.flag("online");
    b.tlsSpki = f.text("tls_spki").value_or(QString());
    b.addrs = f.texts("addrs");
    b.fingerprint = BoxFingerprint::fromJson(f["fingerprint"]);
    b.lastSeen = f.dateTime("last_seen");
    return b;
}

Trip Trip::fromJson(const Json& object)
{
    const Fields f(object);
    Trip t;
    t.id = f.whole("id").value_or(0);
    t.name = f.text("name").value_or(QStringLiteral("Trip"));
    t.startsOn = readTripDay(f["starts_on"]);
    t.endsOn = readTripDay(f["ends_on"]);
    t.state = parseTripState(f["state"]);
    t.organizer = UserRef::fromJson(f["organizer"]);
    t.familyPct = f.whole("family_pct").value_or(50);
    t.standingPicks = f.flag("standing_picks");
    // box and summary may be absent and so go through record, while me, meter and pack are plain
    // members that are filled from whatever their key holds.
    t.box = f.record<TripBox>("box");
    t.me = TripMe::fromJson(f["me"]);
    t.members = f.records<TripMember>("members");
    t.items = f.records<TripItem>("items");
    t.meter = TripMeter::fromJson(f["meter"]);
    t.pack = TripPack::fromJson(f["pack"]);
    // Read with toBool and not with flag, because kept has to tell a missing answer from a false
    // one.
    t.kept = json::toBool(f["kept"]);
    t.summary = f.record<TripSummary>("summary");
    return t;
}

QList<TripMember> Trip::party() const
{
    QList<TripMember> out;
    for (const auto& m : members) {
        if (m.status == u"accepted")
            out.push_back(m);
    }
    return out;
}

qint64 Trip::nights() const
{
    // Counts calendar dates: 3 July to 10 July gives 7, one and the same day gives 0, and an end
    // before the start gives a negative number.
    return startsOn.date().daysTo(endsOn.date());
}

QList<TripItem> Trip::picksOf(qint64 userId) const
{
    QList<TripItem> out;
    for (const auto& i : items) {
        // A none never equals a number, so family picks stay out of the result even for a userId
        // of 0.
        if (i.ownerId == userId)
            out.push_back(i);
    }
    return out;
}

QList<TripItem> Trip::familyPicks() const
{
    QList<TripItem> out;
    for (const auto& i : items) {
        // Tests whether an owner is present, not its value, so an item owned by id 0 is not a
        // family pick.
        if (!i.ownerId)
            out.push_back(i);
    }
    return out;
}

QList<Trip> parseTrips(const Json& answer)
{
    return reading::records<Trip>(json::member(answer, "items"));
}

BoxHello BoxHello::fromJson(const Json& object)
{
    const Fields f(object);
    BoxHello h;
    h.name = f.text("name").value_or(QStringLiteral("Ombla Box"));
    h.boxPubkey = f.text("box_pubkey").value_or(QString());
    h.tlsSpki = f.text("tls_spki").value_or(QString());
    h.fingerprint = BoxFingerprint::fromJson(f["fingerprint"]);
    // A missing state compares unequal to the text, so a box that does not report one counts as
    // not paired.
    h.paired = f.text("state") == QStringLiteral("paired");
    h.pairingOpen = f.flag("pairing_open");
    h.homeName = f.fields("home").nonEmptyText("name");
    return h;
}

PairedBoxTrip PairedBoxTrip::fromJson(const Json& object)
{
    const Fields f(object);
    PairedBoxTrip t;
    t.id = f.whole("id").value_or(0);
    t.name = f.text("name").value_or(QString());
    t.state = parseTripState(f["state"]);
    return t;
}

PairedBox PairedBox::fromJson(const Json& object)
{
    const Fields f(object);
    PairedBox b;
    b.id = f.whole("id").value_or(0);
    b.name = f.text("name").value_or(QStringLiteral("Travel Box"));
    b.fingerprint = BoxFingerprint::fromJson(f["fingerprint"]);
    b.online = f.flag("online");
    b.version = f.text("version").value_or(QString());
    b.lastSeen = f.dateTime("last_seen");
    b.trips = f.records<PairedBoxTrip>("trips");
    // Stored as a whole object because pack() and freeBytes() pick their values out of it later.
    b.status = reading::object(f["status"]);
    b.tooOld = f.flag("too_old");
    return b;
}

std::optional<qint64> PairedBox::freeBytes() const
{
    // Looked up on each call, so it follows status and there is no second copy to keep in step.
    return reading::whole(json::member(status, "free_bytes"));
}

TripSuggestion TripSuggestion::fromJson(const Json& object)
{
    const Fields f(object);
    TripSuggestion s;
    s.title = TitleCard::fromJson(f["title"]);
    s.episode = f.record<EpisodeLite>("episode");
    s.mediaFileId = f.whole("media_file_id").value_or(0);
    s.size = f.whole("size").value_or(0);
    s.reason = f.text("reason").value_or(QString());
    s.picked = f.flag("picked");
    return s;
}

TripSuggestions TripSuggestions::fromJson(const Json& object)
{
    const Fields f(object);
    TripSuggestions s;
    s.ourList = f.records<TripSuggestion>("our_list");
    s.upNext = f.records<TripSuggestion>("up_next");
    s.lineups = f.records<TripSuggestion>("lineups");
    s.because = f.records<TripSuggestion>("because");
    return s;
}

bool TripSuggestions::isEmpty() const
{
    return ourList.isEmpty() && upNext.isEmpty() && lineups.isEmpty() && because.isEmpty();
}

} // namespace ombla::models

#include "moc_trip_models.cpp"
