#pragma once

// The rules that compose the home page: which personal rows show and where
// they go among the server's rows, the billboard's place, the skeleton's
// size, the requests home shows and the downloaded titles' cards.

#include "api/models/catalog_models.h"
#include "api/models/home_models.h"
#include "api/models/request_models.h"
#include "api/models/shared_list_models.h"
#include "api/models/title_models.h"
#include "downloads/download_job.h"
#include "downloads/downloads_state.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace ombla {

// What each personal row's own test said; the home page decides only the
// order and which ones show.
struct PersonalRowInputs
{
    bool coupleStrip = false;
    std::optional<int> recapYear;
    bool fromYourPeople = false;
    bool readyForBoth = false;
    bool catchup = false;
    bool ourList = false;
    bool yourRequests = false;
    int completedDownloads = 0;
    bool hostNudge = false;
};
// The views' names in their fixed order.
QStringList personalRows(const PersonalRowInputs& in);

// Titles a seasonal row needs before it shows.
inline constexpr int kSeasonalMinTitles = 6;
bool showServerRow(const models::HomeRow& row, bool seasonalRows);

// One place in the page's column: a server row (by its index in the home
// answer) or the whole block of personal rows.
struct HomeSlot
{
    int serverRow = -1;
    bool personal() const { return serverRow < 0; }
    bool operator==(const HomeSlot&) const = default;
};
// The personal block goes once: right after the first shown row of type
// `continue`, or in front of everything when no such row was shown. (Going
// by the id alone would put it twice when the `continue`-typed row bears
// another id.)
std::vector<HomeSlot> homeSlots(const QList<models::HomeRow>& rows, bool seasonalRows);

// Above the rows: the billboard, or a 110 px space without heroes; the rows
// overlap the billboard's bottom by 70 px (8 px below 600 px wide).
struct HomeTop
{
    bool billboard = false;
    double space = 0;
    double shift = 0;
    bool operator==(const HomeTop&) const = default;
};
HomeTop homeTop(bool hasHeroes, double width);

// The skeleton's billboard: 16:9 of the width, kept within 480 and the
// larger of 480 and 86 % of the window height.
double homeSkeletonHeroHeight(double width, double windowHeight);

// The requests home shows: none unless one is open; then every open one and
// every available one fewer than 3 whole days old, in the list's order.
QList<models::MediaRequest> homeRequests(const std::optional<QList<models::MediaRequest>>& requests,
                                         const QDateTime& now);

// One card of the downloaded row: a title and how many of its files are done.
struct DownloadedCard
{
    models::TitleCard title;
    int count = 0;
    // "3 episodes" for a show; none for a film.
    std::optional<QString> caption;
};
// The completed jobs grouped by title, in the order of each title's first job.
std::vector<DownloadedCard> downloadedCards(const std::vector<DownloadJob>& jobs);

// The caption of a shared-list entry's card on home: everyone, "n of m",
// who added it, or "On your list".
QString ourListCaption(const models::WatchlistItem& item, qint64 myUserId);

// The billboard's height: narrow (below 600 px) 1.2 x width within 380 and
// the larger of 380 and 72 % of the window height; else 16:9 within 480 and
// the larger of 480 and 86 %.
double heroHeight(double width, double windowHeight);
// The title shown for an index: always within the list, so a list that got
// shorter wraps around.
int heroIndex(int index, int count);

// The billboard's buttons: "Downloading 37%" (the progress cut to a whole
// percent); the download button reads "Choose episodes" for a show without
// a next episode, which opens the title page instead of downloading.
QString heroDownloadingLabel(double progress);
bool heroChoosesEpisodes(const models::TitleDetail& detail);
QString heroDownloadTooltip(const models::TitleDetail& detail);

// The rules above for the home views: HomeRules.order(home, seasonal), ...
class HomeRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // The server rows' indexes in page order, -1 for the personal block.
    Q_INVOKABLE QVariantList order(const QVariant& home, bool seasonalRows) const;
    // {billboard, space, shift}
    Q_INVOKABLE QVariantMap top(bool hasHeroes, double width) const;
    Q_INVOKABLE double skeletonHeroHeight(double width, double windowHeight) const
    {
        return homeSkeletonHeroHeight(width, windowHeight);
    }
    Q_INVOKABLE double heroHeight(double width, double windowHeight) const
    {
        return ombla::heroHeight(width, windowHeight);
    }
    Q_INVOKABLE int heroIndex(int index, int count) const { return ombla::heroIndex(index, count); }
    // The personal rows' view names; the map holds PersonalRowInputs' fields.
    Q_INVOKABLE QStringList personal(const QVariantMap& inputs) const;
    // Every personal row's name, in the same order.
    Q_INVOKABLE QStringList personalOrder() const;
    // The requests list (or undefined while loading) filtered for home.
    Q_INVOKABLE QVariantList requests(const QVariant& requests) const;
    // [{title, caption}] from a DownloadsState.
    Q_INVOKABLE QVariantList downloaded(const QVariant& downloads) const;
    // Completed jobs in a DownloadsState: the one figure home watches.
    Q_INVOKABLE int completedCount(const QVariant& downloads) const;
    Q_INVOKABLE QString ourListCaption(const QVariant& item, qint64 myUserId) const
    {
        return ombla::ourListCaption(item.value<models::WatchlistItem>(), myUserId);
    }
    // [{title, caption, all}] from the value of the shared list's entry;
    // empty while it loads or failed.
    Q_INVOKABLE QVariantList ourList(const QVariant& watchlist, qint64 myUserId) const;
    // The feed's current items (none while it has no value), from the
    // feed entry's state.
    Q_INVOKABLE QVariantList feedItems(const QVariant& feed) const;
    Q_INVOKABLE QString heroDownloadingLabel(double progress) const
    {
        return ombla::heroDownloadingLabel(progress);
    }
    Q_INVOKABLE bool heroChoosesEpisodes(const QVariant& detail) const
    {
        return ombla::heroChoosesEpisodes(detail.value<models::TitleDetail>());
    }
    Q_INVOKABLE QString heroDownloadTooltip(const QVariant& detail) const
    {
        return ombla::heroDownloadTooltip(detail.value<models::TitleDetail>());
    }
    // {kind: "play" | "downloading" | "stream" | "download", job} for a
    // hero title, its next-up file counting for a show.
    Q_INVOKABLE QVariantMap heroAction(const QVariant& downloads, const QVariant& detail) const;
    // The quality label of the billboard's meta line: the primary file's,
    // else the card's raw one for a title without files.
    Q_INVOKABLE QString heroQuality(const QVariant& detail) const;
    // Asks the home page's entry to load again.
    Q_INVOKABLE void reload() const;
};

} // namespace ombla
