/*
 * Computes what the trip pages and dialogs show and send, as free functions that keep no state:
 * the rights and sentences come from the trip models, the request bodies from what the user
 * entered. Several functions are meant to agree with each other. The two body builders share one
 * date format, the family share is rounded alike in its sentence and its request, and the texts
 * for a pick over quota go with the body that retries it. The caller does the sending and checks
 * input with planTripRefusal before building a plan.
 */
#include "ui/travel/trip_screen_rules.h"

#include "core/format.h"

#include <QLocale>

#include <cmath>

namespace ombla {

namespace {

// Only exactly 1 is singular, so 0 gives "0 picks". The plural is a bare "s", so the noun must be
// one that forms it that way.
QString plural(qint64 n, const QString& noun)
{
    return QString::number(n) + QLatin1Char(' ') + noun +
           (n == 1 ? QString() : QStringLiteral("s"));
}

// The form dates take in request bodies, independent of the user's locale, unlike the text of
// tripDatesButton.
QString dayText(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Two separate facts decide most rights: having accepted, which makes the user a traveller, and
// canEdit, which allows managing the trip. An editor who hasn't accepted can add picks but has no
// picks section of their own.
TripRights tripRights(const models::TripMe& me, models::TripState state, bool admin)
{
    const bool accepted = me.status == u"accepted";
    TripRights r;
    r.respond = me.status == u"invited";
    r.addPicks = (accepted || me.canEdit) && state != models::TripState::done;
    r.ownPicks = accepted;
    r.removeOthers = me.canEdit;
    r.invite = me.canEdit;
    r.changeSpace = me.canEdit;
    r.settings = me.canEdit;
    r.deleteTrip = me.canEdit;
    // The organizer is never offered to leave, even after accepting.
    r.leave = accepted && !me.organizer;
    r.keepOrClear = me.canEdit && state == models::TripState::home;
    // Depends on the admin flag alone, since planning a new trip has nothing to do with the rights
    // on this one.
    r.planTrip = admin;
    return r;
}

QString shownName(const models::UserRef& user)
{
    return user.name();
}

QString pickCount(qint64 n)
{
    return plural(n, QStringLiteral("pick"));
}

// Counts of 0 are left out: 2 movies, 0 episodes and 1 night give "2 movies, 1 night together".
QString tripSummaryText(const models::TripSummary& s)
{
    QStringList parts;
    if (s.movies > 0)
        parts << plural(s.movies, QStringLiteral("movie"));
    if (s.episodes > 0)
        parts << plural(s.episodes, QStringLiteral("episode"));
    if (s.nightsTogether > 0)
        parts << plural(s.nightsTogether, QStringLiteral("night")) + QStringLiteral(" together");
    return parts.isEmpty() ? QStringLiteral("Nothing watched on the box.")
                           : parts.join(QStringLiteral(", "));
}

// Expects a trip that is home or done; any state other than done is worded as home.
HomeCardView homeCardView(const models::Trip& trip)
{
    const bool done = trip.state == models::TripState::done;
    HomeCardView v;
    v.heading = done ? QStringLiteral("Trip summary") : QStringLiteral("Welcome back");
    v.summaryLine = trip.summary ? tripSummaryText(*trip.summary)
                                 : QStringLiteral("The box has no summary for this trip.");
    // Needs a summary that says it isn't synced; with no summary at all the line above already
    // tells the user so.
    if (trip.summary && !trip.summary->synced)
        v.stillSending = QStringLiteral(
            "The box is still sending what happened. It finishes when it can reach home.");
    // Only a kept that equals false reads as cleared; otherwise the files count as kept.
    if (done)
        v.keptLine = trip.kept == false ? QStringLiteral("Cleared from the box.")
                                        : QStringLiteral("Kept on the box for next time.");
    v.actions = !done && trip.me.canEdit;
    return v;
}

QString memberLine(const models::TripMember& m, bool meterKnown)
{
    if (m.status == u"accepted") {
        QString line = pickCount(m.picks);
        if (meterKnown)
            line += QStringLiteral(" · ") + formatBytes(double(m.usedBytes)) +
                    QStringLiteral(" of ") + formatBytes(double(m.quotaBytes));
        return line;
    }
    if (m.status == u"declined")
        return QStringLiteral("Can't make it");
    // Any status other than accepted or declined ends up here.
    return QStringLiteral("Invited");
}

QList<int> memberColourIndexes(const QList<models::TripMember>& members)
{
    QList<int> out;
    int next = 0;
    // The counter moves only for accepted members: accepted, invited, accepted gives 0, -1, 1. The
    // result has one entry per member, so it can be indexed by row. When someone accepts, the
    // accepted members after them move up by one.
    for (const models::TripMember& m : members)
        out << (m.status == u"accepted" ? next++ : -1);
    return out;
}

PickGroups pickGroups(const models::Trip& trip, qint64 userId)
{
    PickGroups g;
    for (const models::TripItem& item : trip.items) {
        // An item without an owner is a family pick. This test has to come before the owner is
        // dereferenced.
        if (!item.ownerId)
            g.family << item;
        else if (*item.ownerId == userId)
            g.mine << item;
        else
            g.others << item;
    }
    return g;
}

// ---- plan-trip dialog ----------------------------------------------------

QString tripDatesButton(const std::optional<QDate>& first, const std::optional<QDate>& last)
{
    if (!first || !last)
        return QStringLiteral("Pick the dates");
    // The default locale supplies the day and month names, while the pattern fixes their order.
    const QLocale locale;
    const QString pattern = QStringLiteral("ddd, MMM d");
    return locale.toString(*first, pattern) + QStringLiteral(" to ") +
           locale.toString(*last, pattern);
}

QDate tripPickerFirstDay(int year)
{
    return QDate(year - 1, 1, 1);
}

QDate tripPickerLastDay(int year)
{
    // The bound is a January 1st: for 2025 the picker runs from 2024-01-01 to 2028-01-01, so 2028
    // offers a single day.
    return QDate(year + 3, 1, 1);
}

std::optional<QString> planTripRefusal(const QString& name, const std::optional<QDate>& first,
                                       const std::optional<QDate>& last)
{
    // A name of spaces counts as missing, matching the trimming in planTripBody. That function
    // takes plain dates, so both must have passed this check first.
    if (name.trimmed().isEmpty() || !first || !last)
        return QStringLiteral("Give the trip a name and dates.");
    return std::nullopt;
}

Json planTripBody(const QString& name, const QDate& first, const QDate& last,
                  std::optional<qint64> boxId, const QList<qint64>& memberIds)
{
    Json body{{"name", json::str(name.trimmed())},
              {"starts_on", json::str(dayText(first))},
              {"ends_on", json::str(dayText(last))}};
    if (boxId)
        body["box_id"] = *boxId;
    // Made an array explicitly, so that a plan without members sends an empty list and not null.
    Json ids = Json::array();
    for (qint64 id : memberIds)
        ids.push_back(id);
    body["member_ids"] = std::move(ids);
    return body;
}

QList<qint64> pickToggled(QList<qint64> ids, qint64 id, bool on)
{
    // Removing first keeps each id in the list once and moves a repeated one to the end: 5
    // switched on in 3, 5, 7 gives 3, 7, 5. Switched off, it gives 3, 7.
    ids.removeAll(id);
    if (on)
        ids << id;
    return ids;
}

// ---- trip settings dialog ------------------------------------------------

qint64 roundHalfAway(double value)
{
    // 12.5 becomes 13 and -12.5 becomes -13. The value must be finite and fit a qint64 for the
    // conversion to be defined.
    return qint64(std::round(value));
}

Json tripSettingsBody(const QString& name, const QDate& first, const QDate& last,
                      std::optional<qint64> boxId, double familyPct, bool standingPicks)
{
    Json body{{"name", json::str(name.trimmed())},
              {"starts_on", json::str(dayText(first))},
              {"ends_on", json::str(dayText(last))}};
    // Having no box is stated outright here, whereas planTripBody just leaves box_id out.
    if (boxId)
        body["box_id"] = *boxId;
    else
        body["no_box"] = true;
    // Rounded with the same function as familyShareLine, so the percentage saved is the one the
    // user read.
    body["family_pct"] = roundHalfAway(familyPct);
    body["standing_picks"] = standingPicks;
    return body;
}

QString familyShareLine(double familyPct)
{
    return QStringLiteral("Family picks get %1% of the box").arg(roundHalfAway(familyPct));
}

std::optional<QString> familyShareSizeLine(const models::TripMeter& meter, double familyPct,
                                           int partySize)
{
    if (!meter.known)
        return std::nullopt;
    // Uses the percentage unrounded and drops the fraction of a byte: 30% of 1,000,000,001 bytes
    // is 300,000,000. The party size only goes into the wording; nothing is divided by it.
    const double share = std::trunc(double(meter.capacityBytes) * familyPct / 100.0);
    return QStringLiteral("About %1 for everyone, the rest split between %2 %3.")
        .arg(formatBytes(share))
        .arg(partySize)
        .arg(partySize == 1 ? QStringLiteral("person") : QStringLiteral("people"));
}

// ---- add-picks sheet -----------------------------------------------------

bool pickForShown(const models::TripMe& me)
{
    return me.canEdit && me.status == u"accepted";
}

bool familyAtFirst(const models::TripMe& me)
{
    // The counterpart of pickForShown: an editor either gets the choice or starts with family
    // picks, and for anyone else both are false.
    return me.canEdit && me.status != u"accepted";
}

QString doesntFitText(const OverQuota& failure)
{
    const QString needed = formatBytes(double(failure.neededBytes()));
    // Space left can be negative when the quota is already exceeded; it is shown as zero.
    const QString left = formatBytes(double(std::max<qint64>(0, failure.leftBytes())));
    const QString head = QStringLiteral("It needs %1 and %2 is left. ").arg(needed, left);
    if (const auto& smaller = failure.smaller())
        return head + QStringLiteral("The %1 version (%2) fits.")
                          .arg(smaller->qualityLabel, formatBytes(double(smaller->size)));
    return head + QStringLiteral("Drop something, or ask the organizer for more space.");
}

QString takeSmallerLabel(const OverQuota& failure)
{
    const auto& smaller = failure.smaller();
    return smaller ? QStringLiteral("Pick the ") + smaller->qualityLabel : QString();
}

Json smallerPickBody(const Json& body, qint64 mediaFileId)
{
    // Starts empty and copies just the two keys, so the title, episode or season of the first
    // request doesn't travel along with the chosen file. A body that isn't an object adds nothing.
    Json out = Json::object();
    for (const char* key : {"family", "source"})
        if (body.is_object() && body.contains(key))
            out[key] = body[key];
    out["media_file_id"] = mediaFileId;
    return out;
}

std::optional<QString> searchResultNote(const models::TitleCard& card)
{
    // The number matches the next_episodes value that addToTripChoices sends for a show.
    if (card.kind == u"show")
        return QStringLiteral("Next 6 episodes");
    return std::nullopt;
}

// ---- add-to-trip button --------------------------------------------------

QList<TripChoice> addToTripChoices(const QString& kind, qint64 titleId,
                                   const std::optional<models::EpisodeLite>& episode)
{
    // Every kind but "show" gets one choice for the whole title, and its empty label makes
    // addToTripEntry use the "Add to" form.
    if (kind != u"show")
        return {TripChoice{QString(), Json{{"title_id", titleId}}}};
    QList<TripChoice> out;
    if (episode)
        out << TripChoice{episode->code(),
                          Json{{"title_id", titleId}, {"episode_id", episode->id}}};
    // Offered with or without an episode, so a show's list is never empty.
    out << TripChoice{QStringLiteral("The next 6 episodes"),
                      Json{{"title_id", titleId}, {"next_episodes", 6}}};
    if (episode)
        out << TripChoice{QStringLiteral("All of season %1").arg(episode->seasonNumber),
                          Json{{"title_id", titleId}, {"season_number", episode->seasonNumber}}};
    return out;
}

QString addToTripEntry(const QString& tripName, const QString& label)
{
    // A labelled choice reads like "Norway: The next 6 episodes", an unlabelled one "Add to
    // Norway".
    return label.isEmpty() ? QStringLiteral("Add to ") + tripName
                           : tripName + QStringLiteral(": ") + label;
}

} // namespace ombla
