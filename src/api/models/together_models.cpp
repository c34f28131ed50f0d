/*
 * Reads shared viewing sessions from JSON and answers questions about them: where playback should
 * be at a given server time, who takes part and what to call the session.
 * TogetherSession::fromJson puts a session together from the smaller readers and also keeps the
 * full object in raw, from which theme, finale and couches are read when asked for. Playback is
 * stored as an anchor, a position and the server time it held at, which expectedPositionAt carries
 * forward. Lookups return copies and leave the session unchanged.
 */
#include "api/models/together_models.h"

#include <algorithm>

namespace ombla::models {

using reading::Fields;

UserRef UserRef::fromJson(const Json& object)
{
    const Fields f(object);
    UserRef r;
    r.id = f.whole("id").value_or(0);
    // An empty display name is still the server's choice; the user name is
    // only a stand-in when there is no display name text at all.
    r.displayName = f.text("display_name").value_or(f.text("username").value_or(QString()));
    r.avatar = f.nonEmptyText("avatar");
    r.label = f.nonEmptyText("label");
    return r;
}

UserRef UserRef::fromUser(const User& user)
{
    UserRef r;
    r.id = user.id;
    // Here an empty display name does give way to the user name, unlike in fromJson, where an
    // empty text is kept.
    r.displayName = user.displayName.isEmpty() ? user.username : user.displayName;
    r.avatar = user.avatar;
    // The label is taken from the user's raw JSON, so a User without that key gives a reference
    // without a label.
    r.label = reading::nonEmptyText(json::member(user.raw, "label"));
    return r;
}

// The label is not written, so a reference that goes through JSON and back loses it.
Json UserRef::toJson() const
{
    Json out = Json::object();
    out["id"] = id;
    out["display_name"] = writing::value(displayName);
    out["avatar"] = writing::nullable(avatar);
    return out;
}

Participant Participant::fromJson(const Json& object)
{
    const Fields f(object);
    Participant p;
    p.user = UserRef::fromJson(f["user"]);
    p.state = participantStateWire.parse(f["state"]);
    p.ready = f.flag("ready");
    p.hasFile = f.flag("has_file");
    p.online = f.flag("online");
    p.away = f.flag("away");
    p.olderApp = f.flag("older_app");
    p.updateNeeded = f.flag("update_needed");
    p.dropped = f.flag("dropped");
    return p;
}

std::optional<LastAction> LastAction::fromJson(const Json& value)
{
    // Anything but an object means there was no action. An object without an action text still
    // counts as one, with an empty string.
    if (!value.is_object())
        return std::nullopt;
    const Fields f(value);
    LastAction a;
    a.user = UserRef::fromJson(f["user"]);
    a.action = f.text("action").value_or(QString());
    return a;
}

std::optional<Intermission> Intermission::fromJson(const Json& value)
{
    // The optional result is what tells a running intermission from none, so a missing end time
    // inside an object becomes 0 and does not cancel it.
    if (!value.is_object())
        return std::nullopt;
    const Fields f(value);
    Intermission i;
    i.untilMs = f.whole("until_ms").value_or(0);
    i.by = UserRef::fromJson(f["by"]);
    i.back = f.numberElements("back");
    return i;
}

CouchSeat CouchSeat::fromJson(const Json& object)
{
    const Fields f(object);
    CouchSeat c;
    c.leadId = f.whole("lead_id").value_or(0);
    c.name = f.text("name").value_or(QStringLiteral("On the couch"));
    c.people = f.records<UserRef>("people");
    return c;
}

QString CouchSeat::label() const
{
    // A couch named Sofa with Ann and Ben reads "Sofa: Ann, Ben"; without people the colon and
    // space remain.
    QStringList names;
    for (const auto& p : people)
        names.push_back(p.name());
    return name + QStringLiteral(": ") + names.join(QStringLiteral(", "));
}

TogetherSession TogetherSession::fromJson(const Json& object)
{
    const Fields f(object);
    TogetherSession s;
    s.id = f.text("id").value_or(QString());
    s.titleId = f.whole("title_id").value_or(0);
    s.episodeId = f.whole("episode_id");
    s.title = f.record<TitleCard>("title");
    s.episode = f.record<EpisodeLite>("episode");
    s.host = UserRef::fromJson(f["host"]);
    s.status = sessionStatusWire.parse(f["status"]);
    s.participants = f.records<Participant>("participants");
    s.playing = f.flag("playing");
    s.positionS = f.real("position_s").value_or(0);
    s.atMs = f.whole("at_ms").value_or(0);
    s.seq = f.whole("seq").value_or(0);
    s.lastAction = LastAction::fromJson(f["last_action"]);
    s.intermission = Intermission::fromJson(f["intermission"]);
    // theme, finale and couches look up their data here, so a session built without raw has
    // nothing for them to find.
    s.raw = f.json();
    return s;
}

double TogetherSession::expectedPositionAt(qint64 serverMs) const
{
    // While paused, the anchor time does not matter and the stored position is the answer.
    if (!playing)
        return positionS;
    // Elapsed time is held within 0..2^62 ms; the subtraction is checked so
    // anchors read from absurd server values cannot overflow.
    constexpr qint64 limit = qint64(1) << 62;
    qint64 elapsed = 0;
    // The builtin reports true when the difference does not fit. A server time above the anchor
    // then means a huge positive span, held at the limit; the other way round counts as no time
    // passed.
    if (__builtin_sub_overflow(serverMs, atMs, &elapsed))
        elapsed = serverMs > atMs ? limit : 0;
    // A server time before the anchor would give a negative span; raising it to 0 keeps the result
    // from falling behind positionS.
    elapsed = std::clamp<qint64>(elapsed, 0, limit);
    // With positionS 120, atMs 5000 and serverMs 7500, 2500 ms have passed and the result is
    // 122.5. The title's length is not considered here, so the result can run past the end.
    return positionS + static_cast<double>(elapsed) / 1000.0;
}

QString TogetherSession::displayName() const
{
    // A session can arrive without a title record, so a neutral word takes its place: with season
    // 1, episode 5 it reads "something S01E05".
    const QString what = title ? title->name : QStringLiteral("something");
    if (!episode)
        return what;
    return what + u' ' + episode->code();
}

std::optional<QString> TogetherSession::theme() const
{
    // An empty theme counts as none, whereas finale is read as plain text.
    return reading::nonEmptyText(json::member(raw, "theme"));
}

std::optional<QString> TogetherSession::finale() const
{
    return reading::text(json::member(raw, "finale"));
}

QList<CouchSeat> TogetherSession::couches() const
{
    // The seats are parsed again on each call, so keep the result when it is needed more than
    // once.
    return reading::records<CouchSeat>(json::member(raw, "couches"));
}

std::optional<Participant> TogetherSession::participant(qint64 userId) const
{
    for (const auto& p : participants) {
        if (p.user.id == userId)
            return p;
    }
    return std::nullopt;
}

// Keeps the order of participants. An id that is not in the session filters out nobody.
QList<Participant> TogetherSession::others(qint64 userId) const
{
    QList<Participant> out;
    for (const auto& p : participants) {
        if (p.user.id != userId)
            out.push_back(p);
    }
    return out;
}

SessionRequest SessionRequest::fromJson(const Json& object)
{
    const Fields f(object);
    SessionRequest r;
    r.id = f.printedText("id").value_or(QString());
    r.sessionId = f.text("session_id").value_or(QString());
    // A request that does not name its kind is taken as a rewind.
    r.kind = f.text("kind").value_or(QStringLiteral("rewind"));
    r.from = UserRef::fromJson(f["from"]);
    r.expiresMs = f.whole("expires_ms").value_or(0);
    r.title = f.record<TitleCard>("title");
    return r;
}

} // namespace ombla::models

#include "moc_together_models.cpp"
