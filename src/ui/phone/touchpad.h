#pragma once

// The phone remote's touchpad: a step per 44 px of a drag along its main
// axis, a flick at release when the drag sent no step, a tap for OK.

#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <optional>

namespace ombla {

namespace touchpad {
inline constexpr double kStep = 44;
inline constexpr double kFlickSpeed = 300;
// Within this distance of the press a release is a tap, not a drag.
inline constexpr double kTapSlop = 8;
// The release speed is measured over the last 100 ms of the drag.
inline constexpr qint64 kVelocityWindowMs = 100;

// "right"/"left" when |x| > |y|, else "down"/"up" (y grows downwards):
// equal parts count as vertical.
QString direction(double x, double y);

// The travel of one drag: each update adds the finger's movement and
// takes off 44 px per step sent, dropping the other axis.
class Gesture
{
public:
    void start();
    // The steps this movement sends, in order.
    QStringList update(double dx, double dy);
    // The flick a release at this velocity (px/s) sends, if any.
    std::optional<QString> end(double vx, double vy) const;
    QPointF travel() const { return m_travel; }
    bool moved() const { return m_moved; }

private:
    QPointF m_travel;
    bool m_moved = false;
};
} // namespace touchpad

// The touchpad's pointer handling for its view: press, move and release in
// the pad's coordinates, timed on the app's Scheduler so that a release
// velocity is the same on any machine. It emits move(direction).
class TouchpadState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The last direction sent, "" before the first; it chooses the icon.
    Q_PROPERTY(QString last READ last NOTIFY lastChanged)
public:
    using QObject::QObject;
    QString last() const { return m_last; }

    Q_INVOKABLE void press(double x, double y);
    Q_INVOKABLE void moveTo(double x, double y);
    Q_INVOKABLE void release(double x, double y);
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void move(const QString& direction);
    void lastChanged();

private:
    struct Sample
    {
        qint64 ms;
        QPointF at;
    };
    void _send(const QString& direction);
    void _sample(const QPointF& at);

    touchpad::Gesture m_gesture;
    bool m_down = false;
    bool m_dragging = false;
    QPointF m_pressAt;
    QPointF m_lastAt;
    std::deque<Sample> m_samples;
    QString m_last;
};

} // namespace ombla
