/*
 * Value types for catalog lists, filled from JSON and readable from QML where they are gadgets.
 * Paged is the generic container: it reads its items as records of the given type, such as title
 * cards, and adds the paging numbers and the source the caller names. Absence is kept apart from
 * zero or empty text by std::optional, which the qml getters pass through qmlOptional.
 */
#pragma once

// The smallest catalog records: the title card every list shows, its critic
// scores, one page of cards, a genre and an entry of the A-Z index.

#include "api/models/model_reading.h"

#include <QObject>

namespace ombla::models {

// Each score is optional by itself, so a title rated by one source only still has a record. The
// getters let QML read each one separately.
struct CriticScores
{
    Q_GADGET
    Q_PROPERTY(QVariant imdbRating READ qmlImdbRating)
    Q_PROPERTY(QVariant imdbVotes READ qmlImdbVotes)
    Q_PROPERTY(QVariant rottenTomatoes READ qmlRottenTomatoes)
    Q_PROPERTY(QVariant metacritic READ qmlMetacritic)
public:
    std::optional<double> imdbRating;
    std::optional<qint64> imdbVotes;
    std::optional<qint64> rottenTomatoes;
    std::optional<qint64> metacritic;

    // None unless the value is an object carrying at least one score (votes
    // alone are not a score).
    static std::optional<CriticScores> fromJson(const Json& value);

    QVariant qmlImdbRating() const { return qmlOptional(imdbRating); }
    QVariant qmlImdbVotes() const { return qmlOptional(imdbVotes); }
    QVariant qmlRottenTomatoes() const { return qmlOptional(rottenTomatoes); }
    QVariant qmlMetacritic() const { return qmlOptional(metacritic); }
    bool operator==(const CriticScores&) const = default;
};

struct TitleCard
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariant year READ qmlYear)
    Q_PROPERTY(QVariant poster READ qmlPoster)
    Q_PROPERTY(QVariant backdrop READ qmlBackdrop)
    Q_PROPERTY(QVariant logo READ qmlLogo)
    Q_PROPERTY(QVariant rating READ qmlRating)
    Q_PROPERTY(QVariant contentRating READ qmlContentRating)
    Q_PROPERTY(QStringList genres MEMBER genres)
    Q_PROPERTY(QVariant runtimeMin READ qmlRuntimeMin)
    Q_PROPERTY(QString overview MEMBER overview)
    Q_PROPERTY(QVariant seasonCount READ qmlSeasonCount)
    Q_PROPERTY(QVariant addedAt READ qmlAddedAt)
    Q_PROPERTY(QVariant progress READ qmlProgress)
    Q_PROPERTY(QVariant criticScores READ qmlCriticScores)
    Q_PROPERTY(QString availability MEMBER availability)
    Q_PROPERTY(bool isShow READ isShow)
    Q_PROPERTY(bool unavailableOnServer READ unavailableOnServer)
public:
    // 0 also stands for an id that could not be read, because fromJson falls back to it.
    qint64 id = 0;
    QString kind = QStringLiteral("movie");
    QString name;
    std::optional<qint64> year;
    std::optional<QString> poster;
    std::optional<QString> backdrop;
    std::optional<QString> logo;
    std::optional<double> rating;
    std::optional<QString> contentRating;
    QStringList genres;
    std::optional<qint64> runtimeMin;
    QString overview;
    std::optional<qint64> seasonCount;
    std::optional<QDateTime> addedAt;
    std::optional<double> progress;
    std::optional<CriticScores> criticScores;
    // fromJson uses the same text when the key is missing, so unavailableOnServer() is true only
    // if the server says so explicitly.
    QString availability = QStringLiteral("available");
    // The object as received: offline pages are rebuilt from it and other
    // features read keys the card does not model.
    Json raw = Json::object();

    static TitleCard fromJson(const Json& object);

    // Exact comparison, so "movie", the default, and any unknown kind all count as not a show.
    bool isShow() const { return kind == u"show"; }
    bool unavailableOnServer() const { return availability == u"unavailable_on_server"; }

    QVariant qmlYear() const { return qmlOptional(year); }
    QVariant qmlPoster() const { return qmlOptional(poster); }
    QVariant qmlBackdrop() const { return qmlOptional(backdrop); }
    QVariant qmlLogo() const { return qmlOptional(logo); }
    QVariant qmlRating() const { return qmlOptional(rating); }
    QVariant qmlContentRating() const { return qmlOptional(contentRating); }
    QVariant qmlRuntimeMin() const { return qmlOptional(runtimeMin); }
    QVariant qmlSeasonCount() const { return qmlOptional(seasonCount); }
    QVariant qmlAddedAt() const { return qmlOptional(addedAt); }
    QVariant qmlProgress() const { return qmlOptional(progress); }
    // Wraps the whole record, so QML has to deal with missing scores as a group before it reads a
    // single one.
    QVariant qmlCriticScores() const { return qmlOptional(criticScores); }
    // Includes raw, so two cards whose modelled fields agree are still unequal when a key the card
    // does not model differs.
    bool operator==(const TitleCard&) const = default;
};

// Where a page came from; only identity matters.
enum class PageSource { server, snapshot, saved };

// One page of a longer list.
template <typename T> struct Paged
{
    // The struct has no Q_GADGET because moc does not support class templates. QML therefore can't
    // read these fields as properties of a page.
    QList<T> items;
    qint64 total = 0;
    qint64 page = 1;
    qint64 pageSize = 50;
    PageSource source = PageSource::server;

    // The source is a parameter because the JSON is not consulted for it: the same object may have
    // come from the server or from a stored copy, and only the caller knows which.
    static Paged fromJson(const Json& object, PageSource source)
    {
        const reading::Fields f(object);
        Paged out;
        out.items = f.records<T>("items");
        // Not derived from the items: a page with 20 items but no "total" reports 0, so don't use
        // the total to tell whether items is empty.
        out.total = f.whole("total").value_or(0);
        out.page = f.whole("page").value_or(1);
        // The fallbacks 1 and 50 match the member defaults above; change both places together.
        out.pageSize = f.whole("page_size").value_or(50);
        out.source = source;
        return out;
    }
    bool operator==(const Paged&) const = default;
};

// Only a name and no parser of its own, so it can't be filled through a fromJson like its
// neighbours.
struct Genre
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
public:
    QString name;
    bool operator==(const Genre&) const = default;
};

struct LetterIndex
{
    Q_GADGET
    Q_PROPERTY(QString letter MEMBER letter)
    Q_PROPERTY(qint64 index MEMBER index)
    Q_PROPERTY(qint64 count MEMBER count)
public:
    // The same mark fromJson uses when an entry carries no printable letter.
    QString letter = QStringLiteral("#");
    qint64 index = 0;
    qint64 count = 0;

    static LetterIndex fromJson(const Json& object);
    bool operator==(const LetterIndex&) const = default;
};

} // namespace ombla::models
