// Typed server addresses: parsing, the local-network rule, the candidate
// list, and the probe race on the virtual clock.
#include "core/scheduler.h"
#include "support/qt_print.h"
#include "core/server_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace ombla;

namespace {

// One row of the parse table. The input is raw text as a user might type it, and an empty want
// means parse must refuse it.
struct ParseCase
{
    const char* input;
    std::optional<ServerAddress> want;
};

// Builds an expected address. A scheme or port left out stays empty, so a row like "box" also
// checks that parse reports what was typed and fills in no default for either part.
ServerAddress addr(const char* host, std::optional<QString> scheme = std::nullopt,
                   std::optional<int> port = std::nullopt)
{
    return ServerAddress{QString::fromUtf8(host), std::move(scheme), port};
}

TEST(ServerAddress, Parse)
{
    const QString https = QStringLiteral("https");
    const QString http = QStringLiteral("http");
    // The first row covers the clean-up in one go: outer blanks, the upper case, the trailing dot
    // and the slash all go, leaving host my-box.example.com with scheme https. Ports run from 1 to
    // 65535, and a bare colon counts as no port. User info ends at the last @, so a@b@box gives
    // box. An IPv6 address needs brackets only when a port follows, so fe80::1 without them is all
    // host.
    const ParseCase cases[] = {
        {"  HTTPS://My-Box.Example.COM./  ", addr("my-box.example.com", https)},
        {"box", addr("box")},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"ftp://box", std::nullopt},
        {"box:0", std::nullopt},
        {"box:65536", std::nullopt},
        {"box:65535", addr("box", std::nullopt, 65535)},
        {"box:", addr("box")},
        {"box:abc", std::nullopt},
        {"box:+80", std::nullopt},
        {"olive@box:47219", addr("box", std::nullopt, 47219)},
        {"http://a@b@box:8080/x", addr("box", http, 8080)},
        {"[fe80::1]:9000", addr("fe80::1", std::nullopt, 9000)},
        {"[fe80::1]", addr("fe80::1")},
        {"[fe80::1]:", addr("fe80::1")},
        {"[fe80::1]x", std::nullopt},
        {"[fe80::1", std::nullopt},
        {"fe80::1", addr("fe80::1")},
        {"my box", std::nullopt},
        {"http://10.0.0.5:8080/web/index.html?x=1#top", addr("10.0.0.5", http, 8080)},
        {"box?x", addr("box")},
        {"http://", std::nullopt},
        {"http:///path", std::nullopt},
        {"...", std::nullopt},
        {"[]:80", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto got = ServerAddress::parse(QString::fromUtf8(c.input));
        // ASSERT leaves the test at the first mismatch, which also keeps the lines below from
        // reading an empty want.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(got->host, c.want->host);
            EXPECT_EQ(got->scheme, c.want->scheme);
            EXPECT_EQ(got->port, c.want->port);
        }
    }
}

TEST(ServerAddress, IsLocal)
{
    const std::pair<const char*, bool> cases[] = {
        {"localhost", true},    {"media.localhost", true},
        {"box", true},          {"box.local", true},
        {"box.lan", true},      {"box.home", true},
        {"box.internal", true}, {"box.example.com", false},
        {"10.1.2.3", true},     {"127.0.0.1", true},
        {"192.168.1.20", true}, {"192.169.1.20", false},
        {"172.16.0.1", true},   {"172.31.255.1", true},
        {"172.32.0.1", false},  {"172.15.0.1", false},
        {"169.254.3.4", true},  {"100.64.0.1", true},
        {"100.100.1.1", true},  {"100.128.0.1", false},
        {"8.8.8.8", false},     {"10.999.999.999", true},
        {"::1", true},          {"fe80::1", true},
        {"fd12::3", true},      {"fc00::1", true},
        {"2001:db8::1", false},
    };
    for (const auto& [host, local] : cases) {
        SCOPED_TRACE(host);
        // The address is built directly, without parse, so the host is taken as written and IPv6
        // rows carry no brackets.
        EXPECT_EQ(ServerAddress{QString::fromUtf8(host)}.isLocal(), local);
    }
}

TEST(ServerAddress, Candidates)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"box", {"https://box:47219", "https://box", "http://box:47219", "http://box"}},
        {"media.example.com", {"https://media.example.com:47219", "https://media.example.com"}},
        {"8.8.8.8", {"https://8.8.8.8:47219", "https://8.8.8.8"}},
        {"192.168.1.20",
         {"https://192.168.1.20:47219", "https://192.168.1.20", "http://192.168.1.20:47219",
          "http://192.168.1.20"}},
        {"http://10.0.0.5:8080/web", {"http://10.0.0.5:8080"}},
        {"box:9000", {"https://box:9000", "http://box:9000"}},
        {"https://box", {"https://box:47219", "https://box"}},
        {"[fe80::1]:9000", {"https://[fe80::1]:9000", "http://[fe80::1]:9000"}},
        {"fe80::1",
         {"https://[fe80::1]:47219", "https://[fe80::1]", "http://[fe80::1]:47219",
          "http://[fe80::1]"}},
        {"ftp://box", {}},
        {"my box", {}},
    };
    for (const auto& [input, want] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(serverCandidates(QString::fromUtf8(input)), want);
    }
}

// ---- the race ----------------------------------------------------------------------

// A probe that settles after a delay on the virtual clock: a value, or a failure.
struct Plan
{
    qint64 afterMs;
    bool ok;
};

// Both parameters are taken by value, so a probe that loses the race can run on after the caller's
// plan is gone. A failure is thrown only after the delay, so it reaches the race at afterMs just
// as a value would.
QCoro::Task<int> plannedProbe(Plan plan, int value)
{
    auto wait = sleep(plan.afterMs);
    co_await std::move(wait);
    if (!plan.ok)
        throw std::runtime_error("refused");
    co_return value;
}

// Filled in by runRace through a pointer, so it has to outlive that task. Until done is set, atMs
// stays at -1.
struct RaceOutcome
{
    bool done = false;
    std::optional<std::pair<QString, int>> value;
    std::exception_ptr error;
    qint64 atMs = -1;
};

// Runs one race and turns its end, value or exception, into a RaceOutcome. The lists are copied
// into the coroutine, while out is only pointed to.
QCoro::Task<void> runRace(QStringList candidates, std::vector<Plan> plans, RaceOutcome* out)
{
    std::function<QCoro::Task<int>(QString)> probe = [plans, candidates](QString c) {
        // The probe gets only the candidate's text, so its plan is found by position. That needs
        // distinct candidates, since indexOf returns the first match. The index doubles as the
        // probed value, which lets the test check that name and value belong together.
        const int i = int(candidates.indexOf(c));
        return plannedProbe(plans[i], i);
    };
    try {
        auto race = probeFirst<int>(candidates, probe);
        auto won = co_await std::move(race);
        out->value = std::move(won);
    } catch (...) {
        out->error = std::current_exception();
    }
    // Reached after success and failure alike, as the handler above catches everything. The time
    // is the virtual clock's, taken when the race ended.
    out->atMs = Scheduler::instance().monotonicMs();
    out->done = true;
}

TEST(ProbeFirst, EarliestCandidateThatWorksWins)
{
    struct Case
    {
        const char* name;
        std::vector<Plan> plans;
        int winner; // -1: every probe failed
        qint64 atMs;
    };
    // Place in the list beats speed. In the first row the third probe succeeds at 0 ms, but the
    // second may still win, so the race waits until 3000 for it. A candidate gets 4000 ms: in the
    // third row the first would need 5000, so the second, ready since 100, wins at 4000. When all
    // fail, the race ends with the last failure, at 200 in the fourth row.
    const Case cases[] = {
        {"first fails at once, second after 3 s, third at once",
         {{0, false}, {3000, true}, {0, true}},
         1,
         3000},
        {"second quick, first late but in time", {{3500, true}, {10, true}}, 0, 3500},
        {"first past its limit, second works", {{5000, true}, {100, true}}, 1, 4000},
        {"all fail", {{100, false}, {200, false}}, -1, 200},
        {"all silent", {{9000, true}, {9000, true}, {9000, true}}, -1, 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedVirtualScheduler clock;
        const qint64 start = clock->monotonicMs();
        QStringList candidates;
        for (std::size_t i = 0; i < c.plans.size(); ++i)
            candidates << QStringLiteral("c%1").arg(i);
        RaceOutcome out;
        auto task = runRace(candidates, c.plans, &out);
        // At most 200 steps of 50 ms, 10 s of virtual time, so a race that never ends fails the
        // test rather than hanging it. The expected end times are all multiples of 50 and fall on
        // the end of a step.
        for (int step = 0; step < 200 && !out.done; ++step)
            clock->advance(50);
        ASSERT_TRUE(out.done);
        EXPECT_EQ(out.atMs - start, c.atMs);
        if (c.winner >= 0) {
            ASSERT_TRUE(out.value);
            EXPECT_EQ(out.value->first, candidates[c.winner]);
            EXPECT_EQ(out.value->second, c.winner);
        } else {
            // Rethrowing an empty exception_ptr is undefined, so this has to stop the test first.
            ASSERT_TRUE(out.error);
            try {
                std::rethrow_exception(out.error);
            } catch (const ProbeFailure& f) {
                // One error for each candidate, also for those that merely ran out of time, as in
                // the row where all are silent.
                EXPECT_EQ(f.errors().size(), c.plans.size());
                EXPECT_TRUE(f.toString().startsWith(QStringLiteral("ProbeFailure([")));
            } catch (...) {
                ADD_FAILURE() << "not a ProbeFailure";
            }
        }
        // Let the losers run out so nothing outlives the clock.
        clock->advance(10'000);
    }
}

TEST(ProbeFirst, NoCandidatesIsAnArgumentError)
{
    ScopedVirtualScheduler clock;
    RaceOutcome out;
    auto task = runRace({}, {}, &out);
    // No time has to pass here: an empty list ends the race without any probe or time limit to
    // wait for.
    clock->runDue();
    ASSERT_TRUE(out.done);
    EXPECT_THROW(std::rethrow_exception(out.error), std::invalid_argument);
}

} // namespace
