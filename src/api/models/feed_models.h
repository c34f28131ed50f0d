#pragma once

// The activity feed: what the people around the signed-in user did lately,
// with the one-line caption the home row shows.

#include "api/models/together_models.h"

namespace ombla::models {

struct FeedItem
{
    Q_GADGET
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(ombla::models::UserRef user MEMBER user)
    Q_PROPERTY(ombla::models::TitleCard title MEMBER title)
    Q_PROPERTY(QVariant episode READ qmlEpisode)
    Q_PROPERTY(QVariant stars READ qmlStars)
    Q_PROPERTY(qint64 episodes MEMBER episodes)
    Q_PROPERTY(QVariant startsAt READ qmlStartsAt)
    Q_PROPERTY(QString what READ what)
    Q_PROPERTY(QString caption READ caption)
public:
    // "rated", "finished", "listed" or "date".
    QString kind;
    UserRef user;
    TitleCard title;
    std::optional<EpisodeLite> episode;
    std::optional<double> stars;
    // Episodes finished at once.
    qint64 episodes = 0;
    // When a movie date starts.
    std::optional<QDateTime> startsAt;

    // None unless "kind" is text and "title" and "user" are objects. Throws
    // ModelReadError when a number under "extra" has another JSON type.
    static std::optional<FeedItem> tryParse(const Json& value);

    // "Rated it ★4.5", "Watched S2 E5", "Movie date with you · Fri 8:30 PM"...
    QString what() const;
    // "Ana · Finished it"; "Someone" stands in for a missing name.
    QString caption() const;

    QVariant qmlEpisode() const { return qmlOptional(episode); }
    QVariant qmlStars() const { return qmlOptional(stars); }
    QVariant qmlStartsAt() const { return qmlOptional(startsAt); }
    bool operator==(const FeedItem&) const = default;
};

// The items of a feed answer of the four known kinds, in order. Throws
// ModelReadError as tryParse does: the feed then shows its error.
QList<FeedItem> parseFeed(const Json& answer);

} // namespace ombla::models
