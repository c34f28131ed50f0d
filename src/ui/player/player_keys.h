#pragma once

#include <QList>

namespace ombla {

// One thing a key asks of the player screen, in the order the screen runs
// them.
enum class PlayerAct {
    tvRelease,
    closeChat,
    armTray,
    acceptRequest,
    declineRequest,
    voteYes,
    voteNo,
    goNext,
    dismissUpNext,
    tvCancelScrub,
    tvScrubBack,
    tvScrubForward,
    tvStop,
    poke,
    playPause,
    tvTracks,
    askRewind,
    askIntermission,
    openChat,
    closeTray,
    closeSounds,
    exitFullscreen,
    leave,
    resume,
    skipBack,
    skipForward,
    toggleTray,
    react,
    volumeUp,
    volumeDown,
    toggleFullscreen,
    toggleMute,
    cycleSubtitles,
    toggleSounds,
};

// A key as the player sees it: the Qt key code, whether it came from the
// numeric keypad, and whether it is a release or an auto-repeat.
struct PlayerKeyEvent
{
    int key = 0;
    bool keypad = false;
    bool release = false;
    bool repeat = false;
};

// What the screen knows when a key arrives.
struct PlayerKeyContext
{
    bool hasPlayer = true;
    bool tvMode = false;
    bool tvOverlay = false;   // the TV overlay is built
    bool tvScrubbing = false; // it holds a scrub target
    bool typing = false;      // a text field has the focus
    bool cardShowing = false; // a session card covers the player
    bool chatOpen = false;    // the chat composer or drawer
    bool trayOpen = false;
    bool soundsOpen = false;
    bool session = false;
    bool requestWaiting = false; // a session request waits for my answer
    bool voteToAnswer = false;   // an open vote, my id known, not voted
    bool askResume = false;
    bool fullscreen = false;
    bool upNextShows = false; // countdown running, not dismissed, next known
    bool nextKnown = false;   // solo: next download; session: next episode
    bool soundsAllowed = false;
    int trayCount = 0; // reactions in the tray list
};

struct PlayerKeyResult
{
    bool handled = false;
    QList<PlayerAct> acts;
    int digit = 0; // the reaction for PlayerAct::react, 1-based
};

// The player's key table: the first step that handles a key ends the
// handling; a repeat acts as a press.
PlayerKeyResult playerKeyRule(const PlayerKeyEvent& event, const PlayerKeyContext& context);

} // namespace ombla
