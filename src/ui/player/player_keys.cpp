#include "ui/player/player_keys.h"

#include <Qt>

namespace ombla {

namespace {

bool _select(const PlayerKeyEvent& e)
{
    return e.key == Qt::Key_Return || e.key == Qt::Key_Enter || e.key == Qt::Key_Select;
}

bool _back(const PlayerKeyEvent& e)
{
    return e.key == Qt::Key_Escape || e.key == Qt::Key_Backspace || e.key == Qt::Key_Back;
}

// Enter of the main keyboard; the keypad's Enter counts only as a select
// key.
bool _enter(const PlayerKeyEvent& e)
{
    return e.key == Qt::Key_Return;
}

PlayerKeyResult _handled(QList<PlayerAct> acts)
{
    return PlayerKeyResult{true, std::move(acts), 0};
}

// Step 13: the table that every key reaching it pokes the bar for.
PlayerKeyResult _table(const PlayerKeyEvent& e, const PlayerKeyContext& c)
{
    QList<PlayerAct> acts{PlayerAct::poke};
    const auto done = [&](std::initializer_list<PlayerAct> more) {
        acts.append(QList<PlayerAct>(more));
        return PlayerKeyResult{true, acts, 0};
    };
    switch (e.key) {
    case Qt::Key_Space:
    case Qt::Key_K:
        return done({PlayerAct::playPause});
    case Qt::Key_Left:
        return done({PlayerAct::skipBack});
    case Qt::Key_Right:
        return done({PlayerAct::skipForward});
    case Qt::Key_R:
        return c.session ? done({PlayerAct::toggleTray}) : done({});
    case Qt::Key_Up:
        return done({PlayerAct::volumeUp});
    case Qt::Key_Down:
        return done({PlayerAct::volumeDown});
    case Qt::Key_F:
        return done({PlayerAct::toggleFullscreen});
    case Qt::Key_M:
        return done({PlayerAct::toggleMute});
    case Qt::Key_S:
        return c.session && c.soundsAllowed ? done({PlayerAct::toggleSounds})
                                            : done({PlayerAct::cycleSubtitles});
    case Qt::Key_N:
        return c.nextKnown ? done({PlayerAct::goNext}) : done({});
    default:
        break;
    }
    if (!e.keypad && e.key >= Qt::Key_1 && e.key <= Qt::Key_8) {
        const int n = e.key - Qt::Key_1 + 1;
        if (!c.session || c.trayCount < n)
            return done({});
        acts << PlayerAct::react;
        if (c.trayOpen)
            acts << PlayerAct::armTray;
        return PlayerKeyResult{true, acts, n};
    }
    return PlayerKeyResult{false, acts, 0};
}

} // namespace

PlayerKeyResult playerKeyRule(const PlayerKeyEvent& e, const PlayerKeyContext& c)
{
    // 1. Releases: only the end of a TV scrub. A key held down repeats as
    // release and press pairs on some systems (X11); such a release is not
    // the key let go, and committing there would seek on every repeat.
    if (e.release) {
        if (c.tvMode && c.tvOverlay && (e.key == Qt::Key_Left || e.key == Qt::Key_Right))
            return e.repeat ? _handled({}) : _handled({PlayerAct::tvRelease});
        return {};
    }
    // 2. A repeat goes on exactly like a press.
    // 3. Text fields and session cards keep their keys.
    if (c.typing || c.cardShowing)
        return {};
    // 4. The chat keeps every key but Escape.
    if (c.chatOpen)
        return e.key == Qt::Key_Escape ? _handled({PlayerAct::closeChat}) : PlayerKeyResult{};
    // 5. Any key but Escape keeps an open tray open longer.
    QList<PlayerAct> before;
    if (c.trayOpen && e.key != Qt::Key_Escape)
        before << PlayerAct::armTray;
    const auto handled = [&](std::initializer_list<PlayerAct> acts) {
        return PlayerKeyResult{true, before + QList<PlayerAct>(acts), 0};
    };
    // 6. A request waiting for my answer.
    if (c.session && c.requestWaiting) {
        if (_enter(e))
            return handled({PlayerAct::acceptRequest});
        if (e.key == Qt::Key_Escape)
            return handled({PlayerAct::declineRequest});
    }
    // 7. A vote I have not answered takes Y and N before anything else.
    if (c.session && c.voteToAnswer) {
        if (e.key == Qt::Key_Y)
            return handled({PlayerAct::voteYes});
        if (e.key == Qt::Key_N)
            return handled({PlayerAct::voteNo});
    }
    // 8. TV remote keys.
    if (c.tvMode && !c.askResume && !c.trayOpen && !c.soundsOpen) {
        if (c.upNextShows && _select(e))
            return handled({PlayerAct::goNext});
        if (c.upNextShows && _back(e))
            return handled({PlayerAct::dismissUpNext});
        if (_back(e) && c.tvOverlay && c.tvScrubbing)
            return handled({PlayerAct::tvCancelScrub});
        if (c.tvOverlay && e.key == Qt::Key_Left)
            return handled({PlayerAct::tvScrubBack});
        if (c.tvOverlay && e.key == Qt::Key_Right)
            return handled({PlayerAct::tvScrubForward});
        if (_back(e))
            return handled({PlayerAct::tvStop});
        if (!c.session && _select(e))
            return handled({PlayerAct::poke, PlayerAct::playPause});
        if (e.key == Qt::Key_Up)
            return handled({PlayerAct::tvTracks});
        if (e.key == Qt::Key_Down)
            return handled({PlayerAct::poke});
    }
    // 9. Session keys.
    if (c.session) {
        if (e.key == Qt::Key_A)
            return handled({PlayerAct::askRewind});
        if (e.key == Qt::Key_I)
            return handled({PlayerAct::askIntermission});
        if (!c.askResume && (_enter(e) || e.key == Qt::Key_C))
            return handled({PlayerAct::openChat});
    }
    // 10. One Escape closes one thing.
    if (e.key == Qt::Key_Escape) {
        if (c.trayOpen)
            return handled({PlayerAct::closeTray});
        if (c.soundsOpen)
            return handled({PlayerAct::closeSounds});
        if (c.fullscreen)
            return handled({PlayerAct::exitFullscreen});
        return handled({PlayerAct::leave});
    }
    // 11. Nothing more without a player.
    if (!c.hasPlayer)
        return PlayerKeyResult{false, before, 0};
    // 12. The resume prompt answers Enter and Space.
    if (c.askResume && (_enter(e) || e.key == Qt::Key_Space))
        return handled({PlayerAct::resume});
    // 13. The table.
    PlayerKeyResult r = _table(e, c);
    r.acts = before + r.acts;
    return r;
}

} // namespace ombla
