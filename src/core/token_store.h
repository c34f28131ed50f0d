#pragma once

#include "core/secure_storage.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The one stored sign-in token of the installation.
class TokenStore
{
public:
    virtual ~TokenStore() = default;
    // The stored token; none when nothing is stored or storage fails.
    virtual QCoro::Task<std::optional<QString>> read() = 0;
    // Stores the token (none removes it). Throws SecureStorageError when the
    // store could not be changed, so a sign-out that did not reach the disk
    // is never mistaken for one that did.
    virtual QCoro::Task<void> write(std::optional<QString> token) = 0;
};

class SecureTokenStore final : public TokenStore
{
public:
    static constexpr const char* kKey = "absuf_cgtnx";
    explicit SecureTokenStore(
        std::shared_ptr<SecureStorage> storage = std::make_shared<SecureStorage>());
    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<void> write(std::optional<QString> token) override;

private:
    std::shared_ptr<SecureStorage> m_storage;
};

// For tests and for runs without a keyring.
class MemoryTokenStore final : public TokenStore
{
public:
    explicit MemoryTokenStore(std::optional<QString> token = std::nullopt)
        : m_token(std::move(token))
    {}
    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<void> write(std::optional<QString> token) override;
    const std::optional<QString>& token() const { return m_token; }

private:
    std::optional<QString> m_token;
};

// A sign-out whose token removal failed leaves this file ("signed-out") in
// the support folder, so the next start does not sign the old token in.
QString signedOutMarkerPath(const QString& supportDir);
// Never throws; a marker that cannot be written is logged.
void writeSignedOutMarker(const QString& markerPath);

// The token to start with. While the marker of a failed sign-out exists the
// stored token is deleted and the app starts signed out; the marker goes
// once the deletion succeeded.
QCoro::Task<std::optional<QString>> readBootToken(std::shared_ptr<TokenStore> store,
                                                  QString supportDir);

} // namespace ombla
