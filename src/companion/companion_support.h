#pragma once

#include "account/server_compat.h"
#include "registry/registry.h"

#include <QSet>
#include <QString>

namespace ombla {

inline const QString kCompanionCapability = QStringLiteral("companion.v1");

// Whether a server with these capabilities takes the phone companion.
inline bool companionSupported(const QSet<QString>& capabilities)
{
    return capabilities.contains(kCompanionCapability);
}

// The connected server takes the phone companion; off until the server
// has told its capabilities.
extern const reg::ValueProvider<bool> companionSupportedProvider;

} // namespace ombla
