#pragma once

// The Downloaded filter of the film and series grids, built from the local
// jobs alone so that it works without the server.

#include "api/models/catalog_models.h"
#include "downloads/download_job.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace ombla {

// One card per title with a job of that kind, in the order the titles are
// first met: the catalog's card when the snapshot has one, else one made
// from the job's file. Then filtered by genre (cards made from a file have
// none) and sorted as the grid sorts.
QList<models::TitleCard>
downloadedCards(const std::vector<DownloadJob>& jobs, const std::optional<QString>& genre,
                const QString& kind, const QString& order,
                const std::optional<QList<models::TitleCard>>& catalogCards, const QString& sort);

// The jump index of cards sorted by name: each letter at its first card with
// the number of cards that have it. The letter is the upper-cased first
// character when that begins with A to Z ("ß" gives "SS"), else "#".
QList<models::LetterIndex> localLetters(const QList<models::TitleCard>& cards);

} // namespace ombla
