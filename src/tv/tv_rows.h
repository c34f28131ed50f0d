#pragma once

// The rows of the TV home page that the device puts together itself:
// tonight's dates of everyone on the couch, the picks of a trip under way,
// the shared list as the shared screen may show it, and the titles
// downloaded here.

#include "api/models/catalog_models.h"
#include "api/models/date_models.h"
#include "api/models/shared_list_models.h"
#include "api/models/trip_models.h"
#include "downloads/download_job.h"
#include "registry/async_value.h"
#include "registry/registry.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// A computed row: its titles (each once) and the line beside its title.
// An empty row is not shown.
struct TvRowData
{
    QList<models::TitleCard> items;
    std::optional<QString> subtitle;
    bool isEmpty() const { return items.isEmpty() && !subtitle; }
    bool operator==(const TvRowData&) const = default;
};

// A started date always; a confirmed or proposed one from the start of its
// local day until its end (its start plus 3 h without one); never others.
bool isTonight(const models::MovieDate& date, const QDateTime& now);

// "Movie night with A and B · 8:30 PM": the kind, the people other than
// the signed-in user, and "on now" or the local start time.
QString tonightSubtitle(const models::MovieDate& date, qint64 selfId);
// The titles of the dates in order (a line-up's titles still to come), each
// once; the subtitle from the first date.
TvRowData tonightRow(const QList<models::MovieDate>& dates, qint64 selfId);

QList<models::Trip> activeTrips(bool available, const QList<models::Trip>& trips);
// Family picks and picks of people who show their activity, each title
// once; the trips' names as the subtitle.
TvRowData tripPicksRow(const QList<models::Trip>& active, const QSet<qint64>& hidden);

// The shared list without the titles only people hiding their activity
// here want; a title nobody is named for stays.
QList<models::WatchlistItem> sharedScreenList(const QList<models::WatchlistItem>& items,
                                              const QSet<qint64>& hidden);
// One card per title of the completed downloads, in job order.
QList<models::TitleCard> deviceTitles(const std::vector<DownloadJob>& completed);
// deviceTitles of the registry's downloads, watched.
QList<models::TitleCard> watchDeviceTitles(reg::Ref& ref);

// Pushes the TV title page of a title over the current page.
void pushTvTitle(reg::Registry* registry, qint64 titleId);

// The signed-in account's dates, then those of the others watching that it
// does not hold, fetched one after another with their own tokens; only
// tonight's, earliest first.
QCoro::Task<QList<models::MovieDate>> loadTvTonightDates(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::MovieDate>> tvTonightDatesProvider;
extern const reg::ValueProvider<TvRowData> tvTonightProvider;
extern const reg::ValueProvider<QList<models::Trip>> tvActiveTripsProvider;
extern const reg::ValueProvider<TvRowData> tvTripPicksProvider;

} // namespace ombla
