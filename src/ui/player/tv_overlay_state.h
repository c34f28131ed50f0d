#pragma once

#include "core/scheduler.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace ombla {

// The TV overlay's scrub and show rules in their plain form: each step
// moves a target 10 s from the position (kept inside 0 .. duration - 1 s),
// the target is committed through the player's seek on release or 650 ms
// after the last step, and the overlay hides after its delay.
class TvOverlayState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool scrubbing READ scrubbing NOTIFY changed)
    Q_PROPERTY(double targetMs READ targetMs NOTIFY changed)
    Q_PROPERTY(int hideAfter READ hideAfter WRITE setHideAfter NOTIFY changed)
public:
    static constexpr qint64 kStepMs = 10000;
    static constexpr qint64 kCommitAfterMs = 650;

    using PositionFn = std::function<std::pair<qint64, qint64>()>; // position, duration
    using SeekFn = std::function<void(qint64)>;

    explicit TvOverlayState(QObject* parent = nullptr) : QObject(parent) {}

    // The screen hands in how to read the player and how to seek.
    void attach(PositionFn position, SeekFn seek);

    bool shown() const { return m_shown; }
    bool scrubbing() const { return m_target.has_value(); }
    double targetMs() const { return double(m_target.value_or(0)); }
    int hideAfter() const { return m_hideAfter; }
    void setHideAfter(int ms) { m_hideAfter = ms; }

    Q_INVOKABLE void scrub(int direction, bool held = false);
    Q_INVOKABLE void release();
    Q_INVOKABLE void cancelScrub();
    Q_INVOKABLE void poke();

Q_SIGNALS:
    void changed();

private:
    PositionFn m_position;
    SeekFn m_seek;
    std::optional<qint64> m_target;
    bool m_shown = true;
    int m_hideAfter = 4000;
    Timer m_commit;
    Timer m_hide;
};

} // namespace ombla
