/*
 * Works out the texts, choices and measures of a title page from its detail, the downloads and the
 * watch state. The free functions are the rules and take plain models. The TitleRules methods
 * convert QML variants, call them and return values, maps or words that script can read, with an
 * invalid variant or an empty string for "nothing". The main file feeds the next-episode line, and
 * the column counts feed the card widths, so a change to one of these rules reaches the other.
 * Nothing is stored between calls.
 */
#include "ui/catalog/title_rules.h"

#include "core/format.h"
#include "downloads/download_status.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

// Keeps the first occurrence of each text and the order of the list: English, German, English
// becomes "English, German".
QString joinUnique(const QStringList& texts)
{
    QStringList kept;
    for (const QString& text : texts) {
        if (!kept.contains(text))
            kept.append(text);
    }
    return kept.join(QStringLiteral(", "));
}

// The exact type check tells "no watch state" from a real one; value() alone would turn an empty
// variant into a default WatchState.
std::optional<models::WatchState> watchOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<models::WatchState>())
        return value.value<models::WatchState>();
    return std::nullopt;
}

// These words are what script compares against, so renaming one also means changing the QML that
// reads it. The switch has no default, which lets the compiler warn when a new control lacks a
// word.
QString enumWord(EpisodeControl control)
{
    switch (control) {
    case EpisodeControl::unavailable:
        return QStringLiteral("unavailable");
    case EpisodeControl::download:
        return QStringLiteral("download");
    case EpisodeControl::pause:
        return QStringLiteral("pause");
    case EpisodeControl::resume:
        return QStringLiteral("resume");
    case EpisodeControl::retry:
        return QStringLiteral("retry");
    case EpisodeControl::play:
        return QStringLiteral("play");
    }
    return {};
}

} // namespace

// Picks the file the page's main button acts on. For a show it is the next-up episode's file, or
// without a next-up the first episode in list order that has a file. For a movie a downloaded file
// comes before the primary one.
std::optional<TitleMainFile> titleMainFile(const models::TitleDetail& detail,
                                           const DownloadsState& downloads)
{
    if (detail.isShow()) {
        for (const models::Season& season : detail.seasons) {
            for (const models::Episode& episode : season.episodes) {
                if (!episode.file)
                    continue;
                // With a next-up set, other episodes are passed over even when they have files, so
                // a next-up whose file is in no season gives no main file at all.
                if (detail.nextUp && episode.file->id != detail.nextUp->mediaFileId)
                    continue;
                return TitleMainFile{*episode.file, episode};
            }
        }
        return std::nullopt;
    }
    QSet<qint64> done;
    for (const DownloadJob& job : downloads.completed())
        done.insert(job.file.mediaFileId);
    // Walks the title's own files, not the jobs, so with several downloaded versions the detail's
    // order decides which one is taken.
    for (const models::MediaFile& file : detail.files) {
        if (done.contains(file.id))
            return TitleMainFile{file, std::nullopt};
    }
    if (auto primary = detail.primaryFile())
        return TitleMainFile{*primary, std::nullopt};
    return std::nullopt;
}

bool titleAnyDownloaded(qint64 titleId, const DownloadsState& downloads)
{
    const auto done = downloads.completed();
    return std::any_of(done.begin(), done.end(),
                       [titleId](const DownloadJob& job) { return job.file.titleId == titleId; });
}

// The user's choice comes first, then the next-up's season, then the first season numbered above
// 0, then the first in the list. Seasons 0, 1, 2 with no choice and no next-up give index 1. A
// number that matches no season gives 0, and -1 means there are no seasons.
int titleSeasonIndex(const models::TitleDetail& detail, std::optional<qint64> chosen)
{
    const auto& seasons = detail.seasons;
    if (seasons.isEmpty())
        return -1;
    qint64 number = seasons.first().seasonNumber;
    if (chosen) {
        number = *chosen;
    } else if (detail.nextUp) {
        number = detail.nextUp->episode.seasonNumber;
    } else {
        const auto above = std::find_if(seasons.begin(), seasons.end(),
                                        [](const models::Season& s) { return s.seasonNumber > 0; });
        if (above != seasons.end())
            number = above->seasonNumber;
    }
    for (int i = 0; i < seasons.size(); ++i) {
        if (seasons[i].seasonNumber == number)
            return i;
    }
    return 0;
}

bool titlePageWide(double windowWidth)
{
    return windowWidth >= 600;
}

// Narrow pages get a 16:9 height plus 68, so a width of 400 gives 293. Wide ones take half the
// width, limited by 78% of the height: 1200 by 800 gives 600, 1600 by 800 gives 624, and 700 by
// 800 is raised from 350 to 420. std::clamp would not do, as its result is undefined when the
// lower bound exceeds the upper.
double titleHeroHeight(double windowWidth, double windowHeight)
{
    if (!titlePageWide(windowWidth))
        return 0.5625 * windowWidth + 68;
    // The bounds cross on a window shorter than about 538 px, which the
    // minimum window size rules out; the lower bound wins there.
    return std::max(420.0, std::min(0.5 * windowWidth, 0.78 * windowHeight));
}

bool titleOverviewSideBySide(double windowWidth)
{
    return windowWidth >= 1250;
}

std::optional<QString> titleNextEpisodeLine(const models::TitleDetail& detail,
                                            const std::optional<TitleMainFile>& main)
{
    if (!detail.isShow() || !main || !main->episode)
        return std::nullopt;
    // A next-up at position 0 has not been started, so it reads "Up next" rather than "Continue".
    const bool started = detail.nextUp && detail.nextUp->positionS > 0;
    // One arg() call with all three texts fills the places in a single pass, so a "%1" inside an
    // episode's name is left as it is.
    return QStringLiteral("%1: %2 · %3")
        .arg(started ? QStringLiteral("Continue") : QStringLiteral("Up next"),
             main->episode->code(), main->episode->name);
}

qint64 titleRemainingSeconds(double durationS, const std::optional<models::WatchState>& watch)
{
    // A position that cannot be resumed counts as the start: 5400 seconds with a resumable
    // position of 1800 leave 3600, otherwise the full 5400.
    const double position = watch && watch->resumable() ? watch->positionS : 0;
    // std::llround rounds halves away from zero.
    return std::llround(durationS - position);
}

QString titleStartNowLabel(const std::optional<models::WatchState>& watch)
{
    return watch && watch->resumable() ? QStringLiteral("Resume now and it ends at")
                                       : QStringLiteral("Start now and it ends at");
}

QString titleServerNote(bool anyDownloaded)
{
    return anyDownloaded
               ? QStringLiteral("Not available on the server right now. Your download still plays.")
               : QStringLiteral("Not available on the server right now");
}

QString seasonDisplayName(const models::Season& season)
{
    return season.name.isEmpty() ? QStringLiteral("Season %1").arg(season.seasonNumber)
                                 : season.name;
}

// The count covers all listed episodes, with or without a file.
QString seasonMenuText(const models::Season& season)
{
    return QStringLiteral("%1  (%2 Episodes)")
        .arg(seasonDisplayName(season))
        .arg(season.episodes.size());
}

bool seasonHasFiles(const models::Season& season)
{
    return std::any_of(season.episodes.begin(), season.episodes.end(),
                       [](const models::Episode& e) { return e.file.has_value(); });
}

QString downloadSeasonMessage(int queued, const models::Season& season)
{
    if (queued <= 0)
        return QStringLiteral("All episodes are already downloaded or queued.");
    // The number goes in first and the two texts together after it, so nothing in a season's name
    // is taken for a placeholder. One queued episode reads "Queued 1 episode of Season 2."
    return QStringLiteral("Queued %1 %2 of %3.")
        .arg(queued)
        .arg(queued == 1 ? QStringLiteral("episode") : QStringLiteral("episodes"),
             seasonDisplayName(season));
}

// The order of the checks matters. A missing file wins over whatever job there is, and a canceled
// job counts as none, so the episode can be downloaded again. Past these two checks the job is
// known to exist and can be dereferenced.
EpisodeAction episodeAction(bool hasFile, const std::optional<DownloadJob>& job,
                            const std::optional<models::WatchState>& watch)
{
    if (!hasFile)
        return {EpisodeControl::unavailable, QStringLiteral("Not in the library yet")};
    if (!job || job->status == DownloadStatus::canceled)
        return {EpisodeControl::download, QStringLiteral("Download episode")};
    switch (job->status) {
    case DownloadStatus::completed:
        if (watch && watch->resumable())
            return {EpisodeControl::play,
                    QStringLiteral("Resume from %1").arg(formatSeconds(watch->positionS))};
        return {EpisodeControl::play, QStringLiteral("Play")};
    case DownloadStatus::paused:
        return {EpisodeControl::resume, QStringLiteral("Resume download")};
    case DownloadStatus::failed:
        return {EpisodeControl::retry, QStringLiteral("Retry download")};
    // Takes the statuses not named above, waiting among them; while waiting, the control is marked
    // indeterminate.
    default:
        return {EpisodeControl::pause, statusLabel(*job) + QStringLiteral(", click to pause"),
                job->status == DownloadStatus::waiting};
    }
}

// Progress up to and including 1% gives no bar. Above that a completed episode gets a full one, so
// stopping at 0.95 still draws 1.0 once it counts as completed.
std::optional<double> episodeWatchBar(const std::optional<models::WatchState>& watch)
{
    if (!watch || watch->progress() <= 0.01)
        return std::nullopt;
    return watch->completed ? 1.0 : watch->progress();
}

QString episodeTitle(const models::Episode& episode)
{
    return episode.name.isEmpty() ? QStringLiteral("Episode %1").arg(episode.episodeNumber)
                                  : episode.name;
}

QString fileQualityText(const models::MediaFile& file)
{
    QStringList parts;
    if (!file.qualityLabel.isEmpty())
        parts.append(file.qualityLabel);
    if (file.video) {
        // trimmed() removes the space left at the end when the codec is empty, so the part reads
        // "1920×1080".
        parts.append(QStringLiteral("%1×%2 %3")
                         .arg(file.video->width)
                         .arg(file.video->height)
                         .arg(file.video->codec.toUpper())
                         .trimmed());
    }
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> fileLengthText(const models::MediaFile& file)
{
    if (!file.durationS)
        return std::nullopt;
    // Seconds become whole minutes, rounded to the nearest: 5430 seconds are 90.5 minutes and
    // count as 91.
    return formatRuntime(static_cast<int>(std::llround(*file.durationS / 60)));
}

QString fileAudioText(const models::MediaFile& file)
{
    if (file.audio.isEmpty())
        return QStringLiteral("None");
    QStringList texts;
    for (const models::AudioStream& stream : file.audio) {
        QString text = languageName(stream.language);
        // Exactly 8 channels read 7.1 and other counts from 6 up read 5.1; fewer get no suffix.
        // The suffix is part of the text compared for duplicates, so "English 5.1" and "English"
        // both stay while two equal tracks become one.
        if (stream.channels == 8)
            text += QStringLiteral(" 7.1");
        else if (stream.channels >= 6)
            text += QStringLiteral(" 5.1");
        texts.append(text);
    }
    return joinUnique(texts);
}

QString fileSubtitlesText(const models::MediaFile& file)
{
    QStringList texts;
    for (const models::EmbeddedSubtitle& sub : file.embeddedSubtitles)
        texts.append(languageName(sub.language));
    // A subtitle's own label goes before its language name. Embedded ones were added first, and a
    // text found in both groups is shown once, at its embedded place.
    for (const models::Subtitle& sub : file.subtitles)
        texts.append(sub.label.isEmpty() ? languageName(sub.language) : sub.label);
    if (texts.isEmpty())
        return QStringLiteral("None (find online in the player)");
    return joinUnique(texts);
}

bool reviewCollapsible(const QString& content)
{
    return content.size() > 280;
}

int reviewColumns(double width)
{
    if (width > 1300)
        return 3;
    return width > 850 ? 2 : 1;
}

// Takes 180 off the width and 16 for each gap between columns, then shares the rest: 1000 gives 2
// columns of (1000 - 180 - 16) / 2 = 402, and 1400 gives 3 of 396.
double reviewCardWidth(double width)
{
    const int c = reviewColumns(width);
    return (width - 180 - 16.0 * (c - 1)) / c;
}

double ratingFraction(double score)
{
    return std::clamp(score / 10, 0.0, 1.0);
}

// Both limits belong to the better colour: a score of 7 is 0.7 and gets the first, 5 gets the
// second, 4.9 the last.
QColor ratingColor(double score)
{
    const double f = ratingFraction(score);
    if (f >= 0.7)
        return QColor::fromRgba(0xFF6FF0D2);
    if (f >= 0.5)
        return QColor::fromRgba(0xFFF5C518);
    return QColor::fromRgba(0xFFFF5A5F);
}

// One column for each full 190 px, held between 4 and 10: a width of 600 would fit 3 but gets 4,
// and 1000 gets 5.
int similarColumns(double width)
{
    return std::clamp(static_cast<int>(std::floor(width / 190)), 4, 10);
}

// The 12 px gaps lie between cards, one fewer than the columns: 1000 wide gives (1000 - 48) / 5 =
// 190.4.
double similarCardWidth(double width)
{
    const int c = similarColumns(width);
    return (width - 12.0 * (c - 1)) / c;
}

QString castInitials(const QString& name)
{
    const QStringList words = name.split(QLatin1Char(' '));
    QString initials;
    for (int i = 0; i < std::min<qsizetype>(2, words.size()); ++i) {
        // Splitting an empty name or one with doubled spaces yields empty words, on which front()
        // must not be called. The first two words count, so "One Two Three" gives "OT".
        if (!words[i].isEmpty())
            initials += words[i].front();
    }
    return initials;
}

QVariant TitleRules::mainFile(const QVariant& detail, const QVariant& downloads) const
{
    const auto main =
        titleMainFile(detail.value<models::TitleDetail>(), downloads.value<DownloadsState>());
    if (!main)
        return {};
    // The "episode" key is set for movies too, with an invalid variant, so script can test it
    // without first checking that the key exists.
    QVariantMap out{{"file", QVariant::fromValue(main->file)}, {"episode", QVariant()}};
    if (main->episode)
        out["episode"] = QVariant::fromValue(*main->episode);
    return out;
}

bool TitleRules::anyDownloaded(qint64 titleId, const QVariant& downloads) const
{
    return titleAnyDownloaded(titleId, downloads.value<DownloadsState>());
}

int TitleRules::seasonIndex(const QVariant& detail, const QVariant& chosen) const
{
    std::optional<qint64> number;
    // Null or undefined from script means no choice. Converted directly it would become 0, which
    // can be a real season number.
    if (chosen.isValid() && !chosen.isNull())
        number = chosen.toLongLong();
    return titleSeasonIndex(detail.value<models::TitleDetail>(), number);
}

QVariantMap TitleRules::layout(double windowWidth, double windowHeight) const
{
    return {{"wide", titlePageWide(windowWidth)},
            {"heroHeight", titleHeroHeight(windowWidth, windowHeight)},
            {"sideBySide", titleOverviewSideBySide(windowWidth)}};
}

QString TitleRules::nextEpisodeLine(const QVariant& detail, const QVariant& downloads) const
{
    const auto d = detail.value<models::TitleDetail>();
    return titleNextEpisodeLine(d, titleMainFile(d, downloads.value<DownloadsState>()))
        .value_or(QString());
}

double TitleRules::remainingSeconds(double durationS, const QVariant& watch) const
{
    return static_cast<double>(titleRemainingSeconds(durationS, watchOf(watch)));
}

QString TitleRules::startNowLabel(const QVariant& watch) const
{
    return titleStartNowLabel(watchOf(watch));
}

QString TitleRules::seasonMenuText(const QVariant& season) const
{
    return ombla::seasonMenuText(season.value<models::Season>());
}

bool TitleRules::seasonHasFiles(const QVariant& season) const
{
    return ombla::seasonHasFiles(season.value<models::Season>());
}

QString TitleRules::downloadSeasonMessage(int queued, const QVariant& season) const
{
    return ombla::downloadSeasonMessage(queued, season.value<models::Season>());
}

QVariantMap TitleRules::episodeAction(const QVariant& downloads, const QVariant& episode,
                                      const QVariant& watch) const
{
    const auto e = episode.value<models::Episode>();
    std::optional<DownloadJob> job;
    // The job is looked up by the file's id, so an episode without a file has none and ends as
    // "unavailable".
    if (e.file)
        job = downloads.value<DownloadsState>().forFile(e.file->id);
    const auto action = ombla::episodeAction(e.file.has_value(), job, watchOf(watch));
    return {{"control", enumWord(action.control)},
            {"tooltip", action.tooltip},
            {"indeterminate", action.indeterminate}};
}

QVariant TitleRules::watchBar(const QVariant& watch) const
{
    const auto bar = episodeWatchBar(watchOf(watch));
    return bar ? QVariant(*bar) : QVariant();
}

QString TitleRules::episodeTitle(const QVariant& episode) const
{
    return ombla::episodeTitle(episode.value<models::Episode>());
}

// Facts keep a fixed order and an empty value drops its row, label included. The cast is cut to
// the first four names, and the original title is added when it differs from the shown one.
QList<TitleFact> titleFacts(const models::TitleDetail& detail)
{
    QList<TitleFact> facts;
    auto add = [&](const QString& label, const QString& value) {
        if (!value.isEmpty())
            facts.append({label, value});
    };
    QStringList cast;
    for (const models::CastMember& member : detail.cast.mid(0, 4))
        cast.append(member.name);
    add(QStringLiteral("Cast"), cast.join(QStringLiteral(", ")));
    add(QStringLiteral("Genres"), detail.card.genres.join(QStringLiteral(", ")));
    add(detail.isShow() ? QStringLiteral("Created by") : QStringLiteral("Director"),
        detail.directors.join(QStringLiteral(", ")));
    if (detail.originalName && *detail.originalName != detail.card.name)
        add(QStringLiteral("Original title"), *detail.originalName);
    return facts;
}

QString voteCountText(qint64 count)
{
    return QLocale().toString(count) + QStringLiteral(" ratings");
}

// The day is the reader's local one: a review of May 1, 23:30 UTC is dated May 2 at UTC+2. The
// pattern fixes the order, while the month's name follows the default locale.
QString reviewDateText(const QDateTime& at)
{
    return QLocale().toString(at.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

QVariantList TitleRules::facts(const QVariant& detail) const
{
    QVariantList out;
    for (const TitleFact& f : titleFacts(detail.value<models::TitleDetail>()))
        out.append(QVariantMap{{"label", f.label}, {"value", f.value}});
    return out;
}

QString TitleRules::runtime(const QVariant& minutes) const
{
    // Without this check a missing runtime would convert to 0 and be shown as a length.
    if (!minutes.isValid() || minutes.isNull())
        return {};
    return formatRuntime(minutes.toInt());
}

QString TitleRules::downloadedLine(double bytes) const
{
    return QStringLiteral("Downloaded · ") + formatBytes(bytes);
}

QString TitleRules::reviewDate(const QVariant& at) const
{
    const QDateTime t = at.toDateTime();
    return t.isValid() ? reviewDateText(t) : QString();
}

// Quality, size, audio and subtitles are there for any file; the length needs a known duration and
// the maturity rating a non-empty text. The tiles come out between four and six, in the order they
// are appended.
QVariantList TitleRules::fileTiles(const QVariant& file, const QVariant& contentRating) const
{
    const auto f = file.value<models::MediaFile>();
    auto tile = [](const char* icon, const char* label, const QString& value) {
        return QVariantMap{{"icon", QString::fromLatin1(icon)},
                           {"label", QString::fromLatin1(label)},
                           {"value", value}};
    };
    QVariantList tiles{tile("hd", "Quality", fileQualityText(f)),
                       tile("storage", "Size", formatBytes(static_cast<double>(f.size)))};
    if (const auto length = fileLengthText(f))
        tiles.append(tile("schedule", "Length", *length));
    tiles.append(tile("volume_up", "Audio", fileAudioText(f)));
    tiles.append(tile("subtitles", "Subtitles", fileSubtitlesText(f)));
    if (contentRating.isValid() && !contentRating.isNull() && !contentRating.toString().isEmpty())
        tiles.append(tile("shield", "Maturity rating", contentRating.toString()));
    return tiles;
}

} // namespace ombla

#include "moc_title_rules.cpp"
