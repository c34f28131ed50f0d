#pragma once

// The device's read-only copy of a watch-together session, the people in it
// and the short person reference every social record uses.

#include "api/models/title_models.h"

namespace ombla::models {

// A person as sessions, chat, circles and the feed name them.
struct UserRef
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QVariant avatar READ qmlAvatar)
    Q_PROPERTY(QVariant label READ qmlLabel)
    Q_PROPERTY(QString name READ name)
public:
    qint64 id = 0;
    QString displayName;
    std::optional<QString> avatar;
    std::optional<QString> label;

    static UserRef fromJson(const Json& object);
    static UserRef fromUser(const User& user);
    // Exactly id, display_name and avatar (null when none); never the label.
    Json toJson() const;

    QString name() const { return displayName.isEmpty() ? QStringLiteral("Someone") : displayName; }
    QVariant qmlAvatar() const { return qmlOptional(avatar); }
    QVariant qmlLabel() const { return qmlOptional(label); }
    bool operator==(const UserRef&) const = default;
};

enum class SessionStatus { inviting, lobby, playing, paused, ended };
inline constexpr WireEnum<SessionStatus, 5> sessionStatusWire{
    {{{SessionStatus::inviting, "inviting"},
      {SessionStatus::lobby, "lobby"},
      {SessionStatus::playing, "playing"},
      {SessionStatus::paused, "paused"},
      {SessionStatus::ended, "ended"}}},
    SessionStatus::lobby,
};

enum class ParticipantState { invited, joined, left, declined };
inline constexpr WireEnum<ParticipantState, 4> participantStateWire{
    {{{ParticipantState::invited, "invited"},
      {ParticipantState::joined, "joined"},
      {ParticipantState::left, "left"},
      {ParticipantState::declined, "declined"}}},
    ParticipantState::invited,
};

inline QString wireName(SessionStatus s)
{
    return sessionStatusWire.wire(s);
}
inline QString wireName(ParticipantState s)
{
    return participantStateWire.wire(s);
}

struct Participant
{
    Q_GADGET
    Q_PROPERTY(ombla::models::UserRef user MEMBER user)
    Q_PROPERTY(QString state READ stateWire)
    Q_PROPERTY(bool ready MEMBER ready)
    Q_PROPERTY(bool hasFile MEMBER hasFile)
    Q_PROPERTY(bool online MEMBER online)
    Q_PROPERTY(bool away MEMBER away)
    Q_PROPERTY(bool olderApp MEMBER olderApp)
    Q_PROPERTY(bool updateNeeded MEMBER updateNeeded)
    Q_PROPERTY(bool dropped MEMBER dropped)
public:
    UserRef user;
    ParticipantState state = ParticipantState::invited;
    bool ready = false;
    bool hasFile = false;
    bool online = false;
    bool away = false;
    bool olderApp = false;
    bool updateNeeded = false;
    bool dropped = false;

    static Participant fromJson(const Json& object);
    QString stateWire() const { return wireName(state); }
    bool operator==(const Participant&) const = default;
};

// The last playback command given in the session.
struct LastAction
{
    Q_GADGET
    Q_PROPERTY(ombla::models::UserRef user MEMBER user)
    Q_PROPERTY(QString action MEMBER action)
public:
    UserRef user;
    QString action;

    // None unless the value is an object.
    static std::optional<LastAction> fromJson(const Json& value);
    bool operator==(const LastAction&) const = default;
};

// A break that holds the session until a server time.
struct Intermission
{
    Q_GADGET
    Q_PROPERTY(qint64 untilMs MEMBER untilMs)
    Q_PROPERTY(ombla::models::UserRef by MEMBER by)
    Q_PROPERTY(QList<qint64> back MEMBER back)
public:
    qint64 untilMs = 0;
    UserRef by;
    // Ids of those who are back; numeric strings are not ids here.
    QList<qint64> back;

    static std::optional<Intermission> fromJson(const Json& value);
    bool operator==(const Intermission&) const = default;
};

// Several people on one screen, counting as one seat.
struct CouchSeat
{
    Q_GADGET
    Q_PROPERTY(qint64 leadId MEMBER leadId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QList<ombla::models::UserRef> people MEMBER people)
    Q_PROPERTY(QString label READ label)
public:
    qint64 leadId = 0;
    QString name = QStringLiteral("On the couch");
    QList<UserRef> people;

    static CouchSeat fromJson(const Json& object);
    // "Den: Ana, Someone"; a couch with nobody on it is "Den: ".
    QString label() const;
    bool operator==(const CouchSeat&) const = default;
};

struct TogetherSession
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(qint64 titleId MEMBER titleId)
    Q_PROPERTY(QVariant episodeId READ qmlEpisodeId)
    Q_PROPERTY(QVariant title READ qmlTitle)
    Q_PROPERTY(QVariant episode READ qmlEpisode)
    Q_PROPERTY(ombla::models::UserRef host MEMBER host)
    Q_PROPERTY(QString status READ statusWire)
    Q_PROPERTY(QList<ombla::models::Participant> participants MEMBER participants)
    Q_PROPERTY(bool playing MEMBER playing)
    Q_PROPERTY(double positionS MEMBER positionS)
    Q_PROPERTY(qint64 atMs MEMBER atMs)
    Q_PROPERTY(qint64 seq MEMBER seq)
    Q_PROPERTY(QVariant lastAction READ qmlLastAction)
    Q_PROPERTY(QVariant intermission READ qmlIntermission)
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(QVariant theme READ qmlTheme)
    Q_PROPERTY(QVariant finale READ qmlFinale)
    Q_PROPERTY(QList<ombla::models::CouchSeat> couches READ couches)
public:
    // Text only: a number here is not an id.
    QString id;
    qint64 titleId = 0;
    std::optional<qint64> episodeId;
    std::optional<TitleCard> title;
    std::optional<EpisodeLite> episode;
    UserRef host;
    SessionStatus status = SessionStatus::lobby;
    QList<Participant> participants;
    bool playing = false;
    double positionS = 0;
    // Server time (ms) at which positionS holds; may lie in the future.
    qint64 atMs = 0;
    qint64 seq = 0;
    std::optional<LastAction> lastAction;
    std::optional<Intermission> intermission;
    Json raw = Json::object();

    static TogetherSession fromJson(const Json& object);

    // The position (s) every player must show at server time serverMs.
    double expectedPositionAt(qint64 serverMs) const;
    // "Lost S01E05"; "something" stands in for a missing title.
    QString displayName() const;
    std::optional<QString> theme() const;
    std::optional<QString> finale() const;
    QList<CouchSeat> couches() const;
    std::optional<Participant> participant(qint64 userId) const;
    QList<Participant> others(qint64 userId) const;

    QString statusWire() const { return wireName(status); }
    QVariant qmlEpisodeId() const { return qmlOptional(episodeId); }
    QVariant qmlTitle() const { return qmlOptional(title); }
    QVariant qmlEpisode() const { return qmlOptional(episode); }
    QVariant qmlLastAction() const { return qmlOptional(lastAction); }
    QVariant qmlIntermission() const { return qmlOptional(intermission); }
    QVariant qmlTheme() const { return qmlOptional(theme()); }
    QVariant qmlFinale() const { return qmlOptional(finale()); }
    bool operator==(const TogetherSession&) const = default;
};

// A participant's request to rewind or to switch titles.
struct SessionRequest
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString sessionId MEMBER sessionId)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(ombla::models::UserRef from MEMBER from)
    Q_PROPERTY(qint64 expiresMs MEMBER expiresMs)
    Q_PROPERTY(QVariant title READ qmlTitle)
    Q_PROPERTY(bool isRewind READ isRewind)
    Q_PROPERTY(bool isSwitch READ isSwitch)
public:
    QString id;
    QString sessionId;
    QString kind = QStringLiteral("rewind");
    UserRef from;
    qint64 expiresMs = 0;
    std::optional<TitleCard> title;

    static SessionRequest fromJson(const Json& object);
    bool isRewind() const { return kind == u"rewind"; }
    bool isSwitch() const { return kind == u"switch"; }
    QVariant qmlTitle() const { return qmlOptional(title); }
    bool operator==(const SessionRequest&) const = default;
};

} // namespace ombla::models
