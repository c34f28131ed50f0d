// The sealed session rating's stages: opening, sending, the server's
// reveal, closing, failures and starting over in another session.

#include "services/feature_flags.h"
#include "services/together/session_games.h"
#include "state/paths_entries.h"
#include "together_rig.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Drives the session rating controller through scripted steps against a fake API and a virtual
// clock, then compares the state it ends in. RatingRig::apply turns each RateStep into a
// controller call, a live event, a session change or a wait, and a RateOutcome holds the stage,
// stars, reveal, error and session expected afterwards. A rate answer is queued before submit is
// called, so that the call finds it. ratingRevealJson builds the server's event and leaves
// session_id out when it is given nullptr.
Json ratingRevealJson(const char* session)
{
    Json j{{"ratings", Json::array({Json{{"user", Json{{"id", 2}, {"display_name", "Ana"}}},
                                         {"stars", 4.5}}})}};
    if (session)
        j["session_id"] = session;
    return j;
}

// The meaning of n and s depends on kind: n is the stars for the rate kinds and milliseconds for
// wait, s is a session id for reveal and the two joins. The rows fill the fields in order, so a
// step that needs s must also give n, as in {S::reveal, 0, "A"}.
struct RateStep
{
    enum Kind {
        open,       // the rating step begins
        rateOk,     // rate n stars; the server takes it
        rateHttp,   // rate n stars; the server answers 500
        rateOff,    // rate n stars; the server cannot be reached
        rateHeld,   // rate n stars; the call fails after 1 s
        rateSlow,   // rate n stars; the call succeeds after 60 s
        reveal,     // rating_reveal for session s (nullptr: none named)
        dismiss,    // the user leaves the step
        join,       // the user is now in session s
        joinUnread, // the same, with nothing reading the game meanwhile
        wait,       // n ms pass
    } kind;
    double n = 0;
    const char* s = nullptr;
};

struct RateOutcome
{
    GameStage stage;
    std::optional<double> stars;
    bool revealed;
    std::optional<QString> error;
    // Defaults to the session RatingRig joins first, so a row names its session only when its
    // steps move to B.
    std::optional<QString> session = QStringLiteral("A");
};

class RatingRig
{
public:
    RatingRig()
        : rig({reg::overrideValue(featureFlagsProvider, FeatureFlags{}),
               reg::overrideValue(appPathsProvider, AppPaths(dir.path()))})
    {
        join("A");
    }

    // Asks the registry on every call, which also counts as reading the game: join makes this call
    // for that reason and joinUnread leaves it out.
    SessionRatingController& rating() { return rig.registry->holder(sessionRatingProvider); }
    void join(const char* id)
    {
        rig.together().applySession(sessionOf(sessionJson(id, 1, "joined", "playing")));
        // Reads the game right after the session change, so it has seen the new session before the
        // next step runs.
        rating();
        rig.clock->runDue();
    }
    // Starts submit without waiting for it, so a slow or failing call can stay open across later
    // steps. runDue completes answers without a delay; those of rateHeld and rateSlow come only
    // once the clock has moved 1000 or 60 000 ms.
    void rate(double stars, TogetherAnswer answer)
    {
        rig.api->queue("rate", std::move(answer));
        detach(rating().submit(QStringLiteral(" so good "), stars), QStringLiteral("test"));
        rig.clock->runDue();
    }
    void apply(const RateStep& step)
    {
        switch (step.kind) {
        case RateStep::open:
            rating().open();
            break;
        case RateStep::rateOk:
            rate(step.n, TogetherAnswer{});
            break;
        case RateStep::rateHttp:
            rate(step.n, answerFailing(httpFailure(500)));
            break;
        case RateStep::rateOff:
            rate(step.n, answerFailing(ApiException(std::nullopt, QStringLiteral("network"),
                                                    QStringLiteral("x"))));
            break;
        case RateStep::rateHeld:
            rate(step.n, answerFailing(httpFailure(503), 1000));
            break;
        case RateStep::rateSlow:
            // The longest wait in the table is 1000 ms, so this call is still open when the state
            // is compared.
            rate(step.n, TogetherAnswer{Json::object(), nullptr, 60'000});
            break;
        case RateStep::reveal:
            rig.live("rating_reveal", ratingRevealJson(step.s));
            break;
        case RateStep::dismiss:
            rating().dismiss();
            break;
        case RateStep::join:
            join(step.s);
            break;
        case RateStep::joinUnread:
            // No rating() call here, unlike join: the next step is then the first to meet the new
            // session.
            rig.together().applySession(sessionOf(sessionJson(step.s, 1, "joined", "playing")));
            rig.clock->runDue();
            break;
        case RateStep::wait:
            rig.clock->advance(static_cast<qint64>(step.n));
            break;
        }
    }

    // Must stay declared before rig: the constructor passes its path to the overrides, and members
    // are destroyed in reverse order, so the folder outlives everything that may use it.
    QTemporaryDir dir;
    TogetherRig rig;
};

TEST(SessionRatingStages, EveryOperationFollowsTheStageTable)
{
    using S = RateStep;
    // This sentence belongs to an ApiException without a status; the other one is expected for
    // HTTP status 500.
    const QString offline = QStringLiteral("You're offline. Try again in a moment.");
    const QString failed = QStringLiteral("Couldn't save your rating.");
    struct Case
    {
        const char* name;
        std::vector<RateStep> steps;
        RateOutcome expected;
    };
    // Two idle games take a reveal differently: one never opened goes to revealed, one the user
    // dismissed stays idle and only stores it. The stage alone cannot decide this, so the
    // dismissal has to be remembered, and only for its own session: leaving the step in A does not
    // hide a reveal in B.
    const Case cases[] = {
        {"the step opens the picker", {{S::open}}, {GameStage::open, {}, false, {}}},
        {"a sent rating waits", {{S::open}, {S::rateOk, 4.5}}, {GameStage::waiting, 4.5, false, {}}},
        {"an HTTP failure returns to the picker with the stars",
         {{S::open}, {S::rateHttp, 3}},
         {GameStage::open, 3, false, failed}},
        {"no network returns with the offline sentence",
         {{S::open}, {S::rateOff, 3}},
         {GameStage::open, 3, false, offline}},
        {"the next submit clears the error",
         {{S::open}, {S::rateOff, 3}, {S::rateOk, 3.5}},
         {GameStage::waiting, 3.5, false, {}}},
        {"a reveal keeps my stars",
         {{S::open}, {S::rateOk, 4}, {S::reveal, 0, "A"}},
         {GameStage::revealed, 4, true, {}}},
        {"a reveal while picking shows at once",
         {{S::open}, {S::reveal, 0, "A"}},
         {GameStage::revealed, {}, true, {}}},
        {"a reveal reaches a never-opened game", {{S::reveal, 0, "A"}}, {GameStage::revealed, {}, true, {}}},
        {"another session's reveal is ignored",
         {{S::open}, {S::reveal, 0, "B"}},
         {GameStage::open, {}, false, {}}},
        {"a reveal naming no session is ignored",
         {{S::open}, {S::reveal, 0, nullptr}},
         {GameStage::open, {}, false, {}}},
        {"opening a revealed game changes nothing",
         {{S::reveal, 0, "A"}, {S::open}},
         {GameStage::revealed, {}, true, {}}},
        {"dismissing keeps stars and reveal",
         {{S::open}, {S::rateOk, 4}, {S::reveal, 0, "A"}, {S::dismiss}},
         {GameStage::idle, 4, true, {}}},
        {"dismissed: a reveal is stored unseen",
         {{S::open}, {S::rateSlow, 4}, {S::dismiss}, {S::reveal, 0, "A"}},
         {GameStage::idle, 4, true, {}}},
        {"dismissed in one session, shown in the next",
         {{S::open}, {S::dismiss}, {S::join, 0, "B"}, {S::reveal, 0, "B"}},
         {GameStage::revealed, {}, true, {}, QStringLiteral("B")}},
        {"another session starts over with nothing carried",
         {{S::open}, {S::rateOff, 4}, {S::join, 0, "B"}},
         {GameStage::idle, {}, false, {}, QStringLiteral("B")}},
        // The session changed and nothing read the game since: the reveal of
        // the new session must still be taken.
        {"a reveal just after joining another session is kept",
         {{S::open}, {S::rateSlow, 4}, {S::joinUnread, 0, "B"}, {S::reveal, 0, "B"}},
         {GameStage::revealed, {}, true, {}, QStringLiteral("B")}},
        // The rate call fails only after the reveal arrived: the reveal stays.
        {"a late failure leaves the reveal",
         {{S::open}, {S::rateHeld, 4}, {S::reveal, 0, "A"}, {S::wait, 1000}},
         {GameStage::revealed, 4, true, {}}},
        // A failure of the old session's rating leaves the new session alone.
        {"a late failure of another session's rating",
         {{S::open}, {S::rateHeld, 4}, {S::join, 0, "B"}, {S::open}, {S::rateSlow, 2}, {S::wait, 1000}},
         {GameStage::waiting, 2, false, {}, QStringLiteral("B")}},
    };
    for (const Case& c : cases) {
        // A new rig for each row, so stars, errors or open calls of one row cannot reach the next.
        RatingRig g;
        for (const RateStep& s : c.steps)
            g.apply(s);
        const SessionRatingState& st = g.rating().state();
        EXPECT_EQ(st.sessionId, c.expected.session) << c.name;
        EXPECT_EQ(st.stage, c.expected.stage) << c.name;
        EXPECT_EQ(st.stars, c.expected.stars) << c.name;
        EXPECT_EQ(st.reveal.has_value(), c.expected.revealed) << c.name;
        EXPECT_EQ(st.error, c.expected.error) << c.name;
        // Lets calls that are still open end while the rig is alive. submit runs detached, and a
        // rateSlow answer comes only after 60 000 ms.
        g.rig.clock->advance(60'000);
    }
}

TEST(SessionRatingStages, SubmitShowsWaitingFirstAndSendsTheTrimmedNote)
{
    RatingRig g;
    g.rating().open();
    std::vector<QString> seen;
    auto sub = g.rig.registry->listen(sessionRatingProvider,
                                      [&](const auto&, const SessionRatingState& s) {
                                          // Joins the stage name with the number of rate calls
                                          // made so far, so one string shows which came first, the
                                          // state change or the call.
                                          seen.push_back(s.stageName() +
                                                         QString::number(g.rig.api->count("rate")));
                                      });
    g.apply({RateStep::rateHttp, 3.5});
    // "waiting0" means the waiting stage was shown before the call went out; "open1" is the return
    // to the picker after the one call failed with 500.
    EXPECT_EQ(seen, (std::vector<QString>{"waiting0", "open1"}));
    EXPECT_EQ(g.rig.api->calls.back().args, (Json{{"id", "A"}, {"stars", 3.5}, {"note", "so good"}}));

    g.rig.api->queue("rate", TogetherAnswer{});
    // Submitting again works without another open(), because the failure has put the stage back to
    // open. The note key must be missing from the arguments, not sent as an empty text.
    g.rig.finish(g.rating().submit(QStringLiteral("   "), 2));
    EXPECT_EQ(g.rig.api->calls.back().args, (Json{{"id", "A"}, {"stars", 2.0}}))
        << "a note of spaces is no note";

    QTemporaryDir dir;
    TogetherRig alone({reg::overrideValue(featureFlagsProvider, FeatureFlags{}),
                       reg::overrideValue(appPathsProvider, AppPaths(dir.path()))});
    auto& rating = alone.registry->holder(sessionRatingProvider);
    // This rig never applies a session, so submit has no id to send a rating for, and neither it
    // nor open() may change the default state.
    alone.finish(rating.submit(QStringLiteral("x"), 4));
    rating.open();
    EXPECT_EQ(alone.api->count("rate"), 0);
    EXPECT_EQ(rating.state(), SessionRatingState{}) << "no session: nothing happens";
}

} // namespace
} // namespace ombla::test
