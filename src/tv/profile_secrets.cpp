/*
 * Keeps one token per name, either in the system keyring or in a plain map. The keyring variant
 * lays a map of refused changes over the storage: a failed write or delete is remembered there and
 * answers later reads of that name. The provider falls back to the in-memory variant.
 */
#include "tv/profile_secrets.h"

#include "core/app_log.h"

namespace ombla {

SecureProfileSecrets::SecureProfileSecrets(std::shared_ptr<SecureStorage> storage)
    : m_storage(std::move(storage))
{}

QCoro::Task<std::optional<QString>> SecureProfileSecrets::read(QString name)
{
    // Refused changes are looked up first because the keyring may still hold the older token. A
    // stored none is a remembered delete and is returned as such, without asking the keyring.
    if (auto it = m_refused.find(name); it != m_refused.end()) {
        std::optional<QString> copy = it->second;
        co_return copy;
    }
    co_return co_await m_storage->read(entryName(name));
}

QCoro::Task<void> SecureProfileSecrets::write(QString name, std::optional<QString> token)
{
    const bool remove = !token || token->isEmpty();
    try {
        if (remove)
            co_await m_storage->remove(entryName(name));
        else
            co_await m_storage->write(entryName(name), *token);
        // Reached only when the storage call did not throw, so from here on the keyring answers
        // for this name again.
        m_refused.erase(name);
    } catch (const SecureStorageError& e) {
        appLog().warn(QStringLiteral("tv"), QStringLiteral("profile token not saved"),
                      Json{{"profile", name.toStdString()}, {"error", e.what()}});
        m_refused[name] = remove ? std::nullopt : token;
    }
}

QCoro::Task<std::optional<QString>> MemoryProfileSecrets::read(QString name)
{
    auto it = m_tokens.find(name);
    if (it == m_tokens.end())
        co_return std::nullopt;
    // A copy: QCoro's co_return would move the stored token out of the map.
    std::optional<QString> copy = it->second;
    co_return copy;
}

QCoro::Task<void> MemoryProfileSecrets::write(QString name, std::optional<QString> token)
{
    if (!token || token->isEmpty())
        m_tokens.erase(name);
    else
        m_tokens[name] = *token;
    co_return;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<ProfileSecrets>>
    profileSecretsProvider("profileSecretsProvider",
                           [](reg::Ref&) -> std::shared_ptr<ProfileSecrets> {
                               return std::make_shared<MemoryProfileSecrets>();
                           });

} // namespace ombla
