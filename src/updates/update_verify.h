#pragma once

#include "updates/update_policy.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace ombla {

// What the check of a downloaded installer found, in order.
enum class VerifyOutcome { signedOk, unsignedOk, badHash, missingSignature, badSignature };
// The name a failure event carries as its reason ("signed", "badHash", ...).
QString wireName(VerifyOutcome outcome);
// The sentence a failure event carries as its detail.
QString description(VerifyOutcome outcome);

// The 32 bytes of the file's SHA-256, read in chunks so an installer is
// never held in memory whole. Throws std::system_error when the file cannot
// be read.
QByteArray sha256OfFile(const QString& path);

// Checksum first, then the signature over the checksum. Never throws for a
// bad checksum, key or signature; only reading the file can fail.
VerifyOutcome verifyReleaseFile(const QString& path, const QString& publicKey,
                                const QString& sha256Hex, const std::optional<QString>& signature,
                                const UpdatePolicy& policy);

// The Ed25519 signature of the 32 digest bytes. A blank key means this
// build checks no signatures (unsigned) when the policy allows that, and
// fails every file otherwise; so does a key that is not 32 bytes.
VerifyOutcome verifyDigestSignature(const QByteArray& digest, const QString& publicKey,
                                    const std::optional<QString>& signature,
                                    const UpdatePolicy& policy);

} // namespace ombla
