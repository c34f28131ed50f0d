#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace ombla {

// The trip and travel-box views' rules, for QML: TripViews.meter(trip,
// accent), TripViews.pack(trip), TripViews.boxCard(box), ...
class TripViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // {known, unknownLine, used, capacity, capacityBytes, leftLine,
    //  shares: [{colour, label, used (bytes), quota (bytes), text, over}]}
    Q_INVOKABLE QVariantMap meter(const QVariant& trip, const QColor& accent) const;
    // The widths of the bar's segments at a width, from meter().shares.
    Q_INVOKABLE QVariantList segmentWidths(const QVariantList& shares, double capacityBytes,
                                           double width) const;
    // {kind: "noBox"|"never"|"nothing"|"copying"|"packed", boxName, online,
    //  seen, line, fraction, hint, errorLine}
    Q_INVOKABLE QVariantMap pack(const QVariant& trip) const;
    // {facts, packing, packLine, showBar, fraction, tooOld}
    Q_INVOKABLE QVariantMap boxCard(const QVariant& box) const;
    Q_INVOKABLE QString stateLabel(const QString& state) const;
    Q_INVOKABLE QColor stateColour(const QString& state, const QColor& accent) const;
    Q_INVOKABLE QColor shareColour(int index) const;
    // note: undefined for none; episodeCode: undefined or text.
    Q_INVOKABLE QString pickMeta(const QVariant& note, const QVariant& episodeCode,
                                 double sizeBytes) const;
    Q_INVOKABLE QString tripDates(const QVariant& trip) const;
    // undefined when there is no finish time to tell.
    Q_INVOKABLE QVariant doneAround(const QVariant& etaS) const;

    // The quota dialog of one traveller: {title, prefill, hint}.
    Q_INVOKABLE QVariantMap quotaDialog(const QVariant& member) const;
    // Saves a traveller's share typed in GB through runAdmin (a failure
    // shows in the context's snack bar), then refetches the trips either way.
    Q_INVOKABLE void saveQuota(QObject* context, double tripId, double userId,
                               const QString& answer);

    // The travel box card's menu: each runs through runAdmin, and the
    // box list and trips refetch after it whatever happened.
    Q_INVOKABLE void renameBox(QObject* context, double boxId, const QString& answer);
    Q_INVOKABLE void updateBox(QObject* context, double boxId);
    Q_INVOKABLE void unpairBox(QObject* context, double boxId, bool lost);
    // A cancelled step refetches too.
    Q_INVOKABLE void refetch();
};

} // namespace ombla
