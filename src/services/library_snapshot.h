#pragma once

// The offline snapshot of the whole catalog and the pages and letter index
// built from it while the server cannot be reached. Everything here is a
// pure function of its arguments, safe to call on any thread.

#include "api/models/catalog_models.h"
#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace ombla {

// The cards whose kind equals `kind` exactly (when given) and, when
// `genre` is given and not empty, one of whose genres equals it after both
// are lower-cased; in their order.
QList<models::TitleCard> filterCards(const QList<models::TitleCard>& cards,
                                     const std::optional<QString>& genre,
                                     const std::optional<QString>& kind = std::nullopt);

// A sorted copy; descending exactly when order is "desc". "name", "year",
// "rating", and anything else by the date added.
QList<models::TitleCard> sortCards(QList<models::TitleCard> cards, const QString& sort,
                                   const QString& order);

// One page of the filtered and sorted snapshot, shaped like the server's
// answer: {"items", "total", "page", "page_size"}.
Json snapshotPage(const QList<models::TitleCard>& cards, const std::optional<QString>& kind,
                  const std::optional<QString>& genre, const QString& sort, const QString& order,
                  qint64 page, qint64 pageSize);

// The A-Z jump index of the filtered snapshot sorted by name, shaped like
// the server's answer: {"letters", "total"}. Each letter occurs once, at
// the position of its first title; "#" also counts the titles after "Z".
Json snapshotLetters(const QList<models::TitleCard>& cards, const std::optional<QString>& genre,
                     const std::optional<QString>& kind);

// The cards of a decoded snapshot file: none unless it is an object whose
// "items" is a list; elements that are not objects are skipped.
std::optional<QList<models::TitleCard>> snapshotCards(const std::optional<Json>& file);

// Every object element of a list of cards read as a card.
QList<models::TitleCard> readCards(const std::vector<Json>& objects);

// The file body {"saved_at", "items"}.
Json snapshotFile(const QDateTime& savedAt, std::vector<Json> items);

} // namespace ombla
