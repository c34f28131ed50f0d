#pragma once

// The decisions of the title page that do not need a view: which file the
// header acts on, which season the episodes list opens on, the page's
// layout breakpoints and the texts of its lines, rows and fact tiles.

#include "api/models/title_models.h"
#include "downloads/downloads_state.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

// The file the header acts on, with its episode for a series.
struct TitleMainFile
{
    models::MediaFile file;
    std::optional<models::Episode> episode;
    bool operator==(const TitleMainFile&) const = default;
};

// A series acts on the next-up file when it names one (none when no episode
// carries it), else on the first episode with a file; a film on a file it
// has downloaded, else on its tallest file. The download list is read once,
// when the page is built.
std::optional<TitleMainFile> titleMainFile(const models::TitleDetail& detail,
                                           const DownloadsState& downloads);

// Whether any finished download belongs to the title.
bool titleAnyDownloaded(qint64 titleId, const DownloadsState& downloads);

// The index in `seasons` of the season shown: the chosen number, else the
// next-up episode's season, else the first season above 0, else the first;
// a number no season has falls back to the first. -1 without seasons.
int titleSeasonIndex(const models::TitleDetail& detail, std::optional<qint64> chosen);

// Layout by the whole window's size.
bool titlePageWide(double windowWidth);
double titleHeroHeight(double windowWidth, double windowHeight);
bool titleOverviewSideBySide(double windowWidth);

// "Continue: S01E02 · Name" or "Up next: ..."; none for a film or a main
// file without an episode.
std::optional<QString> titleNextEpisodeLine(const models::TitleDetail& detail,
                                            const std::optional<TitleMainFile>& main);

// Whole seconds left to watch, rounded half away from zero; the position
// counts only when the state is resumable.
qint64 titleRemainingSeconds(double durationS, const std::optional<models::WatchState>& watch);
QString titleStartNowLabel(const std::optional<models::WatchState>& watch);

QString titleServerNote(bool anyDownloaded);

// The season as the menu and the snackbar name it.
QString seasonDisplayName(const models::Season& season);
// "<name>  (<n> Episodes)", the word kept plural for one.
QString seasonMenuText(const models::Season& season);
bool seasonHasFiles(const models::Season& season);
QString downloadSeasonMessage(int queued, const models::Season& season);

// What an episode row's action button is, from its file, job and watch
// state.
enum class EpisodeControl { unavailable, download, pause, resume, retry, play };
struct EpisodeAction
{
    EpisodeControl control = EpisodeControl::unavailable;
    QString tooltip;
    // The ring turns without a value while the job waits.
    bool indeterminate = false;
    bool operator==(const EpisodeAction&) const = default;
};
EpisodeAction episodeAction(bool hasFile, const std::optional<DownloadJob>& job,
                            const std::optional<models::WatchState>& watch);
// The bar under a still: none up to 1 % watched, full when completed.
std::optional<double> episodeWatchBar(const std::optional<models::WatchState>& watch);
QString episodeTitle(const models::Episode& episode);

// The overview's facts, each only with content: "Cast" (the first four),
// "Genres", "Created by" or "Director", "Original title" when it differs.
struct TitleFact
{
    QString label;
    QString value;
    bool operator==(const TitleFact&) const = default;
};
QList<TitleFact> titleFacts(const models::TitleDetail& detail);
// "12,345 ratings" in the locale's grouping.
QString voteCountText(qint64 count);
// A review's date in the locale's short month form, such as "Mar 5, 2024".
QString reviewDateText(const QDateTime& at);

// The file facts.
QString fileQualityText(const models::MediaFile& file);
std::optional<QString> fileLengthText(const models::MediaFile& file);
QString fileAudioText(const models::MediaFile& file);
QString fileSubtitlesText(const models::MediaFile& file);

// Reviews, the score ring and the similar grid.
bool reviewCollapsible(const QString& content);
int reviewColumns(double width);
double reviewCardWidth(double width);
double ratingFraction(double score);
QColor ratingColor(double score);
int similarColumns(double width);
double similarCardWidth(double width);
// The first characters of the first two words, as written.
QString castInitials(const QString& name);

// The rules above for the title page's views: TitleRules.mainFile(detail,
// downloads), ... Absent values come and go as undefined.
class TitleRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {file, episode (undefined for a film)}, or undefined.
    Q_INVOKABLE QVariant mainFile(const QVariant& detail, const QVariant& downloads) const;
    Q_INVOKABLE bool anyDownloaded(qint64 titleId, const QVariant& downloads) const;
    Q_INVOKABLE int seasonIndex(const QVariant& detail, const QVariant& chosen) const;
    // {wide, heroHeight, sideBySide}
    Q_INVOKABLE QVariantMap layout(double windowWidth, double windowHeight) const;
    Q_INVOKABLE QString nextEpisodeLine(const QVariant& detail, const QVariant& downloads) const;
    Q_INVOKABLE double remainingSeconds(double durationS, const QVariant& watch) const;
    Q_INVOKABLE QString startNowLabel(const QVariant& watch) const;
    Q_INVOKABLE QString serverNote(bool anyDownloaded) const
    {
        return titleServerNote(anyDownloaded);
    }
    Q_INVOKABLE QString seasonMenuText(const QVariant& season) const;
    Q_INVOKABLE bool seasonHasFiles(const QVariant& season) const;
    Q_INVOKABLE QString downloadSeasonMessage(int queued, const QVariant& season) const;
    // {control: "unavailable" | "download" | "pause" | "resume" | "retry" |
    // "play", tooltip, indeterminate}
    Q_INVOKABLE QVariantMap episodeAction(const QVariant& downloads, const QVariant& episode,
                                          const QVariant& watch) const;
    // The still's bar value, or undefined for none.
    Q_INVOKABLE QVariant watchBar(const QVariant& watch) const;
    Q_INVOKABLE QString episodeTitle(const QVariant& episode) const;
    // [{icon, label, value}] in the order of the "About" tiles.
    Q_INVOKABLE QVariantList fileTiles(const QVariant& file, const QVariant& contentRating) const;
    Q_INVOKABLE bool reviewCollapsible(const QString& content) const
    {
        return ombla::reviewCollapsible(content);
    }
    Q_INVOKABLE int reviewColumns(double width) const { return ombla::reviewColumns(width); }
    Q_INVOKABLE double reviewCardWidth(double width) const { return ombla::reviewCardWidth(width); }
    Q_INVOKABLE double ratingFraction(double score) const { return ombla::ratingFraction(score); }
    Q_INVOKABLE QColor ratingColor(double score) const { return ombla::ratingColor(score); }
    Q_INVOKABLE int similarColumns(double width) const { return ombla::similarColumns(width); }
    Q_INVOKABLE double similarCardWidth(double width) const
    {
        return ombla::similarCardWidth(width);
    }
    Q_INVOKABLE QString initials(const QString& name) const { return castInitials(name); }
    // "45m", "1h 35m"; empty without minutes.
    Q_INVOKABLE QString runtime(const QVariant& minutes) const;
    // "Downloaded · 1.2 GB"
    Q_INVOKABLE QString downloadedLine(double bytes) const;
    // [{label, value}]
    Q_INVOKABLE QVariantList facts(const QVariant& detail) const;
    Q_INVOKABLE QString voteCount(qint64 count) const { return voteCountText(count); }
    Q_INVOKABLE QString reviewDate(const QVariant& at) const;
};

} // namespace ombla
