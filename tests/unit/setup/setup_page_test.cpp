// The set-up page's steps on the virtual clock, with fake server calls: what
// each step sends and saves, every sentence, where each answer leads, the
// scan polled to its end, and that nothing runs twice or after the page.
#include "api/api_exception.h"
#include "support/qt_print.h"
#include "core/scheduler.h"
#include "ui/setup/setup_page.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <ostream>

using namespace ombla;

namespace {

const QString kSomethingWrong = QStringLiteral("Something went wrong. Please try again.");
const QString kWrongCode =
    QStringLiteral("That setup code isn't right. It's in the server's log (docker logs).");

// How a fake call ends: an answer after a delay, or a failure.
struct Outcome
{
    qint64 afterMs = 10;
    Json answer = Json::object();
    std::optional<int> apiStatus; // set: ApiException with that status (0: no status)
    bool otherFailure = false;    // a failure that is not an ApiException
};

// Takes the outcome by value, since the coroutine outlives the call that started it. The delay
// comes first in each case, so failures also arrive late and the page can be seen busy before
// them.
QCoro::Task<Json> fake(Outcome o)
{
    auto wait = sleep(o.afterMs);
    co_await std::move(wait);
    if (o.apiStatus) {
        // Turns the 0 of the case tables into an ApiException without a status, which the page
        // treats as no server at that address.
        throw ApiException(*o.apiStatus ? std::optional<int>(*o.apiStatus) : std::nullopt,
                           QStringLiteral("x"), QStringLiteral("failed"));
    }
    if (o.otherFailure)
        throw std::runtime_error("boom");
    co_return o.answer;
}

struct OwnerOutcome
{
    qint64 afterMs = 10;
    // None means the account was made. A refusal by the server comes back as a sentence and not as
    // an exception; otherFailure plays a fault outside that path.
    std::optional<QString> sentence;
    bool otherFailure = false;
};

QCoro::Task<std::optional<QString>> fakeOwner(OwnerOutcome o)
{
    auto wait = sleep(o.afterMs);
    co_await std::move(wait);
    if (o.otherFailure)
        throw std::logic_error("no token store");
    co_return o.sentence;
}

// Two movie folders and one series folder, with one file count for each kind. The folder rows in a
// later test are worked out from these numbers.
Json neededStatus(bool needed = true)
{
    return Json{{"needed", needed},
                {"library",
                 {{"movie_roots", Json::array({"/media/films", "/media/more"})},
                  {"tv_roots", Json::array({"/media/series"})},
                  {"detected", {{"movies_files", 12}, {"tv_files", 30}}}}}};
}

// "added" is fixed at 4, which is where "Scan finished: 4 added." comes from.
Json overviewWith(bool running, qint64 done = 0, qint64 total = 0)
{
    return Json{{"library", {{"movies", 1}}},
                {"scan", {{"running", running}, {"done", done}, {"total", total}, {"added", 4}}}};
}

struct World
{
    // The first member, so the virtual clock is in place before anything else here and is
    // destroyed last.
    ScopedVirtualScheduler clock;
    AppPrefs prefs;
    bool signedIn = false;
    bool referred = false;
    int saves = 0;
    int referredSent = 0;
    Outcome status{10, neededStatus()};
    OwnerOutcome owner;
    Outcome scanStart{10, Json{{"running", true}, {"done", 0}, {"total", 3}}};
    std::vector<Outcome> overviews; // one per refresh; the last one repeats
    Outcome settings;
    std::vector<SetupAccount> accounts;
    std::vector<Json> settingsSent;
    int statusAsks = 0;
    int scanStarts = 0;
    int overviewAsks = 0;

    // The seams capture this World by pointer, so it must stay in place and outlive the page.
    // Tests declare it first for that reason. Outcomes are read when a call is made, so a test may
    // set them up to that moment.
    std::unique_ptr<SetupPage> page()
    {
        SetupPageSeams s;
        s.prefs = [this]() { return prefs; };
        s.updatePrefs = [this](const std::function<AppPrefs(const AppPrefs&)>& f) {
            // Applies the page's change to the copy held here and counts it, so a test can tell a
            // skipped save from one that wrote the same address.
            prefs = f(prefs);
            ++saves;
        };
        s.signedIn = [this]() { return signedIn; };
        s.setupStatus = [this]() {
            ++statusAsks;
            return fake(status);
        };
        s.createOwner = [this](SetupAccount a) {
            accounts.push_back(a);
            return fakeOwner(owner);
        };
        s.referredForSetup = [this]() { return referred; };
        s.referredWasSent = [this]() { ++referredSent; };
        s.startScan = [this]() {
            ++scanStarts;
            return fake(scanStart);
        };
        s.overview = [this]() {
            // Past the end the last entry is used again: with four overviews, the fifth request
            // would still get index 3. At least one entry is needed before a test lets the page
            // poll.
            const size_t i = std::min<size_t>(overviewAsks, overviews.size() - 1);
            ++overviewAsks;
            return fake(overviews[i]);
        };
        s.putSettings = [this](Json keys) {
            settingsSent.push_back(keys);
            return fake(settings);
        };
        // A fixed zone keeps the tests independent of the machine they run on.
        s.localZone = []() { return std::optional<QString>(QStringLiteral("Europe/Oslo")); };
        return std::make_unique<SetupPage>(s);
    }
    // Long enough for the usual 10 ms answers and far short of the two seconds between scan
    // refreshes, so settling doesn't set off another one.
    void settle() { clock->advance(50); }
    // Runs before the members are destroyed, so calls still waiting on the clock finish while the
    // state they write to exists. One minute is far beyond the longest delay used in these tests,
    // 3 seconds.
    ~World() { clock->advance(60'000); }
};

// Walks a fresh page up to the step.
void reach(World& w, SetupPage& p, SetupStep step)
{
    // Uses the same calls as a person at the page and returns as soon as the wanted step is shown.
    // It expects a page still on the server step and outcomes that let each step succeed.
    if (step == SetupStep::server)
        return;
    p.next();
    w.settle();
    if (step == SetupStep::code)
        return;
    p.setCode(QStringLiteral("FMYEM-8YWG-L7WN"));
    // No settling is needed, because leaving the code step sends nothing.
    p.next();
    if (step == SetupStep::owner)
        return;
    p.setUsername(QStringLiteral("olive"));
    p.setPassword(QStringLiteral("long enough"));
    p.next();
    w.settle();
    // The fake account call doesn't touch signedIn, so it is set here. Scanning on the library
    // step depends on it.
    w.signedIn = true;
    if (step == SetupStep::library)
        return;
    // The library step can be left without a scan, so tests of later steps need no overviews.
    p.next();
    if (step == SetupStep::keys)
        return;
    p.back(); // "Skip for now"
    if (step == SetupStep::invite)
        return;
    p.next();
}

} // namespace

TEST(SetupPage, ServerStepChecksTheAddressAndSavesIt)
{
    const QString def = QString::fromLatin1(kDefaultServerUrl);
    struct Case
    {
        const char* name;
        QString typed;
        bool signedIn;
        Outcome answer;
        QString saved; // the saved address afterwards
        int asks;      // set-up status requests
        QString step;
        std::optional<QString> error;
        bool alreadySetUp;
    };
    const Case cases[] = {
        {"empty checks the default", "  ", false, {10, neededStatus()}, def, 1, "code", {}, false},
        {"bare host and port",
         "box.lan:8080/",
         false,
         {10, neededStatus()},
         "https://box.lan:8080",
         1,
         "code",
         {},
         false},
        {"already set up",
         "http://box:8080",
         false,
         {10, neededStatus(false)},
         "http://box:8080",
         1,
         "server",
         QStringLiteral("This server is already set up. Sign in instead."),
         true},
        {"no answer still saves the address",
         "http://box:8080",
         false,
         {10, {}, 0},
         "http://box:8080",
         1,
         "server",
         QStringLiteral("Can't reach a server at that address. Check it and try again."),
         false},
        {"404",
         "http://box:8080",
         false,
         {10, {}, 404},
         "http://box:8080",
         1,
         "server",
         QStringLiteral("That server can't be set up from the app. Is it up to date?"),
         false},
        {"500",
         "http://box:8080",
         false,
         {10, {}, 500},
         "http://box:8080",
         1,
         "server",
         kSomethingWrong,
         false},
        {"not an api failure",
         "http://box:8080",
         false,
         {10, {}, {}, true},
         "http://box:8080",
         1,
         "server",
         kSomethingWrong,
         false},
        {"signed in, another address",
         "http://other:8080",
         true,
         {10, neededStatus()},
         def,
         0,
         "server",
         QStringLiteral("Sign out first to set up another server."),
         false},
        {"signed in, the same address", def, true, {10, neededStatus()}, def, 1, "code", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.signedIn = c.signedIn;
        w.status = c.answer;
        auto p = w.page();
        p->setServerText(c.typed);
        p->next();
        w.settle();
        EXPECT_EQ(w.prefs.serverUrl, c.saved);
        // An address equal to the one already stored must not be saved again, so the cases that
        // end on the default expect no save.
        EXPECT_EQ(w.saves, c.saved == def ? 0 : 1);
        EXPECT_EQ(w.statusAsks, c.asks);
        EXPECT_EQ(p->stepName(), c.step);
        EXPECT_EQ(p->errorText(), c.error);
        EXPECT_EQ(p->alreadySetUp(), c.alreadySetUp);
        EXPECT_FALSE(p->busy());
        EXPECT_EQ(p->serverText(), c.typed) << "the field keeps what was typed";
        // The label depends on the step and the answer: on the server step it offers sign-in,
        // worded more firmly once the server is known to be set up. On the code step it is plain
        // "Back".
        EXPECT_EQ(p->backLabel(), c.step == QStringLiteral("server")
                                      ? (c.alreadySetUp ? QStringLiteral("Sign in instead")
                                                        : QStringLiteral("Back to sign in"))
                                      : QStringLiteral("Back"));
    }
}

TEST(SetupPage, EnterWhileTheServerIsCheckedDoesNothing)
{
    World w;
    // A slow answer leaves time to press buttons while the check is out.
    w.status.afterMs = 1'000;
    auto p = w.page();
    p->next();
    w.clock->advance(100);
    EXPECT_TRUE(p->busy());
    p->next();
    // Back is ignored too while the page is busy: the answer still leads to the code step.
    p->back();
    w.clock->advance(2'000);
    EXPECT_EQ(w.statusAsks, 1);
    EXPECT_EQ(p->stepName(), QStringLiteral("code"));
    ASSERT_TRUE(p->status());
    const QVariantList rows = p->folders();
    // One row for each folder, movies before series: 2 + 1 = 3.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].toMap()[QStringLiteral("path")], QStringLiteral("/media/more"));
    // The server counts files by kind and not by folder, so the second movie folder carries the
    // count for movies as a whole, 12.
    EXPECT_EQ(rows[1].toMap()[QStringLiteral("count")], QStringLiteral("12 movie files"));
    EXPECT_EQ(rows[2].toMap()[QStringLiteral("count")], QStringLiteral("30 episode files"));
}

TEST(SetupPage, CodeStepNeedsACodeAndSendsNothing)
{
    World w;
    auto p = w.page();
    reach(w, *p, SetupStep::code);
    // Spaces alone count as no code.
    p->setCode(QStringLiteral("   "));
    p->next();
    EXPECT_EQ(p->stepName(), QStringLiteral("code"));
    EXPECT_EQ(p->errorText(), QStringLiteral("Enter the setup code from the server log."));
    // Any text other than blanks is accepted here. Whether the code is right comes out with the
    // account request, so no account may have been asked for yet.
    p->setCode(QStringLiteral(" ab12 "));
    p->next();
    EXPECT_EQ(p->stepName(), QStringLiteral("owner"));
    EXPECT_FALSE(p->errorText());
    EXPECT_TRUE(w.accounts.empty());
    p->back();
    EXPECT_EQ(p->stepName(), QStringLiteral("code"));
    p->back();
    EXPECT_EQ(p->stepName(), QStringLiteral("server"));
}

TEST(SetupPage, OwnerFieldsAreCheckedBeforeAnyRequest)
{
    const QString weak =
        QStringLiteral("Choose a username and a password (at least 8 characters).");
    const QString badZone = QStringLiteral("We don't recognize that time zone.");
    struct Case
    {
        const char* name;
        QString username;
        QString password;
        QString zone;
        std::optional<QString> error;         // none: the account is asked for
        std::optional<QString> zoneSent = {}; // when asked
    };
    // The password is neither trimmed nor judged by its content, so eight spaces pass on length.
    // Zone names must match in upper and lower case; surrounding spaces are dropped, and a blank
    // field sends no zone even though the page began with Europe/Oslo.
    const Case cases[] = {
        {"blank username", "  ", "long enough", "", weak},
        {"seven characters", "olive", "1234567", "", weak},
        {"eight spaces", "olive", "        ", "", {}},
        {"zone in the wrong case", "olive", "long enough", "europe/amsterdam", badZone},
        {"no such zone", "olive", "long enough", "Mars/Olympus", badZone},
        {"empty zone is none", "olive", "long enough", "   ", {}},
        {"zone trimmed",
         "olive",
         "long enough",
         " Europe/Amsterdam ",
         {},
         QStringLiteral("Europe/Amsterdam")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto p = w.page();
        reach(w, *p, SetupStep::owner);
        p->setUsername(c.username);
        p->setPassword(c.password);
        p->setTimeZone(c.zone);
        p->setDisplayName(QStringLiteral(" Olive "));
        p->next();
        w.settle();
        // A rejected field must leave the person on the owner step with the sentence and no
        // request sent. There is then no account to look at, so the case ends here.
        if (c.error) {
            EXPECT_TRUE(w.accounts.empty());
            EXPECT_EQ(p->errorText(), c.error);
            EXPECT_EQ(p->stepName(), QStringLiteral("owner"));
            continue;
        }
        ASSERT_EQ(w.accounts.size(), 1u);
        const SetupAccount& a = w.accounts[0];
        EXPECT_EQ(a.password, c.password) << "sent as typed";
        EXPECT_EQ(a.code, QStringLiteral("FMYEM-8YWG-L7WN"));
        EXPECT_EQ(a.timezone, c.zoneSent);
        EXPECT_FALSE(a.referred);
        EXPECT_EQ(p->stepName(), QStringLiteral("library"));
    }
}

TEST(SetupPage, TheAccountAnswerDecidesTheNextStep)
{
    struct Case
    {
        const char* name;
        OwnerOutcome outcome;
        bool referred;
        QString step;
        std::optional<QString> error;
        int referredSent;
    };
    const QString setUp = QStringLiteral("This server is already set up. Sign in instead.");
    // The account call hands back just a sentence, so that text is all the page has to tell a
    // wrong code, which leads back to the code step, from refusals that stay on the owner step.
    // The wording must therefore match the page's own. A referral is marked as sent only when the
    // account was made.
    const Case cases[] = {
        {"made", {10, {}}, false, "library", {}, 0},
        {"made, referred", {10, {}}, true, "library", {}, 1},
        {"wrong code", {10, kWrongCode}, true, "code", kWrongCode, 0},
        {"already set up", {10, setUp}, false, "owner", setUp, 0},
        {"not a server failure", {10, {}, true}, true, "owner", kSomethingWrong, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.owner = c.outcome;
        w.referred = c.referred;
        auto p = w.page();
        reach(w, *p, SetupStep::owner);
        p->setUsername(QStringLiteral("olive"));
        p->setPassword(QStringLiteral("long enough"));
        p->next();
        // 1 ms in, the 10 ms request is still out, so the second press falls in the middle of it.
        w.clock->advance(1);
        EXPECT_TRUE(p->busy());
        p->next(); // pressed again while the account is being made
        w.settle();
        ASSERT_EQ(w.accounts.size(), 1u);
        EXPECT_EQ(w.accounts[0].referred, c.referred);
        EXPECT_FALSE(p->busy());
        EXPECT_EQ(p->stepName(), c.step);
        EXPECT_EQ(p->errorText(), c.error);
        EXPECT_EQ(w.referredSent, c.referredSent);
    }
}

TEST(SetupPage, ReferralIsMarkedEvenWhenThePageWentMeanwhile)
{
    World w;
    w.referred = true;
    auto p = w.page();
    reach(w, *p, SetupStep::owner);
    p->setUsername(QStringLiteral("olive"));
    p->setPassword(QStringLiteral("long enough"));
    p->next();
    // Starts the request but stops short of its answer, so the page is destroyed with the call
    // under way.
    w.clock->advance(1);
    p.reset();
    w.settle();
    // The account was made, so the referral has been used up. What follows the answer must mark it
    // without relying on the page still being there.
    EXPECT_EQ(w.referredSent, 1);
}

TEST(SetupPage, ScanIsPolledEveryTwoSecondsUntilItStops)
{
    struct Case
    {
        const char* name;
        Outcome start;
        std::optional<QString> error;
        bool polls;
    };
    // A 409 says a scan is already running, which is as good as having started one, so the page
    // begins to poll. Other refusals show the sentence and must not cause a single refresh.
    const Case cases[] = {
        {"started", {10, Json{{"running", true}, {"total", 3}}}, {}, true},
        {"already running (409)", {10, {}, 409}, {}, true},
        {"refused",
         {10, {}, 403},
         QStringLiteral("The scan didn't start. Please try again."),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.scanStart = c.start;
        w.overviews = {{10, overviewWith(true, 1, 3)},
                       {10, {}, 0}, // a failed refresh is ignored
                       {10, overviewWith(true, 2, 3)},
                       {10, overviewWith(false)}};
        auto p = w.page();
        reach(w, *p, SetupStep::library);
        ASSERT_TRUE(p->canScan());
        p->scanNow();
        w.settle();
        EXPECT_EQ(p->errorText(), c.error);
        EXPECT_EQ(w.scanStarts, 1);
        if (!c.polls) {
            EXPECT_FALSE(p->polling());
            EXPECT_EQ(w.overviewAsks, 0);
            continue;
        }
        // The first refresh runs at once.
        EXPECT_EQ(w.overviewAsks, 1);
        EXPECT_EQ(p->scanLine(), QStringLiteral("Scanning… 1 of 3"));
        EXPECT_FALSE(p->canScan());
        EXPECT_EQ(p->scanButtonLabel(), QStringLiteral("Scanning…"));
        // Pressed during a scan. The count at the end of the case shows that no second start was
        // sent.
        p->scanNow();
        // Counted from the first press, the start is answered at 10 ms and the first refresh goes
        // out then, so the next is due at 2010 ms. This brings the clock to 2000, just before it,
        // and the 60 ms below go just past it.
        w.clock->advance(1'950);
        EXPECT_EQ(w.overviewAsks, 1);
        w.clock->advance(60);
        EXPECT_EQ(w.overviewAsks, 2);
        EXPECT_EQ(p->scanLine(), QStringLiteral("Scanning… 1 of 3")) << "kept across a failure";
        // Now at 4060 ms, after the third refresh at 4010. The failed one before it didn't end the
        // polling.
        w.clock->advance(2'000);
        EXPECT_EQ(p->scanLine(), QStringLiteral("Scanning… 2 of 3"));
        EXPECT_DOUBLE_EQ(p->scanFraction(), 2.0 / 3.0);
        // The fourth refresh reports that the scan has stopped, and that is what ends the polling.
        // The 10 seconds further down would have held five more.
        w.clock->advance(2'000);
        EXPECT_EQ(w.overviewAsks, 4);
        EXPECT_EQ(p->scanLine(), QStringLiteral("Scan finished: 4 added."));
        EXPECT_FALSE(p->polling());
        w.clock->advance(10'000);
        EXPECT_EQ(w.overviewAsks, 4);
        EXPECT_TRUE(p->canScan());
        EXPECT_EQ(w.scanStarts, 1);
    }
}

TEST(SetupPage, SlowRefreshesDoNotPileUpAndStopWithThePage)
{
    World w;
    // Each answer takes longer than the two seconds between ticks.
    w.overviews = {{3'000, overviewWith(true, 1, 3)}};
    auto p = w.page();
    reach(w, *p, SetupStep::library);
    p->scanNow();
    w.clock->advance(5'000);
    // At 0 and 4 s: the tick at 2 s found the first refresh still out.
    EXPECT_EQ(w.overviewAsks, 2);
    // The second refresh is still out at this point. Its answer arrives with the page gone and
    // must neither be used nor lead to a third request.
    p.reset();
    w.clock->advance(20'000);
    EXPECT_EQ(w.overviewAsks, 2);
}

TEST(SetupPage, ScanButtonNeedsASignIn)
{
    World w;
    auto p = w.page();
    // The page is on the server step throughout, so it is the sign-in that decides here and not
    // the step. scanNow checks for itself and doesn't rely on the button being disabled.
    EXPECT_FALSE(p->canScan());
    p->scanNow();
    w.settle();
    EXPECT_EQ(w.scanStarts, 0);
    // The page isn't told of this. It asks the seam each time, so the button becomes available at
    // once.
    w.signedIn = true;
    EXPECT_TRUE(p->canScan());
    EXPECT_EQ(p->scanButtonLabel(), QStringLiteral("Scan now"));
}

TEST(SetupPage, ScanLineFollowsTheScan)
{
    struct Case
    {
        const char* name;
        Json scan;
        QString line;
        double fraction;
    };
    // While running, the fraction is done over total, so 5 of 20 gives 0.25, and a total of 0
    // gives 0 instead of a division by zero. A scan that has stopped counts as 1, even when it
    // failed, and an error takes the place of the added count.
    const Case cases[] = {
        {"running, no total",
         {{"running", true}, {"done", 0}, {"total", 0}},
         "Scanning… 0 of 0",
         0},
        {"running", {{"running", true}, {"done", 5}, {"total", 20}}, "Scanning… 5 of 20", 0.25},
        {"failed",
         {{"running", false}, {"last_error", "disk gone"}, {"added", 3}},
         "The scan failed: disk gone",
         1},
        {"finished", {{"running", false}, {"added", 7}}, "Scan finished: 7 added.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.scanStart = {10, c.scan};
        // The same scan is used for the start and for the refresh, so the line is the same
        // whichever answer the page used last.
        w.overviews = {{10, Json{{"scan", c.scan}}}};
        auto p = w.page();
        reach(w, *p, SetupStep::library);
        // Before the first answer there is no scan to describe.
        EXPECT_FALSE(p->scanKnown());
        p->scanNow();
        w.settle();
        EXPECT_EQ(p->scanLine(), c.line);
        EXPECT_DOUBLE_EQ(p->scanFraction(), c.fraction);
    }
}

TEST(SetupPage, KeysAreTrimmedAndOnlyTypedOnesSent)
{
    struct Case
    {
        const char* name;
        QString tmdb, omdb, subtitles;
        Outcome outcome;
        std::optional<Json> sent; // none: no request
        QString step;
        std::optional<QString> error;
    };
    // With nothing typed, Next moves on without a request. Otherwise blank fields are left out, so
    // an empty value isn't sent for a key the person didn't fill in: "two typed" sends no
    // omdb_api_key. A refusal keeps the person on this step.
    const Case cases[] = {
        {"none typed", " ", "", "  ", {}, {}, "invite", {}},
        {"two typed",
         " t-1 ",
         "",
         "s-3",
         {},
         Json{{"tmdb_api_key", "t-1"}, {"opensubtitles_api_key", "s-3"}},
         "invite",
         {}},
        {"refused",
         "",
         "o-2",
         "",
         {10, {}, 500},
         Json{{"omdb_api_key", "o-2"}},
         "keys",
         QStringLiteral("Those keys weren't saved. Please try again.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.settings = c.outcome;
        auto p = w.page();
        reach(w, *p, SetupStep::keys);
        p->setKeys(c.tmdb, c.omdb, c.subtitles);
        p->next();
        w.settle();
        if (c.sent) {
            ASSERT_EQ(w.settingsSent.size(), 1u);
            // Compares the whole object as text, so an extra key would show up as well as a wrong
            // value.
            EXPECT_EQ(w.settingsSent[0].dump(), c.sent->dump());
        } else {
            EXPECT_TRUE(w.settingsSent.empty());
        }
        EXPECT_EQ(p->stepName(), c.step);
        EXPECT_EQ(p->errorText(), c.error);
        EXPECT_FALSE(p->busy());
    }
}

TEST(SetupPage, LastStepsLeaveThePage)
{
    World w;
    auto p = w.page();
    QSignalSpy left(p.get(), &SetupPage::leave);
    // Back on the server step asks to leave for /login. The page only sends the signal, and this
    // test doesn't act on it, so the same page can go on through the steps.
    p->back();
    reach(w, *p, SetupStep::invite);
    EXPECT_EQ(p->stepName(), QStringLiteral("invite"));
    EXPECT_EQ(p->backLabel(), QString());
    p->back();
    EXPECT_EQ(p->stepName(), QStringLiteral("invite")) << "no way back from here";
    p->next();
    EXPECT_EQ(p->stepName(), QStringLiteral("done"));
    EXPECT_EQ(p->heading(), QStringLiteral("You're all set"));
    p->openAdmin();
    // On the last step Next leaves for the home page. With /login and /admin before it, that makes
    // three signals; pressing back on the invite step must add none.
    p->next();
    ASSERT_EQ(left.size(), 3);
    EXPECT_EQ(left[0][0].toString(), QStringLiteral("/login"));
    EXPECT_EQ(left[1][0].toString(), QStringLiteral("/admin"));
    EXPECT_EQ(left[2][0].toString(), QStringLiteral("/"));
}

TEST(SetupPage, StartsFromThePreferencesAndTheLocalZone)
{
    World w;
    // Set before page() is called, because the page takes its starting address from the
    // preferences when it is built.
    w.prefs.serverUrl = QStringLiteral("http://box:8080");
    auto p = w.page();
    EXPECT_EQ(p->stepName(), QStringLiteral("server"));
    EXPECT_EQ(p->serverText(), QStringLiteral("http://box:8080"));
    EXPECT_EQ(p->timeZone(), QStringLiteral("Europe/Oslo"));
    EXPECT_EQ(p->heading(), QStringLiteral("Set up a new server"));
    // error() is an invalid QVariant when there is nothing to report.
    EXPECT_FALSE(p->error().isValid());
}

TEST(SetupPage, TimeZoneSuggestions)
{
    const QStringList names = {"America/New_York", "America/North_Dakota/New_Salem",
                               "Europe/Amsterdam", "Pacific/Auckland"};
    struct Case
    {
        const char* typed;
        QStringList expected;
    };
    // One letter is too little to search on, so "a" gives nothing although it occurs in the names.
    // Case is ignored and a space stands for an underscore, so "NEW york" finds New_York. The text
    // may match any part of a name, as "am" does in Europe/Amsterdam, and the results keep the
    // order of the list.
    const Case cases[] = {
        {"a", {}},
        {"NEW york", {"America/New_York"}},
        {"new_", {"America/New_York", "America/North_Dakota/New_Salem"}},
        {"am", {"America/New_York", "America/North_Dakota/New_Salem", "Europe/Amsterdam"}},
        {"zz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(matchZones(names, QString::fromUtf8(c.typed)), c.expected);
    }
    QStringList many;
    for (int i = 0; i < 20; ++i)
        many << QStringLiteral("Zone/Place_%1").arg(i);
    // All 20 names match, but the first 8 are returned, in list order.
    EXPECT_EQ(matchZones(many, QStringLiteral("place")), many.mid(0, 8));
}
