#pragma once

#include "api/models/connection_models.h"
#include "registry/registry.h"

#include <QList>
#include <QSet>
#include <QString>

namespace ombla {

// The server's capability names as the signed-in user's answer lists them;
// empty while signed out.
QSet<QString> buildServerCaps(reg::Ref& ref);
inline const reg::ValueProvider<QSet<QString>> serverCapsProvider("serverCapsProvider",
                                                                  buildServerCaps);

// The server offers connections between people.
inline const reg::ValueProvider<bool> socialProvider("socialProvider", [](reg::Ref& ref) {
    return ref.watch(serverCapsProvider).contains(QStringLiteral("social.v1"));
});

// The signed-in user's connections: asked of the server when it offers the
// social features, else an empty list.
QCoro::Task<QList<models::Connection>> loadConnections(reg::Ref ref);
inline const reg::AsyncProvider<QList<models::Connection>>
    connectionsProvider("connectionsProvider", loadConnections);

} // namespace ombla
