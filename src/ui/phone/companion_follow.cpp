/*
 * Follows one session of the companion list for QML and sends commands to its device. _read()
 * copies the matching session into m_item whenever the list or the chosen device changes. The
 * position is worked out from the wall clock each time it is asked for, so the one-second timer
 * merely emits ticked() to make bindings ask again. A drag replaces that position until release()
 * clears it and sends a seek.
 */
#include "ui/phone/companion_follow.h"

#include "companion/companion_notifier.h"
#include "core/format.h"

#include <QDateTime>

#include <algorithm>

namespace ombla {

namespace companionView {

QString titleLine(const CompanionSession& item)
{
    if (item.episodeLabel)
        return item.title + QStringLiteral(" \u00b7 ") + *item.episodeLabel;
    return item.title;
}

QVariantMap progress(double value, double duration, bool seekable)
{
    // With value 130 and duration 120 the bar stands at 120, the left time shows 130 and the right
    // one a rest of 0. The std::max keeps the upper bound of the clamp from falling below its
    // lower one, which std::clamp does not allow.
    const bool known = duration > 0;
    return {{QStringLiteral("enabled"), known && seekable},
            {QStringLiteral("to"), known ? duration : 1.0},
            {QStringLiteral("value"), known ? std::clamp(value, 0.0, duration) : 0.0},
            {QStringLiteral("left"), formatSeconds(value)},
            {QStringLiteral("right"),
             QStringLiteral("-") +
                 formatSeconds(std::clamp(duration - value, 0.0, std::max(duration, 0.0)))}};
}

QString personLabel(const models::UserRef& person, qint64 me)
{
    // An id of 0 means nobody is signed in, so it must not match a participant whose id is 0.
    if (person.id == me && me != 0)
        return QStringLiteral("You");
    return person.displayName.isEmpty() ? QStringLiteral("Someone") : person.displayName;
}

} // namespace companionView

namespace {
const QString kFollowLog = QStringLiteral("companion");

QDateTime wallNow()
{
    return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
}
} // namespace

CompanionFollow::CompanionFollow(QObject* parent) : QObject(parent) {}

void CompanionFollow::componentComplete()
{
    // Taken only now, after QML has set the initial properties; the _read() that setDevice() calls
    // before this point returns at once.
    m_registry = reg::Registry::current();
    if (!m_registry)
        return;
    m_watch = m_registry->listen(companionProvider, [this](const auto&, const auto&) { _read(); });
    m_tick = Timer::periodic(1000, [this]() {
        if (!m_drag)
            Q_EMIT ticked();
    });
    _read();
}

void CompanionFollow::setDevice(qint64 device)
{
    if (device == m_device)
        return;
    m_device = device;
    // Dropped here because _read() keeps the last item of a named device that is not listed, and
    // would go on showing the former device.
    m_item.reset();
    Q_EMIT deviceChanged();
    _read();
}

void CompanionFollow::_read()
{
    if (!m_registry)
        return;
    const QList<CompanionSession> list = m_registry->read(companionProvider);
    const CompanionSession* found = nullptr;
    for (const auto& s : list) {
        if (m_device < 0 || s.deviceId == m_device) {
            found = &s;
            break;
        }
    }
    // A named device that leaves the list only loses its playing state; m_item stays for the
    // stopped form.
    m_playing = found != nullptr;
    if (found)
        m_item = *found;
    else if (m_device < 0)
        m_item.reset(); // the bar shows nothing once the list is empty
    // Both signals are needed: position, progress and fraction are bound to ticked(), the rest to
    // changed().
    Q_EMIT changed();
    Q_EMIT ticked();
}

QVariant CompanionFollow::item() const
{
    return m_item ? QVariant::fromValue(*m_item) : QVariant();
}

QString CompanionFollow::titleLine() const
{
    return m_item ? companionView::titleLine(*m_item) : QString();
}

QString CompanionFollow::heading() const
{
    return m_item ? QStringLiteral("On ") + m_item->deviceName : QStringLiteral("Now watching");
}

double CompanionFollow::position() const
{
    if (m_drag)
        return *m_drag;
    return m_item ? m_item->positionAt(wallNow()) : 0.0;
}

QVariantMap CompanionFollow::progress() const
{
    const bool seekable = m_item && m_item->controllable;
    return companionView::progress(position(), m_item ? m_item->durationS : 0.0, seekable);
}

double CompanionFollow::fraction() const
{
    if (!m_item || m_item->durationS <= 0)
        return -1;
    return std::clamp(position() / m_item->durationS, 0.0, 1.0);
}

void CompanionFollow::drag(double value)
{
    m_drag = value;
    Q_EMIT ticked();
}

void CompanionFollow::release(double value)
{
    // Cleared before ticked(), so the bar returns to the reported position while the seek is on
    // its way.
    m_drag.reset();
    Q_EMIT ticked();
    detach(_send(Json{{"action", "seek"}, {"position_s", value}}, true), kFollowLog);
}

void CompanionFollow::send(const QVariantMap& command)
{
    detach(_send(json::fromVariant(command), true), kFollowLog);
}

void CompanionFollow::toggle()
{
    detach(_send(Json{{"action", "toggle"}}, false), kFollowLog);
}

void CompanionFollow::reload()
{
    if (m_registry)
        m_registry->holder(companionProvider).reload();
}

QCoro::Task<void> CompanionFollow::_send(Json command, bool showError)
{
    if (!m_registry || !m_item)
        co_return;
    // The token and the name are taken before the wait, during which this object may be destroyed
    // or m_item replaced.
    const auto alive = m_alive.watch();
    const QString name = m_item->deviceName;
    auto sending = m_registry->holder(companionProvider).send(m_item->deviceId, std::move(command));
    const bool delivered = co_await std::move(sending);
    if (!alive || !showError)
        co_return;
    // A delivered command clears an earlier error. Those sent with showError false, as toggle()
    // does, leave the error as it was.
    const QString next = delivered ? QString() : name + QStringLiteral(" didn't get that.");
    if (next != m_error) {
        m_error = next;
        Q_EMIT changed();
    }
}

} // namespace ombla
