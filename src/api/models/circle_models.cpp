/*
 * Reads circles, group views, session settings and control votes from JSON and answers questions
 * about them, such as who invited, who may control playback and whether a vote is over.
 * parseCircles builds on circlesOf, which drops unusable circles before the sort. GroupScope
 * provides a text key and a hash for one selection of people, circle or scope. The groupSession
 * helpers take their settings and circle id from a session's raw JSON, and a ControlVote derives
 * its outcome from its status and vote lists.
 */
#include "api/models/circle_models.h"

#include <algorithm>
#include <cmath>

namespace ombla::models {

using reading::Fields;

CircleMember CircleMember::fromJson(const Json& object)
{
    const Fields f(object);
    CircleMember m;
    m.user = UserRef::fromJson(f["user"]);
    m.role = f.nonEmptyText("role").value_or(QStringLiteral("member"));
    return m;
}

Json CircleMember::toJson() const
{
    Json out = Json::object();
    out["user"] = user.toJson();
    out["role"] = writing::value(role);
    return out;
}

Circle Circle::fromJson(const Json& object)
{
    const Fields f(object);
    Circle c;
    c.id = f.whole("id").value_or(0);
    c.name = f.nonEmptyText("name").value_or(QStringLiteral("Circle"));
    c.emoji = f.nonEmptyText("emoji");
    c.color = f.nonEmptyText("color");
    c.isDefault = f.flag("is_default");
    c.members = f.records<CircleMember>("members");
    // The user's own role and invitation sit in a nested "me" object, apart from the members list.
    const Fields me = f.fields("me");
    c.myRole = me.nonEmptyText("role").value_or(QStringLiteral("member"));
    c.invited = me.flag("invited");
    return c;
}

QString Circle::label() const
{
    // An emoji set on the circle wins; only without one does the default flag pick the sign.
    const QString sign = emoji.value_or(isDefault ? QStringLiteral("🌍") : QStringLiteral("👥"));
    return sign + u' ' + name;
}

std::optional<UserRef> Circle::invitedBy() const
{
    // Takes the first manager in list order. Without one the first member stands in, and only an
    // empty list gives none.
    for (const auto& m : members) {
        if (m.manager())
            return m.user;
    }
    if (members.isEmpty())
        return std::nullopt;
    return members.first().user;
}

// Keeps the members' order. An id that is not in the circle removes nobody.
QList<UserRef> Circle::others(qint64 userId) const
{
    QList<UserRef> out;
    for (const auto& m : members) {
        if (m.user.id != userId)
            out.push_back(m.user);
    }
    return out;
}

QList<Circle> circlesOf(const Json& value)
{
    QList<Circle> out;
    for (const auto& c : reading::records<Circle>(value)) {
        // Circle::fromJson puts 0 where the id is missing, so this drops circles that can't be
        // addressed.
        if (c.id != 0)
            out.push_back(c);
    }
    return out;
}

QList<Circle> parseCircles(const Json& body)
{
    QList<Circle> out = circlesOf(json::member(body, "items"));
    // toLower then a code-unit comparison, as the circle switcher lists them.
    std::stable_sort(out.begin(), out.end(), [](const Circle& a, const Circle& b) {
        // Default circles go first whatever their names are; names are compared only between
        // circles with the same flag.
        if (a.isDefault != b.isDefault)
            return a.isDefault;
        // "beta" sorts after "Alpha" despite its case, but "Émile" lands after "zoo" because no
        // locale rules apply. Names that differ only in case keep the server's order.
        return a.name.toLower() < b.name.toLower();
    });
    return out;
}

QColor circleColor(const std::optional<QString>& text)
{
    static const QColor grey = QColor::fromRgba(0xFF9E9E9E);
    QString s = text.value_or(QString());
    // Removes one '#' only, so a second one fails the length or digit check below.
    const qsizetype hash = s.indexOf(u'#');
    if (hash >= 0)
        s.remove(hash, 1);
    // Exactly six hex digits: a sign or a shorter form is no colour.
    const auto isHex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    if (s.size() != 6 || !std::all_of(s.begin(), s.end(), isHex))
        return grey;
    // Can't fail after the hex check, so the ok pointer is null. Six digits fill 24 bits and leave
    // the top byte free for the opaque alpha: "#1E90FF" becomes 0xFF1E90FF.
    const uint rgb = s.toUInt(nullptr, 16);
    return QColor::fromRgba(0xFF000000u | rgb);
}

// The first part that is set decides, and later ones are ignored: people, then circle, then scope.
// For the base "home", people 3 and 7 give "home_w3-7" and circle 5 gives "home_c5". The ids are
// joined in their stored order, so 7 and 3 make a different key.
QString GroupScope::key(const QString& base) const
{
    if (!withIds.isEmpty()) {
        QStringList ids;
        for (qint64 id : withIds)
            ids.push_back(QString::number(id));
        return base + QStringLiteral("_w") + ids.join(u'-');
    }
    if (circleId)
        return base + QStringLiteral("_c") + QString::number(*circleId);
    if (scope)
        return base + u'_' + *scope;
    return base;
}

// Each result seeds the next call, so all three parts count, as does the order of withIds. The
// calls need the leading "::" because this function's own name hides the global overloads for
// built-in types.
size_t qHash(const GroupScope& scope, size_t seed) noexcept
{
    // An absent part hashes apart from any present value of it.
    seed = ::qHash(scope.circleId.has_value(), seed);
    seed = ::qHash(scope.circleId.value_or(0), seed);
    seed = ::qHash(scope.scope.has_value(), seed);
    seed = ::qHash(scope.scope.value_or(QString()), seed);
    return qHashRange(scope.withIds.begin(), scope.withIds.end(), seed);
}

std::optional<GroupView> GroupView::tryParse(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const Fields f(value);
    GroupView v;
    v.kind = f.nonEmptyText("kind").value_or(QStringLiteral("me"));
    v.people = f.records<UserRef>("people");
    v.circleId = f.whole("circle_id");
    v.solo = f.flag("solo");
    return v;
}

SessionSettings SessionSettings::fromJson(const Json& object)
{
    const Fields f(object);
    SessionSettings s;
    s.control = controlModeWire.parse(f["control"]);
    // An absent key differs from both texts, so the two tests are phrased to leave reactions
    // unmuted and the soundboard on by default.
    s.reactionsMuted = f.text("reactions") == QStringLiteral("muted");
    s.soundboardOn = f.text("soundboard") != QStringLiteral("off");
    return s;
}

Json SessionSettings::toJson() const
{
    Json out = Json::object();
    out["control"] = writing::value(wireName(control));
    out["reactions"] = reactionsMuted ? "muted" : "on";
    out["soundboard"] = soundboardOn ? "on" : "off";
    return out;
}

namespace groupSession {

SessionSettings settings(const TogetherSession& session)
{
    const Json& raw = json::member(session.raw, "settings");
    // Missing or malformed settings give the default-constructed ones instead of an error.
    return raw.is_object() ? SessionSettings::fromJson(raw) : SessionSettings{};
}

std::optional<qint64> circleId(const TogetherSession& session)
{
    return reading::whole(json::member(session.raw, "circle_id"));
}

bool hostOnlyFor(const TogetherSession& session, std::optional<qint64> userId)
{
    if (settings(session).control != ControlMode::host)
        return false;
    // An unknown user is treated as someone other than the host and is therefore held back.
    return !userId || *userId != session.host.id;
}

} // namespace groupSession

ControlVote ControlVote::fromJson(const Json& body)
{
    const Fields outer(body);
    // The body may wrap the vote in "vote" or be the vote itself; without an object there, the
    // outer one is read.
    const Json& inner = outer["vote"];
    const Fields f(inner.is_object() ? inner : outer.json());
    ControlVote v;
    v.id = f.printedText("id").value_or(QString());
    v.sessionId = f.nonEmptyText("session_id");
    // In the wrapped form the session id may stand beside the vote instead of inside it.
    if (!v.sessionId)
        v.sessionId = outer.nonEmptyText("session_id");
    v.action = f.nonEmptyText("action").value_or(QStringLiteral("pause"));
    v.positionS = f.real("position_s");
    v.by = UserRef::fromJson(f["by"]);
    v.yes = f.numberElements("yes");
    v.no = f.numberElements("no");
    // Without a number a single yes is enough to pass.
    v.needed = f.whole("needed").value_or(1);
    v.expiresMs = f.whole("expires_ms").value_or(0);
    v.status = f.nonEmptyText("status");
    return v;
}

bool ControlVote::passed() const
{
    // Either sign suffices. With needed at 2 and two yes ids the vote has passed even while the
    // status is absent, so a local count can get there before the server's word.
    return status == QStringLiteral("passed") || yes.size() >= needed;
}

bool ControlVote::closed() const
{
    // Tested first, so enough yes votes close the vote whatever its status says.
    if (passed())
        return true;
    return status == QStringLiteral("failed") || status == QStringLiteral("expired") ||
           status == QStringLiteral("no");
}

bool ControlVote::voted(qint64 userId) const
{
    return yes.contains(userId) || no.contains(userId);
}

// None keeps a list as it is, while an empty list clears it. The status and the needed count carry
// over unchanged.
ControlVote ControlVote::copyWith(std::optional<QList<qint64>> yesIds,
                                  std::optional<QList<qint64>> noIds) const
{
    ControlVote next = *this;
    if (yesIds)
        next.yes = std::move(*yesIds);
    if (noIds)
        next.no = std::move(*noIds);
    return next;
}

QString voteClockText(double seconds)
{
    // Negative and absurdly large positions are clamped so rounding to a
    // whole number can never overflow.
    const double clamped = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1e12) : 0.0;
    // Rounding comes before the split, so 59.6 becomes 60 and reads "1:00", not "0:60". 3725.4
    // gives 1 hour, 2 minutes and 5 seconds, "1:02:05".
    const qint64 total = std::llround(clamped);
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 secs = total % 60;
    const auto two = [](qint64 n) { return QString::number(n).rightJustified(2, u'0'); };
    if (hours > 0)
        return QString::number(hours) + u':' + two(minutes) + u':' + two(secs);
    return QString::number(minutes) + u':' + two(secs);
}

QString ControlVote::actionLabel() const
{
    // A seek without a position has no target to name, hence the plain "skip"; with 75 seconds it
    // reads "jump to 1:15".
    if (action == u"seek")
        return positionS ? QStringLiteral("jump to ") + voteClockText(*positionS)
                         : QStringLiteral("skip");
    if (action == u"rewind")
        return QStringLiteral("see that again");
    // "pause", "play", "switch" and any other command word read as they are.
    return action;
}

} // namespace ombla::models

#include "moc_circle_models.cpp"
