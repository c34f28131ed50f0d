#pragma once

// The guests and extra titles a plan is made of, changed the same way by
// the plan sheet and the movie date picker.

#include "api/models/catalog_models.h"

#include <QList>
#include <QVariant>

#include <optional>

namespace ombla {

// Adds or removes one guest; false when nothing changed. A list not set
// yet becomes one at its first change.
inline bool chooseGuest(std::optional<QList<qint64>>& guests, qint64 userId, bool chosen)
{
    QList<qint64> now = guests.value_or(QList<qint64>());
    if (chosen == now.contains(userId))
        return false;
    if (chosen)
        now.push_back(userId);
    else
        now.removeAll(userId);
    guests = now;
    return true;
}

// Adds a title card from a view, up to `max`; false when it was not one or
// the list is full.
inline bool addExtraTitle(QList<models::TitleCard>& extras, const QVariant& card, int max)
{
    if (!card.canConvert<models::TitleCard>() || extras.size() >= max)
        return false;
    extras.push_back(card.value<models::TitleCard>());
    return true;
}

} // namespace ombla
