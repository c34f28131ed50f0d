#pragma once

#include "core/secure_storage.h"
#include "registry/registry.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The sign-in tokens of the couch profiles, one entry per name (the
// profiles name their entries; see profileAccountName), kept apart from
// profiles.json so no token is ever written to a plain file.
class ProfileSecrets
{
public:
    virtual ~ProfileSecrets() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    // A none or empty token deletes the entry.
    virtual QCoro::Task<void> write(QString name, std::optional<QString> token) = 0;
};

class SecureProfileSecrets final : public ProfileSecrets
{
public:
    explicit SecureProfileSecrets(
        std::shared_ptr<SecureStorage> storage = std::make_shared<SecureStorage>());
    static QString entryName(const QString& name)
    {
        return QStringLiteral("ombla_profile_") + name;
    }
    // A failing read yields none. A token the keyring refused is logged and
    // kept in memory for this run (never in a file), so the profile works
    // until the app ends and asks for its password at the next start; a
    // refused delete reads as deleted for this run.
    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<void> write(QString name, std::optional<QString> token) override;

private:
    std::shared_ptr<SecureStorage> m_storage;
    std::map<QString, std::optional<QString>> m_refused;
};

class MemoryProfileSecrets final : public ProfileSecrets
{
public:
    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<void> write(QString name, std::optional<QString> token) override;
    const std::map<QString, QString>& entries() const { return m_tokens; }

private:
    std::map<QString, QString> m_tokens;
};

// The couch profiles' token store; start-up gives it a SecureProfileSecrets
// on the same keyring as the sign-in token, else it lives in memory.
extern const reg::ValueProvider<std::shared_ptr<ProfileSecrets>> profileSecretsProvider;

} // namespace ombla
