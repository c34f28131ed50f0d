#pragma once

// What the catch-up and ready-for-both rows of home ask of their entries.

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace ombla {

class CatchupRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {line, still, togetherLabel, hideLabel} of a CatchupItem for the
    // signed-in user; still and togetherLabel only with a next shared
    // episode.
    Q_INVOKABLE QVariantMap card(const QVariant& item) const;
    // Someone of the people list other than the user is online: the
    // together button then starts watching instead of planning a date.
    Q_INVOKABLE bool someoneElseOnline() const;
    // Hides the item's card for a week.
    Q_INVOKABLE void hide(const QVariant& item) const;
    Q_INVOKABLE int cardsPerRow(double rowWidth) const;
    // The title cards of the ready ids found among this device's
    // downloads, in the ids' order; ids without a card are left out.
    Q_INVOKABLE QVariantList readyCards(const QVariantList& ids, const QVariant& downloads) const;
};

} // namespace ombla
