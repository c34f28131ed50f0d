#pragma once

#include "api/models/circle_models.h"
#include "api/models/recap_models.h"
#include "registry/registry.h"

#include <QDate>
#include <QList>

#include <optional>

namespace ombla {

// Recaps are offered from this year on; earlier years the server lists
// are dropped.
inline constexpr qint64 firstRecapYear = 2027;

// The years of the list from firstRecapYear on, in their order.
QList<qint64> recapYearsFrom(const QList<qint64>& years);

// The year the home banner offers on the given local date: last year's
// through January, else this year's, else none.
std::optional<qint64> recapBannerYear(const QList<qint64>& years, const QDate& today);
// The same on the device's local date.
std::optional<qint64> recapBannerYear(const QList<qint64>& years);

// The years with a recap, newest first, through the catalog cache.
QCoro::Task<QList<qint64>> loadRecapYears(reg::Ref ref);
extern const reg::AsyncProvider<QList<qint64>> recapYearsProvider;

// Who a recap is about: the whole server for an administrator who turned
// the switch on (on a server with groups), "me" in place of the default
// scope when the server has groups, else the current group scope.
models::GroupScope recapGroup(reg::Ref& ref);
extern const reg::ValueProvider<models::GroupScope> recapGroupProvider;

// One year's recap for the recap group, through the catalog cache.
QCoro::Task<models::Recap> loadRecap(reg::Ref ref, qint64 year);
extern const reg::AsyncFamily<models::Recap, qint64> recapProvider;

} // namespace ombla
