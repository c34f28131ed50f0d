// The guess-the-year game's stages: opening, guessing, the server's reveal,
// closing, and starting over in another session.

#include "services/feature_flags.h"
#include "services/together/session_games.h"
#include "state/paths_entries.h"
#include "together_rig.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Drives the year game's controller through scripted lists of steps, with a virtual clock and
// queued server answers, and compares the state it ends in with an expected outcome. A step calls
// the controller, delivers a live event, moves the user to another session or lets time pass. Each
// case gets a new rig that has already joined session A, so nothing carries over between cases.
// The other tests watch the order of state changes around the server call and the conditions under
// which the game stays off.
Json yearRevealJson(const char* session)
{
    Json j{{"year", 1995},
           {"guesses", Json::array({Json{{"user", Json{{"id", 2}, {"display_name", "Ana"}}},
                                         {"year", 1994}}})}};
    // Without a session the key is left out altogether instead of being sent as null; the case of
    // a reveal naming no session depends on that.
    if (session)
        j["session_id"] = session;
    return j;
}

struct YearStep
{
    enum Kind {
        open,       // the year step begins for a film of n (0: no year)
        guessOk,    // guess n; the server takes it
        guessFails, // guess n; the call fails at once
        guessHeld,  // guess n; the call fails after 1 s
        guessSlow,  // guess n; the call succeeds after 60 s
        reveal,     // year_reveal for session s (nullptr: none named)
        dismiss,    // the user leaves the step
        join,       // the user is now in session s
        joinUnread, // the same, with nothing reading the game meanwhile
        wait,       // n ms pass
    } kind;
    // A year for the open and guess steps, milliseconds for wait. Joins and reveals ignore it, so
    // the table writes 0 there just to reach s.
    qint64 n = 0;
    const char* s = nullptr;
};

struct YearOutcome
{
    GameStage stage;
    // Empty until a guess is made. It outlives a failed guess and leaving the step, but not a
    // change of session.
    std::optional<qint64> myYear;
    bool revealed;
    // Tells the two idle outcomes apart: true for a game that was closed, false for one that has
    // started over in a new session.
    bool dismissed;
};

class YearGameRig
{
public:
    YearGameRig()
        : rig({reg::overrideValue(featureFlagsProvider, FeatureFlags{}),
               reg::overrideValue(appPathsProvider, AppPaths(dir.path()))})
    {
        // Starting in A is what makes a reveal for A count and one for B be ignored until a join
        // step moves the user there.
        join("A");
    }

    YearGameController& year() { return rig.registry->holder(yearGameProvider); }
    void join(const char* id)
    {
        rig.together().applySession(sessionOf(sessionJson(id, 1, "joined", "playing")));
        // Reads the game straight after the session changes. The joinUnread step leaves this read
        // out, so there the next event arrives at a game nobody has looked at since the change.
        year();
        rig.clock->runDue();
    }
    void guess(qint64 y, TogetherAnswer answer)
    {
        // The answer must be queued before submit starts the call that takes it. The submit is
        // detached, not awaited, so a delayed answer stays pending while later steps run; an
        // undelayed one is settled by runDue.
        rig.api->queue("guess_year", std::move(answer));
        detach(year().submit(y), QStringLiteral("test"));
        rig.clock->runDue();
    }
    void apply(const YearStep& step)
    {
        const auto failure = httpFailure(500);
        switch (step.kind) {
        case YearStep::open:
            year().open(step.n);
            break;
        case YearStep::guessOk:
            guess(step.n, TogetherAnswer{});
            break;
        case YearStep::guessFails:
            guess(step.n, answerFailing(failure));
            break;
        case YearStep::guessHeld:
            guess(step.n, answerFailing(failure, 1000));
            break;
        case YearStep::guessSlow:
            // The 60 s delay outlasts the 1 s waits in the table, so this guess is still
            // unanswered when the state is compared.
            guess(step.n, TogetherAnswer{Json::object(), nullptr, 60'000});
            break;
        case YearStep::reveal:
            rig.live("year_reveal", yearRevealJson(step.s));
            break;
        case YearStep::dismiss:
            year().dismiss();
            break;
        case YearStep::join:
            join(step.s);
            break;
        case YearStep::joinUnread:
            rig.together().applySession(sessionOf(sessionJson(step.s, 1, "joined", "playing")));
            rig.clock->runDue();
            break;
        case YearStep::wait:
            rig.clock->advance(step.n);
            break;
        }
    }

    // Must stay declared before rig: members are built in this order and the constructor hands
    // this directory's path to rig. Destruction runs in reverse, so the directory also outlives
    // the registry.
    QTemporaryDir dir;
    TogetherRig rig;
};

TEST(YearGameStages, EveryOperationFollowsTheStageTable)
{
    using S = YearStep;
    struct Case
    {
        const char* name;
        std::vector<YearStep> steps;
        YearOutcome expected;
    };
    // In the last row the guess of 1990 is due to fail after 1 s and the guess of 2001 to succeed
    // after 60 s. Waiting 1000 ms therefore ends only the old call, and a final year of 2001 shows
    // that its failure did not touch session B.
    const Case cases[] = {
        {"the step opens the picker", {{S::open, 1995}}, {GameStage::open, {}, false, false}},
        {"a film without a year closes the game",
         {{S::open, 0}},
         {GameStage::idle, {}, false, true}},
        {"opening twice closes it",
         {{S::open, 1995}, {S::open, 1995}},
         {GameStage::idle, {}, false, true}},
        {"closed: opening changes nothing",
         {{S::open, 0}, {S::open, 1995}},
         {GameStage::idle, {}, false, true}},
        {"a taken guess waits for the reveal",
         {{S::open, 1995}, {S::guessOk, 1990}},
         {GameStage::waiting, 1990, false, false}},
        {"a failed guess goes back to the picker with its year",
         {{S::open, 1995}, {S::guessFails, 1990}},
         {GameStage::open, 1990, false, false}},
        {"a reveal keeps my guess",
         {{S::open, 1995}, {S::guessOk, 1990}, {S::reveal, 0, "A"}},
         {GameStage::revealed, 1990, true, false}},
        {"a reveal naming no session is shown",
         {{S::open, 1995}, {S::reveal, 0, nullptr}},
         {GameStage::revealed, {}, true, false}},
        {"another session's reveal is ignored",
         {{S::open, 1995}, {S::reveal, 0, "B"}},
         {GameStage::open, {}, false, false}},
        {"a reveal reaches an idle game",
         {{S::reveal, 0, "A"}},
         {GameStage::revealed, {}, true, false}},
        {"leaving the step keeps guess and reveal",
         {{S::open, 1995}, {S::guessOk, 1990}, {S::reveal, 0, "A"}, {S::dismiss}},
         {GameStage::idle, 1990, true, true}},
        {"closed: a later reveal is not shown",
         {{S::open, 1995}, {S::dismiss}, {S::reveal, 0, "A"}},
         {GameStage::idle, {}, false, true}},
        {"another session starts over, even while waiting",
         {{S::open, 1995}, {S::guessSlow, 1990}, {S::join, 0, "B"}},
         {GameStage::idle, {}, false, false}},
        {"a reveal just after joining another session is kept",
         {{S::open, 1995}, {S::guessSlow, 1990}, {S::joinUnread, 0, "B"}, {S::reveal, 0, "B"}},
         {GameStage::revealed, {}, true, false}},
        {"closed in one session, shown in the next",
         {{S::open, 1995}, {S::dismiss}, {S::join, 0, "B"}, {S::reveal, 0, "B"}},
         {GameStage::revealed, {}, true, false}},
        // The reveal came before the year step: opening keeps it on screen.
        {"an early reveal survives the step's opening",
         {{S::reveal, 0, "A"}, {S::open, 1995}},
         {GameStage::revealed, {}, true, false}},
        // The guess call fails only after the reveal arrived: the reveal stays.
        {"a late failure leaves the reveal",
         {{S::open, 1995}, {S::guessHeld, 1990}, {S::reveal, 0, "A"}, {S::wait, 1000}},
         {GameStage::revealed, 1990, true, false}},
        // A failure of the old session's guess leaves the new session's guess.
        {"a late failure of another session's guess",
         {{S::open, 1995},
          {S::guessHeld, 1990},
          {S::join, 0, "B"},
          {S::open, 1995},
          {S::guessSlow, 2001},
          {S::wait, 1000}},
         {GameStage::waiting, 2001, false, false}},
    };
    for (const Case& c : cases) {
        YearGameRig g;
        for (const YearStep& s : c.steps)
            g.apply(s);
        const YearGameState& st = g.year().state();
        EXPECT_EQ(st.stage, c.expected.stage) << c.name;
        EXPECT_EQ(st.myYear, c.expected.myYear) << c.name;
        EXPECT_EQ(st.reveal.has_value(), c.expected.revealed) << c.name;
        EXPECT_EQ(st.dismissed, c.expected.dismissed) << c.name;
        // Lets a slow guess that is still pending finish while its rig exists, before the end of
        // this pass destroys it.
        g.rig.clock->advance(60'000);
    }
}

TEST(YearGameStages, SubmitShowsWaitingBeforeTheCallAndSendsAgainAfterAFailure)
{
    YearGameRig g;
    g.year().open(1995);
    std::vector<QString> seen;
    // Each entry joins the stage name to the number of calls made so far. "waiting0" thus proves
    // that the stage changed before the call went out, and "open1" that the picker came back after
    // it.
    auto sub = g.rig.registry->listen(yearGameProvider, [&](const auto&, const YearGameState& s) {
        seen.push_back(s.stageName() + QString::number(g.rig.api->count("guess_year")));
    });
    g.apply({YearStep::guessFails, 1990});
    EXPECT_EQ(seen, (std::vector<QString>{"waiting0", "open1"}));
    g.apply({YearStep::guessOk, 1990});
    // Two calls show that a failed guess does not block the next one. The assert also stops the
    // test before back() could read an empty list.
    ASSERT_EQ(g.rig.api->count("guess_year"), 2);
    EXPECT_EQ(g.rig.api->calls.back().args, (Json{{"id", "A"}, {"year", 1990}}));
    EXPECT_EQ(g.year().state().stage, GameStage::waiting);
}

TEST(YearGameStages, NoSessionNoGuessAndTheSwitchesGateTheGame)
{
    QTemporaryDir dir;
    // Built by hand because YearGameRig joins session A at once, and the submit below needs a user
    // who is in no session.
    TogetherRig rig(
        {reg::overrideValue(featureFlagsProvider, FeatureFlags{{{QStringLiteral("games"), false}}}),
         reg::overrideValue(appPathsProvider, AppPaths(dir.path()))});
    auto& year = rig.registry->holder(yearGameProvider);
    rig.finish(year.submit(1990));
    EXPECT_EQ(rig.api->count("guess_year"), 0);
    // The refused submit leaves the default state, without the guessed year or a waiting stage.
    EXPECT_EQ(year.state(), YearGameState{});
    EXPECT_FALSE(year.enabledFor(1995)) << "the server switched the games off";

    // Default flags leave the games on, so the two refusals below come from the year alone,
    // missing or negative.
    YearGameRig on;
    EXPECT_TRUE(on.year().enabledFor(1995));
    EXPECT_FALSE(on.year().enabledFor(std::nullopt));
    EXPECT_FALSE(on.year().enabledFor(-3));
}

} // namespace
} // namespace ombla::test
