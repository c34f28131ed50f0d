/*
 * Reads the activity feed from a JSON answer and words each item for display. parseFeed passes
 * each element to FeedItem::tryParse and keeps the items whose kind it knows; what() then picks
 * the sentence by kind, and caption() puts the user's name before it. An element of the wrong
 * shape is skipped, but a wrong type among the checked numbers throws and ends the whole read.
 */
#include "api/models/feed_models.h"

#include "core/format.h"

namespace ombla::models {

using reading::Fields;

namespace {

// The numbers under "extra" come from the server's own counters; any type
// but a number or null means the answer is not one we understand.
const Json& _strictNumber(const Fields& extra, std::string_view key)
{
    const Json& v = extra[key];
    if (!v.is_null() && !v.is_number())
        throw ModelReadError("type error: extra." + std::string(key) + " should be a number, got " +
                             v.type_name());
    return v;
}

// Keep this in step with what(): a kind missing here is dropped from the feed, and one missing
// there gets an empty sentence.
bool _knownKind(const QString& kind)
{
    return kind == u"rated" || kind == u"finished" || kind == u"listed" || kind == u"date";
}

} // namespace

std::optional<FeedItem> FeedItem::tryParse(const Json& value)
{
    const Fields f(value);
    if (!f["kind"].is_string() || !f["title"].is_object() || !f["user"].is_object())
        return std::nullopt;
    const Fields extra = f.fields("extra");
    const Json& stars = _strictNumber(extra, "stars");
    const Json& episodes = _strictNumber(extra, "episodes");
    // Called for its type check alone; the value is not kept.
    _strictNumber(extra, "date_id");

    FeedItem item;
    item.kind = f.text("kind").value_or(QString());
    item.user = UserRef::fromJson(f["user"]);
    item.title = TitleCard::fromJson(f["title"]);
    item.episode = f.record<EpisodeLite>("episode");
    if (stars.is_number())
        item.stars = json::toDouble(stars);
    if (episodes.is_number())
        item.episodes = json::toInt(episodes).value_or(0);
    item.startsAt = extra.dateTime("starts_at");
    return item;
}

QList<FeedItem> parseFeed(const Json& answer)
{
    QList<FeedItem> out;
    const Json& items = Fields(answer)["items"];
    if (!items.is_array())
        return out;
    for (const Json& e : items) {
        auto item = FeedItem::tryParse(e);
        // The kind is tested after parsing, so an item of unknown kind can still throw over a bad
        // number.
        if (item && _knownKind(item->kind))
            out.push_back(std::move(*item));
    }
    return out;
}

QString FeedItem::what() const
{
    if (kind == u"rated") {
        if (!stars)
            return QStringLiteral("Rated it");
        // One decimal, with a bare ".0" cut off: 4.5 stays "4.5" and 4.0 becomes "4".
        QString n = QString::number(*stars, 'f', 1);
        const qsizetype dot = n.indexOf(QStringLiteral(".0"));
        if (dot >= 0)
            n.remove(dot, 2);
        return QStringLiteral("Rated it ★") + n;
    }
    if (kind == u"finished") {
        // A count above one wins over a single episode, even when both are present.
        if (episodes > 1)
            return QStringLiteral("Watched %1 episodes").arg(episodes);
        if (!episode)
            return QStringLiteral("Finished it");
        return QStringLiteral("Watched S%1 E%2")
            .arg(episode->seasonNumber)
            .arg(episode->episodeNumber);
    }
    if (kind == u"listed")
        return QStringLiteral("Added it to their list");
    if (kind == u"date") {
        if (!startsAt)
            return QStringLiteral("Movie date with you");
        // The start is shown in the viewer's own time zone.
        return QStringLiteral("Movie date with you · ") +
               formatLocale().toString(startsAt->toLocalTime(), QStringLiteral("ddd h:mm AP"));
    }
    return {};
}

QString FeedItem::caption() const
{
    return user.name() + QStringLiteral(" · ") + what();
}

} // namespace ombla::models

#include "moc_feed_models.cpp"
