#include "tv/profile_secrets.h"

#include "core/app_log.h"

namespace ombla {

SecureProfileSecrets::SecureProfileSecrets(std::shared_ptr<SecureStorage> storage)
    : m_storage(std::move(storage))
{}

QCoro::Task<std::optional<QString>> SecureProfileSecrets::read(QString key)
{
    co_return co_await m_storage->read(entryName(key));
}

QCoro::Task<void> SecureProfileSecrets::write(QString key, std::optional<QString> token)
{
    try {
        if (!token || token->isEmpty())
            co_await m_storage->remove(entryName(key));
        else
            co_await m_storage->write(entryName(key), *token);
    } catch (const SecureStorageError& e) {
        appLog().warn(QStringLiteral("tv"), QStringLiteral("profile token not saved"),
                      Json{{"profile", key.toStdString()}, {"error", e.what()}});
    }
}

QCoro::Task<std::optional<QString>> MemoryProfileSecrets::read(QString key)
{
    auto it = m_tokens.find(key);
    if (it == m_tokens.end())
        co_return std::nullopt;
    // A copy: QCoro's co_return would move the stored token out of the map.
    std::optional<QString> copy = it->second;
    co_return copy;
}

QCoro::Task<void> MemoryProfileSecrets::write(QString key, std::optional<QString> token)
{
    if (!token)
        m_tokens.erase(key);
    else
        m_tokens[key] = *token;
    co_return;
}

} // namespace ombla
