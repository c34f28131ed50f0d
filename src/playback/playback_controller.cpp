/*
 * Keeps the playback state and its listeners. set() stores the new state before notify() runs, so
 * a listener that reads state() sees the new one; the changed signal follows after the listeners.
 */
#include "playback/playback_controller.h"

#include <QPointer>

#include <algorithm>

namespace ombla {

PlaybackController::ListenerId PlaybackController::addListener(Listener fn)
{
    const ListenerId id = m_nextId++;
    m_listeners.emplace_back(id, std::move(fn));
    return id;
}

void PlaybackController::removeListener(ListenerId id)
{
    std::erase_if(m_listeners, [id](const auto& l) { return l.first == id; });
}

void PlaybackController::set(PlaybackState next)
{
    m_state = std::move(next);
    notify();
}

void PlaybackController::notify()
{
    QPointer<PlaybackController> self(this);
    // A listener may remove itself or others, or dispose the controller.
    const auto listeners = m_listeners;
    // The loop runs over a copy, so a listener added during the round is first called in the next
    // one.
    for (const auto& [id, fn] : listeners) {
        if (!self)
            return;
        const bool still = std::any_of(m_listeners.begin(), m_listeners.end(),
                                       [id = id](const auto& l) { return l.first == id; });
        if (still)
            fn();
    }
    if (self)
        Q_EMIT changed();
}

Millis PlaybackController::skipTarget(const PlaybackState& state, Millis delta)
{
    Millis target = state.position + delta;
    if (target < Millis{0})
        target = Millis{0};
    // With a duration of 3600 s, a target of 3605 s becomes 3599 s. An unknown duration of 0 sets
    // no upper limit.
    if (state.duration > Millis{0} && target > state.duration)
        target = std::max(state.duration - Millis{1000}, Millis{0});
    return target;
}

QCoro::Task<void> PlaybackController::skip(Millis delta)
{
    co_await seek(skipTarget(m_state, delta));
}

} // namespace ombla

#include "moc_playback_controller.cpp"
