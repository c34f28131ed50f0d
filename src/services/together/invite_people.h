#pragma once

// Who can be invited to watch together and in which order they are
// offered: the people of the user's connections and circles, closest
// first, filtered by what the user types. Names compare lower-cased, code
// unit by code unit, "Someone" standing for an empty name.

#include "api/models/circle_models.h"
#include "api/models/connection_models.h"
#include "api/models/together_models.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace ombla {

// Every connection's person, then every circle member, each id once (the
// connection's reference wins), never the user, sorted by name.
QList<models::UserRef> invitablePeople(const QList<models::Circle>& circles, qint64 myUserId,
                                       const QList<models::Connection>& connections = {});

// Partners first, then labelled connections, other connections, and people
// without a connection; by name within each.
QList<models::UserRef> sortForInvite(const QList<models::UserRef>& people,
                                     const QHash<qint64, models::Connection>& connectionsById);

// Whether the trimmed query is part of the person's name or of `extra` (the
// user name), both lower-cased; an empty query matches everyone.
bool matchesInviteQuery(const models::UserRef& person, const std::optional<QString>& extra,
                        const QString& query);

} // namespace ombla
