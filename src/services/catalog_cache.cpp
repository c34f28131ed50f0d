/*
 * Names catalog requests by key and keeps the answer of each key in a JSON file. Reads and writes
 * both find the file through pathFor, so they agree on its name. Reads block the caller; writes
 * are either detached and counted, or awaited.
 */
#include "services/catalog_cache.h"

#include "core/app_log.h"
#include "core/app_paths.h"
#include "core/async.h"
#include "core/json_file.h"

#include <QCryptographicHash>

namespace ombla {

namespace catalogkey {

// No kind, genre "Drama", "name", "asc", page 1 and size 50 give "titles_all_Drama_name_asc_1_50".
// The arguments are filled in one pass, so a "%1" inside a genre stays as it is.
QString titles(const std::optional<QString>& kind, const std::optional<QString>& genre,
               const QString& sort, const QString& order, qint64 page, qint64 pageSize)
{
    return QStringLiteral("titles_%1_%2_%3_%4_%5_%6")
        .arg(kind.value_or(QStringLiteral("all")), genre.value_or(QString()), sort, order,
             QString::number(page), QString::number(pageSize));
}

QString title(qint64 id)
{
    return QStringLiteral("title_") + QString::number(id);
}

QString letters(const std::optional<QString>& genre, const QString& kind)
{
    return QStringLiteral("letters_") + kind + QLatin1Char('_') + genre.value_or(QString());
}

QString home(const std::optional<models::GroupScope>& scope)
{
    const QString base = QStringLiteral("home");
    if (!scope || scope->isDefault())
        return base;
    return scope->key(base);
}

} // namespace catalogkey

namespace {

bool _plain(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// Detached, so it takes everything by value; the counter outlives the cache.
QCoro::Task<void> _writeQuietly(QString path, std::shared_ptr<const Json> value,
                                std::shared_ptr<int> pending)
{
    // No one awaits this task, so a failure ends here as a warning and the count below still goes
    // down.
    try {
        auto write = JsonFile::write(path, std::move(value));
        co_await std::move(write);
    } catch (const std::exception& e) {
        appLog().warn(QStringLiteral("catalog"), QStringLiteral("cache write failed"),
                      Json{{"error", e.what()}});
    }
    --*pending;
}

} // namespace

CatalogCache::CatalogCache(QString dir) : m_dir(std::move(dir)) {}

QString CatalogCache::fileName(const QString& key)
{
    QString name;
    // Room for the longest ending: "-", 8 hex digits and the 5 characters of ".json" make 14.
    name.reserve(key.size() + 14);
    bool replaced = false;
    // Goes by code points, so a character outside the basic plane becomes one "_" and not two.
    for (const char32_t c : key.toUcs4()) {
        if (_plain(c)) {
            name.append(QChar(char16_t(c)));
        } else {
            name.append(QLatin1Char('_'));
            replaced = true;
        }
    }
    if (replaced) {
        // The digest is taken from the untouched key; the folded name would give equal digests for
        // the very keys it has to tell apart.
        const QByteArray digest =
            QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
        name += QLatin1Char('-') + QString::fromLatin1(digest.left(8));
    }
    return name + QStringLiteral(".json");
}

QString CatalogCache::pathFor(const QString& key) const
{
    return joinPath(m_dir, fileName(key));
}

std::optional<Json> CatalogCache::read(const QString& key) const
{
    auto value = JsonFile::readSync(pathFor(key));
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

void CatalogCache::writeLater(const QString& key, Json value)
{
    writeLater(key, std::make_shared<const Json>(std::move(value)));
}

void CatalogCache::writeLater(const QString& key, std::shared_ptr<const Json> value)
{
    // Counted before the task starts, since the task takes the count down itself when it ends.
    ++*m_pending;
    detach(_writeQuietly(pathFor(key), std::move(value), m_pending), QStringLiteral("catalog"));
}

QCoro::Task<void> CatalogCache::write(QString key, Json value)
{
    auto write = JsonFile::write(pathFor(key), std::move(value));
    co_await std::move(write);
}

} // namespace ombla
