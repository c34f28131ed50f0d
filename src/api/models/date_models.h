#pragma once

// Movie dates (one title) and movie nights (a line-up of titles) with their
// guests, as the date list, the TV rows and the live date events carry them.

#include "api/models/title_models.h"

#include <QObject>

namespace ombla::models {

enum class DateStatus { proposed, confirmed, declined, cancelled, started, done };
inline constexpr WireEnum<DateStatus, 6> dateStatusWire{
    {{{DateStatus::proposed, "proposed"},
      {DateStatus::confirmed, "confirmed"},
      {DateStatus::declined, "declined"},
      {DateStatus::cancelled, "cancelled"},
      {DateStatus::started, "started"},
      {DateStatus::done, "done"}}},
    DateStatus::proposed,
};
inline QString wireName(DateStatus s)
{
    return dateStatusWire.wire(s);
}

struct DateGuest
{
    Q_GADGET
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(QString response MEMBER response)
    Q_PROPERTY(bool downloaded MEMBER downloaded)
public:
    User user;
    // "pending" until the guest answers "yes" or "no".
    QString response = QStringLiteral("pending");
    bool downloaded = false;

    static DateGuest fromJson(const Json& object);
    bool operator==(const DateGuest&) const = default;
};

// The next title of a running night.
struct DateNextUp
{
    Q_GADGET
    Q_PROPERTY(qint64 itemId MEMBER itemId)
    Q_PROPERTY(QDateTime startsAt MEMBER startsAt)
public:
    qint64 itemId = 0;
    QDateTime startsAt; // UTC; the moment of reading when the server gave none

    static DateNextUp fromJson(const Json& object);
    bool operator==(const DateNextUp&) const = default;
};

struct DateWarning
{
    Q_GADGET
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(QString message MEMBER message)
public:
    User user;
    QString message;

    static DateWarning fromJson(const Json& object);
    bool operator==(const DateWarning&) const = default;
};

// A title of a line-up that the server does not have yet.
struct PendingTitle
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariant poster READ qmlPoster)
    Q_PROPERTY(QVariant seasonNumber READ qmlSeasonNumber)
    Q_PROPERTY(QVariant episodeNumber READ qmlEpisodeNumber)
public:
    QString name;
    std::optional<QString> poster;
    std::optional<qint64> seasonNumber;
    std::optional<qint64> episodeNumber;

    static PendingTitle fromJson(const Json& object);
    QVariant qmlPoster() const { return qmlOptional(poster); }
    QVariant qmlSeasonNumber() const { return qmlOptional(seasonNumber); }
    QVariant qmlEpisodeNumber() const { return qmlOptional(episodeNumber); }
    bool operator==(const PendingTitle&) const = default;
};

// One entry of a night's line-up.
struct DateItem
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QVariant title READ qmlTitle)
    Q_PROPERTY(QVariant episode READ qmlEpisode)
    Q_PROPERTY(QVariant pending READ qmlPending)
    Q_PROPERTY(qint64 runtimeS MEMBER runtimeS)
    Q_PROPERTY(qint64 breakMin MEMBER breakMin)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QDateTime startsAt MEMBER startsAt)
    Q_PROPERTY(QDateTime endsAt MEMBER endsAt)
    Q_PROPERTY(QVariant requestId READ qmlRequestId)
    Q_PROPERTY(QList<qint64> downloadedBy MEMBER downloadedBy)
    Q_PROPERTY(bool hasFile MEMBER hasFile)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QVariant poster READ qmlPoster)
public:
    qint64 id = 0;
    std::optional<TitleCard> title;
    std::optional<EpisodeLite> episode;
    std::optional<PendingTitle> pending;
    qint64 runtimeS = 0;
    // Minutes of break after this entry.
    qint64 breakMin = 10;
    // "upcoming", "playing", "done" or "skipped".
    QString status = QStringLiteral("upcoming");
    QDateTime startsAt; // UTC, the moment of reading when absent
    QDateTime endsAt;   // UTC, the moment of reading when absent
    // The media request behind a pending title.
    std::optional<qint64> requestId;
    QList<qint64> downloadedBy;
    bool hasFile = true;

    static DateItem fromJson(const Json& object);

    // The title's name, else the pending title's, else "Something"; with
    // the episode code, or the pending title's season and episode.
    QString name() const;
    std::optional<QString> poster() const;
    // The object that keeps this entry when the line-up is saved; the given
    // break replaces the entry's own.
    Json keep(std::optional<qint64> breakMinutes = std::nullopt) const;

    QVariant qmlTitle() const { return qmlOptional(title); }
    QVariant qmlEpisode() const { return qmlOptional(episode); }
    QVariant qmlPending() const { return qmlOptional(pending); }
    QVariant qmlRequestId() const { return qmlOptional(requestId); }
    QVariant qmlPoster() const { return qmlOptional(poster()); }
    bool operator==(const DateItem&) const = default;
};

struct MovieDate
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(ombla::models::TitleCard title MEMBER title)
    Q_PROPERTY(QVariant episode READ qmlEpisode)
    Q_PROPERTY(QDateTime startsAt MEMBER startsAt)
    Q_PROPERTY(ombla::models::User createdBy MEMBER createdBy)
    Q_PROPERTY(QString status READ statusWire)
    Q_PROPERTY(QList<ombla::models::DateGuest> guests MEMBER guests)
    Q_PROPERTY(QList<ombla::models::DateItem> items MEMBER items)
    Q_PROPERTY(QVariant endsAt READ qmlEndsAt)
    Q_PROPERTY(QVariant nextUp READ qmlNextUp)
    Q_PROPERTY(QList<ombla::models::DateWarning> warnings MEMBER warnings)
    Q_PROPERTY(bool isNight READ isNight)
    Q_PROPERTY(QList<ombla::models::User> people READ people)
public:
    qint64 id = 0;
    TitleCard title;
    std::optional<EpisodeLite> episode;
    QDateTime startsAt; // UTC, the moment of reading when absent
    User createdBy;
    DateStatus status = DateStatus::proposed;
    QList<DateGuest> guests;
    QList<DateItem> items;
    std::optional<QDateTime> endsAt;
    std::optional<DateNextUp> nextUp;
    QList<DateWarning> warnings;

    static MovieDate fromJson(const Json& object);

    // A night has a line-up of more than one title.
    bool isNight() const { return items.size() > 1; }
    std::optional<DateGuest> guest(qint64 userId) const;
    // Still proposed and this user's answer is pending; false for non-guests.
    bool awaits(qint64 userId) const;
    // The creator, then every guest who is not the creator, in guest order.
    QList<User> people() const;

    QString statusWire() const { return wireName(status); }
    QVariant qmlEpisode() const { return qmlOptional(episode); }
    QVariant qmlEndsAt() const { return qmlOptional(endsAt); }
    QVariant qmlNextUp() const { return qmlOptional(nextUp); }
    Q_INVOKABLE bool awaitsUser(qint64 userId) const { return awaits(userId); }
    bool operator==(const MovieDate&) const = default;
};

// The date the home page shows next: the earliest proposed or confirmed
// date that started less than three hours before `now` or starts later.
std::optional<MovieDate> nextMovieDate(const QList<MovieDate>& dates, const QDateTime& now);

} // namespace ombla::models
