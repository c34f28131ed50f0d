#pragma once

// The user's people as the people list shows them (presence, place and
// local time, weather, downloads) and the star ratings people gave a title
// outside watch-together sessions.

#include "api/models/user_models.h"

#include <QObject>

namespace ombla::models {

struct Weather
{
    Q_GADGET
    Q_PROPERTY(double tempC MEMBER tempC)
    Q_PROPERTY(qint64 code MEMBER code)
    Q_PROPERTY(bool isDay MEMBER isDay)
public:
    double tempC = 0;
    qint64 code = 0;
    bool isDay = true;

    // None unless the value is an object whose "temp_c" reads as a number.
    static std::optional<Weather> fromJson(const Json& value);
    bool operator==(const Weather&) const = default;
};

struct PersonDownloads
{
    Q_GADGET
    Q_PROPERTY(qint64 ready MEMBER ready)
    Q_PROPERTY(QList<qint64> titleIds MEMBER titleIds)
    Q_PROPERTY(QVariant activeTitleId READ qmlActiveTitleId)
    Q_PROPERTY(QVariant activeProgress READ qmlActiveProgress)
public:
    qint64 ready = 0;
    QList<qint64> titleIds;
    // Set only while something is downloading ("active" is an object).
    std::optional<qint64> activeTitleId;
    std::optional<double> activeProgress;

    // A value that is not an object gives the empty downloads.
    static PersonDownloads fromJson(const Json& value);
    QVariant qmlActiveTitleId() const { return qmlOptional(activeTitleId); }
    QVariant qmlActiveProgress() const { return qmlOptional(activeProgress); }
    bool operator==(const PersonDownloads&) const = default;
};

struct Person
{
    Q_GADGET
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(bool updateNeeded MEMBER updateNeeded)
    Q_PROPERTY(QString timezone MEMBER timezone)
    Q_PROPERTY(QVariant city READ qmlCity)
    Q_PROPERTY(bool online MEMBER online)
    Q_PROPERTY(QVariant weather READ qmlWeather)
    Q_PROPERTY(ombla::models::PersonDownloads downloads MEMBER downloads)
    Q_PROPERTY(bool placeShared MEMBER placeShared)
    Q_PROPERTY(QString name READ name)
public:
    User user;
    // The person's app is too old for some features.
    bool updateNeeded = false;
    // Empty while the person keeps their place to themselves, whatever the
    // answer carries; "UTC" when shared without a zone.
    QString timezone = QStringLiteral("UTC");
    std::optional<QString> city;
    bool online = false;
    std::optional<Weather> weather;
    PersonDownloads downloads;
    bool placeShared = true;

    static Person fromJson(const Json& object);
    QString name() const { return user.name(); }

    QVariant qmlCity() const { return qmlOptional(city); }
    QVariant qmlWeather() const { return qmlOptional(weather); }
    bool operator==(const Person&) const = default;
};

// The people of GET /api/people: entries whose user has no id dropped, the
// server's order kept.
QList<Person> parsePeople(const Json& body);

struct TitleRating
{
    Q_GADGET
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(double stars MEMBER stars)
    Q_PROPERTY(QVariant note READ qmlNote)
public:
    User user;
    // Half stars from 0.5 to 5.
    double stars = 0.5;
    std::optional<QString> note;

    // None unless the value is an object whose "stars" reads as a number.
    static std::optional<TitleRating> fromJson(const Json& value);
    QVariant qmlNote() const { return qmlOptional(note); }
    bool operator==(const TitleRating&) const = default;
};

struct OtherRating
{
    Q_GADGET
    Q_PROPERTY(ombla::models::User user MEMBER user)
    Q_PROPERTY(bool rated MEMBER rated)
    Q_PROPERTY(QVariant rating READ qmlRating)
public:
    User user;
    // Known to have rated, even while the stars are still hidden.
    bool rated = false;
    std::optional<TitleRating> rating;

    static OtherRating fromJson(const Json& object);
    QVariant qmlRating() const { return qmlOptional(rating); }
    bool operator==(const OtherRating&) const = default;
};

// The ratings of one title, from GET or PUT of its ratings.
struct RatingsView
{
    Q_GADGET
    Q_PROPERTY(QVariant mine READ qmlMine)
    Q_PROPERTY(QList<ombla::models::OtherRating> others MEMBER others)
    Q_PROPERTY(bool revealed MEMBER revealed)
public:
    std::optional<TitleRating> mine;
    QList<OtherRating> others;
    // The others' stars may be shown.
    bool revealed = false;

    static RatingsView fromJson(const Json& object);
    QVariant qmlMine() const { return qmlOptional(mine); }
    bool operator==(const RatingsView&) const = default;
};

// A star value snapped to the nearest half star (halves away from zero),
// within 0.5..5; the star picker and the value sent when rating use it.
double halfStars(double value);

} // namespace ombla::models
