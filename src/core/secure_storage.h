#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace ombla {

// A write to the platform's credential store failed (no keyring, locked,
// refused). Callers that must not lose a sign-in silently catch it.
class SecureStorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The platform's secure credential storage (the Secret Service on Linux,
// the Credential Manager on Windows) under one service name. There is no
// plain-text fallback: without a keyring, writes fail.
class SecureStorage
{
public:
    explicit SecureStorage(QString service = QStringLiteral("ombla"));
    virtual ~SecureStorage() = default;

    // The stored text; none when the entry is missing or storage fails.
    virtual QCoro::Task<std::optional<QString>> read(QString key);
    // Stores the text; throws SecureStorageError on failure.
    virtual QCoro::Task<void> write(QString key, QString value);
    // Deletes the entry; a missing entry is not a failure.
    virtual QCoro::Task<void> remove(QString key);

private:
    QString m_service;
};

} // namespace ombla
