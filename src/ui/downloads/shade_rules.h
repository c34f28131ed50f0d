#pragma once

#include <QColor>
#include <QMatrix4x4>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// What the offline shade puts over a card: whether it is dimmed, and which
// tag (if any) it wears.
struct ShadeLook
{
    bool shaded = false;
    // "away", "online", "have" or empty for no tag.
    QString tag;
    QString text;
    QString icon;
    QRgb color = 0xFFFFFFFF;
    bool operator==(const ShadeLook&) const = default;
};
ShadeLook offlineShadeLook(bool online, bool downloaded, bool unavailable, bool allowDownloadedTag);

// The colour matrix of shade strength t (0..1): the Rec. 709 saturation
// matrix at saturation 1 − 0.85t, scaled by the brightness 1 − 0.5t. Rows
// red, green, blue, alpha over the colour columns; the offsets are all 0.
QMatrix4x4 shadeMatrix(double t);

// The notice after a download was queued, by the online flag.
class ShadeRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {shaded, tag, text, icon, color}
    Q_INVOKABLE QVariantMap look(bool online, bool downloaded, bool unavailable,
                                 bool allowDownloadedTag) const;
    Q_INVOKABLE QMatrix4x4 matrix(double t) const { return shadeMatrix(t); }
    Q_INVOKABLE QString queuedMessage(bool online, const QString& name) const;
};

} // namespace ombla
