#pragma once

#include "core/json.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>
#include <vector>

// One download of the download engine and the description of its media file
// that survives without the server. The engine is the only writer of a job;
// everything else reads copies.
namespace ombla {

// In declaration order; the wire name of each value is its own name.
enum class DownloadStatus { queued, downloading, paused, waiting, failed, completed, canceled };

QString wireName(DownloadStatus status);
// The status of that wire name; anything else, and nothing, is queued.
DownloadStatus parseDownloadStatus(const std::optional<QString>& wire);

// A point in time in UTC, to the microsecond: the job list keeps the
// microseconds a clock gave, so a time read back equals the one written.
using UtcTime = std::chrono::sys_time<std::chrono::microseconds>;

// The scheduler's wall clock.
UtcTime utcNow();
// "2026-01-01T10:00:00.000Z", with six fraction digits when the
// microseconds are not zero.
QString utcTimeText(UtcTime time);
// ISO 8601 with or without fraction and zone (a time without zone is local
// time); none when the text is no such time.
std::optional<UtcTime> parseUtcTime(const QString& text);

// A subtitle of the file that can be fetched as a side-car file.
struct SubtitleSnapshot
{
    qint64 id = 0;
    QString language = QStringLiteral("und");
    QString label;
    // Also the side-car file's extension.
    QString format = QStringLiteral("srt");
    bool forced = false;
    bool sdh = false;
    QString url;

    Json toJson() const;
    // Every key may be missing; none when a value has the wrong type.
    static std::optional<SubtitleSnapshot> fromJson(const Json& value);
    bool operator==(const SubtitleSnapshot&) const = default;
};

// What a download keeps about its media file and title: written into the
// job list and into the metadata file beside the finished file, and read
// back to show the title while the server cannot be reached.
struct FileSnapshot
{
    qint64 mediaFileId = 0;
    qint64 titleId = 0;
    std::optional<qint64> episodeId;
    QString fileName;
    // File size in bytes; 0 until the size is learnt.
    qint64 size = 0;
    QString etag;
    // "movie" or "show".
    QString kind = QStringLiteral("movie");
    QString titleName;
    std::optional<int> year;
    std::optional<int> seasonNumber;
    std::optional<int> episodeNumber;
    std::optional<QString> episodeName;
    std::optional<QString> poster;
    std::optional<QString> backdrop;
    std::optional<QString> logo;
    std::optional<QString> still;
    std::optional<double> durationS;
    std::optional<QString> qualityLabel;
    std::vector<SubtitleSnapshot> subtitles;
    // Entered the library through an import.
    bool imported = false;
    // The file on disk is a local version rather than the server's own file.
    bool localVersion = false;

    // A show file with a season (season 0 included).
    bool isEpisode() const;
    // S01E02; "" for anything but an episode.
    QString episodeCode() const;
    // "Show · S01E02 · Pilot", or the title name alone.
    QString displayName() const;
    // The same file at the server's current tag and size.
    FileSnapshot copyWith(const QString& newEtag, qint64 newSize) const;

    Json toJson() const;
    // `media_file_id` must be a number and `file_name` a text; none when
    // they are not, or when any value has the wrong type.
    static std::optional<FileSnapshot> fromJson(const Json& value);
    bool operator==(const FileSnapshot&) const = default;
};

struct DownloadJob
{
    // A random version 4 UUID.
    QString id;
    FileSnapshot file;
    // Absolute path of the finished file.
    QString destPath;
    DownloadStatus status = DownloadStatus::queued;
    UtcTime createdAt{};
    // Lowest first.
    qint64 queuePos = 0;
    int retries = 0;
    // The last user-facing error sentence.
    std::optional<QString> lastError;
    // auth, disk_full, no_space or not_found.
    std::optional<QString> errorCode;
    std::optional<UtcTime> completedAt;
    std::optional<UtcTime> startedAt;
    // Feeds a stream; new partial files use the small chunk size.
    bool progressive = false;
    // The origin of the server the job was queued for; none for a job of
    // whichever server is current (every job written before origins were
    // kept). A queued job must never fetch the same file id from another
    // server, which would be another film under this one's name.
    std::optional<QString> serverOrigin;
    // Bytes of the file already on disk; kept in memory only.
    qint64 bytesDone = 0;
    // Bytes per second; 0 unless downloading. Kept in memory only.
    double speed = 0;

    // bytesDone of the size, within 0..1; 0 while the size is below 1.
    double progress() const;
    // Whole seconds left while downloading at 1 byte/s or more, else none.
    std::optional<qint64> etaS() const;
    // The partial file and its chunk-state file.
    QString partPath() const;
    QString statePath() const;

    Json toJson() const;
    // `id` and `dest_path` must be texts and `file` an object; none when
    // they are not or any other value has the wrong type. Times that do not
    // parse count as missing; a missing creation time is now.
    static std::optional<DownloadJob> fromJson(const Json& value);
    // The row that describes the job to the server.
    Json toReport() const;

    bool operator==(const DownloadJob&) const = default;
};

} // namespace ombla
