#pragma once

// The server's record of each shared evening the user took part in, read
// tolerantly from the yearly keepsake page, and the numbers a ticket stub
// prints: the night's running number in its year, the admit count and the
// seats, which come from a hash of the id so every device seats a night
// alike. Months, years and numbers follow the device's local time.

#include "api/models/catalog_models.h"
#include "api/models/title_models.h"
#include "api/models/together_models.h"
#include "registry/registry.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace ombla {
struct TheaterTheme;
}

namespace ombla::keepsakes {

enum class KeepsakeKind { movieNight, watchParty };

namespace keepsakeKind {
// "watch_party" is a watch party; anything else, a movie night.
KeepsakeKind parse(const Json& value);
} // namespace keepsakeKind

struct KeepsakeRating
{
    Q_GADGET
    Q_PROPERTY(models::UserRef user MEMBER user)
    Q_PROPERTY(double stars MEMBER stars)
public:
    models::UserRef user;
    double stars = 0;
    bool operator==(const KeepsakeRating&) const = default;
};

struct Keepsake
{
    Q_GADGET
    Q_PROPERTY(bool watchParty READ watchParty)
    Q_PROPERTY(QString kindLabel READ kindLabel)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(models::TitleCard title MEMBER title)
    Q_PROPERTY(QVariant episode READ qmlEpisode)
    Q_PROPERTY(QDateTime started MEMBER started)
    Q_PROPERTY(QList<models::UserRef> people MEMBER people)
    Q_PROPERTY(QList<KeepsakeRating> ratings MEMBER ratings)
    Q_PROPERTY(QVariant theme READ qmlTheme)
    Q_PROPERTY(QVariant circleName READ qmlCircleName)
    Q_PROPERTY(QString admit READ admit)
    Q_PROPERTY(QString seatRow READ seatRow)
    Q_PROPERTY(QString seats READ seats)
public:
    KeepsakeKind kind = KeepsakeKind::movieNight;
    QString id;
    models::TitleCard title;
    std::optional<models::EpisodeLite> episode;
    QDateTime started;
    QList<models::UserRef> people;
    QList<KeepsakeRating> ratings;
    std::optional<QString> theme;
    std::optional<QString> circleName;

    // None without a title object, a readable start or an id.
    static std::optional<Keepsake> fromJson(const Json& object);

    // "ADMIT ONE" to "ADMIT TEN", then "ADMIT 11" and on; nobody listed
    // counts as one.
    QString admit() const;
    // "ROW A" to "ROW L".
    QString seatRow() const;
    // "SEAT 12", "SEATS 12, 13, 14", "SEATS 12 TO 16".
    QString seats() const;
    // The theater theme the night ran with; none for none or an unknown one.
    const TheaterTheme* stubTheme() const;
    // 32-bit FNV-1a over the id's UTF-16 code units.
    quint32 _seatHash() const;

    bool watchParty() const { return kind == KeepsakeKind::watchParty; }
    // "Movie night" or "Watch party".
    QString kindLabel() const;
    QVariant qmlEpisode() const;
    QVariant qmlTheme() const { return models::qmlOptional(theme); }
    QVariant qmlCircleName() const { return models::qmlOptional(circleName); }
    bool operator==(const Keepsake&) const = default;

private:
    int _partySize() const;
};

struct KeepsakePage
{
    Q_GADGET
    Q_PROPERTY(QList<Keepsake> items MEMBER items)
    Q_PROPERTY(QList<qint64> years MEMBER years)
public:
    // Newest first.
    QList<Keepsake> items;
    // The years with keepsakes, newest first, each once.
    QList<qint64> years;

    // Never fails on content: odd entries, ratings and years are dropped.
    static KeepsakePage fromJson(const Json& object);
    // The night's running number in its local year: the oldest is 1; a
    // keepsake not on the page is 1 too.
    int numberOf(const Keepsake& keepsake) const;
    bool operator==(const KeepsakePage&) const = default;
};

struct KeepsakeMonth
{
    int year = 0;
    int month = 0;
    QList<Keepsake> items;
};

// One group per local calendar month, newest month first, each newest
// first.
QList<KeepsakeMonth> groupByMonth(QList<Keepsake> items);

// One year's page through the catalog cache, fetched again after a change
// of the sign-in token.
QCoro::Task<KeepsakePage> loadKeepsakes(reg::Ref ref, qint64 year);
extern const reg::AsyncFamily<KeepsakePage, qint64> keepsakesProvider;

} // namespace ombla::keepsakes
