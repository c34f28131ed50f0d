/*
 * Reads chat messages, pinned reactions and big reactions from JSON, and writes reactions back.
 * The three message types share UserRef for the sender. Only BigReaction can refuse its input,
 * because it needs a kind that parseBigReactionKind recognises; the others fill gaps with
 * fallbacks. timeAgo stands apart and turns an instant into rounded-down English text.
 */
#include "api/models/chat_models.h"

#include <algorithm>

namespace ombla::models {

using reading::Fields;

ChatMessage ChatMessage::fromJson(const Json& object)
{
    const Fields f(object);
    ChatMessage m;
    m.id = f.printedText("id").value_or(QString());
    m.sessionId = f.text("session_id").value_or(QString());
    m.user = UserRef::fromJson(f["user"]);
    m.text = f.text("text").value_or(QString());
    m.createdAt = f.dateTime("created_at");
    return m;
}

Reaction Reaction::fromJson(const Json& object)
{
    const Fields f(object);
    Reaction r;
    r.id = f.whole("id").value_or(0);
    r.user = UserRef::fromJson(f["user"]);
    r.titleId = f.whole("title_id").value_or(0);
    // Stays empty when absent, unlike title_id, so a reaction without an episode is not mistaken
    // for one on episode 0.
    r.episodeId = f.whole("episode_id");
    r.positionS = f.real("position_s").value_or(0);
    r.emoji = f.text("emoji").value_or(QString());
    r.sessionId = f.nonEmptyText("session_id");
    r.createdAt = f.dateTime("created_at");
    r.raw = f.json();
    return r;
}

Json Reaction::toJson() const
{
    // raw wins as a whole over the fields. Changing, say, emoji on a parsed reaction does not
    // reach the output while raw is still filled.
    if (raw.is_object() && !raw.empty())
        return raw;
    Json out = Json::object();
    out["id"] = id;
    out["user"] = user.toJson();
    out["title_id"] = titleId;
    out["episode_id"] = writing::nullable(episodeId);
    out["position_s"] = positionS;
    out["emoji"] = writing::value(emoji);
    out["session_id"] = writing::nullable(sessionId);
    out["created_at"] = writing::nullable(createdAt);
    return out;
}

std::optional<BigReactionKind> parseBigReactionKind(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    // The type check above must come first, since get_ref to a string throws on any other JSON
    // type.
    return bigReactionKindWire.find(value.get_ref<const std::string&>());
}

QString emoji(BigReactionKind k)
{
    switch (k) {
    case BigReactionKind::confetti:
        return QStringLiteral("🎉");
    case BigReactionKind::hearts:
        return QStringLiteral("💕");
    case BigReactionKind::spotlight:
        return QStringLiteral("✨");
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so
    // compilers can warn when a new kind lacks a case.
    return {};
}

QString caption(BigReactionKind k)
{
    switch (k) {
    case BigReactionKind::confetti:
        return QStringLiteral("Confetti");
    case BigReactionKind::hearts:
        return QStringLiteral("Hearts");
    case BigReactionKind::spotlight:
        return QStringLiteral("Spotlight");
    }
    return {};
}

std::optional<BigReaction> BigReaction::fromJson(const Json& object)
{
    const Fields f(object);
    // Checked before anything else is read, as an effect without a known kind can't be shown.
    const auto kind = parseBigReactionKind(f["kind"]);
    if (!kind)
        return std::nullopt;
    BigReaction b;
    b.kind = *kind;
    b.sessionId = f.text("session_id").value_or(QString());
    b.user = UserRef::fromJson(f["user"]);
    b.atMs = f.whole("at_ms").value_or(0);
    return b;
}

namespace {

// Only n == 1 drops the plural: 1 gives "1 minute ago" and 5 gives "5 minutes ago".
QString _ago(qint64 n, const char* unit)
{
    return QString::number(n) + u' ' + QLatin1String(unit) +
           (n == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" ago");
}

} // namespace

QString timeAgo(const std::optional<QDateTime>& instant)
{
    if (!instant || !instant->isValid())
        return {};
    const qint64 nowMs = readingMomentUtc().toMSecsSinceEpoch();
    // Integer division truncates toward zero, so any future instant has
    // fewer than one whole minute.
    const qint64 minutes = (nowMs - instant->toMSecsSinceEpoch()) / 60'000;
    // Also catches future instants: one 90 seconds ahead gives -1 here.
    if (minutes < 1)
        return QStringLiteral("just now");
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (minutes < 60)
        return _ago(minutes, "minute");
    if (hours < 24)
        return _ago(hours, "hour");
    // Counts elapsed time and not calendar days: anything from 24 to just under 48 hours ago reads
    // "yesterday".
    if (days == 1)
        return QStringLiteral("yesterday");
    if (days < 7)
        return _ago(days, "day");
    // Whole weeks only, so 13 days read "1 week ago" and 29 days "4 weeks ago".
    if (days < 30)
        return _ago(days / 7, "week");
    if (days < 365) {
        const auto months = static_cast<qint64>(static_cast<double>(days) / 30.4);
        // The lower bound matters at 30 days, where 30 / 30.4 truncates to 0 and would read "0
        // months ago". At 364 days the division gives 11.
        return _ago(std::clamp<qint64>(months, 1, 11), "month");
    }
    // Truncates as well: 729 days are still "1 year ago", 730 are "2 years ago".
    return _ago(days / 365, "year");
}

} // namespace ombla::models

#include "moc_chat_models.cpp"
