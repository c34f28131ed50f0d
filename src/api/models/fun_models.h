#pragma once

// The light shared-life records: the weekly watching streak, badges with
// their progress, tonight's suggestions with everybody's bedtime, moods and
// the catch-up row of where each person stands in a show.

#include "api/models/circle_models.h"
#include "api/models/title_models.h"

#include <QObject>

namespace ombla::models {

struct Streak
{
    Q_GADGET
    Q_PROPERTY(qint64 weeks MEMBER weeks)
    Q_PROPERTY(qint64 best MEMBER best)
    Q_PROPERTY(QVariant group READ qmlGroup)
    Q_PROPERTY(bool thisWeek MEMBER thisWeek)
    Q_PROPERTY(QVariant weekEndsAt READ qmlWeekEndsAt)
public:
    // Weeks in a row with watching together, and the longest run so far.
    qint64 weeks = 0;
    qint64 best = 0;
    std::optional<GroupView> group;
    // This week already counts.
    bool thisWeek = false;
    std::optional<QDateTime> weekEndsAt; // UTC

    static Streak fromJson(const Json& object);

    // A running streak that this week has not kept yet, with less than 48
    // hours left (a week end already past counts as less).
    Q_INVOKABLE bool atRisk(const QDateTime& now) const;

    QVariant qmlGroup() const { return qmlOptional(group); }
    QVariant qmlWeekEndsAt() const { return qmlOptional(weekEndsAt); }
    bool operator==(const Streak&) const = default;
};

struct BadgeProgress
{
    Q_GADGET
    Q_PROPERTY(qint64 current MEMBER current)
    Q_PROPERTY(qint64 target MEMBER target)
    Q_PROPERTY(double fraction READ fraction)
public:
    qint64 current = 0;
    qint64 target = 0;

    static BadgeProgress fromJson(const Json& object);
    // current / target within 0..1; 0 without a target of at least 1.
    double fraction() const;
    bool operator==(const BadgeProgress&) const = default;
};

struct CoupleBadge
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(QString emoji MEMBER emoji)
    Q_PROPERTY(QVariant earnedAt READ qmlEarnedAt)
    Q_PROPERTY(QVariant progress READ qmlProgress)
    Q_PROPERTY(bool earned READ earned)
    Q_PROPERTY(double fraction READ fraction)
public:
    QString id;
    QString name;
    QString description;
    QString emoji = QStringLiteral("🏅");
    // Kept in the zone the server wrote it in, for showing as sent.
    std::optional<QDateTime> earnedAt;
    std::optional<BadgeProgress> progress;

    static CoupleBadge fromJson(const Json& object);

    bool earned() const { return earnedAt.has_value(); }
    // 1 once earned, else the progress fraction, 0 without progress.
    double fraction() const;

    QVariant qmlEarnedAt() const { return qmlOptional(earnedAt); }
    QVariant qmlProgress() const { return qmlOptional(progress); }
    bool operator==(const CoupleBadge&) const = default;
};

// The badges of GET /api/badges without those lacking an id: earned ones
// first, newest first, then the rest by how close they are.
QList<CoupleBadge> parseBadges(const Json& body);

enum class Mood { cozy, laugh, cry, scare, thrill, mind, short_, epic };
// A mood travels by its value name.
inline constexpr WireEnum<Mood, 8> moodWire{
    {{{Mood::cozy, "cozy"},
      {Mood::laugh, "laugh"},
      {Mood::cry, "cry"},
      {Mood::scare, "scare"},
      {Mood::thrill, "thrill"},
      {Mood::mind, "mind"},
      {Mood::short_, "short"},
      {Mood::epic, "epic"}}},
    Mood::cozy,
};
inline QString wireName(Mood m)
{
    return moodWire.wire(m);
}
// Every mood in the picker's order.
inline constexpr std::array<Mood, 8> allMoods{Mood::cozy,   Mood::laugh, Mood::cry,    Mood::scare,
                                              Mood::thrill, Mood::mind,  Mood::short_, Mood::epic};
// None for a name that is no mood.
std::optional<Mood> moodFromName(const QString& name);
QString moodLabel(Mood m);
QString moodEmoji(Mood m);
// Whether a card fits the mood; no mood fits everything.
bool moodMatches(std::optional<Mood> mood, const TitleCard& card);

struct Bedtime
{
    Q_GADGET
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(qint64 minutesLeft MEMBER minutesLeft)
public:
    User user;
    // 0 or less: bedtime has passed.
    qint64 minutesLeft = 0;

    static Bedtime fromJson(const Json& object);
    bool operator==(const Bedtime&) const = default;
};

struct TonightPick
{
    Q_GADGET
    Q_PROPERTY(ombla::models::TitleCard title MEMBER title)
    Q_PROPERTY(QString reason MEMBER reason)
    Q_PROPERTY(QList<qint64> readyFor MEMBER readyFor)
    Q_PROPERTY(bool fits MEMBER fits)
public:
    TitleCard title;
    QString reason;
    // Ids of the people the title is ready for.
    QList<qint64> readyFor;
    // It fits the time available.
    bool fits = true;

    static TonightPick fromJson(const Json& object);
    bool operator==(const TonightPick&) const = default;
};

struct Tonight
{
    Q_GADGET
    Q_PROPERTY(QList<ombla::models::Bedtime> bedtimes MEMBER bedtimes)
    Q_PROPERTY(QList<ombla::models::TonightPick> picks MEMBER picks)
public:
    QList<Bedtime> bedtimes;
    // Picks without a title id dropped, order kept.
    QList<TonightPick> picks;

    static Tonight fromJson(const Json& object);
    bool operator==(const Tonight&) const = default;
};

// The tonight sheet's line about the soonest bedtime of anybody but the
// user, or none when nobody else has one.
std::optional<QString> bedtimeLine(const Tonight& tonight, qint64 myUserId);

struct CatchupPerson
{
    Q_GADGET
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(QVariant last READ qmlLast)
public:
    User user;
    // The last episode watched; none: not started.
    std::optional<EpisodeLite> last;

    static CatchupPerson fromJson(const Json& object);
    QVariant qmlLast() const { return qmlOptional(last); }
    bool operator==(const CatchupPerson&) const = default;
};

struct CatchupItem
{
    Q_GADGET
    Q_PROPERTY(ombla::models::TitleCard title MEMBER title)
    Q_PROPERTY(QList<ombla::models::CatchupPerson> people MEMBER people)
    Q_PROPERTY(QVariant behind READ qmlBehind)
    Q_PROPERTY(qint64 gap MEMBER gap)
    Q_PROPERTY(QVariant togetherNext READ qmlTogetherNext)
public:
    TitleCard title;
    QList<CatchupPerson> people;
    std::optional<qint64> behind;
    qint64 gap = 0;
    // The next episode to watch together.
    std::optional<EpisodeLite> togetherNext;

    static CatchupItem fromJson(const Json& object);
    QVariant qmlBehind() const { return qmlOptional(behind); }
    QVariant qmlTogetherNext() const { return qmlOptional(togetherNext); }
    bool operator==(const CatchupItem&) const = default;
};

// The shows of GET /api/catchup without those lacking a title id, in the
// server's order.
QList<CatchupItem> parseCatchup(const Json& body);
// Where everybody else stands, then where the user stands, joined by " · ".
QString catchupLine(const CatchupItem& item, qint64 myUserId);

} // namespace ombla::models
