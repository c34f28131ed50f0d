#pragma once

// The phone remote's panel of what the chosen TV reports: the media view
// or the status line, the seek bar, the times, and the track chooser.

#include "core/json.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

namespace nowOnTv {
// The panel's face for a report (none: the TV has not reported) and the
// seek bar's drag value while one is held: {media, line, title, subtitle,
// seekEnabled, to, value, left, right, playsNow}. A drag value stands in
// for the reported position, so a report during a drag moves nothing.
QVariantMap face(const std::optional<Json>& report, std::optional<double> drag);
// A track id as text: strings as they are, numbers in their shortest form,
// so 2 and "2" name the same track.
QString idText(const Json& id);
// The chooser's rows for "audio" or "sub": [{id, label, current}], the
// label falling back to the id; empty when the report has no such list.
QVariantList tracks(const std::optional<Json>& report, const QString& kind);
} // namespace nowOnTv

class NowOnTvRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    Q_INVOKABLE QVariantMap face(const QVariant& report, const QVariant& drag) const;
    Q_INVOKABLE QVariantList tracks(const QVariant& report, const QString& kind) const;
    Q_INVOKABLE QVariantMap volumeCommand(int step) const;
    // {"action": "track", "kind"} and, when one was chosen, its "value".
    Q_INVOKABLE QVariantMap trackCommand(const QString& kind, const QVariant& id) const;
};

} // namespace ombla
