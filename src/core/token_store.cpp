#include "core/token_store.h"

namespace ombla {

SecureTokenStore::SecureTokenStore(std::shared_ptr<SecureStorage> storage) : m_storage(std::move(storage)) {}

QCoro::Task<std::optional<QString>> SecureTokenStore::read()
{
    auto value = co_await m_storage->read(QString::fromLatin1(kKey));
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
    co_return m_token;
}

QCoro::Task<void> MemoryTokenStore::write(std::optional<QString> token)
{
    m_token = std::move(token);
    co_return;
}

} // namespace ombla
