#pragma once

#include "api/models/connection_models.h"
#include "registry/registry.h"
#include "services/server_caps.h"

#include <QList>
#include <QSet>
#include <QString>

namespace ombla {

// The signed-in user's connections: asked of the server when it offers the
// social features, else an empty list.
QCoro::Task<QList<models::Connection>> loadConnections(reg::Ref ref);
inline const reg::AsyncProvider<QList<models::Connection>>
    connectionsProvider("connectionsProvider", loadConnections);

} // namespace ombla
