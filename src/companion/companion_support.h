#pragma once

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

// The connected server takes the phone companion. Off until the server's
// capabilities are read into the registry; then this entry watches them.
inline const reg::ValueProvider<bool> companionSupportedProvider("companionSupportedProvider",
                                                                 [](reg::Ref&) { return false; });

} // namespace ombla
