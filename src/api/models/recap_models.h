#pragma once

// One year's recap of what the signed-in user and the people around them
// watched, as the server computes it. Whole and real numbers here never
// stay absent: an unreadable value counts as 0.

#include "api/models/circle_models.h"

namespace ombla::models {

struct RecapGenre
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 minutes MEMBER minutes)
public:
    QString name;
    qint64 minutes = 0;

    static RecapGenre fromJson(const Json& object);
    bool operator==(const RecapGenre&) const = default;
};

// The day a person watched the most.
struct RecapDay
{
    Q_GADGET
    Q_PROPERTY(QDateTime date MEMBER date)
    Q_PROPERTY(QDate day MEMBER day)
    Q_PROPERTY(qint64 minutes MEMBER minutes)
public:
    QDateTime date;
    // The calendar day as the server wrote it, in the server's own zone:
    // `date` is the same instant in UTC and may fall on the next day.
    QDate day;
    qint64 minutes = 0;

    // None unless an object whose "date" is a date-time.
    static std::optional<RecapDay> fromJson(const Json& value);
    bool operator==(const RecapDay&) const = default;
};

// The first title watched together that year.
struct RecapFirst
{
    Q_GADGET
    Q_PROPERTY(ombla::models::TitleCard title MEMBER title)
    Q_PROPERTY(QVariant date READ qmlDate)
public:
    TitleCard title;
    std::optional<QDateTime> date;

    // None unless an object whose "title" is an object.
    static std::optional<RecapFirst> fromJson(const Json& value);
    QVariant qmlDate() const { return qmlOptional(date); }
    bool operator==(const RecapFirst&) const = default;
};

struct RecapTogether
{
    Q_GADGET
    Q_PROPERTY(qint64 sessions MEMBER sessions)
    Q_PROPERTY(qint64 minutes MEMBER minutes)
    Q_PROPERTY(QList<ombla::models::TitleCard> titles MEMBER titles)
    Q_PROPERTY(QVariant first READ qmlFirst)
public:
    qint64 sessions = 0;
    qint64 minutes = 0;
    QList<TitleCard> titles;
    std::optional<RecapFirst> first;

    static RecapTogether fromJson(const Json& object);
    QVariant qmlFirst() const { return qmlOptional(first); }
    bool operator==(const RecapTogether&) const = default;
};

// The moment of the year with the most reactions.
struct RecapMostReacted
{
    Q_GADGET
    Q_PROPERTY(ombla::models::TitleCard title MEMBER title)
    Q_PROPERTY(QVariant episode READ qmlEpisode)
    Q_PROPERTY(double positionS MEMBER positionS)
    Q_PROPERTY(qint64 count MEMBER count)
    Q_PROPERTY(QStringList emojis MEMBER emojis)
public:
    TitleCard title;
    std::optional<EpisodeLite> episode;
    double positionS = 0;
    qint64 count = 0;
    QStringList emojis;

    // None unless an object whose "title" is an object.
    static std::optional<RecapMostReacted> fromJson(const Json& value);
    QVariant qmlEpisode() const { return qmlOptional(episode); }
    bool operator==(const RecapMostReacted&) const = default;
};

struct RecapDownloads
{
    Q_GADGET
    Q_PROPERTY(qint64 count MEMBER count)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
public:
    qint64 count = 0;
    qint64 bytes = 0;

    static RecapDownloads fromJson(const Json& object);
    bool operator==(const RecapDownloads&) const = default;
};

struct RecapPerson
{
    Q_GADGET
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(qint64 minutesWatched MEMBER minutesWatched)
    Q_PROPERTY(qint64 titlesFinished MEMBER titlesFinished)
    Q_PROPERTY(qint64 episodesFinished MEMBER episodesFinished)
    Q_PROPERTY(QList<ombla::models::RecapGenre> topGenres MEMBER topGenres)
    Q_PROPERTY(QVariant topTitle READ qmlTopTitle)
    Q_PROPERTY(qint64 reactions MEMBER reactions)
    Q_PROPERTY(QVariant topEmoji READ qmlTopEmoji)
    Q_PROPERTY(QVariant longestDay READ qmlLongestDay)
public:
    User user;
    qint64 minutesWatched = 0;
    // Films finished.
    qint64 titlesFinished = 0;
    qint64 episodesFinished = 0;
    // Never a genre without a name.
    QList<RecapGenre> topGenres;
    std::optional<TitleCard> topTitle;
    qint64 reactions = 0;
    std::optional<QString> topEmoji;
    std::optional<RecapDay> longestDay;

    static RecapPerson fromJson(const Json& object);
    QVariant qmlTopTitle() const { return qmlOptional(topTitle); }
    QVariant qmlTopEmoji() const { return qmlOptional(topEmoji); }
    QVariant qmlLongestDay() const { return qmlOptional(longestDay); }
    bool operator==(const RecapPerson&) const = default;
};

struct Recap
{
    Q_GADGET
    Q_PROPERTY(qint64 year MEMBER year)
    Q_PROPERTY(QVariant group READ qmlGroup)
    Q_PROPERTY(QList<ombla::models::RecapPerson> people MEMBER people)
    Q_PROPERTY(ombla::models::RecapTogether together MEMBER together)
    Q_PROPERTY(QVariant mostReacted READ qmlMostReacted)
    Q_PROPERTY(QList<qint64> months MEMBER months)
    Q_PROPERTY(QList<ombla::models::TitleCard> sharedFavorites MEMBER sharedFavorites)
    Q_PROPERTY(ombla::models::RecapDownloads downloads MEMBER downloads)
    Q_PROPERTY(qint64 totalMinutes READ totalMinutes)
    Q_PROPERTY(qint64 totalReactions READ totalReactions)
    Q_PROPERTY(bool isEmpty READ isEmpty)
    Q_PROPERTY(QList<ombla::models::RecapGenre> combinedGenres READ combinedGenres)
public:
    qint64 year = 0;
    std::optional<GroupView> group;
    // Never a person with user id 0.
    QList<RecapPerson> people;
    RecapTogether together;
    std::optional<RecapMostReacted> mostReacted;
    // Minutes watched per calendar month, January first; always twelve.
    QList<qint64> months = QList<qint64>(12, 0);
    QList<TitleCard> sharedFavorites;
    RecapDownloads downloads;

    // year is the year asked for, used when the answer names none.
    static Recap fromJson(const Json& answer, qint64 year);

    qint64 totalMinutes() const;
    qint64 totalReactions() const;
    bool isEmpty() const;
    // Every person's genres added up by name, largest first, none at 0.
    QList<RecapGenre> combinedGenres() const;

    QVariant qmlGroup() const { return qmlOptional(group); }
    QVariant qmlMostReacted() const { return qmlOptional(mostReacted); }
    bool operator==(const Recap&) const = default;
};

// The years with a recap, newest first, each once, all after 1900.
QList<qint64> parseRecapYears(const Json& answer);

} // namespace ombla::models
