// The sealed games between three app-side clients of one test server: each
// seals a prediction and sees the others' only as sealed until the reveal,
// the lock comes with the start, verdicts from the others decide a winner;
// the star ratings are revealed to all once the last one rates. Both late
// answers are held on the server: a rate that fails after the reveal keeps
// the reveal, a seal answered after its client moved to another session
// leaves that session's predictions alone.
#include "services/together/session_games.h"
#include "support/async_test.h"
#include "support/together_trio.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Drives the rating and prediction controllers of three clients through their registries and
// compares the states that result. A call whose answer matters later is detached with a shared
// record and polled for its end, so a test can look at the state while that answer is outstanding;
// the other calls are simply run to their end. Each test starts a session that both controllers of
// every client have taken up, then acts, then polls, because one client's act reaches the others
// in its own time.
SessionRatingController& ratingOf(TogetherClient& c)
{
    return c.registry().holder(sessionRatingProvider);
}
PredictionsController& predictionsOf(TogetherClient& c)
{
    return c.registry().holder(predictionsProvider);
}

// A call through a game, whose end the test waits for; shared with the
// running task, which may outlive a failed test.
struct SealedCall
{
    // Set last, after the task has ended, so whoever sees it true also sees the final sentence.
    bool done = false;
    // Empty before the end as well as after an accepted seal, so it means something only once done
    // is true. A rating call leaves it empty.
    std::optional<QString> sentence;
};

// Both parameters are taken by value because the coroutine's frame must own them; references would
// dangle once rateWith has returned.
QCoro::Task<void> sealedRateRun(QCoro::Task<void> task, std::shared_ptr<SealedCall> c)
{
    co_await std::move(task);
    c->done = true;
}
QCoro::Task<void> sealedPredictRun(QCoro::Task<std::optional<QString>> task,
                                   std::shared_ptr<SealedCall> c)
{
    c->sentence = co_await std::move(task);
    c->done = true;
}

// A QCoro task runs up to its first suspension as soon as it is called, so the controller has
// already reacted when this returns, and a test can check the stage without turning the event
// loop.
std::shared_ptr<SealedCall> rateWith(TogetherClient& c, QString note, double stars)
{
    auto call = std::make_shared<SealedCall>();
    detach(sealedRateRun(ratingOf(c).submit(std::move(note), stars), call), QStringLiteral("test"));
    return call;
}
std::shared_ptr<SealedCall> sealWith(TogetherClient& c, QString text)
{
    auto call = std::make_shared<SealedCall>();
    detach(sealedPredictRun(predictionsOf(c).predict(std::move(text)), call),
           QStringLiteral("test"));
    return call;
}

class SealedGamesTrio : public TogetherTrio
{
protected:
    void prepare(TogetherClient& c) override
    {
        ratingOf(c);
        predictionsOf(c);
    }

    // A film session of all three at status, seen by every client's games.
    QString startSession(const char* status)
    {
        // Compares with the new id, not just for a session being present: on a second start in the
        // same test, a client still in the previous session must not pass.
        return startTrioSession(status, [](TogetherClient& c, const QString& id) {
            return ratingOf(c).state().sessionId == id && predictionsOf(c).state().sessionId == id;
        });
    }
    // The condition must hold for all three clients within one pass; each pass reads the states
    // anew, so a client that was right earlier is checked again.
    bool allSee(const std::function<bool(const PredictionsState&)>& pred)
    {
        return pollUntil(
            [&]() {
                for (auto& c : clients)
                    if (!pred(predictionsOf(*c).state()))
                        return false;
                return true;
            },
            10000);
    }
};

TEST_F(SealedGamesTrio, RatingsRevealToAllAndAFailureAfterTheRevealKeepsIt)
{
    startSession("playing");
    for (auto& c : clients) {
        ratingOf(*c).open();
        ASSERT_EQ(ratingOf(*c).state().stage, GameStage::open) << qPrintable(c->name);
    }
    // The spaces around the note are deliberate: the reveal must carry it trimmed.
    auto oliveRate = rateWith(*olive, QStringLiteral("  loved it "), 4.5);
    EXPECT_EQ(ratingOf(*olive).state().stage, GameStage::waiting) << "shown before the answer";
    ASSERT_TRUE(pollUntil([&]() { return oliveRate->done; }, 10000));
    EXPECT_EQ(ratingOf(*olive).state().stage, GameStage::waiting);

    // Sam's rating counts on the server, but its answer is held and will fail.
    server->control("POST", QStringLiteral("together/hold"),
                    Json{{"user", "sam"}, {"route", "rate"}, {"gate", "sam-rate"}});
    auto samRate = rateWith(*sam, QString(), 3);
    // Sam's note is empty and Ada's is a single space, so the later check of the third note covers
    // a blank one whichever of them it belongs to.
    auto adaRate = rateWith(*ada, QStringLiteral(" "), 4);
    ASSERT_TRUE(pollUntil(
        [&]() {
            for (auto& c : clients)
                if (ratingOf(*c).state().stage != GameStage::revealed)
                    return false;
            return true;
        },
        10000))
        << "the reveal reached all three";
    // A copy, since it is compared after the late failure with the state Sam has then. Taken from
    // Olive, it also shows that both clients hold the same reveal.
    const models::RatingReveal reveal = *ratingOf(*olive).state().reveal;
    ASSERT_EQ(reveal.ratings.size(), 3);
    EXPECT_EQ(reveal.ratings[0].note, QStringLiteral("loved it"));
    EXPECT_EQ(reveal.ratings[2].note, std::nullopt) << "a blank note is no note";
    // 4.5 stars beat 4 and 3, so Olive, user 1, leads alone.
    EXPECT_EQ(reveal.leaders(), QList<qint64>{1});
    EXPECT_EQ(ratingOf(*sam).state().stars, 3.0);
    EXPECT_FALSE(samRate->done) << "sam's answer is still held";

    server->control("POST", QStringLiteral("gate"), Json{{"gate", "sam-rate"}});
    // Without waiting for the held call to end, the checks below could pass merely because the
    // failure had not arrived yet.
    ASSERT_TRUE(pollUntil([&]() { return samRate->done && adaRate->done; }, 10000));
    EXPECT_EQ(ratingOf(*sam).state().stage, GameStage::revealed) << "the late failure";
    EXPECT_EQ(ratingOf(*sam).state().reveal, reveal);
    EXPECT_EQ(ratingOf(*sam).state().error, std::nullopt);
}

TEST_F(SealedGamesTrio, SealedUntilTheRevealLockedAtTheStartAndJudgedByTheOthers)
{
    const QString id = startSession("lobby");
    // The order here becomes the order of the items used below: Olive is 0, Ada 1, Sam 2. Each
    // seal is awaited before the next so that it holds.
    const std::pair<TogetherClient*, const char*> seals[] = {
        {olive, "The dog survives"}, {ada, "Ada did it"}, {sam, "Twist at the end"}};
    for (const auto& [c, text] : seals) {
        auto call = sealWith(*c, QString::fromUtf8(text));
        ASSERT_TRUE(pollUntil([&]() { return call->done; }, 10000));
        EXPECT_EQ(call->sentence, std::nullopt) << qPrintable(c->name);
    }
    ASSERT_TRUE(allSee([](const PredictionsState& s) { return s.view.items.size() == 3; }))
        << "every client sees three sealed predictions";
    for (auto& c : clients) {
        // With no user id this becomes 0, which matches nobody, so the client's own readable text
        // then fails the check.
        const qint64 me = c->registry().read(togetherUserIdProvider).value_or(0);
        for (const models::Prediction& p : predictionsOf(*c).state().view.items)
            EXPECT_EQ(p.text.has_value(), p.user.id == me)
                << qPrintable(c->name) << " sees the text of " << p.user.id;
    }
    auto tooLong = sealWith(*olive, QString(201, u'x'));
    ASSERT_TRUE(pollUntil([&]() { return tooLong->done; }, 10000));
    EXPECT_EQ(tooLong->sentence, QStringLiteral("Keep it under 200 characters."));

    run(olive->api()->togetherControl(id, QStringLiteral("play"), 0));
    ASSERT_TRUE(allSee([](const PredictionsState& s) {
        return !s.view.items.isEmpty() && s.view.items[0].locked;
    })) << "the start locks them";
    // Ada already has a sealed text; the check after the reveal still expects the first one, so
    // this attempt must change nothing.
    auto late = sealWith(*ada, QStringLiteral("Changed my mind"));
    ASSERT_TRUE(pollUntil([&]() { return late->done; }, 10000));
    EXPECT_EQ(late->sentence, QStringLiteral("Predictions are locked now."));
    EXPECT_EQ(predictionsOf(*ada).state().error, QStringLiteral("Predictions are locked now."));

    run(predictionsOf(*olive).reveal());
    ASSERT_TRUE(allSee([](const PredictionsState& s) {
        return s.view.items.size() == 3 && s.view.items[1].text == QStringLiteral("Ada did it");
    })) << "the reveal opens every text for everyone";

    // Ada's prediction is right for both others; the other two are wrong.
    const auto judge = [&](TogetherClient& c, int item, models::Verdict v) {
        run(predictionsOf(c).verdict(predictionsOf(c).state().view.items[item], v));
    };
    judge(*olive, 1, models::Verdict::right);
    judge(*sam, 1, models::Verdict::right);
    ASSERT_TRUE(allSee([](const PredictionsState& s) {
        return s.view.items[1].verdict == models::Verdict::right;
    }));
    // Only item 1 has its two verdicts here; items 0 and 2 have none.
    EXPECT_FALSE(predictionsOf(*olive).state().view.decided()) << "not all judged yet";
    judge(*ada, 0, models::Verdict::wrong);
    judge(*sam, 0, models::Verdict::wrong);
    judge(*olive, 2, models::Verdict::wrong);
    judge(*ada, 2, models::Verdict::partly);
    ASSERT_TRUE(allSee([](const PredictionsState& s) { return s.view.decided(); }));
    for (auto& c : clients) {
        const models::PredictionsView& v = predictionsOf(*c).state().view;
        ASSERT_TRUE(v.winner.has_value()) << qPrintable(c->name);
        EXPECT_EQ(v.winner->id, 2);
        EXPECT_EQ(v.items[2].verdict, models::Verdict::partly) << "one wrong, one partly";
    }
}

TEST_F(SealedGamesTrio, ASealAnsweredAfterMovingOnLeavesTheNextSessionAlone)
{
    startSession("lobby");
    server->control("POST", QStringLiteral("together/hold"),
                    Json{{"user", "sam"}, {"route", "prediction"}, {"gate", "sam-seal"}});
    auto held = sealWith(*sam, QStringLiteral("Sealed in the first session"));
    // Olive seeing the item proves that the server took the seal while Sam's answer is still held,
    // so the move below really overtakes an answer.
    ASSERT_TRUE(pollUntil(
        [&]() { return predictionsOf(*olive).state().view.items.size() == 1; }, 10000))
        << "the seal counted on the server";
    EXPECT_TRUE(predictionsOf(*sam).state().saving);

    const QString second = startSession("lobby");
    // Checked before the gate opens, so an item found afterwards can only come from the late
    // answer.
    ASSERT_TRUE(allSee([](const PredictionsState& s) { return s.view.items.isEmpty(); }));
    server->control("POST", QStringLiteral("gate"), Json{{"gate", "sam-seal"}});
    ASSERT_TRUE(pollUntil([&]() { return held->done; }, 10000));
    EXPECT_EQ(held->sentence, std::nullopt);
    const PredictionsState& s = predictionsOf(*sam).state();
    EXPECT_EQ(s.sessionId, second);
    EXPECT_TRUE(s.view.items.isEmpty()) << "the first session's answer overwrote the second's";
    // The call began in the first session, yet its saving flag must not stay set in the second.
    EXPECT_FALSE(s.saving);
}

} // namespace
} // namespace ombla::test
