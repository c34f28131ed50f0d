#pragma once

// Who a social view is about: circles, the group scope every group-aware
// list is fetched under, the group context some payloads carry, and the
// settings and control votes of a group watch-together session.

#include "api/models/together_models.h"

#include <QColor>
#include <QHash>

#include <functional>

namespace ombla::models {

struct CircleMember
{
    Q_GADGET
    Q_PROPERTY(ombla::models::UserRef user MEMBER user)
    Q_PROPERTY(QString role MEMBER role)
    Q_PROPERTY(bool manager READ manager)
public:
    UserRef user;
    QString role = QStringLiteral("member");

    static CircleMember fromJson(const Json& object);
    Json toJson() const;
    bool manager() const { return role == u"manager"; }
    bool operator==(const CircleMember&) const = default;
};

struct Circle
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariant emoji READ qmlEmoji)
    Q_PROPERTY(QVariant color READ qmlColor)
    Q_PROPERTY(bool isDefault MEMBER isDefault)
    Q_PROPERTY(QList<ombla::models::CircleMember> members MEMBER members)
    Q_PROPERTY(QString myRole MEMBER myRole)
    Q_PROPERTY(bool invited MEMBER invited)
    Q_PROPERTY(QString label READ label)
    Q_PROPERTY(QVariant invitedBy READ qmlInvitedBy)
    Q_PROPERTY(bool canManage READ canManage)
    Q_PROPERTY(bool canDelete READ canDelete)
public:
    qint64 id = 0;
    QString name = QStringLiteral("Circle");
    std::optional<QString> emoji;
    std::optional<QString> color;
    bool isDefault = false;
    QList<CircleMember> members;
    QString myRole = QStringLiteral("member");
    // Invited and not yet answered: listed among pending invitations.
    bool invited = false;

    static Circle fromJson(const Json& object);

    // The emoji (a globe for the default circle, people otherwise), a blank
    // and the name.
    QString label() const;
    // The first manager, else the first member; none without members.
    std::optional<UserRef> invitedBy() const;
    bool canManage() const { return myRole == u"manager"; }
    bool canDelete() const { return !isDefault && canManage(); }
    QList<UserRef> others(qint64 userId) const;

    QVariant qmlEmoji() const { return qmlOptional(emoji); }
    QVariant qmlColor() const { return qmlOptional(color); }
    QVariant qmlInvitedBy() const { return qmlOptional(invitedBy()); }
    bool operator==(const Circle&) const = default;
};

// The circles of GET /api/circles: id 0 dropped, the default circle first,
// then by name ignoring case.
QList<Circle> parseCircles(const Json& body);
// The circles of any list, id 0 dropped, order kept.
QList<Circle> circlesOf(const Json& value);
// "#12ABEF" or "12ABEF" as an opaque colour; grey for anything else.
QColor circleColor(const std::optional<QString>& text);

// Who a group view is about. Normally one part is set; the default scope
// (a default-constructed value) sets none.
struct GroupScope
{
    Q_GADGET
    Q_PROPERTY(QVariant circleId READ qmlCircleId)
    Q_PROPERTY(QList<qint64> withIds MEMBER withIds)
    Q_PROPERTY(QVariant scope READ qmlScope)
    Q_PROPERTY(bool isDefault READ isDefault)
    Q_PROPERTY(bool solo READ solo)
public:
    std::optional<qint64> circleId;
    // Picked people, in the order picked.
    QList<qint64> withIds;
    // "me", "server" or "auto".
    std::optional<QString> scope;

    bool isDefault() const { return !circleId && withIds.isEmpty() && !scope; }
    bool solo() const { return scope && *scope == u"me"; }
    // The cache key of a group-scoped list: home_w3-7, home_c12, home_me or
    // the base alone; picked people win over a circle, a circle over a word.
    QString key(const QString& base) const;
    QString toString() const { return key(QStringLiteral("group")); }

    QVariant qmlCircleId() const { return qmlOptional(circleId); }
    QVariant qmlScope() const { return qmlOptional(scope); }
    bool operator==(const GroupScope&) const = default;
};

size_t qHash(const GroupScope& scope, size_t seed = 0) noexcept;

// The group context carried by some payloads (the recap).
struct GroupView
{
    Q_GADGET
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QList<ombla::models::UserRef> people MEMBER people)
    Q_PROPERTY(QVariant circleId READ qmlCircleId)
    Q_PROPERTY(bool solo MEMBER solo)
public:
    QString kind = QStringLiteral("me");
    QList<UserRef> people;
    std::optional<qint64> circleId;
    bool solo = false;

    static std::optional<GroupView> tryParse(const Json& value);
    QVariant qmlCircleId() const { return qmlOptional(circleId); }
    bool operator==(const GroupView&) const = default;
};

// Who may control playback in a group session.
enum class ControlMode { anyone, host, vote };
inline constexpr WireEnum<ControlMode, 3> controlModeWire{
    {{{ControlMode::anyone, "anyone"}, {ControlMode::host, "host"}, {ControlMode::vote, "vote"}}},
    ControlMode::anyone,
};
inline QString wireName(ControlMode m)
{
    return controlModeWire.wire(m);
}

struct SessionSettings
{
    Q_GADGET
    Q_PROPERTY(QString control READ controlWire)
    Q_PROPERTY(bool reactionsMuted MEMBER reactionsMuted)
    Q_PROPERTY(bool soundboardOn MEMBER soundboardOn)
public:
    ControlMode control = ControlMode::anyone;
    bool reactionsMuted = false;
    bool soundboardOn = true;

    static SessionSettings fromJson(const Json& object);
    Json toJson() const;
    QString controlWire() const { return wireName(control); }
    bool operator==(const SessionSettings&) const = default;
};

// The group reading of a together session's raw map.
namespace groupSession {
// Defaults (anyone, reactions on, soundboard on) unless "settings" is an
// object.
SessionSettings settings(const TogetherSession& session);
std::optional<qint64> circleId(const TogetherSession& session);
// Control is host-only and this user (none counts as not the host) is not
// the host.
bool hostOnlyFor(const TogetherSession& session, std::optional<qint64> userId);
} // namespace groupSession

// A vote the group opens on a playback command when control is `vote`.
struct ControlVote
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QVariant sessionId READ qmlSessionId)
    Q_PROPERTY(QString action MEMBER action)
    Q_PROPERTY(QVariant positionS READ qmlPositionS)
    Q_PROPERTY(ombla::models::UserRef by MEMBER by)
    Q_PROPERTY(QList<qint64> yes MEMBER yes)
    Q_PROPERTY(QList<qint64> no MEMBER no)
    Q_PROPERTY(qint64 needed MEMBER needed)
    Q_PROPERTY(qint64 expiresMs MEMBER expiresMs)
    Q_PROPERTY(QVariant status READ qmlStatus)
    Q_PROPERTY(bool passed READ passed)
    Q_PROPERTY(bool closed READ closed)
    Q_PROPERTY(QString actionLabel READ actionLabel)
public:
    QString id;
    std::optional<QString> sessionId;
    QString action = QStringLiteral("pause");
    std::optional<double> positionS;
    UserRef by;
    QList<qint64> yes;
    QList<qint64> no;
    qint64 needed = 1;
    // Server time (ms) at which the vote lapses.
    qint64 expiresMs = 0;
    std::optional<QString> status;

    // Reads the object under "vote" when the body has one, else the body;
    // a vote without a session id takes the body's.
    static ControlVote fromJson(const Json& body);

    bool passed() const;
    bool closed() const;
    bool voted(qint64 userId) const;
    // The optimistic copy that already holds the user's own answer.
    ControlVote copyWith(std::optional<QList<qint64>> yesIds,
                         std::optional<QList<qint64>> noIds = std::nullopt) const;
    // The words for the voted command ("jump to 1:02:05", "see that again").
    QString actionLabel() const;

    QVariant qmlSessionId() const { return qmlOptional(sessionId); }
    QVariant qmlPositionS() const { return qmlOptional(positionS); }
    QVariant qmlStatus() const { return qmlOptional(status); }
    Q_INVOKABLE bool hasVoted(qint64 userId) const { return voted(userId); }
    bool operator==(const ControlVote&) const = default;
};

// The clock text of a position in seconds: 1:02:05, or 2:05 under an hour.
QString voteClockText(double seconds);

} // namespace ombla::models

template <> struct std::hash<ombla::models::GroupScope>
{
    size_t operator()(const ombla::models::GroupScope& s) const noexcept
    {
        return ombla::models::qHash(s);
    }
};
