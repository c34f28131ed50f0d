#pragma once

#include "api/models/catalog_models.h"
#include "api/models/home_models.h"
#include "api/models/title_models.h"
#include "registry/registry.h"
#include "services/catalog_repository.h"

#include <QList>

#include <memory>

namespace ombla {

// The catalog of the signed-in account: a new repository (with no snapshot
// read yet) for another account folder, another server or a trip route.
// Its online reports reach the app-wide flag after the current piece of
// work, never inside a request's own processing.
std::shared_ptr<CatalogRepository> buildCatalog(reg::Ref& ref);
extern const reg::ValueProvider<std::shared_ptr<CatalogRepository>> catalogProvider;

QCoro::Task<QList<models::Genre>> loadGenres(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::Genre>> genresProvider;

QCoro::Task<QList<models::ScheduleEntry>> loadSchedule(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::ScheduleEntry>> scheduleProvider;

// The home page of the chosen group (none for the default one); a new
// sign-in loads it again.
QCoro::Task<models::HomeData> loadHome(reg::Ref ref);
extern const reg::AsyncProvider<models::HomeData> homeProvider;

// The titles matching one query (by title, cast member or year), in the
// server's order; one entry per query, dropped once no view watches it, so
// coming back to a query asks again.
QCoro::Task<QList<models::TitleCard>> loadSearchResults(reg::Ref ref, QString query);
extern const reg::AsyncFamily<QList<models::TitleCard>, QString> searchResultsProvider;

// Moved on to make every title page fetch again, as when the app comes
// back online: each page watches it.
class TitlePagesEpoch : public reg::StateHolder<int>
{
public:
    int build(reg::Ref&) override { return 0; }
    void refetchAll() { setState(state() + 1); }
};
extern const reg::StateProvider<TitlePagesEpoch> titlePagesEpochProvider;

// One title's page, merged with this device's finished downloads of it.
// When the server gives none, the page is built from the downloads of the
// title (marked unavailable unless the server could not be reached); with
// no download the failure stands.
QCoro::Task<models::TitleDetail> loadTitleDetail(reg::Ref ref, qint64 titleId);
extern const reg::AsyncFamily<models::TitleDetail, qint64> titleDetailProvider;

} // namespace ombla
