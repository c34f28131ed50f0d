/*
 * Keeps the sign-in token in secure storage or in memory, and decides at start whether a stored
 * token may be used. Both stores read and write through coroutines behind one interface, so
 * readBootToken works with either. A marker file in the support folder carries a failed sign-out
 * over to the next start: while it exists, readBootToken deletes the token instead of reading it.
 */
#include "core/token_store.h"

#include "core/app_log.h"

#include <QDir>
#include <QFile>

namespace ombla {

SecureTokenStore::SecureTokenStore(std::shared_ptr<SecureStorage> storage)
    : m_storage(std::move(storage))
{}

QCoro::Task<std::optional<QString>> SecureTokenStore::read()
{
    auto value = co_await m_storage->read(QString::fromLatin1(kKey));
    // An empty string counts as no token, matching write, which removes the entry when given one.
    if (value && value->isEmpty())
        co_return std::nullopt;
    co_return value;
}

QCoro::Task<void> SecureTokenStore::write(std::optional<QString> token)
{
    if (!token || token->isEmpty())
        co_await m_storage->remove(QString::fromLatin1(kKey));
    else
        co_await m_storage->write(QString::fromLatin1(kKey), *token);
}

QCoro::Task<std::optional<QString>> MemoryTokenStore::read()
{
    // QCoro's co_return moves from any non-const lvalue it is given, so a
    // member must be returned as a copy or the first read empties it.
    std::optional<QString> copy = m_token;
    co_return copy;
}

QCoro::Task<void> MemoryTokenStore::write(std::optional<QString> token)
{
    m_token = std::move(token);
    co_return;
}

QString signedOutMarkerPath(const QString& supportDir)
{
    return QDir(supportDir).filePath(QStringLiteral("signed-out"));
}

void writeSignedOutMarker(const QString& markerPath)
{
    QFile file(markerPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("1\n") < 0) {
        appLog().warn(QStringLiteral("app"), QStringLiteral("sign-out marker not written"),
                      Json{{"error", json::str(file.errorString())}});
    }
}

QCoro::Task<std::optional<QString>> readBootToken(std::shared_ptr<TokenStore> store,
                                                  QString supportDir)
{
    const QString marker = signedOutMarkerPath(supportDir);
    if (!QFile::exists(marker)) {
        auto read = store->read();
        co_return co_await std::move(read);
    }
    // The marker goes only after write has finished without throwing. If the deletion throws, the
    // marker stays and the next start tries again; in both cases this start gets no token.
    bool removed = false;
    try {
        auto remove = store->write(std::nullopt);
        co_await std::move(remove);
        removed = true;
    } catch (const std::exception& e) {
        appLog().warn(QStringLiteral("app"), QStringLiteral("stored sign-in not removed"),
                      Json{{"error", e.what()}});
    }
    if (removed)
        QFile::remove(marker);
    co_return std::nullopt;
}

} // namespace ombla
