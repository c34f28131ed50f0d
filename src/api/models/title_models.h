/*
 * Declares the value types of a title page, from the page itself down to single streams, each
 * filled by its static fromJson and readable from QML through gadget properties. TitleDetail holds
 * its seasons, files and people by value, and a season holds its episodes and their files
 * likewise, so copying a page copies a self-contained tree. Fields that may be missing are
 * std::optional in C++ and reach QML as read-only QVariant properties through small getters. The
 * types compare member by member, and the small ones stand first because the larger ones hold them
 * by value.
 */
#pragma once

// A title page and what hangs off it: seasons, episodes, the playable media
// files with their streams and subtitles, reviews and cast.

#include "api/models/catalog_models.h"
#include "api/models/user_models.h"

namespace ombla::models {

// Facts about the picture of one media file. A width or height of 0 stands for unknown as well as
// for a literal zero.
struct VideoInfo
{
    // Q_GADGET gives a plain value type a meta-object without making it a QObject, so it can still
    // be copied. The macro leaves the access level private, which is why public has to be stated
    // again before the fields.
    Q_GADGET
    Q_PROPERTY(QString codec MEMBER codec)
    Q_PROPERTY(qint64 width MEMBER width)
    Q_PROPERTY(qint64 height MEMBER height)
public:
    QString codec;
    qint64 width = 0;
    // The only measure TitleDetail::primaryFile uses to choose between files.
    qint64 height = 0;

    static VideoInfo fromJson(const Json& object);
    bool operator==(const VideoInfo&) const = default;
};

// One sound track inside a media file.
struct AudioStream
{
    Q_GADGET
    Q_PROPERTY(QVariant language READ qmlLanguage)
    Q_PROPERTY(qint64 channels MEMBER channels)
    Q_PROPERTY(QVariant title READ qmlTitle)
    Q_PROPERTY(bool isDefault MEMBER isDefault)
public:
    // Absent both when the key is missing and when its text is empty, so code that finds a value
    // here can show it.
    std::optional<QString> language;
    qint64 channels = 2;
    std::optional<QString> title;
    // Filled from the JSON key "default", which cannot be a member name because it is a C++
    // keyword.
    bool isDefault = false;

    static AudioStream fromJson(const Json& object);
    // The property has the type QVariant, so the optional goes through qmlOptional and is not
    // exposed as it is. The other qml getters in these types do the same.
    QVariant qmlLanguage() const { return qmlOptional(language); }
    QVariant qmlTitle() const { return qmlOptional(title); }
    bool operator==(const AudioStream&) const = default;
};

// A subtitle track inside the media file itself. It has no id or url of its own, unlike Subtitle,
// which can be addressed separately.
struct EmbeddedSubtitle
{
    Q_GADGET
    Q_PROPERTY(QVariant language READ qmlLanguage)
    Q_PROPERTY(QVariant title READ qmlTitle)
    Q_PROPERTY(bool isDefault MEMBER isDefault)
public:
    std::optional<QString> language;
    std::optional<QString> title;
    bool isDefault = false;

    static EmbeddedSubtitle fromJson(const Json& object);
    QVariant qmlLanguage() const { return qmlOptional(language); }
    QVariant qmlTitle() const { return qmlOptional(title); }
    bool operator==(const EmbeddedSubtitle&) const = default;
};

// A subtitle file the server holds beside a media file.
struct Subtitle
{
    // Properties declared with MEMBER and no READ or WRITE can be both read and written through
    // the meta-object; those with only a READ getter cannot be written.
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(qint64 mediaFileId MEMBER mediaFileId)
    Q_PROPERTY(QString language MEMBER language)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString format MEMBER format)
    Q_PROPERTY(bool forced MEMBER forced)
    Q_PROPERTY(bool sdh MEMBER sdh)
    Q_PROPERTY(QString source MEMBER source)
    Q_PROPERTY(QString url MEMBER url)
public:
    qint64 id = 0;
    qint64 mediaFileId = 0;
    // This default and those of format and source are repeated in Subtitle::fromJson. Change them
    // in both places, or a default-built subtitle will differ from one read without these keys.
    QString language = QStringLiteral("und");
    QString label;
    QString format = QStringLiteral("srt");
    bool forced = false;
    bool sdh = false;
    QString source = QStringLiteral("sidecar");
    QString url;

    static Subtitle fromJson(const Json& object);
    bool operator==(const Subtitle&) const = default;
};

// One playable file of a film or an episode. It must come after the stream and subtitle types,
// because std::optional and the defaulted comparison need them complete.
struct MediaFile
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(qint64 titleId MEMBER titleId)
    Q_PROPERTY(QVariant episodeId READ qmlEpisodeId)
    Q_PROPERTY(QString fileName MEMBER fileName)
    Q_PROPERTY(qint64 size MEMBER size)
    Q_PROPERTY(QString etag MEMBER etag)
    Q_PROPERTY(QVariant durationS READ qmlDurationS)
    Q_PROPERTY(QString qualityLabel MEMBER qualityLabel)
    Q_PROPERTY(QVariant video READ qmlVideo)
    Q_PROPERTY(QList<ombla::models::AudioStream> audio MEMBER audio)
    Q_PROPERTY(QList<ombla::models::EmbeddedSubtitle> embeddedSubtitles MEMBER embeddedSubtitles)
    Q_PROPERTY(QList<ombla::models::Subtitle> subtitles MEMBER subtitles)
public:
    qint64 id = 0;
    qint64 titleId = 0;
    // Absent for a file that is tied to a title but to no episode.
    std::optional<qint64> episodeId;
    // Never left empty by default, so there is a name to show; MediaFile::fromJson repeats the
    // same fallback.
    QString fileName = QStringLiteral("video.mkv");
    qint64 size = 0;
    QString etag;
    // Absent when the length is not known, so that it is not confused with a length of 0.
    std::optional<double> durationS;
    QString qualityLabel;
    // Absent when no video facts came with the file, which ranks it at height 0 in primaryFile.
    std::optional<VideoInfo> video;
    QList<AudioStream> audio;
    QList<EmbeddedSubtitle> embeddedSubtitles;
    QList<Subtitle> subtitles;

    static MediaFile fromJson(const Json& object);
    QVariant qmlEpisodeId() const { return qmlOptional(episodeId); }
    QVariant qmlDurationS() const { return qmlOptional(durationS); }
    QVariant qmlVideo() const { return qmlOptional(video); }
    bool operator==(const MediaFile&) const = default;
};

// The short form of an episode (schedule entries, continue items, next-up).
struct EpisodeLite
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(qint64 seasonNumber MEMBER seasonNumber)
    Q_PROPERTY(qint64 episodeNumber MEMBER episodeNumber)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariant still READ qmlStill)
    Q_PROPERTY(QString code READ code)
public:
    qint64 id = 0;
    // A missing number is read as 0 too, so 0 here does not prove that the server sent it.
    // EpisodeLite::code prints it as S00.
    qint64 seasonNumber = 0;
    qint64 episodeNumber = 0;
    QString name;
    std::optional<QString> still;

    static EpisodeLite fromJson(const Json& object);
    // S01E05; numbers padded to two digits, longer ones kept whole.
    QString code() const;
    QVariant qmlStill() const { return qmlOptional(still); }
    bool operator==(const EpisodeLite&) const = default;
};

// The full episode on a season's list. It inherits the short form, so an Episode can be passed
// wherever an EpisodeLite is read, and QML sees the base's properties through the meta-object
// chain. It needs its own Q_GADGET to add the properties below.
struct Episode : EpisodeLite
{
    Q_GADGET
    Q_PROPERTY(QString overview MEMBER overview)
    Q_PROPERTY(QVariant runtimeMin READ qmlRuntimeMin)
    Q_PROPERTY(QVariant file READ qmlFile)
    Q_PROPERTY(QVariant watch READ qmlWatch)
public:
    QString overview;
    std::optional<qint64> runtimeMin;
    // Absent when the episode came without a media file, so check it before playing.
    std::optional<MediaFile> file;
    std::optional<WatchState> watch;

    static Episode fromJson(const Json& object);
    QVariant qmlRuntimeMin() const { return qmlOptional(runtimeMin); }
    QVariant qmlFile() const { return qmlOptional(file); }
    QVariant qmlWatch() const { return qmlOptional(watch); }
    // The defaulted comparison covers the EpisodeLite base as well as the fields added here.
    bool operator==(const Episode&) const = default;
};

// One season and its episodes, held by value in the order they were received.
struct Season
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(qint64 seasonNumber MEMBER seasonNumber)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString overview MEMBER overview)
    Q_PROPERTY(QVariant poster READ qmlPoster)
    Q_PROPERTY(QList<ombla::models::Episode> episodes MEMBER episodes)
public:
    qint64 id = 0;
    qint64 seasonNumber = 0;
    QString name;
    QString overview;
    std::optional<QString> poster;
    // TitleDetail::allEpisodes joins these lists across the seasons.
    QList<Episode> episodes;

    static Season fromJson(const Json& object);
    QVariant qmlPoster() const { return qmlOptional(poster); }
    bool operator==(const Season&) const = default;
};

struct Review
{
    Q_GADGET
    Q_PROPERTY(QString author MEMBER author)
    Q_PROPERTY(QVariant rating READ qmlRating)
    Q_PROPERTY(QString content MEMBER content)
    Q_PROPERTY(QVariant createdAt READ qmlCreatedAt)
public:
    // The same fallback as in Review::fromJson, so a default-built review also has an author to
    // show.
    QString author = QStringLiteral("Anonymous");
    // A review without a rating stays apart from one rated 0.
    std::optional<double> rating;
    QString content;
    std::optional<QDateTime> createdAt;

    static Review fromJson(const Json& object);
    QVariant qmlRating() const { return qmlOptional(rating); }
    QVariant qmlCreatedAt() const { return qmlOptional(createdAt); }
    bool operator==(const Review&) const = default;
};

// One person of the cast. A missing name or character is an empty string, while a missing or empty
// profile is an absent optional.
struct CastMember
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString character MEMBER character)
    Q_PROPERTY(QVariant profile READ qmlProfile)
public:
    QString name;
    QString character;
    std::optional<QString> profile;

    static CastMember fromJson(const Json& object);
    QVariant qmlProfile() const { return qmlOptional(profile); }
    bool operator==(const CastMember&) const = default;
};

// The next episode to watch, inside a title page.
struct NextUp
{
    Q_GADGET
    Q_PROPERTY(ombla::models::EpisodeLite episode MEMBER episode)
    Q_PROPERTY(qint64 mediaFileId MEMBER mediaFileId)
    Q_PROPERTY(double positionS MEMBER positionS)
public:
    // Always present; when there is nothing to watch next, the whole NextUp is absent from
    // TitleDetail.
    EpisodeLite episode;
    qint64 mediaFileId = 0;
    double positionS = 0;

    static NextUp fromJson(const Json& object);
    bool operator==(const NextUp&) const = default;
};

// One title page: every key of a card plus the page's own.
struct TitleDetail
{
    Q_GADGET
    Q_PROPERTY(ombla::models::TitleCard card MEMBER card)
    Q_PROPERTY(qint64 id READ id)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(bool isShow READ isShow)
    Q_PROPERTY(QVariant year READ qmlYear)
    Q_PROPERTY(QVariant originalName READ qmlOriginalName)
    Q_PROPERTY(QVariant tagline READ qmlTagline)
    Q_PROPERTY(QVariant voteCount READ qmlVoteCount)
    Q_PROPERTY(QVariant trailerYoutubeKey READ qmlTrailerYoutubeKey)
    Q_PROPERTY(QList<ombla::models::CastMember> cast MEMBER cast)
    Q_PROPERTY(QStringList directors MEMBER directors)
    Q_PROPERTY(QList<ombla::models::Review> reviews MEMBER reviews)
    Q_PROPERTY(QList<ombla::models::MediaFile> files MEMBER files)
    Q_PROPERTY(QList<ombla::models::Season> seasons MEMBER seasons)
    Q_PROPERTY(QList<ombla::models::TitleCard> similar MEMBER similar)
    Q_PROPERTY(QVariant watch READ qmlWatch)
    Q_PROPERTY(QVariant nextUp READ qmlNextUp)
    Q_PROPERTY(QList<ombla::models::User> watchlist MEMBER watchlist)
    Q_PROPERTY(QVariant primaryFile READ qmlPrimaryFile)
public:
    // Holds the id, name, year and kind that the getters below pass on, so there is no second copy
    // that could get out of step.
    TitleCard card;
    std::optional<QString> originalName;
    std::optional<QString> tagline;
    std::optional<qint64> voteCount;
    std::optional<QString> trailerYoutubeKey;
    QList<CastMember> cast;
    QStringList directors;
    QList<Review> reviews;
    QList<MediaFile> files;
    QList<Season> seasons;
    QList<TitleCard> similar;
    std::optional<WatchState> watch;
    std::optional<NextUp> nextUp;
    // People who put the title on the shared list.
    QList<User> watchlist;
    // Starts as an empty object and not as null. It takes part in the comparison, so two pages
    // that differ only in a key without a field here are unequal.
    Json raw = Json::object();

    static TitleDetail fromJson(const Json& object);

    qint64 id() const { return card.id; }
    QString name() const { return card.name; }
    bool isShow() const { return card.isShow(); }
    // The tallest video (no video facts = height 0), the earlier among equals.
    std::optional<MediaFile> primaryFile() const;
    // Builds a new list on each call. It is not exposed as a property, so QML reaches the episodes
    // through seasons.
    QList<Episode> allEpisodes() const;

    QVariant qmlYear() const { return qmlOptional(card.year); }
    QVariant qmlOriginalName() const { return qmlOptional(originalName); }
    QVariant qmlTagline() const { return qmlOptional(tagline); }
    QVariant qmlVoteCount() const { return qmlOptional(voteCount); }
    QVariant qmlTrailerYoutubeKey() const { return qmlOptional(trailerYoutubeKey); }
    QVariant qmlWatch() const { return qmlOptional(watch); }
    QVariant qmlNextUp() const { return qmlOptional(nextUp); }
    // The choice is made anew on each read, so it follows changes to files, at the cost of a pass
    // over the list and a copy of the file.
    QVariant qmlPrimaryFile() const { return qmlOptional(primaryFile()); }
    bool operator==(const TitleDetail&) const = default;
};

} // namespace ombla::models
