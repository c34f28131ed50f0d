#pragma once

#include "api/models/circle_models.h"
#include "core/json.h"

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// Names of the catalog's cached requests. A key is the request's identity;
// the file it is stored in is derived from it by CatalogCache::fileName.
namespace catalogkey {
QString titles(const std::optional<QString>& kind, const std::optional<QString>& genre,
               const QString& sort, const QString& order, qint64 page, qint64 pageSize);
QString title(qint64 id);
QString letters(const std::optional<QString>& genre, const QString& kind);
// "home" for no scope or the default one, else the scope's own key.
QString home(const std::optional<models::GroupScope>& scope);
inline const QString kGenres = QStringLiteral("genres");
inline const QString kSchedule = QStringLiteral("schedule");
inline const QString kSnapshot = QStringLiteral("library_snapshot");
} // namespace catalogkey

// One JSON file per cached catalog answer inside the account's
// "catalog-cache" folder. Files never expire: the next good answer of a key
// replaces its file, and a write that fails leaves the previous one.
class CatalogCache
{
public:
    explicit CatalogCache(QString dir);

    const QString& dir() const { return m_dir; }

    // The key with every character outside A-Z, a-z, 0-9, "_" and "-"
    // replaced by "_", then ".json". When something was replaced, "-" and
    // the first 8 hex digits of the key's SHA-256 go before ".json", so two
    // keys that differ only in replaced characters (two genres "Sci/Fi" and
    // "Sci Fi") never share one file.
    static QString fileName(const QString& key);
    QString pathFor(const QString& key) const;

    // The saved object of a key; none when there is no file or its content
    // is not a JSON object.
    std::optional<Json> read(const QString& key) const;

    // Saves an answer without making the caller wait; a failed write is
    // dropped (the previous file stays).
    void writeLater(const QString& key, Json value);
    // A document the caller goes on reading; no copy is made.
    void writeLater(const QString& key, std::shared_ptr<const Json> value);
    // Saves and waits; throws what the write throws.
    QCoro::Task<void> write(QString key, Json value);
    // Writes started by writeLater that have not ended yet.
    int pendingWrites() const { return *m_pending; }

private:
    QString m_dir;
    std::shared_ptr<int> m_pending = std::make_shared<int>(0);
};

} // namespace ombla
