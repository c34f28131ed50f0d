// The sign-in page's server step on the virtual clock, with a fake probe:
// the start step, every sentence of a connect, what gets saved, and the
// rules for Escape, busy and forgetting.
#include "api/api_exception.h"
#include "support/qt_print.h"
#include "core/scheduler.h"
#include "ui/signin/sign_in_page.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <stdexcept>

using namespace ombla;

namespace {

// How a fake address answers: facts after a delay, or a failure.
struct Answer
{
    // Tables fill these by position: {10, 0} waits 10 ms and fails without a status, {10, 200}
    // fails with status 200, and {3000} succeeds after three seconds.
    qint64 afterMs = 10;
    std::optional<int> failStatus; // set: fails with that status (0: no status)
    bool setupNeeded = false;
};

QCoro::Task<ServerFacts> fakeFetch(Answer a, QString url)
{
    auto wait = sleep(a.afterMs);
    co_await std::move(wait);
    if (a.failStatus) {
        throw ApiException(*a.failStatus ? std::optional<int>(*a.failStatus) : std::nullopt,
                           QStringLiteral("x"), QStringLiteral("failed"));
    }
    // The name carries the fetched address, so serverName() tells a test which of several probed
    // addresses won.
    ServerFacts f;
    f.info.name = QStringLiteral("Home of ") + url;
    f.info.setupNeeded = a.setupNeeded;
    co_return f;
}

// Stands in for the app around one page. The seams capture this, so a PageWorld has to outlive its
// page: tests declare the world first, which destroys the page before the destructor below runs
// the clock on.
struct PageWorld
{
    ScopedVirtualScheduler clock;
    AppPrefs prefs;
    std::map<QString, Answer> answers; // unknown addresses never answer
    int fetches = 0;
    int saves = 0;

    std::unique_ptr<SignInPage> page()
    {
        SignInPageSeams s;
        s.prefs = [this]() { return prefs; };
        s.updatePrefs = [this](const std::function<AppPrefs(const AppPrefs&)>& f) {
            prefs = f(prefs);
            ++saves;
        };
        s.fetch = [this](QString url) {
            ++fetches;
            auto it = answers.find(url);
            // An unknown address gets a 60 s answer. That is later than the 20 s of settle(), so
            // within a test it looks silent, but it is finite, so its frame can still be run to
            // its end.
            return fakeFetch(it == answers.end() ? Answer{60'000} : it->second, url);
        };
        return std::make_unique<SignInPage>(s);
    }
    // 20 s is past the page's 12 s limit for a probe and short of the 60 s an unknown address
    // takes, so the page has given up on silent servers by then.
    void settle() { clock->advance(20'000); }
    // A probe the page gave up on keeps waiting for its fake server; let those
    // finish too, or their frames are still suspended when the clock goes away.
    ~PageWorld() { clock->advance(120'000); }
};

RecentServer recent(const char* url, const char* name)
{
    return RecentServer{QString::fromUtf8(url), QString::fromUtf8(name), QStringLiteral("🎬")};
}

// The page picks its first step from the prefs alone, before any probe runs. The default address
// with no recent servers counts as never set up; either a different saved address or one recent
// server is enough to start on signIn.
TEST(SignInPage, StartStepFollowsTheSavedState)
{
    struct Case
    {
        const char* name;
        QString url;
        QList<RecentServer> recents;
        QString step;
        QString field;
        // True when the saved address matches a recent server, whose stored name then fills in for
        // facts that have not been fetched yet.
        bool placeholder;
    };
    const QString def = QString::fromLatin1(kDefaultServerUrl);
    const Case cases[] = {
        {"never set up", def, {}, "server", "", false},
        {"a saved address", "http://box:47219", {}, "signIn", "http://box:47219", false},
        {"a recent server only", def, {recent("http://a", "A")}, "signIn", "", false},
        {"the saved one is recent",
         "http://a",
         {recent("http://a", "A")},
         "signIn",
         "http://a",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageWorld w;
        w.prefs.serverUrl = c.url;
        w.prefs.recentServers = c.recents;
        auto p = w.page();
        EXPECT_EQ(p->stepName(), c.step);
        EXPECT_EQ(p->serverText(), c.field);
        EXPECT_EQ(p->hasInfo(), c.placeholder);
        if (c.placeholder) {
            EXPECT_EQ(p->serverName(), QStringLiteral("A"));
            EXPECT_EQ(p->info()->passwordReset, QStringLiteral("admin"));
        }
        EXPECT_EQ(p->wantsRefresh(), c.step == QStringLiteral("signIn"));
    }
}

// Drives connectServer() from typed text to its outcome. The page turns the text into candidate
// addresses, probes them, and then either saves the winner and moves to signIn or stays on the
// server step with one sentence.
TEST(SignInPage, ConnectSentencesAndWhatIsSaved)
{
    const QString reachNone = QStringLiteral(
        "Can't reach a Ombla server at that address. Check it (and the port, if it has one), and "
        "that the server is running.");
    const QString notOurs = QStringLiteral(
        "Something answered at that address, but it isn't a Ombla server (or it needs an update).");
    struct Case
    {
        const char* name;
        QString typed;
        std::map<QString, Answer> answers;
        std::optional<QString> error; // none: connected
        QString winner;
        // Candidates probed. Text rejected up front costs 0 fetches, box.example.com gives 2 and
        // the bare word box gives 4.
        int fetches;
    };
    // The sentence depends on whether anything answered with a status. With {10, 0} at both
    // addresses nothing did, so it is reachNone; one {10, 200} is enough for notOurs. In the last
    // row the plain box address answers at 10 ms and the one on port 47219 at 3000 ms, yet the
    // latter wins, so a quick answer has to wait for a preferred address that is still pending.
    const Case cases[] = {
        {"empty", "  ", {}, QStringLiteral("Enter the address of your Ombla server."), "", 0},
        {"no address",
         "ftp://box",
         {},
         QStringLiteral("That doesn't look like a server address. Try something like ombla.local."),
         "",
         0},
        {"nothing answers", "box.example.com", {}, reachNone, "", 2},
        {"refused everywhere",
         "box.example.com",
         {{"https://box.example.com:47219", {10, 0}}, {"https://box.example.com", {10, 0}}},
         reachNone,
         "",
         2},
        {"one answered with a status",
         "box.example.com",
         {{"https://box.example.com:47219", {10, 0}}, {"https://box.example.com", {10, 200}}},
         notOurs,
         "",
         2},
        {"the default port wins though slower",
         "box",
         {{"https://box:47219", {3000}}, {"http://box", {10}}},
         std::nullopt,
         "https://box:47219",
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageWorld w;
        w.answers = c.answers;
        auto p = w.page();
        p->setServerText(c.typed);
        p->connectServer();
        w.settle();
        EXPECT_FALSE(p->busy());
        EXPECT_FALSE(p->checking());
        EXPECT_EQ(w.fetches, c.fetches);
        if (c.error) {
            EXPECT_EQ(p->error().toString(), *c.error);
            EXPECT_EQ(p->stepName(), QStringLiteral("server"));
            // A failed connect saves nothing.
            EXPECT_EQ(w.saves, 0);
            EXPECT_EQ(w.prefs.serverUrl, QString::fromLatin1(kDefaultServerUrl));
        } else {
            EXPECT_FALSE(p->error().isValid());
            EXPECT_EQ(p->stepName(), QStringLiteral("signIn"));
            EXPECT_EQ(p->serverText(), c.winner);
            EXPECT_EQ(w.prefs.serverUrl, c.winner);
            EXPECT_TRUE(p->connected());
            EXPECT_EQ(p->serverName(), QStringLiteral("Home of ") + c.winner);
        }
    }
}

// An address with scheme and port has one candidate, so a single fetch in total shows that neither
// call made while busy, with or without an argument, started a second probe.
TEST(SignInPage, EnterWhileBusyStartsNothing)
{
    PageWorld w;
    w.answers[QStringLiteral("http://box:1")] = Answer{2000};
    auto p = w.page();
    p->connectServer(QStringLiteral("http://box:1"));
    w.clock->advance(100);
    EXPECT_TRUE(p->busy());
    p->connectServer(QStringLiteral("http://box:1"));
    p->connectServer();
    w.settle();
    EXPECT_EQ(w.fetches, 1);
    EXPECT_EQ(p->stepName(), QStringLiteral("signIn"));
}

TEST(SignInPage, AFailureOutsideTheProbeLeavesThePageUsable)
{
    PageWorld w;
    SignInPageSeams s;
    s.prefs = [&w]() { return w.prefs; };
    // Throws where the winner is saved, after the probe itself has succeeded. The exception is no
    // ApiException, so the page has to show the general sentence, drop busy and checking, and stay
    // on the server step.
    s.updatePrefs = [](const std::function<AppPrefs(const AppPrefs&)>&) {
        throw std::runtime_error("disk gone");
    };
    s.fetch = [](QString url) { return fakeFetch(Answer{10}, url); };
    SignInPage page(s);
    page.connectServer(QStringLiteral("http://box:1"));
    w.settle();
    EXPECT_FALSE(page.busy());
    EXPECT_FALSE(page.checking());
    EXPECT_EQ(page.error().toString(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(page.stepName(), QStringLiteral("server"));
    // The next try is not blocked by the failed one.
    page.connectServer(QStringLiteral("http://box:1"));
    EXPECT_TRUE(page.busy());
    w.settle();
    EXPECT_FALSE(page.busy());
}

// Escape, that is back(), leaves the server step only when facts are known and no setup offer is
// shown. A server that needs setup is saved like any other, but the page stays on the server step
// to show the offer.
TEST(SignInPage, SetupOfferStaysAndEscapeRules)
{
    PageWorld w;
    w.answers[QStringLiteral("http://new:1")] = Answer{10, std::nullopt, true};
    auto p = w.page();
    p->back(); // no facts yet
    EXPECT_EQ(p->stepName(), QStringLiteral("server"));
    p->connectServer(QStringLiteral("http://new:1"));
    w.settle();
    EXPECT_TRUE(p->setupNeeded());
    EXPECT_EQ(w.prefs.serverUrl, QStringLiteral("http://new:1"));
    EXPECT_EQ(p->setupOffer(), QStringLiteral("Home of http://new:1 is new: nobody has an account "
                                              "yet. Set it up to become its owner."));
    p->back(); // the offer is shown
    EXPECT_EQ(p->stepName(), QStringLiteral("server"));
    // Clearing drops just the offer; the saved address and the facts remain, which is why the next
    // back() can reach signIn.
    p->clearSetupOffer();
    EXPECT_EQ(w.prefs.serverUrl, QStringLiteral("http://new:1"));
    p->back(); // facts known, no offer
    EXPECT_EQ(p->stepName(), QStringLiteral("signIn"));

    const std::pair<LoginStep, LoginStep> backs[] = {
        {LoginStep::signIn, LoginStep::signIn},     {LoginStep::join, LoginStep::signIn},
        {LoginStep::forgot, LoginStep::signIn},     {LoginStep::reset, LoginStep::forgot},
        {LoginStep::resetAsked, LoginStep::signIn}, {LoginStep::request, LoginStep::signIn},
        {LoginStep::requested, LoginStep::signIn},
    };
    for (const auto& [from, to] : backs) {
        p->go(int(from));
        p->back();
        EXPECT_EQ(p->loginStep(), to) << int(from);
    }
}

// Recent servers are matched by address. forget() drops both entries for b although their names
// differ, so 3 entries become 1, and remember() leaves one entry for a rather than adding a
// second.
TEST(SignInPage, RecentServersRememberedAndForgotten)
{
    PageWorld w;
    w.prefs.serverUrl = QStringLiteral("http://a");
    w.prefs.recentServers = {recent("http://b", "B"), recent("http://a", "A"),
                             recent("http://b", "B again")};
    auto p = w.page();
    p->forget(QStringLiteral("http://b"));
    ASSERT_EQ(w.prefs.recentServers.size(), 1);
    EXPECT_EQ(p->recents().size(), 1);
    p->remember();
    ASSERT_EQ(w.prefs.recentServers.size(), 1);
    EXPECT_EQ(w.prefs.recentServers[0].url, QStringLiteral("http://a"));
    EXPECT_EQ(w.prefs.recentServers[0].name, QStringLiteral("A"));
}

// Silence and a failing answer differ: no answer within the limit sets unreachable, while a status
// such as 500 proves something is there, so unreachable stays unset and the status line shows just
// the host.
TEST(SignInPage, RefreshOfTheSavedServer)
{
    struct Case
    {
        const char* name;
        std::optional<Answer> answer;
        QVariant unreachable;
        bool connected;
        QString statusLine;
    };
    const Case cases[] = {
        {"answers", Answer{10}, QVariant(), true, QStringLiteral("box:9 · connected")},
        {"no answer within 12 s", std::nullopt, QStringLiteral("Can't reach box:9 right now."),
         false, QStringLiteral("Can't reach box:9 right now.")},
        {"answered with a failure", Answer{10, 500}, QVariant(), false, QStringLiteral("box:9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageWorld w;
        w.prefs.serverUrl = QStringLiteral("http://box:9");
        if (c.answer)
            w.answers[w.prefs.serverUrl] = *c.answer;
        auto p = w.page();
        p->refreshInfo();
        EXPECT_TRUE(p->checking());
        w.settle();
        EXPECT_FALSE(p->checking());
        EXPECT_EQ(p->unreachable(), c.unreachable);
        EXPECT_EQ(p->connected(), c.connected);
        EXPECT_EQ(p->statusLine(), c.statusLine);
        // With the 20 s of settle() this reaches 80 s, so the silent server's 60 s answer arrives
        // while the page still exists, long after the page gave up on it.
        w.clock->advance(60'000);
    }
}

// Keeps host and port, without the path. Port 443 is dropped for https because it is the default
// there, while 80 is kept. Text that is not an address, such as word, comes back unchanged.
TEST(SignInPage, ServerHost)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://box:8080/web", "box:8080"}, {"https://box:443", "box"}, {"https://box", "box"},
        {"https://box:80", "box:80"},        {"word", "word"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(serverHost(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
}

} // namespace
