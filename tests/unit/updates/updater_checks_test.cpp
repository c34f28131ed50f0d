// When the updater asks the feed and what it makes of the answers, on the
// virtual clock: the schedule, retries, judging answers, the since-date
// and the busy rule.
#include "support/updater_rig.h"

using namespace ombla;
using namespace ombla::test;

namespace {

// In milliseconds, the unit the virtual clock advances by.
constexpr qint64 kMinute = 60'000;

// The empty status means that no HTTP answer came at all, which sets this apart from a server
// error such as 500. It is returned and not thrown, so a test can throw it from an answer or store
// it as the feed's downloadFailure.
ApiException noNetwork()
{
    return ApiException(std::nullopt, QStringLiteral("network"), QStringLiteral("offline"));
}

} // namespace

TEST(UpdaterChecks, FirstCheckAfterTenSecondsThenEverySixHoursAndOnResume)
{
    UpdaterRig rig;
    rig.boot();
    rig.updater().start();
    rig.lifecycle->resume(); // inside the first 10 s: nothing extra
    (*rig.clock)->advance(9'999);
    // One millisecond short of the first check. The resume above happened at time 0, so a count of
    // 0 also shows that it neither asked nor brought the timer forward.
    EXPECT_EQ(rig.feed->asks, 0);
    (*rig.clock)->advance(1);
    EXPECT_EQ(rig.feed->asks, 1);
    EXPECT_EQ(rig.state().phase, UpdatePhase::upToDate);

    (*rig.clock)->advance(Updater::kResumeGapMs - 1);
    // The last check began one hour less 1 ms ago, so this resume must be ignored; the next one, 1
    // ms later, asks.
    rig.lifecycle->resume();
    EXPECT_EQ(rig.feed->asks, 1);
    (*rig.clock)->advance(1); // exactly one hour since the last check began
    rig.lifecycle->resume();
    EXPECT_EQ(rig.feed->asks, 2);

    // The period counts from the start.
    (*rig.clock)->advance(Updater::kPeriodMs - Updater::kResumeGapMs - Updater::kFirstCheckMs - 1);
    // The clock has moved by the first-check delay and the resume gap before this step, so it now
    // stands at kPeriodMs - 1 after start(). Were the period counted from the first check, the
    // next ask would come 10 s later than the one below.
    EXPECT_EQ(rig.feed->asks, 2);
    (*rig.clock)->advance(1);
    EXPECT_EQ(rig.feed->asks, 3);

    // A channel change asks at once.
    rig.registry->holder(prefsProvider).update([](const AppPrefs& p) {
        AppPrefs n = p;
        n.updateChannel = UpdateChannel::Beta;
        return n;
    });
    (*rig.clock)->runDue();
    // runDue() runs what is due without moving the clock, so this ask comes from the preference
    // change and not from a timer.
    EXPECT_EQ(rig.feed->asks, 4);
    EXPECT_EQ(rig.feed->channels.last(), "beta");
}

TEST(UpdaterChecks, UnsupportedStartsNoTimers)
{
    UpdaterRig rig;
    rig.boot();
    // Replaces the registry that boot() made with one whose engine and feed are null pointers. The
    // updater must then report itself unsupported, and start() must leave no timer behind.
    rig.registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
        reg::overrideValue(appPathsProvider, AppPaths(rig.dir.path())),
        reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>()),
        reg::overrideValue(updateFeedProvider, std::shared_ptr<UpdateFeed>()),
        reg::overrideValue(updateEventSinkProvider, UpdateEventSink())});
    rig.updater().start();
    EXPECT_TRUE(rig.updater().feedMissing());
    EXPECT_FALSE(rig.updater().supported());
    (*rig.clock)->advance(Updater::kPeriodMs);
    EXPECT_EQ(rig.feed->asks, 0);
}

TEST(UpdaterChecks, AutomaticFailuresRetryWithGrowingWaitsAndAnAnswerResetsThem)
{
    UpdaterRig rig;
    // Captured by reference, so flipping it changes the feed's later answers without replacing the
    // function.
    bool fail = true;
    rig.feed->answer = [&fail]() -> models::UpdateCheck {
        if (fail)
            throw noNetwork();
        return {};
    };
    rig.boot();
    rig.updater().start();
    (*rig.clock)->advance(Updater::kFirstCheckMs);
    ASSERT_EQ(rig.feed->asks, 1);
    EXPECT_EQ(rig.state().phase, UpdatePhase::idle); // silent: the state before the check

    // The wait doubles from 2 to 32 minutes, and the next step would be 64, but it is capped at
    // 60. Each wait is tested 1 ms before its end and at its end. The waits add up to 182 minutes,
    // well inside the six-hour period, so no scheduled check slips into the counts.
    for (qint64 minutes : {2, 4, 8, 16, 32, 60, 60}) {
        const int asked = rig.feed->asks;
        (*rig.clock)->advance(minutes * kMinute - 1);
        EXPECT_EQ(rig.feed->asks, asked) << minutes;
        (*rig.clock)->advance(1);
        EXPECT_EQ(rig.feed->asks, asked + 1) << minutes;
    }
    // The pending retry, again 60 minutes away, now gets an answer, and that brings the count back
    // to 0.
    fail = false;
    (*rig.clock)->advance(60 * kMinute);
    EXPECT_EQ(rig.updater().retryCount(), 0);
    fail = true;
    // A new automatic failure after the reset. Its retry must come after 2 minutes again; had the
    // old count survived, the wait would still be 60.
    detach(rig.updater().check(), "test");
    (*rig.clock)->runDue();
    const int asked = rig.feed->asks;
    (*rig.clock)->advance(2 * kMinute);
    EXPECT_EQ(rig.feed->asks, asked + 1);
}

TEST(UpdaterChecks, ManualFailureMessagesAndNothingStaysChecking)
{
    struct Case
    {
        const char* name;
        std::function<void()> throwIt;
        QString message;
    };
    // The exception without a status gets the advice to check the connection. A 500 and an
    // exception of a foreign type share the general text, so the updater has to catch more than
    // ApiException.
    const std::vector<Case> cases = {
        {"no network", [] { throw noNetwork(); },
         "Couldn't check for updates. Check your internet connection and try again."},
        {"server error",
         [] { throw ApiException(500, QStringLiteral("http_500"), QStringLiteral("boom")); },
         "Couldn't check for updates right now. Try again in a bit."},
        {"not an ApiException", [] { throw std::runtime_error("surprise"); },
         "Couldn't check for updates right now. Try again in a bit."},
    };
    for (const auto& c : cases) {
        UpdaterRig rig;
        // The return type is spelled out because the body may only throw; the empty answer after
        // throwIt() just satisfies the compiler. Capturing c by reference works since the rig ends
        // with each pass of the loop, before the table does.
        rig.feed->answer = [&c]() -> models::UpdateCheck {
            c.throwIt();
            return {};
        };
        rig.boot();
        rig.updater().start();
        detach(rig.updater().check(true), "test");
        (*rig.clock)->runDue();
        EXPECT_EQ(rig.state().phase, UpdatePhase::failed) << c.name;
        EXPECT_EQ(rig.state().message, c.message) << c.name;
        // And an automatic one puts the state back, whatever was thrown.
        detach(rig.updater().check(false), "test");
        (*rig.clock)->runDue();
        EXPECT_NE(rig.state().phase, UpdatePhase::checking) << c.name;
        // One, although two checks failed: the manual failure is shown to the user and isn't
        // counted, while the automatic one schedules a retry.
        EXPECT_EQ(rig.updater().retryCount(), 1) << c.name;
    }
}

TEST(UpdaterChecks, JudgingAnswers)
{
    struct Case
    {
        const char* name;
        // Takes the rig because offers are built by it, so each case's release comes from the same
        // rig that later checks it.
        std::function<models::UpdateCheck(UpdaterRig&)> answer;
        bool belowServerMin;
        UpdatePhase phase;
        bool mandatory;
        bool critical;
    };
    // The running version is 1.4.0. 1.5.0-beta.1 counts as newer, since a pre-release ranks below
    // its own release but above 1.4.0. Critical implies mandatory and not the other way round, and
    // being below the server's minimum makes an ordinary offer mandatory without making it
    // critical.
    const std::vector<Case> cases = {
        {"nothing", [](UpdaterRig&) { return models::UpdateCheck{}; }, false, UpdatePhase::upToDate,
         false, false},
        {"newer", [](UpdaterRig& r) { return r.offer("1.5.0"); }, false, UpdatePhase::ready, false,
         false},
        {"equal", [](UpdaterRig& r) { return r.offer("1.4.0"); }, false, UpdatePhase::upToDate,
         false, false},
        {"older", [](UpdaterRig& r) { return r.offer("1.3.9"); }, false, UpdatePhase::upToDate,
         false, false},
        {"newer beta", [](UpdaterRig& r) { return r.offer("1.5.0-beta.1"); }, false,
         UpdatePhase::ready, false, false},
        {"mandatory", [](UpdaterRig& r) { return r.offer("1.5.0", true); }, false,
         UpdatePhase::ready, true, false},
        {"critical makes mandatory", [](UpdaterRig& r) { return r.offer("1.5.0", false, true); },
         false, UpdatePhase::ready, true, true},
        {"below the server's minimum", [](UpdaterRig& r) { return r.offer("1.5.0"); }, true,
         UpdatePhase::ready, true, false},
    };
    for (const auto& c : cases) {
        UpdaterRig rig;
        rig.belowServerMin = c.belowServerMin;
        // The offer is made once, before boot(), and captured by value, so repeated checks in this
        // rig get the same answer.
        const auto answer = c.answer(rig);
        rig.feed->answer = [answer] { return answer; };
        rig.boot();
        rig.updater().start();
        detach(rig.updater().check(), "test");
        ASSERT_TRUE(rig.phaseIs(c.phase)) << c.name << " " << rig.state().toString().toStdString();
        EXPECT_EQ(rig.state().mandatory, c.mandatory) << c.name;
        EXPECT_EQ(rig.state().critical, c.critical) << c.name;
        // A release is kept only if there is something to install: an offer of an equal or older
        // version is dropped like an empty answer.
        EXPECT_EQ(rig.state().release.has_value(), c.phase != UpdatePhase::upToDate) << c.name;
        EXPECT_TRUE(rig.state().checkedAt) << c.name;
        EXPECT_EQ(rig.state().mandatorySince.has_value(), c.mandatory) << c.name;
    }
}

TEST(UpdaterChecks, ARecheckOfAReadyUpdateNeverDropsItOrLowersItsFlags)
{
    UpdaterRig rig;
    rig.offerAlways("1.5.0", true, true);
    rig.boot();
    rig.updater().start();
    detach(rig.updater().check(), "test");
    ASSERT_TRUE(rig.phaseIs(UpdatePhase::ready));
    const auto since = rig.state().mandatorySince;

    (*rig.clock)->advance(kMinute); // the first scheduled check: a re-check too
    // The same version, now offered without its flags. For a version already held the flags can
    // rise but not fall, and the since-date stays as it was.
    rig.offerAlways("1.5.0");
    detach(rig.updater().check(), "test");
    (*rig.clock)->runDue();
    EXPECT_EQ(rig.state().phase, UpdatePhase::ready);
    EXPECT_TRUE(rig.state().mandatory);
    EXPECT_TRUE(rig.state().critical);
    EXPECT_EQ(rig.state().mandatorySince, since);

    // An empty answer would normally mean upToDate, but the verified file is already there, so the
    // state stays ready.
    rig.feed->answer = [] { return models::UpdateCheck{}; };
    detach(rig.updater().check(), "test");
    (*rig.clock)->runDue();
    EXPECT_EQ(rig.state().phase, UpdatePhase::ready);
    ASSERT_TRUE(rig.state().release);

    // Even a manual check, which otherwise shows its failure, leaves a ready update in place here.
    rig.feed->answer = []() -> models::UpdateCheck { throw noNetwork(); };
    detach(rig.updater().check(true), "test");
    (*rig.clock)->runDue();
    EXPECT_EQ(rig.state().phase, UpdatePhase::ready);
    EXPECT_EQ(rig.updater().retryCount(), 0);

    rig.offerAlways("1.6.0");
    detach(rig.updater().check(), "test");
    // Waits for phase and version together, because the state is already ready with 1.5.0 and the
    // phase alone would be met at once.
    ASSERT_TRUE(rig.waitFor([&] {
        return rig.state().phase == UpdatePhase::ready && rig.state().release->version == "1.6.0";
    }));
}

TEST(UpdaterChecks, MandatorySinceSurvivesTwoRestartsAndANewVersionStartsAgain)
{
    UpdaterRig rig;
    rig.offerAlways("1.5.0", true);
    rig.feed->downloadFailure = noNetwork(); // stays failed, keeps its release
    rig.boot();
    rig.updater().start();
    detach(rig.updater().check(true), "test");
    ASSERT_TRUE(rig.phaseIs(UpdatePhase::failed));
    const auto monday = rig.state().mandatorySince;
    ASSERT_TRUE(monday);

    for (int restart = 0; restart < 2; ++restart) {
        (*rig.clock)->advance(36 * 3'600'000LL);
        // Booting the same rig again plays a restart. The clock is 36 hours further on each time,
        // so a date taken afresh would differ from the first; it has to come from what the
        // previous run stored.
        rig.boot();
        rig.updater().start();
        detach(rig.updater().check(true), "test");
        ASSERT_TRUE(rig.phaseIs(UpdatePhase::failed));
        EXPECT_EQ(rig.state().mandatorySince, monday) << restart;
    }
    rig.offerAlways("1.6.0", true);
    detach(rig.updater().check(true), "test");
    ASSERT_TRUE(rig.phaseIs(UpdatePhase::failed));
    // The date belongs to a version: 1.6.0 is first seen 72 hours after 1.5.0 and gets a later
    // one.
    EXPECT_GT(*rig.state().mandatorySince, *monday);
}

TEST(UpdaterChecks, BusyParksAtZeroAndAManualCheckDownloadsAtOnce)
{
    UpdaterRig rig;
    rig.offerAlways("1.5.0");
    rig.boot();
    rig.updater().start();
    // Something playing makes the app busy, so the automatic check may find the update but must
    // not fetch it yet.
    rig.registry->holder(nowPlayingProvider).set(NowPlaying{.mediaFileId = 7});
    detach(rig.updater().check(), "test");
    (*rig.clock)->runDue();
    EXPECT_EQ(rig.state().phase, UpdatePhase::waiting);
    EXPECT_EQ(rig.state().progress, 0.0);
    EXPECT_EQ(rig.feed->downloads, 0);

    // The end of playback is enough to start the parked download; no further check is asked for.
    rig.registry->holder(nowPlayingProvider).set(std::nullopt);
    ASSERT_TRUE(rig.phaseIs(UpdatePhase::ready));
    EXPECT_EQ(rig.feed->downloads, 1);

    UpdaterRig manual;
    manual.offerAlways("1.5.0");
    manual.boot();
    manual.updater().start();
    // The second rig has a running download job in place of a film. The manual check goes through
    // to ready while that job is still listed as downloading.
    std::vector<DownloadJob> jobs(1);
    jobs[0].status = DownloadStatus::downloading;
    manual.registry->holder(downloadsProvider).setJobs(jobs);
    detach(manual.updater().check(true), "test");
    ASSERT_TRUE(manual.phaseIs(UpdatePhase::ready));
}

TEST(UpdaterChecks, AFilmMidDownloadParksWithoutAnEventAndTheDownloadResumes)
{
    UpdaterRig rig;
    rig.offerAlways("1.5.0");
    // The feed holds the download open, so the phase stays at downloading long enough for the film
    // to start in the middle of it.
    rig.feed->hold = true;
    rig.boot();
    rig.updater().start();
    detach(rig.updater().check(), "test");
    ASSERT_TRUE(rig.phaseIs(UpdatePhase::downloading));

    rig.registry->holder(nowPlayingProvider).set(NowPlaying{.mediaFileId = 7});
    ASSERT_TRUE(rig.phaseIs(UpdatePhase::waiting));
    // Breaking off for a film isn't a failure, so no update_failed event goes out, and the release
    // is kept for the second try.
    EXPECT_TRUE(rig.events.empty());
    ASSERT_TRUE(rig.state().release);

    // Let go before the film ends, otherwise the resumed download would be held as well.
    rig.feed->hold = false;
    rig.registry->holder(nowPlayingProvider).set(std::nullopt);
    ASSERT_TRUE(rig.phaseIs(UpdatePhase::ready));
    // Two: the one broken off and the one started after the film.
    EXPECT_EQ(rig.feed->downloads, 2);
    EXPECT_TRUE(rig.events.empty());
}

TEST(UpdaterChecks, RestartBlocker)
{
    struct Case
    {
        bool session;
        bool playing;
        const char* route;
        std::optional<QString> blocker;
    };
    // A session wins over playback, so the row with both gives "together". The route alone can
    // block too, without a session or playback, and "/players" shows that no slash is needed after
    // "/play".
    const std::vector<Case> cases = {
        {false, false, "/", std::nullopt},
        {false, false, "/together/abc", QStringLiteral("together")},
        {false, false, "/play/5", QStringLiteral("playing")},
        {false, true, "/", QStringLiteral("playing")},
        {true, true, "/play/5", QStringLiteral("together")},
        {false, false, "/players", QStringLiteral("playing")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(restartBlockerFor(c.session, c.playing, c.route), c.blocker) << c.route;
}
