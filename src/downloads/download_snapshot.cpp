/*
 * Turns a title's details and one of its media files into a self-contained snapshot that a
 * download job can keep. The episode comes from the caller or is looked up by file and episode id,
 * and everything needed for showing and fetching the download later is copied out of the models.
 */
#include "downloads/download_actions.h"

namespace ombla {

std::optional<models::Episode> findEpisodeForFile(const models::TitleDetail& detail,
                                                  qint64 mediaFileId,
                                                  std::optional<qint64> episodeId)
{
    // Seasons and episodes are searched in list order, and the first one that matches either by
    // file or by id is taken. An episode without a file can still match by its id.
    for (const models::Season& season : detail.seasons) {
        for (const models::Episode& episode : season.episodes) {
            if (episode.file && episode.file->id == mediaFileId)
                return episode;
            if (episodeId && episode.id == *episodeId)
                return episode;
        }
    }
    return std::nullopt;
}

FileSnapshot snapshotFor(const models::TitleDetail& detail, const models::MediaFile& file,
                         std::optional<models::Episode> episode)
{
    if (!episode)
        episode = findEpisodeForFile(detail, file.id, file.episodeId);
    const models::TitleCard& card = detail.card;
    FileSnapshot s;
    s.mediaFileId = file.id;
    s.titleId = card.id;
    // When no episode is found the id named by the file itself is kept, so the link survives
    // although season, episode number and name stay unset.
    s.episodeId = episode ? std::optional<qint64>(episode->id) : file.episodeId;
    s.fileName = file.fileName;
    s.size = file.size;
    s.etag = file.etag;
    s.kind = card.kind;
    s.titleName = card.name;
    if (card.year)
        s.year = int(*card.year);
    if (episode) {
        s.seasonNumber = int(episode->seasonNumber);
        s.episodeNumber = int(episode->episodeNumber);
        s.episodeName = episode->name;
        s.still = episode->still;
    }
    s.poster = card.poster;
    s.backdrop = card.backdrop;
    s.logo = card.logo;
    s.durationS = file.durationS;
    s.qualityLabel = file.qualityLabel;
    // Subtitles are copied in the file's own order, their URLs included.
    for (const models::Subtitle& sub : file.subtitles) {
        SubtitleSnapshot t;
        t.id = sub.id;
        t.language = sub.language;
        t.label = sub.label;
        t.format = sub.format;
        t.forced = sub.forced;
        t.sdh = sub.sdh;
        t.url = sub.url;
        s.subtitles.push_back(std::move(t));
    }
    s.imported = false;
    s.localVersion = false;
    return s;
}

} // namespace ombla
