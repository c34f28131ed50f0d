/*
 * Translates each TV action into calls on the player's slots. Most actions call poke before their
 * own slot, while the menu, stop and volume groups go straight to theirs. Every action counts as
 * used, so handle() always returns true.
 */
#include "tv/tv_player.h"

namespace ombla {

namespace {

constexpr double kRemoteSkipS = 10;
constexpr double kTvVolumeStep = 5;

} // namespace

bool PlayerTvBridge::handle(TvAction action)
{
    switch (action) {
    case TvAction::up:
    case TvAction::menu:
        m_slots.trackMenu();
        break;
    case TvAction::down:
    case TvAction::pageUp:
    case TvAction::pageDown:
        m_slots.poke();
        break;
    case TvAction::left:
    case TvAction::seekBack:
        m_slots.poke();
        m_slots.scrub(-1);
        break;
    case TvAction::right:
    case TvAction::seekForward:
        m_slots.poke();
        m_slots.scrub(1);
        break;
    case TvAction::select:
        // The slot gets the first chance at the press; only when it returns false does select act
        // as play/pause.
        if (!m_slots.select()) {
            m_slots.poke();
            m_slots.playPause();
        }
        break;
    case TvAction::playPause:
        m_slots.poke();
        m_slots.playPause();
        break;
    case TvAction::play:
        m_slots.poke();
        m_slots.play();
        break;
    case TvAction::pause:
        m_slots.poke();
        m_slots.pause();
        break;
    case TvAction::back:
    case TvAction::home:
    case TvAction::stop:
        m_slots.stop();
        break;
    case TvAction::next:
        m_slots.poke();
        // Skips 10 seconds forward when the slot reports that it had no next to go to. Previous
        // has no such attempt and always skips 10 seconds back.
        if (!m_slots.next())
            m_slots.skip(kRemoteSkipS);
        break;
    case TvAction::previous:
        m_slots.poke();
        m_slots.skip(-kRemoteSkipS);
        break;
    case TvAction::volumeUp:
        // The volume keys pass a step of 5 up or down as the first argument; mute leaves that
        // empty and passes only the second.
        m_slots.volume(kTvVolumeStep, std::nullopt);
        break;
    case TvAction::volumeDown:
        m_slots.volume(-kTvVolumeStep, std::nullopt);
        break;
    case TvAction::mute:
        m_slots.volume(std::nullopt, -1.0);
        break;
    }
    return true;
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<TvPlayerNotifier> tvPlayerProvider("tvPlayerProvider");

} // namespace ombla

#include "moc_tv_player.cpp"
