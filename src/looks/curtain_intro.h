#pragma once

// The stage curtain around a themed synchronised start: where its drapes,
// valance and tie-backs stand at a moment, from the server clock only, so
// that everyone in the session sees the same curtain at the same time.

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace ombla {

struct CurtainFrame
{
    // How far each drape reaches towards the middle (1 meets, 0.3 tied
    // back, 0 gone), the valance risen out of view, the whole curtain's
    // opacity and how far the tie-backs gather the drapes.
    double closed = 0.3;
    double lift = 0;
    double opacity = 1;
    double tie = 1;
    bool operator==(const CurtainFrame&) const = default;
};

// Only a curtain that comes into view this long before the start opens
// from closed; a later one stands tied back at once.
inline constexpr double kCurtainClosedLeadMs = 2200;
// The curtain is done this long after the start.
inline constexpr double kCurtainDoneAfterMs = 1600;

// The frame sinceShownMs after the curtain was first built and
// untilStartMs before the start (negative after it).
CurtainFrame curtainFrameAt(bool closedAtFirst, bool reducedMotion, double sinceShownMs,
                            double untilStartMs);

// The curtain's timing for the views.
class CurtainTiming : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit CurtainTiming(QObject* parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE QVariantMap frameAt(bool closedAtFirst, bool reducedMotion, double sinceShownMs,
                                    double untilStartMs) const;
    Q_INVOKABLE bool closedAtFirst(double targetMs, double shownAtMs) const
    {
        return targetMs - shownAtMs > kCurtainClosedLeadMs;
    }
    Q_INVOKABLE bool finished(double targetMs, double nowMs) const
    {
        return nowMs - targetMs > kCurtainDoneAfterMs;
    }
    // Whether the platform asks for fewer animations.
    Q_INVOKABLE bool reduceMotion() const;
};

} // namespace ombla
