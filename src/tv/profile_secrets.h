#pragma once

#include "core/secure_storage.h"
#include "registry/registry.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The sign-in tokens of the couch profiles, one entry per profile key, kept
// apart from profiles.json so no token is ever written to a plain file.
class ProfileSecrets
{
public:
    virtual ~ProfileSecrets() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // A none token deletes the entry.
    virtual QCoro::Task<void> write(QString key, std::optional<QString> token) = 0;
};

class SecureProfileSecrets final : public ProfileSecrets
{
public:
    explicit SecureProfileSecrets(
        std::shared_ptr<SecureStorage> storage = std::make_shared<SecureStorage>());
    static QString entryName(const QString& key) { return QStringLiteral("ombla_profile_") + key; }
    // A failing read yields none; a failing write or delete is logged and
    // otherwise ignored (the profile then asks for its password again).
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, std::optional<QString> token) override;

private:
    std::shared_ptr<SecureStorage> m_storage;
};

class MemoryProfileSecrets final : public ProfileSecrets
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, std::optional<QString> token) override;

private:
    std::map<QString, QString> m_tokens;
};

// The couch profiles' token store; start-up gives it a SecureProfileSecrets
// on the same keyring as the sign-in token, else it lives in memory.
inline const reg::ValueProvider<std::shared_ptr<ProfileSecrets>>
    profileSecretsProvider("profileSecretsProvider",
                           [](reg::Ref&) -> std::shared_ptr<ProfileSecrets> {
                               return std::make_shared<MemoryProfileSecrets>();
                           });

} // namespace ombla
