// The session facts a player shows, as tables.
#include "ui/player/together_rules.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

// The viewer's own user id; rows with any other id stand for the partner.
constexpr qint64 kMe = 7;

// Goes through fromJson, so the tables also depend on the real field names. The position of 754 s
// is 12 * 60 + 34, which the seek label shows as 12:34, and at_ms 5000 is the moment the countdown
// runs to. A null action leaves last_action out altogether.
models::TogetherSession withLast(const char* action, qint64 by, bool playing,
                                 const char* name = "Ana")
{
    Json s{{"id", "s1"}, {"playing", playing}, {"position_s", 754}, {"at_ms", 5000}};
    if (action)
        s["last_action"] = Json{{"action", action}, {"user", {{"id", by}, {"display_name", name}}}};
    return models::TogetherSession::fromJson(s);
}

TEST(TogetherRules, CountdownLabel)
{
    // The same action can read differently by who did it: a play by the partner names them, one
    // with a blank name falls back to "Someone", and one by the viewer gives the same label as no
    // action at all.
    struct Case
    {
        const char* action;
        qint64 by;
        const char* name;
        QString label;
    } cases[] = {
        {"start", kMe, "Me", "Starting together"},        {"seek", 2, "Ana", "Jumping to 12:34"},
        {"rewind", 2, "Ana", "One more time \U0001F501"}, {nullptr, 0, "", "Resuming together"},
        {"play", 2, "Ana", "Ana pressed play"},           {"play", 2, "", "Someone pressed play"},
        {"play", kMe, "Me", "Resuming together"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countdownLabel(withLast(c.action, c.by, true, c.name), kMe), c.label)
            << (c.action ? c.action : "none");
}

TEST(TogetherRules, PausedByAndCountdownTarget)
{
    // Somebody counts as pausing only when the session is stopped, the last action is a pause or a
    // stall, and it came from someone else. Each of the last four rows breaks one of these
    // conditions.
    struct Case
    {
        const char* action;
        qint64 by;
        bool playing;
        std::optional<bool> stall; // none: nobody paused
    } cases[] = {
        {"pause", 2, false, false},          {"stall", 2, false, true},
        {"pause", kMe, false, std::nullopt}, {"pause", 2, true, std::nullopt},
        {"seek", 2, false, std::nullopt},    {nullptr, 0, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto by = pausedBy(withLast(c.action, c.by, c.playing), kMe);
        EXPECT_EQ(by.has_value(), c.stall.has_value()) << (c.action ? c.action : "none");
        // Both sides are checked before they are read, since an optional that failed the
        // comparison above may be empty.
        if (by && c.stall) {
            EXPECT_EQ(by->second, *c.stall);
            EXPECT_EQ(by->first.id, c.by);
        }
    }
    const auto playing = withLast("start", 2, true);
    // The target holds only while it lies ahead: at 4999 there is 1 ms left, at 5000 the countdown
    // is over. A stopped session has no target, even at time 0.
    EXPECT_EQ(countdownTarget(playing, 4999), 5000);
    EXPECT_FALSE(countdownTarget(playing, 5000));
    EXPECT_FALSE(countdownTarget(withLast("pause", 2, false), 0));
}

TEST(TogetherRules, ShortCode)
{
    // The second argument is the season to compare with. An episode of that season drops the
    // season part, while another season, or none given, keeps it. Both numbers are padded to two
    // digits.
    models::EpisodeLite e;
    e.seasonNumber = 1;
    e.episodeNumber = 6;
    EXPECT_EQ(shortCode(e, 1), "E06");
    e.seasonNumber = 2;
    e.episodeNumber = 1;
    EXPECT_EQ(shortCode(e, 1), "S02E01");
    EXPECT_EQ(shortCode(e, std::nullopt), "S02E01");
}

TEST(TogetherRules, PhasesOfTheEndSteps)
{
    EXPECT_EQ(gamePhase(GameStage::open), EndPhase::input);
    EXPECT_EQ(gamePhase(GameStage::waiting), EndPhase::waiting);
    EXPECT_EQ(gamePhase(GameStage::revealed), EndPhase::resolved);
    EXPECT_EQ(gamePhase(GameStage::idle), EndPhase::resolved);

    // The winner key is left out before the reveal and present with a null value after it, so a
    // reveal without a winner can be expressed.
    auto view = [](Json items, bool revealed) {
        Json v{{"items", items}};
        if (revealed)
            v["winner"] = nullptr;
        return models::PredictionsView::fromJson(v);
    };
    const Json mine{{"id", "p1"}, {"user", {{"id", kMe}}}, {"text", "he dies"}};
    const Json hers{{"id", "p2"}, {"user", {{"id", 2}}}, {"text", "twist"}};
    // Two different fields: "verdicts" lists what each person judged, here the viewer's own, while
    // "verdict" is the final result. Either one means the viewer has nothing left to judge on that
    // prediction.
    Json hersJudged = hers;
    hersJudged["verdicts"] = Json::array({Json{{"user", {{"id", kMe}}}, {"verdict", "right"}}});
    Json hersFinal = hers;
    hersFinal["verdict"] = "wrong";
    struct Case
    {
        const char* name;
        Json items;
        bool revealed;
        EndPhase phase;
    } cases[] = {
        {"hers waits for my verdict", Json::array({mine, hers}), false, EndPhase::input},
        {"I judged hers", Json::array({mine, hersJudged}), false, EndPhase::waiting},
        {"hers has a final verdict", Json::array({hersFinal}), false, EndPhase::waiting},
        {"only mine", Json::array({mine}), false, EndPhase::waiting},
    };
    for (const Case& c : cases)
        EXPECT_EQ(predictionsPhase(view(c.items, c.revealed), kMe), c.phase) << c.name;
    // Revealed and with final verdicts on both predictions, the step is resolved; the unrevealed
    // rows above stay at input or waiting.
    Json finalMine = mine;
    finalMine["verdict"] = "right";
    EXPECT_EQ(predictionsPhase(view(Json::array({finalMine, hersFinal}), true), kMe),
              EndPhase::resolved);
    // Rating is there with both flags off, and the optional steps follow it in a fixed order.
    EXPECT_EQ(endSteps(false, false), QList<EndStepKind>{EndStepKind::rating});
    EXPECT_EQ(
        endSteps(true, true),
        (QList<EndStepKind>{EndStepKind::rating, EndStepKind::predictions, EndStepKind::year}));
}

TEST(TogetherRules, SessionMenuByFlags)
{
    auto labels = [](const SessionMenuFlags& f) {
        QStringList out;
        for (const SessionMenuEntry& e : sessionMenu(f))
            out << e.label;
        return out;
    };
    // These five come first whatever the flags are, so their indexes stay put. "Chat history"
    // closes the menu after the optional entries.
    const QStringList always{"\U0001F501 Again", "\U0001F37F Intermission", "\U0001F971 Switch?",
                             "Chat", "React"};
    EXPECT_EQ(labels({}), (always + QStringList{"Chat history"}));
    EXPECT_EQ(labels({.chatUnread = true, .myReactions = 3, .soundboardAllowed = true}),
              (always + QStringList{"Clear my reactions here (3)", "\U0001F50A Sounds",
                                    "\U0001F507 Mute sounds", "Chat history"}));
    // Index 6 is the mute entry: the fixed five take 0 to 4 and Sounds takes 5, as no reactions
    // means no clear entry in between.
    EXPECT_EQ(labels({.soundboardAllowed = true, .soundsMuted = true})[6],
              "\U0001F508 Unmute sounds");
    // Unread chat sets a mark on the entry at index 3 and leaves its label alone.
    const auto menu = sessionMenu({.chatUnread = true});
    EXPECT_TRUE(menu[3].unread);
    EXPECT_EQ(menu[3].shortcut, "Enter");
    EXPECT_EQ(menu[0].shortcut, "A");
    EXPECT_EQ(menu[4].shortcut, "R");
}

} // namespace
} // namespace ombla
