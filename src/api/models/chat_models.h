#pragma once

// What people say and drop inside a watch-together session: chat messages,
// reactions pinned to a position of the title, full-screen big reactions,
// and the short "5 minutes ago" text the reaction timeline shows.

#include "api/models/together_models.h"

namespace ombla::models {

struct ChatMessage
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString sessionId MEMBER sessionId)
    Q_PROPERTY(ombla::models::UserRef user MEMBER user)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QVariant createdAt READ qmlCreatedAt)
public:
    // A numeric id arrives in its printed form.
    QString id;
    QString sessionId;
    UserRef user;
    QString text;
    std::optional<QDateTime> createdAt;

    static ChatMessage fromJson(const Json& object);
    QVariant qmlCreatedAt() const { return qmlOptional(createdAt); }
    bool operator==(const ChatMessage&) const = default;
};

struct Reaction
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(ombla::models::UserRef user MEMBER user)
    Q_PROPERTY(qint64 titleId MEMBER titleId)
    Q_PROPERTY(QVariant episodeId READ qmlEpisodeId)
    Q_PROPERTY(double positionS MEMBER positionS)
    Q_PROPERTY(QString emoji MEMBER emoji)
    Q_PROPERTY(QVariant sessionId READ qmlSessionId)
    Q_PROPERTY(QVariant createdAt READ qmlCreatedAt)
public:
    qint64 id = 0;
    UserRef user;
    qint64 titleId = 0;
    std::optional<qint64> episodeId;
    double positionS = 0;
    // A glyph, or a custom emoji token ":shortcode:".
    QString emoji;
    std::optional<QString> sessionId;
    std::optional<QDateTime> createdAt;
    Json raw = Json::object();

    static Reaction fromJson(const Json& object);
    // raw unchanged when it holds anything, so a cached reaction keeps keys
    // this record does not model; otherwise the modelled fields.
    Json toJson() const;

    QVariant qmlEpisodeId() const { return qmlOptional(episodeId); }
    QVariant qmlSessionId() const { return qmlOptional(sessionId); }
    QVariant qmlCreatedAt() const { return qmlOptional(createdAt); }
    bool operator==(const Reaction&) const = default;
};

enum class BigReactionKind { confetti, hearts, spotlight };
// Compared exactly; the fallback is never used (see parseBigReactionKind).
inline constexpr WireEnum<BigReactionKind, 3> bigReactionKindWire{
    {{{BigReactionKind::confetti, "confetti"},
      {BigReactionKind::hearts, "hearts"},
      {BigReactionKind::spotlight, "spotlight"}}},
    BigReactionKind::confetti,
};
// None for anything but the three wire names.
std::optional<BigReactionKind> parseBigReactionKind(const Json& value);
inline QString wireName(BigReactionKind k)
{
    return bigReactionKindWire.wire(k);
}
// The glyph shown large on the effect's button, and its small caption.
QString emoji(BigReactionKind k);
QString caption(BigReactionKind k);

struct BigReaction
{
    Q_GADGET
    Q_PROPERTY(QString kind READ kindWire)
    Q_PROPERTY(QString sessionId MEMBER sessionId)
    Q_PROPERTY(ombla::models::UserRef user MEMBER user)
    Q_PROPERTY(qint64 atMs MEMBER atMs)
public:
    BigReactionKind kind = BigReactionKind::confetti;
    QString sessionId;
    UserRef user;
    // Server time (ms) when it was set off.
    qint64 atMs = 0;

    // None when "kind" is not a known effect.
    static std::optional<BigReaction> fromJson(const Json& object);
    QString kindWire() const { return wireName(kind); }
    bool operator==(const BigReaction&) const = default;
};

// "just now", "5 minutes ago", "yesterday", "3 weeks ago", "1 year ago"
// against the scheduler's wall clock; empty for none.
QString timeAgo(const std::optional<QDateTime>& instant);

} // namespace ombla::models
