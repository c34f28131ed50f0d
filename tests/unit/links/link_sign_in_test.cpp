// The new device's code sign-in on the virtual clock: the code and its
// errors, one poll at a time every 2 s, and a sign-in completed once.

#include "account/auth_controller.h"
#include "growth/link_sign_in.h"
#include "links_fakes.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <deque>
#include <variant>

namespace ombla::test {
namespace {

// One scripted poll answer: none (not yet), a sign-in answer, or a failure.
using PollStep = std::variant<std::monostate, Json, ApiException>;

// Runs a real LinkSignInFlow on four fake seams and a virtual clock. Members are destroyed in
// reverse order, so the flow, declared last, goes first, while the clock and the lists its
// callbacks write to still exist.
struct SignInFixture
{
    ScopedVirtualScheduler clock;
    std::optional<ApiException> startFailure;
    Json startAnswer = Json{{"code", 482913}, {"link_id", "lnk-1"}, {"secret", "s3"}};
    // Answers are taken from the front, one for each poll. An empty queue means "not yet", so a
    // test scripts just the polls that matter to it.
    std::deque<PollStep> polls;
    // When set, each poll waits for it first.
    Gate* slow = nullptr;
    int pollCalls = 0;
    std::vector<std::pair<QString, QString>> pollArgs;
    std::vector<Json> finished;
    std::optional<QString> finishProblem;
    std::vector<bool> closes;
    std::unique_ptr<LinkSignInFlow> flow;

    // A static coroutine that takes the fixture as a parameter keeps the pointer in its own frame.
    // A capturing lambda written as a coroutine would lose its captures once the lambda object is
    // gone.
    static QCoro::Task<Json> start(SignInFixture* f, Json)
    {
        if (f->startFailure)
            throw *f->startFailure;
        Json answer = f->startAnswer; // co_return moves from what it is given
        co_return answer;
    }
    static QCoro::Task<std::optional<Json>> poll(SignInFixture* f, QString id, QString secret)
    {
        // Counted before the gate, so pollCalls tells how many polls were sent, not how many were
        // answered.
        ++f->pollCalls;
        f->pollArgs.emplace_back(id, secret);
        if (f->slow) {
            auto waiting = f->slow->wait();
            co_await std::move(waiting);
        }
        // The step is copied out because pop_front destroys the queue's own element, and the
        // pointers taken below point into this copy.
        PollStep step = f->polls.empty() ? PollStep{} : f->polls.front();
        if (!f->polls.empty())
            f->polls.pop_front();
        if (auto* e = std::get_if<ApiException>(&step))
            throw *e;
        if (auto* j = std::get_if<Json>(&step)) {
            Json answer = *j;
            co_return answer;
        }
        // A monostate step ends here: no answer yet, so the flow should go on polling.
        co_return std::nullopt;
    }
    // An empty result means the sign-in worked. A text is the problem that the flow shows as its
    // error.
    static QCoro::Task<std::optional<QString>> finish(SignInFixture* f, Json answer)
    {
        f->finished.push_back(std::move(answer));
        std::optional<QString> problem = f->finishProblem;
        co_return problem;
    }

    // Connects to finished before starting the flow, so a close sent during the start would be
    // recorded too. The lambdas keep a pointer to this fixture, which must therefore stay where it
    // is.
    void open()
    {
        LinkSignInSeams seams;
        seams.start = [this](Json d) { return start(this, std::move(d)); };
        seams.poll = [this](QString id, QString s) { return poll(this, id, s); };
        seams.device = []() { return Json{{"device_uid", "u-1"}}; };
        seams.finishSignIn = [this](Json a) { return finish(this, std::move(a)); };
        flow = std::make_unique<LinkSignInFlow>(seams);
        QObject::connect(flow.get(), &LinkSignInFlow::finished,
                         [this](bool ok) { closes.push_back(ok); });
        run(flow->start());
    }
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            clock->advance(LinkSignInFlow::kPollMs);
    }
};

const Json kToken = Json{{"token", "tok-new"}, {"user", {{"id", 3}}}};

// The 404 case carries a server message of its own, so it also proves that the status decides
// there and not the text. The 400 case shows the server's text unchanged.
TEST(LinkSignIn, AFailedStartShowsItsSentenceAndNeverPolls)
{
    struct Case
    {
        const char* what;
        ApiException failure;
        QString sentence;
    };
    const std::vector<Case> cases = {
        {"server without the feature", apiError(404, "not_found", "Nothing here."),
         LinkSignInFlow::kNotSupported},
        {"server message", apiError(400, "bad_request", "Send the device."),
         QStringLiteral("Send the device.")},
        {"no connection", apiError(std::nullopt, "network", ""), AuthController::kNoConnection},
    };
    for (const auto& c : cases) {
        SignInFixture f;
        f.startFailure = c.failure;
        f.open();
        EXPECT_EQ(f.flow->error(), c.sentence) << c.what;
        EXPECT_FALSE(f.flow->spinning()) << c.what;
        EXPECT_FALSE(f.flow->waiting()) << c.what;
        // Three whole intervals pass, enough for a timer left running after the failed start to
        // give itself away.
        f.tick(3);
        EXPECT_EQ(f.pollCalls, 0) << c.what;
        EXPECT_TRUE(f.closes.empty()) << c.what;
    }
}

TEST(LinkSignIn, TheTokenOnTheThirdPollSignsInOnceAndCloses)
{
    SignInFixture f;
    f.polls = {PollStep{}, PollStep{}, PollStep{kToken}};
    f.open();
    // The server sends the code as a number; the flow hands it out as text.
    EXPECT_EQ(f.flow->code(), QStringLiteral("482913"));
    EXPECT_TRUE(f.flow->waiting());
    f.tick(2);
    EXPECT_EQ(f.pollCalls, 2);
    EXPECT_TRUE(f.finished.empty());
    f.tick();
    ASSERT_EQ(f.finished.size(), 1u);
    EXPECT_EQ(f.finished[0], kToken);
    EXPECT_EQ(f.closes, std::vector<bool>{true});
    EXPECT_FALSE(f.flow->polling());
    // The script is empty by now, so a flow that still polled would get "not yet" each time and
    // the count would climb to 6.
    f.tick(3);
    EXPECT_EQ(f.pollCalls, 3);
    EXPECT_EQ(f.pollArgs.back(), std::make_pair(QStringLiteral("lnk-1"), QStringLiteral("s3")));
}

TEST(LinkSignIn, ASlowPollIsNeverOvertaken)
{
    SignInFixture f;
    Gate gate;
    f.slow = &gate;
    // The second token is a trap: if another poll got through, it would sign in again and finished
    // would hold two answers.
    f.polls = {PollStep{kToken}, PollStep{kToken}};
    f.open();
    f.tick(4);
    // Three more ticks came while the first poll was out: none sent another.
    EXPECT_EQ(f.pollCalls, 1);
    gate.open();
    // Gives the resumed poll a chance to run whatever it has queued on the event loop before the
    // flow is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.flow->pollInFlight());
    f.tick(3);
    EXPECT_EQ(f.pollCalls, 1);
    EXPECT_EQ(f.finished.size(), 1u);
    EXPECT_EQ(f.closes, std::vector<bool>{true});
}

// Each case scripts one failure and then nothing. Over four ticks a flow that stops has polled
// once, and one that carries on has polled four times. A 401 counts as passing trouble here, just
// like a 500.
TEST(LinkSignIn, OnlyAnExpiredCodeStopsThePolling)
{
    struct Case
    {
        const char* what;
        ApiException failure;
        bool stops;
    };
    const std::vector<Case> cases = {
        {"410", apiError(410, "link_expired"), true},
        {"404", apiError(404, "not_found"), true},
        {"500", apiError(500, "server_error", "Oops"), false},
        {"no answer", apiError(std::nullopt, "network"), false},
        {"401", apiError(401, "unauthorized"), false},
    };
    for (const auto& c : cases) {
        SignInFixture f;
        f.polls = {PollStep{c.failure}};
        f.open();
        f.tick(4);
        EXPECT_EQ(f.pollCalls, c.stops ? 1 : 4) << c.what;
        // A failure that doesn't stop the polling leaves no error on show either.
        EXPECT_EQ(f.flow->error(), c.stops ? std::optional(LinkSignInFlow::kRanOut) : std::nullopt)
            << c.what;
        EXPECT_TRUE(f.closes.empty()) << c.what;
    }
}

TEST(LinkSignIn, AProblemOfTheSignInStaysOnTheDialog)
{
    SignInFixture f;
    f.finishProblem = QStringLiteral("This version of Ombla is not up to date.");
    f.polls = {PollStep{kToken}};
    f.open();
    f.tick(3);
    // The token ends the polling even though the sign-in after it failed, so the remaining two
    // ticks send nothing.
    EXPECT_EQ(f.pollCalls, 1);
    EXPECT_EQ(f.flow->error(), f.finishProblem);
    EXPECT_TRUE(f.closes.empty());
    // The flow reports no result while the problem is on show; it takes the cancel to close it,
    // with false.
    f.flow->cancel();
    EXPECT_EQ(f.closes, std::vector<bool>{false});
}

TEST(LinkSignIn, ATokenArrivingAfterTheDialogClosedSignsNobodyIn)
{
    SignInFixture f;
    Gate gate;
    f.slow = &gate;
    f.polls = {PollStep{kToken}};
    f.open();
    f.tick();
    // The poll is still held at the gate here, so its token arrives at a flow that has already
    // reported false. It must neither reach finishSignIn nor report a second time.
    f.flow->cancel();
    gate.open();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.flow->pollInFlight());
    EXPECT_TRUE(f.finished.empty());
    EXPECT_EQ(f.closes, std::vector<bool>{false});
    f.tick(2);
    EXPECT_EQ(f.pollCalls, 1);
}

} // namespace
} // namespace ombla::test
