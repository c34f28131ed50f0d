/*
 * Serves credentials from a map in memory and copies changes to secure storage in the background.
 * set queues each real change, and a single pump writes the queue oldest first, so two changes to
 * one key reach storage in the order they were made. preload and pump hold their own reference to
 * the storage and check a QPointer after waiting, because the object may be destroyed while they
 * are suspended.
 */
#include "travel/travel_secrets.h"

#include "core/app_log.h"
#include "core/async.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace ombla {

TravelSecrets::TravelSecrets(std::shared_ptr<SecureStorage> storage) : m_storage(std::move(storage))
{}

QString TravelSecrets::passKey(qint64 tripId)
{
    return QStringLiteral("ombla_trip_pass_%1").arg(tripId);
}

QString TravelSecrets::tokenKey(qint64 boxId)
{
    return QStringLiteral("ombla_box_token_%1").arg(boxId);
}

QCoro::Task<void> TravelSecrets::preload(QStringList keys)
{
    if (!m_storage)
        co_return;
    QPointer<TravelSecrets> self(this);
    std::shared_ptr<SecureStorage> storage = m_storage;
    for (const QString& key : keys) {
        auto reading = storage->read(key);
        const std::optional<QString> value = co_await std::move(reading);
        if (!self)
            co_return;
        // A queued removal leaves nothing in the map, so the queue is searched too; otherwise the
        // value just read would bring the entry back.
        const bool changedMeanwhile = m_values.count(key) > 0 ||
                                      std::any_of(m_pending.begin(), m_pending.end(),
                                                  [&key](const Change& c) { return c.key == key; });
        if (value && !value->isEmpty() && !changedMeanwhile)
            m_values[key] = *value;
    }
}

std::optional<QString> TravelSecrets::get(const QString& key) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

void TravelSecrets::set(const QString& key, std::optional<QString> value)
{
    if (value && value->isEmpty())
        value.reset();
    const auto old = get(key);
    // Nothing is queued for an equal value; an empty text for an absent key ends here as well.
    if (old == value)
        return;
    if (value)
        m_values[key] = *value;
    else
        m_values.erase(key);
    if (!m_storage)
        return;
    m_pending.push_back({key, std::move(value)});
    // A running pump picks the new change up in its loop; a second one could overtake it.
    if (!m_pumping) {
        m_pumping = true;
        detach(pump(), QStringLiteral("travel"));
    }
}

QCoro::Task<void> TravelSecrets::pump()
{
    QPointer<TravelSecrets> self(this);
    std::shared_ptr<SecureStorage> storage = m_storage;
    while (self && !m_pending.empty()) {
        // Taken off the queue before the wait, since set may append while the write is suspended.
        Change change = std::move(m_pending.front());
        m_pending.pop_front();
        try {
            if (change.value) {
                auto writing = storage->write(change.key, *change.value);
                co_await std::move(writing);
            } else {
                auto removing = storage->remove(change.key);
                co_await std::move(removing);
            }
        } catch (const std::exception& e) {
            // The value stays in memory for this run; the key name is not a
            // secret, the value is never logged.
            appLog().warn(QStringLiteral("travel"), QStringLiteral("travel credential not saved"),
                          Json{{"entry", json::str(change.key)}, {"error", e.what()}});
        }
    }
    if (!self)
        co_return;
    // Cleared before the signal, so that a resumed settled sees false and can finish.
    m_pumping = false;
    emit drained();
}

QCoro::Task<void> TravelSecrets::settled()
{
    QPointer<TravelSecrets> self(this);
    // Tested again after each signal, because a new change may have started another pump by then.
    while (self && m_pumping)
        co_await qCoro(this, &TravelSecrets::drained);
}

} // namespace ombla

#include "moc_travel_secrets.cpp"
