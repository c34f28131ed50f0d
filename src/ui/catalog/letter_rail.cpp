/*
 * Turns pointer positions and keys on a vertical alphabet rail into picked letters and a glow
 * around the pointer. The functions in `rail` keep no state and convert between letters, slots and
 * heights; AlphabetRailState holds the enabled letters, the pointer and the drag, and calls them.
 * A drag runs through startDrag, dragTo and endDrag. `picked` only reports a choice: the current
 * letter changes when setCurrent is called.
 */
#include "ui/catalog/letter_rail.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace ombla {

namespace rail {

QString slotLetter(int slot)
{
    if (slot <= 0)
        return QStringLiteral("#");
    // Slot 3 gives 'A' + 2, so "C"; slots past the end give the last letter.
    return QString(QChar(u'A' + std::min(slot, kSlots - 1) - 1));
}

int slotOf(const QString& letter)
{
    if (letter == QLatin1String("#"))
        return 0;
    if (letter.size() == 1 && letter[0] >= u'A' && letter[0] <= u'Z')
        return letter[0].unicode() - u'A' + 1;
    // Lower case lands here too, which is why typedLetter converts to upper case first.
    return -1;
}

double slotHeight(double available)
{
    // When space is short the minimum wins, so the slots together can be taller than `available`.
    return std::clamp(available / kSlots, kMinSlot, kMaxSlot);
}

int slotAt(double y, double h)
{
    // A position above or below the rail counts as its first or last slot. `h` divides, so it must
    // be above zero.
    return std::clamp(int(std::floor(y / h)), 0, kSlots - 1);
}

std::optional<int> nearest(double y, double h, const QSet<QString>& enabled)
{
    std::optional<int> best;
    double bestDistance = 0;
    // Slots are visited top-down and only a strictly closer one replaces
    // the best, so on a tie the upper slot stays.
    for (int i = 0; i < kSlots; ++i) {
        if (!enabled.contains(slotLetter(i)))
            continue;
        // Measured to the slot's centre. With h = 20 and only A and D enabled, the centres are 30
        // and 90, so y = 50 picks A.
        const double d = std::abs(y - (i + 0.5) * h);
        if (!best || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

double magnify(std::optional<double> g, int slot, double h, bool enabled)
{
    if (!g || !enabled || h <= 0)
        return 0;
    // The distance in slots feeds a bell curve: 1 at the slot's centre, about 0.72 one slot away
    // and 0.26 two away.
    const double d = (*g - (slot + 0.5) * h) / h;
    return std::exp(-d * d / 3);
}

std::optional<QString> step(const QSet<QString>& enabled, const std::optional<QString>& current,
                            int move)
{
    // Built slot by slot because a QSet has no fixed order; disabled letters are left out, so a
    // move counts enabled ones only.
    QStringList order;
    for (int i = 0; i < kSlots; ++i) {
        if (enabled.contains(slotLetter(i)))
            order.append(slotLetter(i));
    }
    if (order.isEmpty())
        return std::nullopt;
    const qsizetype at = current ? order.indexOf(*current) : -1;
    // With no current letter, or one that is not enabled, a backward move starts at the last
    // letter and a forward one at the first.
    if (at < 0)
        return move < 0 ? order.last() : order.first();
    // With B, F and M enabled and F current, a move of 5 stops at M.
    return order[std::clamp<qsizetype>(at + move, 0, order.size() - 1)];
}

std::optional<int> keyMove(int key)
{
    switch (key) {
    case Qt::Key_Down:
        return 1;
    case Qt::Key_Up:
        return -1;
    case Qt::Key_PageDown:
        return 5;
    case Qt::Key_PageUp:
        return -5;
    // A move of kSlots is at least as long as the list of enabled letters, so the clamp in step
    // ends it at the first or last one.
    case Qt::Key_Home:
        return -kSlots;
    case Qt::Key_End:
        return kSlots;
    default:
        return std::nullopt;
    }
}

std::optional<QString> typedLetter(const QString& text)
{
    // Upper case can be longer than the input ("ß" becomes "SS"); such text matches neither test
    // and gives nothing.
    const QString upper = text.toUpper();
    if (slotOf(upper) >= 0)
        return upper;
    if (upper.size() == 1 && upper[0] >= u'0' && upper[0] <= u'9')
        return QStringLiteral("#");
    return std::nullopt;
}

std::optional<int> arrivalDelay(int index, const QVariant& arrival)
{
    const QVariantList range = arrival.toList();
    if (range.size() != 2)
        return std::nullopt;
    const int start = range[0].toInt();
    const int end = range[1].toInt();
    // The end is exclusive: for the range 40 to 60, index 40 waits 0, index 43 three staggers, and
    // index 60 gets no delay.
    if (index < start || index >= end)
        return std::nullopt;
    return (index - start) * kArrivalStaggerMs;
}

} // namespace rail

AlphabetRailState::AlphabetRailState(QObject* parent) : QObject(parent) {}

void AlphabetRailState::setLetters(const QStringList& letters)
{
    if (letters == m_letterList)
        return;
    m_letterList = letters;
    m_letters = QSet<QString>(letters.begin(), letters.end());
    emit lettersChanged();
    // The pointer has not moved, but glow and magnifyAt depend on which letters are enabled.
    emit pointerChanged();
}

void AlphabetRailState::setCurrent(const QVariant& current)
{
    std::optional<QString> next;
    if (current.isValid() && !current.isNull() && !current.toString().isEmpty())
        next = current.toString();
    if (next == m_current)
        return;
    m_current = next;
    emit currentChanged();
}

void AlphabetRailState::setAvailable(double available)
{
    if (qFuzzyCompare(available, m_available))
        return;
    m_available = available;
    emit geometryChanged();
}

bool AlphabetRailState::enabledAt(int slot) const
{
    return m_letters.contains(rail::slotLetter(slot));
}

bool AlphabetRailState::onLetter() const
{
    return m_pointerY && enabledAt(rail::slotAt(*m_pointerY, slotHeight()));
}

QVariant AlphabetRailState::glow() const
{
    // While dragging, the glow follows the pointer over empty slots as well; when hovering it
    // needs an enabled letter.
    if (m_pointerY && (m_dragging || onLetter()))
        return *m_pointerY;
    return {};
}

double AlphabetRailState::magnifyAt(int slot) const
{
    const QVariant g = glow();
    return rail::magnify(g.isValid() ? std::optional<double>(g.toDouble()) : std::nullopt, slot,
                         slotHeight(), enabledAt(slot));
}

void AlphabetRailState::setPointer(std::optional<double> y)
{
    m_pointerY = y;
    emit pointerChanged();
}

void AlphabetRailState::hover(double y)
{
    setPointer(y);
}

void AlphabetRailState::leave()
{
    // A drag may leave the rail and go on, so the pointer is kept until endDrag clears it.
    if (!m_dragging)
        setPointer(std::nullopt);
}

void AlphabetRailState::click(double y)
{
    const int slot = rail::slotAt(y, slotHeight());
    // Forced, so clicking the same letter twice reports it twice.
    if (enabledAt(slot))
        pick(rail::slotLetter(slot), true);
}

void AlphabetRailState::startDrag(double y)
{
    // The drag state is set before setPointer, whose signal makes listeners read glow. Clearing
    // the last pick lets a new drag report the letter the previous one ended on.
    m_dragging = true;
    m_lastPicked.reset();
    m_startSlot = rail::slotAt(y, slotHeight());
    m_tracking = enabledAt(m_startSlot);
    setPointer(y);
    if (m_tracking)
        pick(rail::slotLetter(m_startSlot));
}

void AlphabetRailState::dragTo(double y)
{
    if (!m_dragging)
        return;
    setPointer(y);
    // A drag that began on an empty slot waits until it leaves that slot.
    if (!m_tracking && rail::slotAt(y, slotHeight()) == m_startSlot)
        return;
    // Stays set for the rest of the drag, so coming back to the empty starting slot picks its
    // nearest enabled letter.
    m_tracking = true;
    const auto slot = rail::nearest(y, slotHeight(), m_letters);
    pick(slot ? std::optional<QString>(rail::slotLetter(*slot)) : std::nullopt);
}

void AlphabetRailState::endDrag()
{
    m_dragging = false;
    m_tracking = false;
    setPointer(std::nullopt);
}

bool AlphabetRailState::key(int key, const QString& text)
{
    if (const auto move = rail::keyMove(key)) {
        const auto next = rail::step(m_letters, m_current, *move);
        if (next && next != m_current)
            emit picked(*next);
        // Navigation keys count as handled even when the selection is already at the end.
        return true;
    }
    if (text.isEmpty())
        return false;
    const auto letter = rail::typedLetter(text);
    if (!letter)
        return false;
    // A letter without entries is handled but picks nothing.
    if (m_letters.contains(*letter))
        emit picked(*letter);
    return true;
}

void AlphabetRailState::pick(const std::optional<QString>& letter, bool force)
{
    if (!letter)
        return;
    // dragTo runs for each movement, so repeats within one letter are dropped here.
    if (!force && letter == m_lastPicked)
        return;
    m_lastPicked = letter;
    emit picked(*letter);
}

} // namespace ombla

#include "moc_letter_rail.cpp"
