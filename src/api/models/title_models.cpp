/*
 * Builds the values of a title page from JSON, from the outside in: TitleDetail reads its card
 * from the page object itself, then its lists and optional parts, and seasons, episodes and files
 * read their own nested records the same way. Each reader wraps its object in Fields and turns a
 * value it cannot get into a fixed default or an absent optional. primaryFile and allEpisodes then
 * work on the parsed lists alone and change nothing.
 */
#include "api/models/title_models.h"

namespace ombla::models {

using reading::Fields;

VideoInfo VideoInfo::fromJson(const Json& object)
{
    const Fields f(object);
    VideoInfo v;
    v.codec = f.text("codec").value_or(QString());
    v.width = f.whole("width").value_or(0);
    v.height = f.whole("height").value_or(0);
    return v;
}

AudioStream AudioStream::fromJson(const Json& object)
{
    const Fields f(object);
    AudioStream a;
    a.language = f.nonEmptyText("language");
    // Stereo is assumed when no count is given, the same value as the member's default.
    a.channels = f.whole("channels").value_or(2);
    a.title = f.nonEmptyText("title");
    a.isDefault = f.flag("default");
    return a;
}

EmbeddedSubtitle EmbeddedSubtitle::fromJson(const Json& object)
{
    const Fields f(object);
    EmbeddedSubtitle s;
    s.language = f.nonEmptyText("language");
    s.title = f.nonEmptyText("title");
    s.isDefault = f.flag("default");
    return s;
}

Subtitle Subtitle::fromJson(const Json& object)
{
    const Fields f(object);
    Subtitle s;
    s.id = f.whole("id").value_or(0);
    s.mediaFileId = f.whole("media_file_id").value_or(0);
    // "und" is the ISO 639-2 code for an undetermined language, so this field always has a value,
    // unlike the optional language of the embedded streams.
    s.language = f.text("language").value_or(QStringLiteral("und"));
    s.label = f.text("label").value_or(QString());
    s.format = f.text("format").value_or(QStringLiteral("srt"));
    s.forced = f.flag("forced");
    s.sdh = f.flag("sdh");
    s.source = f.text("source").value_or(QStringLiteral("sidecar"));
    s.url = f.text("url").value_or(QString());
    return s;
}

MediaFile MediaFile::fromJson(const Json& object)
{
    const Fields f(object);
    MediaFile m;
    m.id = f.whole("id").value_or(0);
    m.titleId = f.whole("title_id").value_or(0);
    // Left without a fallback, so a file that belongs to no episode is not mistaken for one with
    // episode id 0.
    m.episodeId = f.whole("episode_id");
    m.fileName = f.text("file_name").value_or(QStringLiteral("video.mkv"));
    m.size = f.whole("size").value_or(0);
    m.etag = f.text("etag").value_or(QString());
    m.durationS = f.real("duration_s");
    m.qualityLabel = f.text("quality_label").value_or(QString());
    // Stays absent when there is no video record; primaryFile then counts the file's height as 0.
    m.video = f.record<VideoInfo>("video");
    m.audio = f.records<AudioStream>("audio");
    m.embeddedSubtitles = f.records<EmbeddedSubtitle>("embedded_subtitles");
    m.subtitles = f.records<Subtitle>("subtitles");
    return m;
}

EpisodeLite EpisodeLite::fromJson(const Json& object)
{
    const Fields f(object);
    EpisodeLite e;
    e.id = f.whole("id").value_or(0);
    e.seasonNumber = f.whole("season_number").value_or(0);
    e.episodeNumber = f.whole("episode_number").value_or(0);
    e.name = f.text("name").value_or(QString());
    e.still = f.nonEmptyText("still");
    return e;
}

QString EpisodeLite::code() const
{
    // rightJustified pads but does not cut by default, so season 1, episode 112 gives S01E112.
    const auto pad = [](qint64 n) { return QString::number(n).rightJustified(2, u'0'); };
    return u'S' + pad(seasonNumber) + u'E' + pad(episodeNumber);
}

Episode Episode::fromJson(const Json& object)
{
    const Fields f(object);
    Episode e;
    // The keys of the short form lie in the same object as the episode's own, so that object is
    // read twice. The cast assigns only the EpisodeLite part of e and leaves the fields that
    // Episode adds alone.
    static_cast<EpisodeLite&>(e) = EpisodeLite::fromJson(object);
    e.overview = f.text("overview").value_or(QString());
    e.runtimeMin = f.whole("runtime_min");
    e.file = f.record<MediaFile>("file");
    e.watch = f.record<WatchState>("watch");
    return e;
}

Season Season::fromJson(const Json& object)
{
    const Fields f(object);
    Season s;
    s.id = f.whole("id").value_or(0);
    s.seasonNumber = f.whole("season_number").value_or(0);
    s.name = f.text("name").value_or(QString());
    s.overview = f.text("overview").value_or(QString());
    s.poster = f.nonEmptyText("poster");
    s.episodes = f.records<Episode>("episodes");
    return s;
}

Review Review::fromJson(const Json& object)
{
    const Fields f(object);
    Review r;
    // A review without an author gets a name that can be shown, so users of this value need no
    // check for a missing one.
    r.author = f.text("author").value_or(QStringLiteral("Anonymous"));
    r.rating = f.real("rating");
    r.content = f.text("content").value_or(QString());
    r.createdAt = f.dateTime("created_at");
    return r;
}

CastMember CastMember::fromJson(const Json& object)
{
    const Fields f(object);
    CastMember c;
    c.name = f.text("name").value_or(QString());
    c.character = f.text("character").value_or(QString());
    c.profile = f.nonEmptyText("profile");
    return c;
}

NextUp NextUp::fromJson(const Json& object)
{
    const Fields f(object);
    NextUp n;
    // Read directly and not as an optional, so a NextUp always holds an episode. Whether there is
    // a next one at all is decided a level up, by the optional nextUp of TitleDetail.
    n.episode = EpisodeLite::fromJson(f["episode"]);
    n.mediaFileId = f.whole("media_file_id").value_or(0);
    // Without a stored position the episode starts from the beginning.
    n.positionS = f.real("position_s").value_or(0);
    return n;
}

TitleDetail TitleDetail::fromJson(const Json& object)
{
    const Fields f(object);
    TitleDetail d;
    // The card's keys sit beside the page's own, not in a nested object, so the card is read from
    // the whole page.
    d.card = TitleCard::fromJson(f.json());
    d.originalName = f.nonEmptyText("original_name");
    d.tagline = f.nonEmptyText("tagline");
    d.voteCount = f.whole("vote_count");
    d.trailerYoutubeKey = f.nonEmptyText("trailer_youtube_key");
    d.cast = f.records<CastMember>("cast");
    d.directors = f.texts("directors");
    d.reviews = f.records<Review>("reviews");
    d.files = f.records<MediaFile>("files");
    d.seasons = f.records<Season>("seasons");
    d.similar = f.records<TitleCard>("similar");
    d.watch = f.record<WatchState>("watch");
    d.nextUp = f.record<NextUp>("next_up");
    // People with id 0 are left out, the same rule usersFromJson applies to the shared list. The
    // other lists of the page are taken over without such a check.
    for (const auto& user : f.records<User>("watchlist")) {
        if (user.id != 0)
            d.watchlist.push_back(user);
    }
    // Keeps the full object, including keys that have no field here.
    d.raw = f.json();
    return d;
}

std::optional<MediaFile> TitleDetail::primaryFile() const
{
    // Strictly taller only, so the earlier file wins among equals.
    const MediaFile* best = nullptr;
    // Starts at 0, so a file without video facts can never replace an earlier one.
    qint64 bestHeight = 0;
    for (const auto& file : files) {
        const qint64 h = file.video ? file.video->height : 0;
        // The test for no best yet lets the first file in even at height 0, so a page with files
        // always yields one. Heights 720, 2160, 2160 pick the second file; two files without video
        // facts pick the first.
        if (!best || h > bestHeight) {
            // The pointer leads into files, which stays unchanged during the loop; the caller gets
            // a copy, not this pointer.
            best = &file;
            bestHeight = h;
        }
    }
    if (!best)
        return std::nullopt;
    return *best;
}

QList<Episode> TitleDetail::allEpisodes() const
{
    // Seasons are joined in the order they were received, without sorting by number. A season
    // without episodes adds nothing.
    QList<Episode> out;
    for (const auto& season : seasons)
        out.append(season.episodes);
    return out;
}

} // namespace ombla::models

#include "moc_title_models.cpp"
