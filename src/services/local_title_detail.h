#pragma once

// Title pages that show and play what this computer has downloaded, also
// when the server's page lacks those files or there is no page at all.

#include "api/models/catalog_models.h"
#include "api/models/title_models.h"
#include "downloads/download_job.h"

#include <optional>
#include <vector>

namespace ombla {

// The page with every downloaded file of its title that it does not list
// (the server may no longer have one), or the very same page when it
// lists them all. Only the jobs of the page's title count.
models::TitleDetail withDownloads(const models::TitleDetail& detail,
                                  const std::vector<DownloadJob>& jobs);

// A page built from what the title's downloads remember, completed by the
// catalog snapshot's card and the saved copy of the page (later sources
// win key by key); marked unavailable on the server when asked. None when
// no job belongs to the title.
std::optional<models::TitleDetail>
localTitleDetail(qint64 titleId, const std::optional<models::TitleCard>& card,
                 const std::vector<DownloadJob>& jobs, bool markUnavailable,
                 const std::optional<models::TitleDetail>& cachedDetail);

} // namespace ombla
