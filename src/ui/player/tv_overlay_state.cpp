/*
 * Gathers repeated steps through a video into one pending target, which release() hands to the
 * player in a single seek, whether called directly or by the commit timer.
 */
#include "ui/player/tv_overlay_state.h"

#include <algorithm>

namespace ombla {

void TvOverlayState::attach(PositionFn position, SeekFn seek)
{
    m_position = std::move(position);
    m_seek = std::move(seek);
    poke();
}

void TvOverlayState::scrub(int direction, bool)
{
    if (!m_position)
        return;
    const auto [position, duration] = m_position();
    // A pending target wins over the player's position, so steps add up: three forward from 60000
    // reach 90000 before any seek has happened.
    const qint64 from = m_target.value_or(position);
    const qint64 last = std::max<qint64>(0, duration - 1000);
    m_target = std::clamp<qint64>(from + (direction < 0 ? -kStepMs : kStepMs), 0, last);
    m_commit = Timer::singleShot(kCommitAfterMs, [this] { release(); });
    poke();
    Q_EMIT changed();
}

void TvOverlayState::release()
{
    m_commit.cancel();
    if (!m_target)
        return;
    // Copied and cleared before the seek, so code that reads scrubbing during it finds the scrub
    // over.
    const qint64 at = *m_target;
    m_target.reset();
    if (m_seek)
        m_seek(at);
    poke();
    Q_EMIT changed();
}

void TvOverlayState::cancelScrub()
{
    m_commit.cancel();
    if (!m_target)
        return;
    m_target.reset();
    Q_EMIT changed();
}

void TvOverlayState::poke()
{
    const bool was = m_shown;
    m_shown = true;
    m_hide = Timer::singleShot(m_hideAfter, [this] {
        m_shown = false;
        Q_EMIT changed();
    });
    if (!was)
        Q_EMIT changed();
}

} // namespace ombla

#include "moc_tv_overlay_state.cpp"
