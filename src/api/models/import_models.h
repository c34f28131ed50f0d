#pragma once

// Matching local video files against the library: the file as the importer
// describes it to the server, and the server's answer for each file.

#include "api/models/title_models.h"

namespace ombla::models {

// Files per match request, at most.
inline constexpr int kMaxMatchFilesPerRequest = 200;

struct MatchFile
{
    // The file's full local path; the server echoes it in its result.
    QString key;
    // The last part of the path, extension included.
    QString name;
    qint64 size = 0;
    // Lower-case hex SHA-256 of the first and the last 4 MiB (of the whole
    // file when it is shorter).
    QString head;
    QString tail;

    // "key", "name", "size", "head", "tail" in this order.
    Json toJson() const;
    bool operator==(const MatchFile&) const = default;
};

// The library already has this very file.
struct ExactMatch
{
    Q_GADGET
    Q_PROPERTY(ombla::models::MediaFile mediaFile MEMBER mediaFile)
    Q_PROPERTY(ombla::models::TitleCard title MEMBER title)
    Q_PROPERTY(QVariant episode READ qmlEpisode)
public:
    MediaFile mediaFile;
    TitleCard title;
    std::optional<EpisodeLite> episode;

    // None unless the value is an object with "media_file" and "title" objects.
    static std::optional<ExactMatch> fromJson(const Json& value);
    QVariant qmlEpisode() const { return qmlOptional(episode); }
    bool operator==(const ExactMatch&) const = default;
};

// The server's best guess of the title (and episode) of a file it does not have.
struct GuessMatch
{
    Q_GADGET
    Q_PROPERTY(ombla::models::TitleCard title MEMBER title)
    Q_PROPERTY(QVariant episode READ qmlEpisode)
    Q_PROPERTY(QVariant mediaFileId READ qmlMediaFileId)
public:
    TitleCard title;
    std::optional<EpisodeLite> episode;
    std::optional<qint64> mediaFileId;

    // None unless the value is an object with a "title" object. Throws
    // ModelReadError when "media_file_id" or "confidence" holds anything
    // but a number or null.
    static std::optional<GuessMatch> fromJson(const Json& value);
    QVariant qmlEpisode() const { return qmlOptional(episode); }
    QVariant qmlMediaFileId() const { return qmlOptional(mediaFileId); }
    bool operator==(const GuessMatch&) const = default;
};

struct MatchResult
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QVariant exact READ qmlExact)
    Q_PROPERTY(QVariant guess READ qmlGuess)
public:
    QString key;
    std::optional<ExactMatch> exact;
    std::optional<GuessMatch> guess;

    static MatchResult fromJson(const Json& object);

    // An exact match wins over a guess.
    bool isExact() const { return exact.has_value(); }
    bool isGuess() const { return !exact && guess; }

    QVariant qmlExact() const { return qmlOptional(exact); }
    QVariant qmlGuess() const { return qmlOptional(guess); }
    bool operator==(const MatchResult&) const = default;
};

// The request body: {"files": [...]}.
Json matchRequestBody(const QList<MatchFile>& files);
// The results of the answer's "results"; throws ModelReadError as GuessMatch does.
QList<MatchResult> parseMatchResults(const Json& answer);

} // namespace ombla::models
