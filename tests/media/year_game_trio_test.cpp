// Guess-the-year between three app-side clients of one test server: the
// reveal reaches everyone once all have guessed, including a client whose
// year step had not opened yet and one whose own guess answer fails only
// after the reveal came; a failure while still waiting goes back to the
// picker; a new session starts every game over.
#include "services/together/session_games.h"
#include "support/async_test.h"
#include "support/together_trio.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

YearGameController& yearOf(TogetherClient& c)
{
    return c.registry().holder(yearGameProvider);
}

// A guess sent through the game, whose end the test waits for; shared with
// the running task, which may outlive a failed test.
struct TrioGuess
{
    bool done = false;
    bool failed = false;
};

QCoro::Task<void> trioGuessRun(QCoro::Task<void> task, std::shared_ptr<TrioGuess> g)
{
    try {
        co_await std::move(task);
    } catch (...) {
        g->failed = true;
    }
    g->done = true;
}

std::shared_ptr<TrioGuess> guessWith(TogetherClient& c, qint64 year)
{
    auto g = std::make_shared<TrioGuess>();
    detach(trioGuessRun(yearOf(c).submit(year), g), QStringLiteral("test"));
    return g;
}

class YearGameTrio : public TogetherTrio
{
protected:
    // The game listens to the live channel from its first reading on.
    void prepare(TogetherClient& c) override { yearOf(c); }

    // A film session of all three (title 1, from 2020), seen by each client.
    QString startSession()
    {
        return startTrioSession("playing", [](TogetherClient& c, const QString& id) {
            return c.state().sessionId() == id;
        });
    }
};

TEST_F(YearGameTrio, TheRevealReachesAnEarlyAndALateClientAndAFailureAfterItKeepsIt)
{
    const QString id = startSession();
    for (TogetherClient* c : {olive, sam}) {
        yearOf(*c).open(2020);
        ASSERT_EQ(yearOf(*c).state().stage, GameStage::open) << qPrintable(c->name);
    }
    auto oliveGuess = guessWith(*olive, 2019);
    EXPECT_EQ(yearOf(*olive).state().stage, GameStage::waiting) << "shown before the answer";
    ASSERT_TRUE(pollUntil([&]() { return oliveGuess->done; }, 10000));
    EXPECT_FALSE(oliveGuess->failed) << "the game keeps its failures to itself";
    EXPECT_EQ(yearOf(*olive).state().stage, GameStage::waiting);

    // Sam's guess counts on the server, but its answer is held and will fail.
    server->control("POST", QStringLiteral("together/guess_hold"),
                    Json{{"user", "sam"}, {"gate", "sam-guess"}});
    auto samGuess = guessWith(*sam, 2024);
    ASSERT_TRUE(pollUntil(
        [&]() {
            return server->control("GET", QStringLiteral("together/") + id)["year_guesses"]
                       .size() == 2;
        },
        10000));

    // Ada guesses from elsewhere while her year step has not opened here.
    run(ada->api()->togetherGuessYear(id, 2020));
    ASSERT_TRUE(pollUntil(
        [&]() {
            for (auto& c : clients)
                if (yearOf(*c).state().stage != GameStage::revealed)
                    return false;
            return true;
        },
        10000))
        << "the reveal reached all three";
    const models::YearReveal reveal = *yearOf(*olive).state().reveal;
    EXPECT_EQ(reveal.year, 2020);
    ASSERT_EQ(reveal.guesses.size(), 3);
    EXPECT_EQ(reveal.guesses[1].off, 4);
    ASSERT_TRUE(reveal.winner.has_value());
    EXPECT_EQ(reveal.winner->id, 2);
    EXPECT_EQ(reveal.leaders(), QList<qint64>{2});
    EXPECT_EQ(yearOf(*sam).state().myYear, 2024);
    EXPECT_FALSE(samGuess->done) << "sam's answer is still held";

    // Ada's year step opens after the reveal: it stays on screen.
    yearOf(*ada).open(2020);
    EXPECT_EQ(yearOf(*ada).state().stage, GameStage::revealed);
    EXPECT_FALSE(yearOf(*ada).state().dismissed);
    EXPECT_EQ(yearOf(*ada).state().reveal, reveal);

    // Sam's held answer fails now: the reveal stays.
    server->control("POST", QStringLiteral("gate"), Json{{"gate", "sam-guess"}});
    ASSERT_TRUE(pollUntil([&]() { return samGuess->done; }, 10000));
    EXPECT_EQ(yearOf(*sam).state().stage, GameStage::revealed);
    EXPECT_EQ(yearOf(*sam).state().reveal, reveal);
}

TEST_F(YearGameTrio, AFailureWhileWaitingGoesBackToThePickerAndANewSessionStartsOver)
{
    const QString id = startSession();
    yearOf(*sam).open(2020);
    server->control("POST", QStringLiteral("together/guess_hold"),
                    Json{{"user", "sam"}, {"gate", "sam-guess"}});
    auto held = guessWith(*sam, 1999);
    ASSERT_TRUE(pollUntil(
        [&]() {
            return server->control("GET", QStringLiteral("together/") + id)["year_guesses"]
                       .size() == 1;
        },
        10000));
    EXPECT_EQ(yearOf(*sam).state().stage, GameStage::waiting);
    server->control("POST", QStringLiteral("gate"), Json{{"gate", "sam-guess"}});
    ASSERT_TRUE(pollUntil([&]() { return held->done; }, 10000));
    EXPECT_EQ(yearOf(*sam).state().stage, GameStage::open);
    EXPECT_EQ(yearOf(*sam).state().myYear, 1999) << "the picker shows the same year";
    auto again = guessWith(*sam, 1999);
    ASSERT_TRUE(pollUntil([&]() { return again->done; }, 10000));
    EXPECT_EQ(yearOf(*sam).state().stage, GameStage::waiting);

    startSession();
    EXPECT_EQ(yearOf(*sam).state(), YearGameState{}) << "another session, a new game";
    yearOf(*sam).open(2020);
    EXPECT_EQ(yearOf(*sam).state().stage, GameStage::open);
}

} // namespace
} // namespace ombla::test
