#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

namespace rail {

// Slot 0 is "#", slots 1 to 26 are "A" to "Z".
inline constexpr int kSlots = 27;
inline constexpr double kMinSlot = 12;
inline constexpr double kMaxSlot = 24;
inline constexpr int kArrivalStaggerMs = 40;

QString slotLetter(int slot);
// The slot of a letter, or -1 for anything else.
int slotOf(const QString& letter);
// Each slot's height for the height the rail is given.
double slotHeight(double available);
int slotAt(double y, double h);
// The enabled slot whose centre is closest to y; the upper one on a tie.
std::optional<int> nearest(double y, double h, const QSet<QString>& enabled);
// How much a slot swells for the glow position g (in pixels), 0 to 1.
double magnify(std::optional<double> g, int slot, double h, bool enabled);
// A keyboard move over the enabled letters in slot order.
std::optional<QString> step(const QSet<QString>& enabled, const std::optional<QString>& current,
                            int move);
// The move of one of the six navigation keys, or none for another key.
std::optional<int> keyMove(int key);
// The letter a typed character stands for: itself, "#" for a digit; none
// for anything else.
std::optional<QString> typedLetter(const QString& text);
// How long card `index` waits before it pops for an arrival range
// [start, end); none when the range leaves it alone.
std::optional<int> arrivalDelay(int index, const QVariant& arrival);

} // namespace rail

// The state of the letter rail: pointer, drag and keyboard, and what each
// of them picks. The view forwards its pointer and key events and draws
// from the properties; a pick is the `picked` signal.
class AlphabetRailState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList letters READ letters WRITE setLetters NOTIFY lettersChanged)
    Q_PROPERTY(QVariant current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(double available READ available WRITE setAvailable NOTIFY geometryChanged)
    Q_PROPERTY(double slotHeight READ slotHeight NOTIFY geometryChanged)
    Q_PROPERTY(int currentSlot READ currentSlot NOTIFY currentChanged)
    Q_PROPERTY(QVariant glow READ glow NOTIFY pointerChanged)
    Q_PROPERTY(bool onLetter READ onLetter NOTIFY pointerChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY pointerChanged)
public:
    explicit AlphabetRailState(QObject* parent = nullptr);

    QStringList letters() const { return m_letterList; }
    void setLetters(const QStringList& letters);
    QVariant current() const { return m_current ? QVariant(*m_current) : QVariant(); }
    void setCurrent(const QVariant& current);
    double available() const { return m_available; }
    void setAvailable(double available);
    double slotHeight() const { return rail::slotHeight(m_available); }
    // The current letter's slot, or -1 (no marker).
    int currentSlot() const { return m_current ? rail::slotOf(*m_current) : -1; }
    QVariant glow() const;
    bool onLetter() const;
    bool dragging() const { return m_dragging; }

    Q_INVOKABLE QString letterAt(int slot) const { return rail::slotLetter(slot); }
    Q_INVOKABLE bool enabledAt(int slot) const;
    Q_INVOKABLE double magnifyAt(int slot) const;

    // Pointer movement over the rail, and leaving it.
    Q_INVOKABLE void hover(double y);
    Q_INVOKABLE void leave();
    // A press released without a drag.
    Q_INVOKABLE void click(double y);
    Q_INVOKABLE void startDrag(double y);
    Q_INVOKABLE void dragTo(double y);
    Q_INVOKABLE void endDrag();
    // A key press with its key and text; true when the rail handled it.
    Q_INVOKABLE bool key(int key, const QString& text);

signals:
    void lettersChanged();
    void currentChanged();
    void geometryChanged();
    void pointerChanged();
    void picked(const QString& letter);

private:
    void pick(const std::optional<QString>& letter, bool force = false);
    void setPointer(std::optional<double> y);

    QStringList m_letterList;
    QSet<QString> m_letters;
    std::optional<QString> m_current;
    double m_available = 0;
    std::optional<double> m_pointerY;
    bool m_dragging = false;
    bool m_tracking = false;
    int m_startSlot = 0;
    std::optional<QString> m_lastPicked;
};

// The rail's pure rules for views that have no state of their own.
class RailRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // Milliseconds before a card pops, or -1 when the range leaves it alone.
    Q_INVOKABLE int arrivalDelay(int index, const QVariant& arrival) const
    {
        return rail::arrivalDelay(index, arrival).value_or(-1);
    }
};

} // namespace ombla
