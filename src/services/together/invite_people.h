#pragma once

// Who can be invited to watch together and in which order they are
// offered: the people of the user's connections and circles, closest
// first, filtered by what the user types. Names compare lower-cased, code
// unit by code unit, "Someone" standing for an empty name.

#include "api/models/circle_models.h"
#include "api/models/connection_models.h"
#include "api/models/together_models.h"

#include "core/json.h"
#include "services/together/together_controller.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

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

// The circles offered as one-tap chips: not the default one, with someone
// besides the user.
QList<models::Circle> inviteCircleChips(const QList<models::Circle>& circles, qint64 myUserId);

// Everyone of the circle but the user, in the circle's order.
QList<qint64> circleOthers(const models::Circle& circle, qint64 myUserId);

// What a circle's chip picks: its other members who can be invited. People
// whose app is too old are left out, as the list cannot tick them either.
QList<qint64> circleChipPick(const models::Circle& circle, qint64 myUserId,
                             const QSet<qint64>& needsUpdate);

// The circle id goes with an invitation only when the picked people are all
// of that circle's other members; anything else is a plain pick of people.
TogetherAudience audienceFor(const QList<qint64>& picked,
                             const std::optional<models::Circle>& pickedCircle, qint64 myUserId);

// Whether a connection request to exactly this text is worth offering: a
// username-like query (2 characters or more, no space) that is nobody's
// known username in any letter case.
bool requestOffered(const QString& query, const QList<QString>& knownUsernames);

// "Ada and Bo" for every pair of an answer's `strangers` that is a list of
// exactly two user maps.
QStringList strangerPairs(const Json& answer);

} // namespace ombla
