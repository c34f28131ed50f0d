#pragma once

// The home page (hero titles and rows) and the coming-up schedule with the
// movie dates already planned for its entries.

#include "api/models/title_models.h"

namespace ombla::models {

struct ContinueItem
{
    Q_GADGET
    Q_PROPERTY(ombla::models::TitleCard title MEMBER title)
    Q_PROPERTY(QVariant episode READ qmlEpisode)
    Q_PROPERTY(qint64 mediaFileId MEMBER mediaFileId)
    Q_PROPERTY(double positionS MEMBER positionS)
    Q_PROPERTY(double durationS MEMBER durationS)
    Q_PROPERTY(double progress READ progress)
public:
    TitleCard title;
    std::optional<EpisodeLite> episode;
    qint64 mediaFileId = 0;
    double positionS = 0;
    double durationS = 0;

    static ContinueItem fromJson(const Json& object);
    // As WatchState::progress: within 0..1, 0 without a duration.
    double progress() const;
    QVariant qmlEpisode() const { return qmlOptional(episode); }
    bool operator==(const ContinueItem&) const = default;
};

// A movie date already planned for a schedule entry.
struct SchedulePlan
{
    Q_GADGET
    Q_PROPERTY(qint64 dateId MEMBER dateId)
    Q_PROPERTY(QDateTime startsAt MEMBER startsAt)
    Q_PROPERTY(QList<ombla::models::User> with MEMBER with)
public:
    qint64 dateId = 0;
    QDateTime startsAt; // UTC; the moment of reading when the server gave none
    QList<User> with;

    static SchedulePlan fromJson(const Json& object);
    bool operator==(const SchedulePlan&) const = default;
};

struct ScheduleEntry
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QDateTime date MEMBER date)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString note MEMBER note)
    Q_PROPERTY(QVariant title READ qmlTitle)
    Q_PROPERTY(QVariant episode READ qmlEpisode)
    Q_PROPERTY(QVariant poster READ qmlPoster)
    Q_PROPERTY(QVariant backdrop READ qmlBackdrop)
    Q_PROPERTY(bool autoQueue MEMBER autoQueue)
    Q_PROPERTY(QList<qint64> mediaFileIds MEMBER mediaFileIds)
    Q_PROPERTY(QVariant movieDateId READ qmlMovieDateId)
    Q_PROPERTY(QVariant dateStatus READ qmlDateStatus)
    Q_PROPERTY(QVariant tmdbId READ qmlTmdbId)
    Q_PROPERTY(QList<ombla::models::SchedulePlan> plans MEMBER plans)
    Q_PROPERTY(bool plannable READ plannable)
public:
    qint64 id = 0;
    // "release" or "movie_date".
    QString kind = QStringLiteral("release");
    QDateTime date; // UTC; the moment of reading when the server gave none
    QString displayName;
    QString note;
    std::optional<TitleCard> title;
    std::optional<EpisodeLite> episode;
    std::optional<QString> poster;
    std::optional<QString> backdrop;
    bool autoQueue = false;
    QList<qint64> mediaFileIds;
    std::optional<qint64> movieDateId;
    std::optional<QString> dateStatus;
    // A title the server does not have yet.
    std::optional<qint64> tmdbId;
    QList<SchedulePlan> plans;

    static ScheduleEntry fromJson(const Json& object);
    // A movie date can be planned for releases of a known title.
    bool plannable() const;

    QVariant qmlTitle() const { return qmlOptional(title); }
    QVariant qmlEpisode() const { return qmlOptional(episode); }
    QVariant qmlPoster() const { return qmlOptional(poster); }
    QVariant qmlBackdrop() const { return qmlOptional(backdrop); }
    QVariant qmlMovieDateId() const { return qmlOptional(movieDateId); }
    QVariant qmlDateStatus() const { return qmlOptional(dateStatus); }
    QVariant qmlTmdbId() const { return qmlOptional(tmdbId); }
    bool operator==(const ScheduleEntry&) const = default;
};

struct HomeRow
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QVariant kind READ qmlKind)
    Q_PROPERTY(QVariant note READ qmlNote)
    Q_PROPERTY(QList<ombla::models::TitleCard> titles MEMBER titles)
    Q_PROPERTY(QList<ombla::models::ContinueItem> continueItems MEMBER continueItems)
    Q_PROPERTY(QList<ombla::models::ScheduleEntry> scheduleEntries MEMBER scheduleEntries)
    Q_PROPERTY(bool isEmpty READ isEmpty)
public:
    QString id;
    QString title;
    // What the items are: "titles", "continue" or "schedule".
    QString type = QStringLiteral("titles");
    std::optional<QString> kind;
    std::optional<QString> note;
    QList<TitleCard> titles;
    QList<ContinueItem> continueItems;
    QList<ScheduleEntry> scheduleEntries;

    static HomeRow fromJson(const Json& object);
    bool isEmpty() const
    {
        return titles.isEmpty() && continueItems.isEmpty() && scheduleEntries.isEmpty();
    }
    QVariant qmlKind() const { return qmlOptional(kind); }
    QVariant qmlNote() const { return qmlOptional(note); }
    bool operator==(const HomeRow&) const = default;
};

struct HomeData
{
    Q_GADGET
    Q_PROPERTY(QList<ombla::models::TitleDetail> hero MEMBER hero)
    Q_PROPERTY(QList<ombla::models::HomeRow> rows MEMBER rows)
public:
    QList<TitleDetail> hero;
    // Empty rows are dropped on reading.
    QList<HomeRow> rows;

    static HomeData fromJson(const Json& object);
    // The first row with this id ("continue", "new").
    std::optional<HomeRow> row(const QString& id) const;
    bool operator==(const HomeData&) const = default;
};

} // namespace ombla::models
