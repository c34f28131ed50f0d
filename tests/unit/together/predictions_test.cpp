// The sealed predictions of a session: fetching and polling while the title
// is not running, sealing with its limits and sentences, verdicts, live
// events, and answers that arrive for a session the user has left.

#include "services/feature_flags.h"
#include "services/together/session_games.h"
#include "state/paths_entries.h"
#include "together_rig.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// One sealed prediction by kMe, in the form the server answers with. Passing nullptr as session
// leaves session_id out altogether, which gives the tests an answer or event that does not say
// which session it belongs to.
Json predictionsJson(const char* session, const char* text = "The dog survives")
{
    Json j{{"items", Json::array({Json{{"id", "p1"},
                                       {"user", Json{{"id", kMe}, {"display_name", "Me"}}},
                                       {"text", text}}})}};
    if (session)
        j["session_id"] = session;
    return j;
}

// Drives one predictions controller on the virtual clock. dir has to stay declared before rig:
// members are initialized in that order, and the rig's path override already reads dir.path().
class PredictRig
{
public:
    PredictRig()
        : rig({reg::overrideValue(featureFlagsProvider, FeatureFlags{}),
               reg::overrideValue(appPathsProvider, AppPaths(dir.path()))})
    {}

    PredictionsController& game() { return rig.registry->holder(predictionsProvider); }
    // The user is in session id, at status, on episode (0: a film).
    void session(const char* id, const char* status, qint64 episode = 0)
    {
        // The sequence number goes up with each call, so a later state of the same session counts
        // as newer than the one before it.
        Json j = sessionJson(id, ++seq, "joined", status);
        if (episode)
            j["episode_id"] = episode;
        rig.together().applySession(sessionOf(j));
        // Asks for the controller before the clock runs, so the fetch that goes with a new session
        // falls into this runDue and callers can count it right away.
        game();
        rig.clock->runDue();
    }
    int fetches() const { return rig.api->count("predictions"); }
    std::optional<QString> seal(const QString& text)
    {
        // Differs from nullopt and from the sentences the tests expect, so a predict that never
        // finished cannot pass for one that succeeded.
        std::optional<QString> out = QStringLiteral("unset");
        auto run = [](PredictionsController& c, QString t,
                      std::optional<QString>* out) -> QCoro::Task<void> {
            *out = co_await c.predict(std::move(t));
        };
        detach(run(game(), text, &out), QStringLiteral("test"));
        rig.clock->runDue();
        return out;
    }

    QTemporaryDir dir;
    TogetherRig rig;
    qint64 seq = 0;
};

TEST(PredictionsGame, FetchesOnJoiningAndPollsOnlyWhileTheTitleIsNotRunning)
{
    PredictRig g;
    g.rig.api->fallback["predictions"] = predictionsJson("A");
    g.session("A", "lobby");
    EXPECT_EQ(g.fetches(), 1) << "a fetch once the first state is out";
    EXPECT_EQ(g.game().state().view.items.size(), 1);
    // One fetch on joining plus two poll intervals makes 3.
    g.rig.clock->advance(PredictionsController::kPollMs * 2);
    EXPECT_EQ(g.fetches(), 3) << "polled every 5 s in the lobby";

    g.session("A", "playing");
    g.rig.clock->advance(PredictionsController::kPollMs * 3);
    g.session("A", "paused");
    g.rig.clock->advance(PredictionsController::kPollMs * 3);
    EXPECT_EQ(g.fetches(), 3) << "no polling while playing or paused";

    // The next episode: an empty view at once, a fetch, polling in its lobby.
    g.rig.api->queue("predictions", TogetherAnswer{predictionsJson("A"), nullptr, 1000});
    // Still session A, but now on episode 302, which counts as a new title and so clears the items
    // of the old one. The queued answer takes 1000 ms, which leaves time to see the empty view
    // first.
    g.session("A", "lobby", 302);
    EXPECT_TRUE(g.game().state().view.items.isEmpty());
    EXPECT_EQ(g.fetches(), 4);
    g.rig.clock->advance(1000);
    EXPECT_EQ(g.game().state().view.items.size(), 1);
    // 1000 ms of the first interval have already passed, so this goes to exactly two intervals
    // after the episode began: 4 fetches plus 2 polls are 6.
    g.rig.clock->advance(PredictionsController::kPollMs * 2 - 1000);
    EXPECT_EQ(g.fetches(), 6);

    // A fetch answered after the user moved to another session is dropped.
    g.rig.api->queue("predictions", TogetherAnswer{predictionsJson(nullptr), nullptr, 1000});
    g.rig.finish(g.game().refresh());
    // From here a fetch for B brings no items, so an item in the view could only come from A's
    // answer. That answer names no session, so its content cannot show that it is A's.
    g.rig.api->fallback["predictions"] = Json::object();
    g.session("B", "playing");
    g.rig.clock->advance(1000);
    EXPECT_EQ(g.game().state().sessionId, QStringLiteral("B"));
    EXPECT_TRUE(g.game().state().view.items.isEmpty());
}

TEST(PredictionsGame, SealingChecksTheTextAndNamesEachFailure)
{
    // The dog is four bytes in UTF-8 and a surrogate pair in UTF-16. QString counts UTF-16 units,
    // so 100 dogs have size 200.
    const QString emoji200 = QString::fromUtf8("\xF0\x9F\x90\xB6").repeated(100);
    struct Case
    {
        const char* name;
        QString text;
        std::optional<TogetherAnswer> answer; // none: nothing may be sent
        std::optional<QString> result;
    };
    // A failure with no HTTP status, which sets "You're offline." apart from the sentences for 409
    // and for other statuses.
    const auto off = ApiException(std::nullopt, QStringLiteral("network"), QStringLiteral("x"));
    const Case cases[] = {
        {"spaces send nothing", QStringLiteral("   "), {}, {}},
        {"200 units are sent", QString(200, u'x'), TogetherAnswer{predictionsJson("A")}, {}},
        {"an emoji counts as two units", emoji200, TogetherAnswer{predictionsJson("A")}, {}},
        {"201 units are refused here", emoji200 + QStringLiteral("x"), {},
         QStringLiteral("Keep it under 200 characters.")},
        {"locked", QStringLiteral("x"), answerFailing(httpFailure(409)),
         QStringLiteral("Predictions are locked now.")},
        {"offline", QStringLiteral("x"), answerFailing(off), QStringLiteral("You're offline.")},
        {"any other status", QStringLiteral("x"), answerFailing(httpFailure(500)),
         QStringLiteral("Couldn't seal it.")},
    };
    // A fresh rig for each case, so that calls, error and items start from nothing.
    for (const Case& c : cases) {
        PredictRig g;
        g.session("A", "lobby");
        if (c.answer)
            g.rig.api->queue("predict", *c.answer);
        // Three spaces are added around the text. The 200-unit cases arrive as 203 units and must
        // still be sent, so trimming has to come before the length check. The text compared below
        // shows that the trimmed form is what goes out.
        EXPECT_EQ(g.seal(QStringLiteral("  ") + c.text + QStringLiteral(" ")), c.result) << c.name;
        EXPECT_EQ(g.rig.api->count("predict"), c.answer ? 1 : 0) << c.name;
        if (c.answer)
            EXPECT_EQ(g.rig.api->calls.back().args["text"], c.text.toStdString()) << c.name;
        EXPECT_EQ(g.game().state().error, c.result) << c.name;
        EXPECT_FALSE(g.game().state().saving) << c.name;
        // The view is filled from the answer to predict itself: one item after a success, none
        // when nothing was sent or the server refused.
        EXPECT_EQ(g.game().state().view.items.size(), c.answer && !c.result ? 1 : 0) << c.name;
    }

    // Without a session the result is nullopt, the same as after a success, so it takes the call
    // count to show that nothing was sent.
    PredictRig none;
    EXPECT_EQ(none.seal(QStringLiteral("x")), std::nullopt) << "in no session";
    EXPECT_EQ(none.rig.api->count("predict"), 0);
}

TEST(PredictionsGame, SavingWhileSendingAndALateAnswerStaysWithItsSession)
{
    PredictRig g;
    g.session("A", "lobby");
    g.rig.api->queue("predict", TogetherAnswer{predictionsJson("A"), nullptr, 1000});
    g.seal(QStringLiteral("The dog survives"));
    EXPECT_TRUE(g.game().state().saving);
    g.rig.clock->advance(1000);
    EXPECT_FALSE(g.game().state().saving);
    EXPECT_EQ(g.game().state().view.items.size(), 1);

    // Sent in A, answered once the user is in B: B's view is not touched.
    g.rig.api->queue("predict", TogetherAnswer{predictionsJson("A"), nullptr, 1000});
    g.rig.api->queue("predict", answerFailing(httpFailure(409), 1000));
    // Queued answers are used in order: "one", sent in A, gets the success and "two", sent in B,
    // gets the 409.
    g.seal(QStringLiteral("one"));
    g.rig.api->fallback["predictions"] = Json{{"session_id", "B"}, {"items", Json::array()}};
    g.session("B", "lobby");
    g.seal(QStringLiteral("two"));
    // Both answers come in during this second. A's success must neither put its item into B's view
    // nor wipe out the error of B's own attempt.
    g.rig.clock->advance(1000);
    const PredictionsState& st = g.game().state();
    EXPECT_EQ(st.sessionId, QStringLiteral("B"));
    EXPECT_TRUE(st.view.items.isEmpty()) << "A's late answer overwrote B's view";
    EXPECT_EQ(st.error, QStringLiteral("Predictions are locked now.")) << "B's own failure shows";
}

TEST(PredictionsGame, LiveEventsAndVerdictsOfThisSessionOnly)
{
    PredictRig g;
    g.session("A", "lobby");
    // Joining has already fetched, so the checks below count from here.
    const int fetched = g.fetches();
    g.rig.live("predictions", predictionsJson("B"));
    EXPECT_TRUE(g.game().state().view.items.isEmpty()) << "another session's event";
    // An event that names no session is taken as meant for the current one, while the one for B
    // above was ignored.
    g.rig.live("predictions", predictionsJson(nullptr, "no session named"));
    ASSERT_EQ(g.game().state().view.items.size(), 1);
    EXPECT_EQ(g.game().state().view.items[0].text, QStringLiteral("no session named"));

    g.rig.live("together", Json{{"id", "B"}});
    EXPECT_EQ(g.fetches(), fetched) << "another session's snapshot fetches nothing";
    g.rig.api->queue("predictions", TogetherAnswer{predictionsJson("A")});
    g.rig.live("together", Json{{"id", "A"}});
    EXPECT_EQ(g.fetches(), fetched + 1);

    g.rig.api->queue("verdict", TogetherAnswer{predictionsJson("A", "judged"), nullptr, 1000});
    g.game().judge(QStringLiteral("p1"), QStringLiteral("partly"));
    g.game().judge(QStringLiteral("p1"), QStringLiteral("maybe"));
    g.rig.clock->runDue();
    // One request for two calls: "maybe" sends nothing, and the arguments below show that "partly"
    // is the one that went out.
    ASSERT_EQ(g.rig.api->count("verdict"), 1);
    EXPECT_EQ(g.rig.api->calls.back().args,
              (Json{{"id", "A"}, {"prediction", "p1"}, {"verdict", "partly"}}));
    g.rig.clock->advance(1000);
    EXPECT_EQ(g.game().state().view.items[0].text, QStringLiteral("judged"));

    g.rig.api->queue("verdict", TogetherAnswer{predictionsJson("A", "late"), nullptr, 1000});
    g.game().judge(QStringLiteral("p1"), QStringLiteral("right"));
    g.rig.clock->runDue();
    // The switch happens while the verdict is under way, so its answer carries A's items into a
    // time when B is shown.
    g.session("B", "lobby");
    g.rig.clock->advance(1000);
    EXPECT_TRUE(g.game().state().view.items.isEmpty()) << "a verdict answer for A after the switch";
}

} // namespace
} // namespace ombla::test
