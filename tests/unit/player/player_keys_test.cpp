// The player's key table over the contexts a key can meet: alone, in a
// session, on the TV, with the tray, the chat, a request or a vote open,
// under the resume prompt and before there is a player.
#include "ui/player/player_keys.h"

#include <gtest/gtest.h>

#include <functional>

namespace ombla {
namespace {

using A = PlayerAct;

// Spells an act as its enumerator, so a failing row prints words instead of numbers. The switch
// has no default, so a compiler that warns about unhandled enumerators can point at a newly added
// act that has no name here.
const char* _name(A a)
{
    switch (a) {
    case A::tvRelease:
        return "tvRelease";
    case A::closeChat:
        return "closeChat";
    case A::armTray:
        return "armTray";
    case A::acceptRequest:
        return "acceptRequest";
    case A::declineRequest:
        return "declineRequest";
    case A::voteYes:
        return "voteYes";
    case A::voteNo:
        return "voteNo";
    case A::goNext:
        return "goNext";
    case A::dismissUpNext:
        return "dismissUpNext";
    case A::tvCancelScrub:
        return "tvCancelScrub";
    case A::tvScrubBack:
        return "tvScrubBack";
    case A::tvScrubForward:
        return "tvScrubForward";
    case A::tvStop:
        return "tvStop";
    case A::poke:
        return "poke";
    case A::playPause:
        return "playPause";
    case A::tvTracks:
        return "tvTracks";
    case A::askRewind:
        return "askRewind";
    case A::askIntermission:
        return "askIntermission";
    case A::openChat:
        return "openChat";
    case A::closeTray:
        return "closeTray";
    case A::closeSounds:
        return "closeSounds";
    case A::exitFullscreen:
        return "exitFullscreen";
    case A::leave:
        return "leave";
    case A::resume:
        return "resume";
    case A::skipBack:
        return "skipBack";
    case A::skipForward:
        return "skipForward";
    case A::toggleTray:
        return "toggleTray";
    case A::react:
        return "react";
    case A::volumeUp:
        return "volumeUp";
    case A::volumeDown:
        return "volumeDown";
    case A::toggleFullscreen:
        return "toggleFullscreen";
    case A::toggleMute:
        return "toggleMute";
    case A::cycleSubtitles:
        return "cycleSubtitles";
    case A::toggleSounds:
        return "toggleSounds";
    }
    // An act without a case above ends here. Its "?" matches no expected text in the table, so a
    // row that yields such an act fails.
    return "?";
}

// Folds a whole result into one line, so one string comparison checks the handled flag, the acts,
// their order and the digit together. A handled result with armTray, poke, react, armTray and
// digit 2 becomes "handled: armTray poke react armTray #2".
std::string _text(const PlayerKeyResult& r)
{
    std::string out = r.handled ? "handled:" : "ignored:";
    // The space goes before each name, so an empty list leaves "handled:" or "ignored:" with no
    // trailing blank, exactly as the rows without acts expect.
    for (A a : r.acts)
        out += std::string(" ") + _name(a);
    // Zero stands for no digit and prints nothing, so a digit that is consumed without a reaction
    // shows no number.
    if (r.digit)
        out += " #" + std::to_string(r.digit);
    return out;
}

// Builds a fresh press from the main keyboard. The three flags are keypad, release and auto-repeat
// in that order, and rows that need one of them set build the event by hand.
PlayerKeyEvent press(int key)
{
    return PlayerKeyEvent{key, false, false, false};
}

// Feeds each row's event and context to playerKeyRule and compares the flattened result with the
// expected text. Rows that set several context fields at once fix which meaning of a key wins, so
// a change in the order of the rule's checks shows up there first. "handled" with no act beyond
// poke means the key is swallowed, while "ignored: poke" wakes the screen's controls but leaves
// the key to others.
TEST(PlayerKeys, TheTableOverEveryContext)
{
    using Ctx = std::function<void(PlayerKeyContext&)>;
    // Changes nothing, so these rows rest on the defaults of PlayerKeyContext. Those must include
    // a player, since the rows that clear hasPlayer expect space to be ignored.
    const Ctx solo = [](PlayerKeyContext&) {};
    const Ctx session = [](PlayerKeyContext& c) { c.session = true; };
    // Sets the overlay along with TV mode. Under it the arrows scrub or open the tracks instead of
    // skipping and changing the volume, while a key the TV has no use for, such as M, gets its
    // usual meaning.
    const Ctx tv = [](PlayerKeyContext& c) {
        c.tvMode = true;
        c.tvOverlay = true;
    };
    struct Case
    {
        const char* name;
        // A std::function lets the named contexts above and the lambdas written inside a row share
        // one field type.
        Ctx context;
        PlayerKeyEvent event;
        const char* expected;
    };
    // A press that the keyboard repeats. Qt marks the releases between repeats the same way, so
    // the TV rows also send a repeated release and expect it to be consumed with no act, because
    // only the real release may commit the scrub.
    const PlayerKeyEvent heldRight{Qt::Key_Right, false, false, true};
    const Case cases[] = {
        // Solo, step 13.
        {"space plays or pauses", solo, press(Qt::Key_Space), "handled: poke playPause"},
        {"K too", solo, press(Qt::Key_K), "handled: poke playPause"},
        {"left skips back", solo, press(Qt::Key_Left), "handled: poke skipBack"},
        {"a held right repeats the skip", solo, heldRight, "handled: poke skipForward"},
        {"up raises the volume", solo, press(Qt::Key_Up), "handled: poke volumeUp"},
        {"down lowers it", solo, press(Qt::Key_Down), "handled: poke volumeDown"},
        {"F", solo, press(Qt::Key_F), "handled: poke toggleFullscreen"},
        {"M", solo, press(Qt::Key_M), "handled: poke toggleMute"},
        {"S cycles subtitles", solo, press(Qt::Key_S), "handled: poke cycleSubtitles"},
        {"R is consumed solo", solo, press(Qt::Key_R), "handled: poke"},
        {"a digit is consumed solo", solo, press(Qt::Key_3), "handled: poke"},
        {"N without a next episode is consumed", solo, press(Qt::Key_N), "handled: poke"},
        {"N with one goes next", [](PlayerKeyContext& c) { c.nextKnown = true; }, press(Qt::Key_N),
         "handled: poke goNext"},
        {"Q pokes and is left to others", solo, press(Qt::Key_Q), "ignored: poke"},
        {"Enter is not in the table", solo, press(Qt::Key_Return), "ignored: poke"},
        {"a release is ignored", solo, PlayerKeyEvent{Qt::Key_Space, false, true, false},
         "ignored:"},
        // Escape, one thing at a time.
        {"Escape in full screen ends it", [](PlayerKeyContext& c) { c.fullscreen = true; },
         press(Qt::Key_Escape), "handled: exitFullscreen"},
        {"Escape with the tray closes only the tray",
         [](PlayerKeyContext& c) {
             // Full screen alone would make Escape end it, so setting both proves that the tray is
             // closed first and full screen survives that press.
             c.fullscreen = true;
             c.trayOpen = true;
         },
         press(Qt::Key_Escape), "handled: closeTray"},
        {"then the sounds panel",
         [](PlayerKeyContext& c) {
             // Full screen is on here too, which puts closing the sounds panel ahead of leaving
             // full screen.
             c.fullscreen = true;
             c.soundsOpen = true;
         },
         press(Qt::Key_Escape), "handled: closeSounds"},
        {"Escape leaves last", solo, press(Qt::Key_Escape), "handled: leave"},
        // Without a player.
        {"no controller: Escape still leaves", [](PlayerKeyContext& c) { c.hasPlayer = false; },
         press(Qt::Key_Escape), "handled: leave"},
        {"no controller: space is ignored", [](PlayerKeyContext& c) { c.hasPlayer = false; },
         press(Qt::Key_Space), "ignored:"},
        // The resume prompt.
        {"prompt: Enter resumes", [](PlayerKeyContext& c) { c.askResume = true; },
         press(Qt::Key_Return), "handled: resume"},
        {"prompt: space resumes", [](PlayerKeyContext& c) { c.askResume = true; },
         press(Qt::Key_Space), "handled: resume"},
        // Text fields and cards.
        {"typing keeps the keys", [](PlayerKeyContext& c) { c.typing = true; },
         press(Qt::Key_Space), "ignored:"},
        {"a session card keeps them", [](PlayerKeyContext& c) { c.cardShowing = true; },
         press(Qt::Key_Escape), "ignored:"},
        // The chat.
        {"chat: Escape closes it", [](PlayerKeyContext& c) { c.chatOpen = true; },
         press(Qt::Key_Escape), "handled: closeChat"},
        {"chat: other keys are the composer's", [](PlayerKeyContext& c) { c.chatOpen = true; },
         press(Qt::Key_Space), "ignored:"},
        // The tray.
        {"tray: a key keeps it open longer and goes on",
         [](PlayerKeyContext& c) {
             // Four entries make digit 2 valid. The open tray is armed before the key is looked
             // up, and once more after the reaction, hence armTray at both ends.
             c.session = true;
             c.trayOpen = true;
             c.trayCount = 4;
         },
         press(Qt::Key_2), "handled: armTray poke react armTray #2"},
        {"tray: a digit beyond the list is consumed",
         [](PlayerKeyContext& c) {
             // Digit 2 exceeds a list of one, so nothing is sent, yet the key is still consumed.
             // The tray is closed in this row, so no armTray appears.
             c.session = true;
             c.trayCount = 1;
         },
         press(Qt::Key_2), "handled: poke"},
        {"a keypad digit is not a reaction",
         [](PlayerKeyContext& c) {
             // Eight entries would admit digit 1, so it is the keypad flag alone that stops the
             // reaction and leaves the key to others.
             c.session = true;
             c.trayCount = 8;
         },
         PlayerKeyEvent{Qt::Key_1, true, false, false}, "ignored: poke"},
        // Session keys.
        {"session: R opens the tray", session, press(Qt::Key_R), "handled: poke toggleTray"},
        {"session: S plays sounds when allowed",
         [](PlayerKeyContext& c) {
             // Both fields are needed for S to mean sounds. A session without the permission gets
             // the subtitle meaning, as solo does.
             c.session = true;
             c.soundsAllowed = true;
         },
         press(Qt::Key_S), "handled: poke toggleSounds"},
        {"session: S cycles subtitles when sounds are forbidden", session, press(Qt::Key_S),
         "handled: poke cycleSubtitles"},
        {"session: A asks to rewind", session, press(Qt::Key_A), "handled: askRewind"},
        {"session: I asks for a break", session, press(Qt::Key_I), "handled: askIntermission"},
        {"session: Enter opens the chat", session, press(Qt::Key_Return), "handled: openChat"},
        {"session: C too", session, press(Qt::Key_C), "handled: openChat"},
        {"session under the prompt: Enter resumes",
         [](PlayerKeyContext& c) {
             // Enter in a session normally opens the chat. With the prompt up it must resume
             // instead.
             c.session = true;
             c.askResume = true;
         },
         press(Qt::Key_Return), "handled: resume"},
        // Requests and votes.
        {"request: Enter accepts",
         [](PlayerKeyContext& c) {
             // The waiting request takes Enter away from the chat, and the answer comes without a
             // poke.
             c.session = true;
             c.requestWaiting = true;
         },
         press(Qt::Key_Return), "handled: acceptRequest"},
        {"request: Escape declines",
         [](PlayerKeyContext& c) {
             // With full screen on, Escape has two candidates, and the request must win while full
             // screen stays.
             c.session = true;
             c.requestWaiting = true;
             c.fullscreen = true;
         },
         press(Qt::Key_Escape), "handled: declineRequest"},
        {"vote: N answers no before it means next",
         [](PlayerKeyContext& c) {
             // A known next episode gives N a second meaning. The vote has to win, or a viewer
             // voting no would skip the episode.
             c.session = true;
             c.voteToAnswer = true;
             c.nextKnown = true;
         },
         press(Qt::Key_N), "handled: voteNo"},
        {"vote: Y answers yes",
         [](PlayerKeyContext& c) {
             c.session = true;
             c.voteToAnswer = true;
         },
         press(Qt::Key_Y), "handled: voteYes"},
        {"no vote to answer: N goes next",
         [](PlayerKeyContext& c) {
             // The same context as the vote row minus the vote, so N is back to its ordinary
             // meaning and pokes as well.
             c.session = true;
             c.nextKnown = true;
         },
         press(Qt::Key_N), "handled: poke goNext"},
        // The TV.
        {"TV: Left scrubs", tv, press(Qt::Key_Left), "handled: tvScrubBack"},
        {"TV: a held Right scrubs", tv, heldRight, "handled: tvScrubForward"},
        {"TV: releasing Right commits", tv, PlayerKeyEvent{Qt::Key_Right, false, true, false},
         "handled: tvRelease"},
        {"TV: the release a held key repeats with leaves the scrub going", tv,
         PlayerKeyEvent{Qt::Key_Right, false, true, true}, "handled:"},
        {"TV: back cancels a scrub",
         [](PlayerKeyContext& c) { c.tvMode = c.tvOverlay = c.tvScrubbing = true; },
         press(Qt::Key_Escape), "handled: tvCancelScrub"},
        {"TV: Enter with the up-next card plays it",
         [](PlayerKeyContext& c) { c.tvMode = c.tvOverlay = c.upNextShows = true; },
         press(Qt::Key_Return), "handled: goNext"},
        {"TV: the keypad Enter is a select key too",
         [](PlayerKeyContext& c) { c.tvMode = c.tvOverlay = c.upNextShows = true; },
         PlayerKeyEvent{Qt::Key_Enter, true, false, false}, "handled: goNext"},
        {"TV: Escape with the card only dismisses it",
         [](PlayerKeyContext& c) { c.tvMode = c.tvOverlay = c.upNextShows = true; },
         press(Qt::Key_Escape), "handled: dismissUpNext"},
        {"TV: Escape without it asks to stop", tv, press(Qt::Key_Escape), "handled: tvStop"},
        {"TV: Backspace is a back key", tv, press(Qt::Key_Backspace), "handled: tvStop"},
        {"TV: select plays or pauses", tv, press(Qt::Key_Select), "handled: poke playPause"},
        {"TV: Up opens the tracks", tv, press(Qt::Key_Up), "handled: tvTracks"},
        {"TV: Down shows the overlay", tv, press(Qt::Key_Down), "handled: poke"},
        {"TV: M falls through to the table", tv, press(Qt::Key_M), "handled: poke toggleMute"},
        {"TV in a session: Enter opens the chat",
         [](PlayerKeyContext& c) { c.tvMode = c.tvOverlay = c.session = true; },
         press(Qt::Key_Return), "handled: openChat"},
        {"TV under the prompt: Escape leaves",
         [](PlayerKeyContext& c) { c.tvMode = c.askResume = true; }, press(Qt::Key_Escape),
         "handled: leave"},
    };
    for (const Case& c : cases) {
        // A new context for each row keeps the fields set by one row from reaching the next.
        PlayerKeyContext ctx;
        c.context(ctx);
        // EXPECT lets the remaining rows run after a mismatch, and the row's name says which one
        // failed. The left side is a std::string, so the comparison is by content and not by
        // pointer.
        EXPECT_EQ(_text(playerKeyRule(c.event, ctx)), c.expected) << c.name;
    }
}

} // namespace
} // namespace ombla
