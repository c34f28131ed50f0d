/*
 * Builds title pages that include downloaded files, working on the page's JSON and reading it into
 * a TitleDetail as the last step. withDownloads adds to an existing page the files it lacks;
 * localTitleDetail makes a page from the first job's snapshot, overlaid with the card and then the
 * cached page. Both select the title's jobs with _jobsOf and hand over to _withFiles, which merges
 * them by season and episode for a show and into a flat file list for anything else.
 */
#include "services/local_title_detail.h"

#include <QSet>

#include <algorithm>

namespace ombla {

namespace {

// Looks at the title id alone, not at the job's status, so the caller decides which jobs may
// appear on the page. Job order is kept.
std::vector<DownloadJob> _jobsOf(qint64 titleId, const std::vector<DownloadJob>& jobs)
{
    std::vector<DownloadJob> out;
    for (const DownloadJob& job : jobs) {
        if (job.file.titleId == titleId)
            out.push_back(job);
    }
    return out;
}

// A JSON number as a whole number; none for anything else.
std::optional<qint64> _whole(const Json& value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    // A number written as 7.0 still reads as 7, while 7.5 gives none.
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (d == double(qint64(d)))
            return qint64(d);
    }
    return std::nullopt;
}

// The sort key for seasons and episodes: a missing or non-numeric member counts as 0 instead of
// throwing, so such entries sort along with number 0.
double _number(const Json& object, const char* key)
{
    if (!object.is_object())
        return 0;
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0;
}

// A list member as a list. Pages come from the server, so a member that
// is not a list reads as an empty one, as the page model reads it; a
// download is then still added instead of the whole page failing.
Json _list(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? *it : Json::array();
}

template <typename T> Json _orNull(const std::optional<T>& value)
{
    if (!value)
        return nullptr;
    // Json does not take a QString directly, so text goes through std::string; other types are
    // stored as they are.
    if constexpr (std::is_same_v<T, QString>)
        return value->toStdString();
    else
        return *value;
}

// Writes a downloaded file under the same keys as a page's file entry, so both are read by the
// same page model. An absent quality label becomes empty text, while an absent episode id or
// duration becomes null.
Json _fileEntry(const FileSnapshot& f)
{
    Json subtitles = Json::array();
    for (const SubtitleSnapshot& s : f.subtitles) {
        subtitles.push_back(Json{{"id", s.id},
                                 {"language", s.language.toStdString()},
                                 {"label", s.label.toStdString()},
                                 {"format", s.format.toStdString()},
                                 {"forced", s.forced},
                                 {"sdh", s.sdh},
                                 {"url", s.url.toStdString()},
                                 {"media_file_id", f.mediaFileId}});
    }
    return Json{{"id", f.mediaFileId},
                {"title_id", f.titleId},
                {"episode_id", _orNull(f.episodeId)},
                {"file_name", f.fileName.toStdString()},
                {"size", f.size},
                {"etag", f.etag.toStdString()},
                {"duration_s", _orNull(f.durationS)},
                {"quality_label", f.qualityLabel.value_or(QString()).toStdString()},
                {"subtitles", subtitles}};
}

// Without an episode id the negated file id stands in: file 42 gives episode -42, which differs
// from file to file. Without a name, episode 3 is called "Episode 3".
Json _episodeEntry(const FileSnapshot& f)
{
    const QString name =
        f.episodeName ? *f.episodeName
                      : QStringLiteral("Episode ") +
                            (f.episodeNumber ? QString::number(*f.episodeNumber) : QString());
    return Json{{"id", f.episodeId ? *f.episodeId : -f.mediaFileId},
                {"season_number", f.seasonNumber.value_or(0)},
                {"episode_number", f.episodeNumber.value_or(0)},
                {"name", name.toStdString()},
                {"still", _orNull(f.still)},
                {"overview", ""},
                {"file", _fileEntry(f)}};
}

// An empty season for downloads whose season the page lacks. The id is negative and shifted by
// one, so that season 0 gets -1 rather than 0, and season 2 gets -3.
Json _seasonEntry(int number)
{
    const QString name =
        number == 0 ? QStringLiteral("Specials") : QStringLiteral("Season %1").arg(number);
    return Json{{"id", -(qint64(number) + 1)},
                {"season_number", number},
                {"name", name.toStdString()},
                {"overview", ""},
                {"episodes", Json::array()}};
}

// Whether a page's episode stands where the download's episode would:
// the same number in the same season (an absent number matches an absent
// or null one).
bool _sameEpisode(const Json& entry, const FileSnapshot& f, int season)
{
    if (!entry.is_object())
        return false;
    const auto number = entry.find("episode_number");
    if (f.episodeNumber) {
        // _whole gives none for a value such as the text "3", and none differs from every number,
        // so such an entry does not match.
        if (number == entry.end() || _whole(*number) != qint64(*f.episodeNumber))
            return false;
    } else if (number != entry.end() && !number->is_null()) {
        return false;
    }
    const auto seasonNumber = entry.find("season_number");
    return seasonNumber != entry.end() && _whole(*seasonNumber) == qint64(season);
}

// Works in passes: copy the usable seasons, collect the file ids already there, place each missing
// download, then sort and count. Sorting has to wait until the last download is placed, since new
// seasons and episodes are appended at the end.
Json _showWithFiles(Json seasonsIn, const std::vector<DownloadJob>& jobs)
{
    Json seasons = Json::array();
    for (const Json& season : seasonsIn) {
        if (!season.is_object())
            continue;
        Json copy = season;
        // Gives every kept season an episodes list, which at("episodes") and the appending below
        // rely on.
        copy["episodes"] = _list(season, "episodes");
        seasons.push_back(std::move(copy));
    }
    QSet<qint64> present;
    for (const Json& season : seasons) {
        for (const Json& ep : season.at("episodes")) {
            if (!ep.is_object())
                continue;
            const auto file = ep.find("file");
            if (file != ep.end() && file->is_object()) {
                if (const auto id = _whole(json::member(*file, "id")))
                    present.insert(*id);
            }
        }
    }
    for (const DownloadJob& job : jobs) {
        const FileSnapshot& f = job.file;
        if (present.contains(f.mediaFileId))
            continue;
        // A download without a season number goes to season 0, the specials.
        const int n = f.seasonNumber.value_or(0);
        auto season = std::find_if(seasons.begin(), seasons.end(), [n](const Json& s) {
            return _whole(json::member(s, "season_number")) == qint64(n);
        });
        if (season == seasons.end()) {
            seasons.push_back(_seasonEntry(n));
            // Appending may move the array's elements, so the iterator is taken anew.
            season = seasons.end() - 1;
        }
        Json& episodes = (*season)["episodes"];
        Json entry = _episodeEntry(f);
        const auto found = std::find_if(episodes.begin(), episodes.end(),
                                        [&](const Json& e) { return _sameEpisode(e, f, n); });
        if (found != episodes.end()) {
            // The page's own name, overview and still stay; the downloaded
            // file replaces whatever file the page had there.
            for (const auto& [key, value] : found->items())
                entry[key] = value;
            // Must follow the copying above, which has just brought over the page's own file if it
            // had one. The page's id also wins there: an entry made with -42 takes the page's 501.
            entry["file"] = _fileEntry(f);
            *found = std::move(entry);
        } else {
            episodes.push_back(std::move(entry));
        }
    }
    for (Json& season : seasons) {
        Json& episodes = season["episodes"];
        // The stable sort leaves episodes with equal or missing numbers in the order they had.
        std::stable_sort(episodes.begin(), episodes.end(), [](const Json& a, const Json& b) {
            return _number(a, "episode_number") < _number(b, "episode_number");
        });
        const std::size_t count = episodes.size();
        // Replaces the count that came with the page, so it matches the listed episodes with the
        // downloads included.
        season["episode_count"] = count;
    }
    // Specials come after every numbered season.
    const auto order = [](const Json& s) {
        // Season 0 gives (1, 0), season 1 gives (0, 1) and season 2 gives (0, 2), so the order
        // becomes 1, 2, 0. A season without a number sorts with the specials.
        const double n = _number(s, "season_number");
        return std::make_pair(n == 0 ? 1 : 0, n);
    };
    std::stable_sort(seasons.begin(), seasons.end(),
                     [&](const Json& a, const Json& b) { return order(a) < order(b); });
    return seasons;
}

// The page's files stay first and unchanged; downloads it lacks follow in job order. Unlike in a
// show, a download never replaces an entry here.
Json _filmWithFiles(const Json& filesIn, const std::vector<DownloadJob>& jobs)
{
    Json files = filesIn;
    QSet<qint64> present;
    for (const Json& file : files) {
        if (!file.is_object())
            continue;
        if (const auto id = _whole(json::member(file, "id")))
            present.insert(*id);
    }
    for (const DownloadJob& job : jobs) {
        if (!present.contains(job.file.mediaFileId))
            files.push_back(_fileEntry(job.file));
    }
    return files;
}

models::TitleDetail _withFiles(const Json& raw, const std::vector<DownloadJob>& jobs,
                               bool markUnavailable)
{
    Json map = raw.is_object() ? raw : Json::object();
    // Set after the caller has laid the card and cached page over the map, so it overrides an
    // availability they carried.
    if (markUnavailable)
        map["availability"] = "unavailable_on_server";
    const Json& kind = json::member(map, "kind");
    // Only the exact text "show" takes the season path; a missing or different kind is handled as
    // a film.
    const bool show = kind.is_string() && kind.get<std::string>() == "show";
    if (show)
        map["seasons"] = _showWithFiles(_list(map, "seasons"), jobs);
    else
        map["files"] = _filmWithFiles(_list(map, "files"), jobs);
    return models::TitleDetail::fromJson(map);
}

} // namespace

// Gives back the page untouched when it already has every downloaded file. With files 10 and 11 on
// the page, a job for 11 changes nothing, while a job for 12 has the page built again with 12
// added.
models::TitleDetail withDownloads(const models::TitleDetail& detail,
                                  const std::vector<DownloadJob>& jobs)
{
    const std::vector<DownloadJob> mine = _jobsOf(detail.card.id, jobs);
    if (mine.empty())
        return detail;
    QSet<qint64> onPage;
    for (const models::MediaFile& file : detail.files)
        onPage.insert(file.id);
    for (const models::Episode& ep : detail.allEpisodes()) {
        if (ep.file)
            onPage.insert(ep.file->id);
    }
    const bool allThere = std::all_of(mine.begin(), mine.end(), [&](const DownloadJob& job) {
        return onPage.contains(job.file.mediaFileId);
    });
    if (allThere)
        return detail;
    // Starts from the raw JSON so that the page's other members carry over, and leaves its
    // availability as it was.
    return _withFiles(detail.raw, mine, false);
}

// Gives none when the title has no jobs, so a card or cached page alone is not enough to make a
// page.
std::optional<models::TitleDetail>
localTitleDetail(qint64 titleId, const std::optional<models::TitleCard>& card,
                 const std::vector<DownloadJob>& jobs, bool markUnavailable,
                 const std::optional<models::TitleDetail>& cachedDetail)
{
    const std::vector<DownloadJob> mine = _jobsOf(titleId, jobs);
    if (mine.empty())
        return std::nullopt;
    // The list is not empty here, so front() is valid; the first job supplies the title's name,
    // year and pictures.
    const FileSnapshot& first = mine.front().file;
    Json map{{"id", titleId},
             {"kind", first.kind.toStdString()},
             {"name", first.titleName.toStdString()},
             {"year", _orNull(first.year)},
             {"poster", _orNull(first.poster)},
             {"backdrop", _orNull(first.backdrop)},
             {"logo", _orNull(first.logo)},
             {"genres", Json::array()},
             {"overview", ""},
             {"files", Json::array()},
             {"seasons", Json::array()}};
    // Overwrites key by key, nulls included, and leaves keys that raw lacks. If the card has a
    // name but no year, the card's name and the snapshot's year remain.
    const auto over = [&map](const Json& raw) {
        if (!raw.is_object())
            return;
        for (const auto& [key, value] : raw.items())
            map[key] = value;
    };
    if (card)
        over(card->raw);
    // Laid on last, so the cached page wins over the card. Its files and seasons replace the empty
    // lists before _withFiles adds the downloads.
    if (cachedDetail)
        over(cachedDetail->raw);
    return _withFiles(map, mine, markUnavailable);
}

} // namespace ombla
