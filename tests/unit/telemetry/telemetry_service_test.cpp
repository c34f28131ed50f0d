// The heartbeat and what hangs from it, on the virtual clock.

#include "services/telemetry_service.h"
#include "unit/telemetry/telemetry_fixture.h"

#include "core/json_file.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Runs a task that must finish without the clock moving, since done is checked right after the
// start; with a waitMs above 0 a beat would fail here. The task goes in as a parameter, not a
// capture, because a coroutine's parameters live in its frame while the temporary lambda is gone
// after this statement. The assertions return from this helper only, so the calling test carries
// on after a failure.
void run(QCoro::Task<void> task)
{
    Pending<bool> p([](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
    ASSERT_TRUE(p.done);
    ASSERT_FALSE(p.error) << "a heartbeat never fails";
}

// Pins both edges of the start-up beat, silent at 1,999 ms and sent at 2,000 ms, then counts up to
// 60 s. The 6 in the playing case is the beat at 2 s, those at 15, 30, 45 and 60 s, and the
// minute's own.
TEST(Telemetry, HeartbeatTiming)
{
    struct Case
    {
        const char* name;
        bool playing, paused, companion;
        int beatsBy60s; // the start-up beat at 2 s included
    };
    const Case cases[] = {
        {"idle: the start-up beat and one a minute", false, false, true, 2},
        {"playing with the companion: every 15 s as well", true, false, true, 6},
        {"paused: no extra beats", true, true, true, 2},
        {"playing without the companion: no extra beats", true, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TelemetryFixture f;
        f.companion = c.companion;
        if (c.playing)
            f.playing = NowPlaying{7, 30.0, 600.0, c.paused};
        f.make().start();
        f.clock->advance(1'999);
        EXPECT_EQ(f.api->heartbeats.size(), 0u);
        f.clock->advance(1);
        EXPECT_EQ(f.api->heartbeats.size(), 1u);
        f.clock->advance(58'000);
        EXPECT_EQ(f.api->heartbeats.size(), static_cast<std::size_t>(c.beatsBy60s));
    }
}

// The first beat is held in its ping for a second, so the three further asks arrive while it runs.
// They share one follow-up, which ends at 2 s. The second wait of 5 s shows that no ask is left
// over.
TEST(Telemetry, AsksDuringAHeartbeatCollapseIntoOneMore)
{
    TelemetryFixture f;
    auto& s = f.make();
    f.api->waitMs = 1'000;
    detach(s.beat(), QStringLiteral("test"));
    for (int i = 0; i < 3; ++i)
        detach(s.beat(), QStringLiteral("test"));
    f.clock->advance(5'000);
    EXPECT_EQ(f.api->pings, 2);
    EXPECT_EQ(f.api->heartbeats.size(), 2u);
    f.clock->advance(5'000);
    EXPECT_EQ(f.api->pings, 2);
}

// A failed ping ends the beat early: the flag goes false, and neither the heartbeat nor the disk
// check follows. The next successful ping sets it true again.
TEST(Telemetry, PingDecidesTheOnlineFlag)
{
    TelemetryFixture f;
    auto& s = f.make();
    f.space = DiskSpace{1, 2}; // low, but a failed ping must not tell
    f.api->pingFails = true;
    run(s.beat());
    EXPECT_EQ(f.online, (std::vector<bool>{false}));
    EXPECT_TRUE(f.api->heartbeats.empty());
    EXPECT_EQ(f.eventsOf("disk_low"), 0);

    f.api->pingFails = false;
    run(s.beat());
    EXPECT_EQ(f.online, (std::vector<bool>{false, true}));
    EXPECT_EQ(f.api->heartbeats.size(), 1u);

    f.signedIn = false;
    run(s.beat());
    // The count stays at the two pings made while signed in, and the online flag is not reported
    // again either: being signed out says nothing about the network.
    EXPECT_EQ(f.api->pings, 2) << "signed out: no ping at all";
    EXPECT_EQ(f.online.size(), 2u);
}

// The limit is strict: exactly kDiskLowBytes free is still enough, one byte less is not. The event
// repeats with each heartbeat while the disk stays low, hence 2 after two beats, and an unknown
// disk space raises none.
TEST(Telemetry, DiskLowBelowTenGibibytes)
{
    struct Case
    {
        std::optional<DiskSpace> space;
        int events; // after two heartbeats
    };
    const Case cases[] = {
        {DiskSpace{TelemetryService::kDiskLowBytes, 1LL << 40}, 0},
        {DiskSpace{TelemetryService::kDiskLowBytes - 1, 1LL << 40}, 2},
        {std::nullopt, 0},
    };
    for (const Case& c : cases) {
        TelemetryFixture f;
        f.space = c.space;
        auto& s = f.make();
        run(s.beat());
        run(s.beat());
        EXPECT_EQ(f.eventsOf("disk_low"), c.events);
        if (c.events) {
            // back() is the second beat's event, so the payload is checked on a repeat.
            EXPECT_EQ(f.events.back().second.dump(),
                      Json({{"free_bytes", TelemetryService::kDiskLowBytes - 1},
                            {"download_dir", "/media/videos"}})
                          .dump());
        }
    }
}

// Throughput is the sum over downloading jobs, rounded: 1000.4 + 500.0 gives 1500, and the paused
// job's 9999 is left out. Comparing dumped text is stricter than comparing values, because 1500
// and 1500.0 are equal as JSON numbers but differ as text.
TEST(Telemetry, HeartbeatBody)
{
    TelemetryFixture f;
    auto& s = f.make();
    f.space = std::nullopt;
    f.engine->list = {FakeEngine::job(1, DownloadStatus::downloading, 1000.4),
                      FakeEngine::job(2, DownloadStatus::downloading, 500.0),
                      FakeEngine::job(3, DownloadStatus::paused, 9999.0)};
    run(s.beat());
    EXPECT_EQ(f.api->heartbeats[0].dump(),
              Json::parse(R"({"app_version":"1.4.0","os_version":"Debian 12",
                  "free_disk_bytes":null,"total_disk_bytes":null,"download_dir":"/media/videos",
                  "latency_ms":12,"avg_throughput_bps":1500,"now_playing":null})")
                  .dump());

    // Downloads stopped: the last positive throughput stays.
    f.engine->list = {FakeEngine::job(1, DownloadStatus::paused)};
    // The position is rounded to one decimal, so 61.26 goes out as 61.3.
    f.playing = NowPlaying{7, 61.26, 600.0, false};
    f.tv = true;
    f.space = DiskSpace{20'000'000'000, 40'000'000'000};
    run(s.beat());
    const Json& b = f.api->heartbeats[1];
    EXPECT_EQ(b["avg_throughput_bps"], 1500);
    EXPECT_EQ(b["free_disk_bytes"], 20'000'000'000);
    EXPECT_EQ(b["now_playing"].dump(),
              Json::parse(R"({"media_file_id":7,"position_s":61.3,"duration_s":600.0,
                  "paused":false,"tv_mode":true})")
                  .dump());
}

// The outer index is the hand-over, one for this beat, and the inner one the pass within it.
TEST(Telemetry, TripPassesGoToTheTravelLink)
{
    TelemetryFixture f;
    auto& s = f.make();
    f.api->answer.tripPasses = {Json{{"trip_id", 3}}};
    run(s.beat());
    ASSERT_EQ(f.passes.size(), 1u);
    EXPECT_EQ(f.passes[0][0]["trip_id"], 3);
}

// Each pair is a push id and a media file id. File 10 is downloading and 14 completed, so they are
// acknowledged without queueing; 11 has only a failed job and 12 has none, so both are queued.
// Queueing 13 throws, so push 4 is missing from the acknowledgement, while push 5 after it is
// still handled.
TEST(Telemetry, PushedItems)
{
    TelemetryFixture f;
    auto& s = f.make();
    f.engine->list = {FakeEngine::job(10, DownloadStatus::downloading),
                      FakeEngine::job(11, DownloadStatus::failed),
                      FakeEngine::job(14, DownloadStatus::completed)};
    f.queueFails = {13};
    f.api->answer.pushQueue = {{1, 10}, {2, 11}, {3, 12}, {4, 13}, {5, 14}};
    run(s.beat());
    EXPECT_EQ(f.queued, (std::vector<qint64>{11, 12, 13}));
    ASSERT_EQ(f.api->acks.size(), 1u);
    EXPECT_EQ(f.api->acks[0], (QList<qint64>{1, 2, 3, 5}));

    f.queued.clear();
    // The only item fails again, so no acknowledgement is sent at all, not even an empty one. The
    // one counted below is from the first beat.
    f.api->answer.pushQueue = {{6, 13}};
    run(s.beat());
    EXPECT_EQ(f.api->acks.size(), 1u) << "nothing kept, nothing acknowledged";
}

// Entries are remembered as "first:second" keys in a JSON file, so each is queued once even across
// restarts. A key is stored only when its item was queued or already had a job, which leaves a
// failed one to be tried on the next beat.
TEST(Telemetry, AutomaticQueue)
{
    TelemetryFixture f;
    // Must be written before start(), which loads it. The number 5 is not a string and is skipped,
    // while the entries around it are kept.
    JsonFile::writeSync(f.autoQueueFile(), Json::parse(R"(["1:100", 5, "2:200"])"));
    auto& s = f.make();
    s.start();
    EXPECT_EQ(s.autoQueued(), (QStringList{"1:100", "2:200"}));
    f.engine->list = {FakeEngine::job(300, DownloadStatus::failed)};
    f.queueFails = {500};
    // 100 is known from the file and 300 has a job, so only 400 and 500 are tried. Queueing 500
    // throws, so "5:500" stays out of the file. Unlike a pushed item, a failed job is not queued
    // again here.
    f.api->answer.autoQueue = {{1, 100}, {3, 300}, {4, 400}, {5, 500}};
    run(s.beat());
    // 1:100 is known (its download may be gone); a failed job counts as one.
    EXPECT_EQ(f.queued, (std::vector<qint64>{400, 500}));
    EXPECT_EQ(JsonFile::readSync(f.autoQueueFile())->dump(),
              Json::parse(R"(["1:100","2:200","3:300","4:400"])").dump());
    // Now 500 succeeds and its key is added at the end. 400 is not tried again although the engine
    // double has no job for it, because its key was stored.
    f.queueFails.clear();
    run(s.beat());
    EXPECT_EQ(f.api->heartbeats.size(), 2u);
    EXPECT_EQ(f.queued, (std::vector<qint64>{400, 500, 500}));
    EXPECT_EQ(s.autoQueued().last(), "5:500");
}

// Three paces are checked in turn: a status change reports at once, progress at most every 5 s,
// and a failed report is repeated after 30 s. The steps build on each other's clock position, so
// inserting a wait shifts the later limits.
TEST(Telemetry, DownloadReportsAreThrottled)
{
    TelemetryFixture f;
    auto& s = f.make();
    f.engine->list = {FakeEngine::job(1, DownloadStatus::downloading, 100)};
    s.start();
    f.clock->advance(2'000); // start-up housekeeping reports once
    ASSERT_EQ(f.api->reports.size(), 1u);
    // Leaves out the start-up report, so the counts below begin at zero.
    auto reports = [&]() { return f.api->reports.size() - 1; };

    f.engine->notice(true);
    EXPECT_EQ(reports(), 1u) << "a status change reports at once";
    f.clock->advance(1'000);
    // One second after the last report, two progress notices share a single report that is due 4 s
    // later: 1,000 + 3,999 + 1 ms makes the 5 s.
    f.engine->notice(false);
    f.engine->notice(false);
    EXPECT_EQ(reports(), 1u);
    f.clock->advance(3'999);
    EXPECT_EQ(reports(), 1u);
    f.clock->advance(1);
    EXPECT_EQ(reports(), 2u) << "progress: 5 s after the last report";

    f.engine->list = {FakeEngine::job(1, DownloadStatus::paused)};
    f.clock->advance(10'000);
    f.engine->notice(false);
    f.clock->advance(10'000);
    EXPECT_EQ(reports(), 2u) << "progress while nothing downloads is not news";

    f.api->reportFails = true;
    f.engine->notice(true);
    // The failed attempt is counted too, because the API double records the rows before it fails.
    EXPECT_EQ(reports(), 3u);
    f.api->reportFails = false;
    f.clock->advance(29'999);
    EXPECT_EQ(reports(), 3u);
    f.clock->advance(1);
    EXPECT_EQ(reports(), 4u) << "retried 30 s after the failure";
}

// While signed out nothing reaches the API, but the report stays pending. Signing in does not send
// it by itself here, since authChanged() is not called; the next retry, at most 30 s away, does.
// sentCount() moves only with a report that was really sent.
TEST(Telemetry, ReportsWhileSignedOutRetryEveryThirtySeconds)
{
    TelemetryFixture f;
    f.signedIn = false;
    auto& s = f.make();
    s.start();
    f.engine->notice(true);
    f.clock->advance(90'000);
    EXPECT_TRUE(f.api->reports.empty());
    EXPECT_EQ(s.reporter()->sentCount(), 0);
    f.signedIn = true;
    f.clock->advance(30'000);
    EXPECT_EQ(f.api->reports.size(), 1u);
    EXPECT_EQ(s.reporter()->sentCount(), 1);
    EXPECT_EQ(f.api->reports[0][0]["id"], "j1");
}

// The app_started event is raised inside start(), before the clock moves; the rest follows with
// the beat at 2 s, in a fixed order.
TEST(Telemetry, StartUpHousekeepingInOrder)
{
    TelemetryFixture f;
    f.make().start();
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].first, "app_started");
    EXPECT_EQ(f.events[0].second.dump(),
              Json::parse(R"({"app_version":"1.4.0","os_version":"Debian 12",
                  "platform":"linux","device_name":"den"})")
                  .dump());
    f.clock->advance(2'000);
    EXPECT_EQ(f.api->heartbeats.size(), 1u);
    EXPECT_EQ(f.steps,
              (std::vector<std::string>{"sync", "refreshMe", "adoptExisting", "cleanupWatched"}));
    EXPECT_EQ(f.api->reports.size(), 1u);
    // The repeat is timed from start(), so the 2 s already spent are taken off. The total of 5
    // shows that only the cleanup has run again, not the three steps before it.
    f.clock->advance(TelemetryService::kCleanupMs - 2'000);
    EXPECT_EQ(f.steps.back(), "cleanupWatched");
    EXPECT_EQ(f.steps.size(), 5u);
}

// Compares the state before and after a change. A new or ended playback, another file, a pause or
// a resume beats at once, and so does a jump in position. Going forward, 5.9 s passes as a late
// record and 6.5 s counts as a seek; going back, 5 s is already a seek.
TEST(Telemetry, PlaybackChangesBeatAtOnce)
{
    const NowPlaying base{7, 100.0, 600.0, false};
    auto with = [&](qint64 file, double pos, bool paused) {
        return std::optional<NowPlaying>(NowPlaying{file, pos, 600.0, paused});
    };
    struct Case
    {
        const char* name;
        std::optional<NowPlaying> previous, next;
        bool beats;
    };
    const Case cases[] = {
        {"start", std::nullopt, base, true},
        {"end", base, std::nullopt, true},
        {"pause", base, with(7, 100.5, true), true},
        {"resume", with(7, 100, true), with(7, 100, false), true},
        {"another file", base, with(8, 101, false), true},
        {"seek forward", base, with(7, 106.5, false), true},
        {"seek back", base, with(7, 95, false), true},
        {"one second of play", base, with(7, 101, false), false},
        {"a late record", base, with(7, 105.9, false), false},
        {"paused and still", with(7, 100, true), with(7, 100, true), false},
        {"nothing either side", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TelemetryFixture f;
        auto& s = f.make();
        // start() was not called, so no timed beat can hide a missing one or add to the count.
        s.nowPlayingChanged(c.previous, c.next);
        f.clock->runDue();
        EXPECT_EQ(f.api->heartbeats.size(), c.beats ? 1u : 0u);
    }
}

// Only the change from signed out to signed in counts, so the first call with true on both sides
// resumes nothing. The clock is not advanced, so the start-up work at 2 s has not run and the
// beat, report and sync below come from the sign-in alone.
TEST(Telemetry, FirstSignInCatchesUp)
{
    TelemetryFixture f;
    auto& s = f.make();
    s.start();
    s.authChanged(true, true);
    EXPECT_EQ(f.engine->resumed, 0);
    s.authChanged(false, true);
    f.clock->runDue();
    EXPECT_EQ(f.engine->resumed, 1);
    EXPECT_EQ(f.api->heartbeats.size(), 1u);
    EXPECT_EQ(f.api->reports.size(), 1u);
    EXPECT_EQ(f.steps, (std::vector<std::string>{"sync"}));
}

// ---- notifications ------------------------------------------------------------

models::HomeData homeWith(const std::vector<std::pair<qint64, const char*>>& titles)
{
    models::HomeRow row;
    row.id = QStringLiteral("new");
    for (const auto& [id, name] : titles) {
        models::TitleCard card;
        card.id = id;
        card.name = QString::fromUtf8(name);
        row.titles << card;
    }
    models::HomeRow other;
    other.id = QStringLiteral("continue");
    models::HomeData home;
    home.rows = {other, row};
    return home;
}

// Title 1 is seeded as seen, which also keeps these cases from counting as a first run. Up to two
// new titles are named in full; beyond that two are named and the rest counted, so four new ones
// give "A, B and 2 more". Seen titles are not counted, wherever they stand in the row.
TEST(Telemetry, NewTitleNotices)
{
    struct Case
    {
        std::vector<std::pair<qint64, const char*>> row;
        std::optional<QString> body;
    };
    const Case cases[] = {
        {{{1, "Old"}, {2, "Dune"}}, QStringLiteral("Dune was just added.")},
        {{{2, "Dune"}, {3, "Heat"}}, QStringLiteral("Dune and Heat were just added.")},
        {{{2, "A"}, {3, "B"}, {4, "C"}}, QStringLiteral("A, B and 1 more were just added.")},
        {{{2, "A"}, {3, "B"}, {4, "C"}, {5, "D"}, {1, "Old"}},
         QStringLiteral("A, B and 2 more were just added.")},
        {{{1, "Old"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        TelemetryFixture f;
        f.prefs.seenNewTitleIds = {1};
        f.make().homeChanged(homeWith(c.row));
        f.clock->runDue();
        if (!c.body) {
            EXPECT_TRUE(f.notices.empty());
            continue;
        }
        ASSERT_EQ(f.notices.size(), 1u);
        EXPECT_EQ(f.notices[0].first, "New on Ombla");
        EXPECT_EQ(f.notices[0].second, *c.body);
        // New ids are added behind the old ones, in row order.
        QList<qint64> seen{1};
        for (const auto& [id, name] : c.row) {
            if (id != 1)
                seen << id;
        }
        EXPECT_EQ(f.prefs.seenNewTitleIds, seen);
    }
}

// An empty seen list marks the first run: the titles are stored but not announced, otherwise a new
// user would be told about the whole row.
TEST(Telemetry, NewTitlesFirstRunAndTheCap)
{
    TelemetryFixture f;
    auto& s = f.make();
    s.homeChanged(homeWith({{5, "A"}, {6, "B"}}));
    EXPECT_TRUE(f.notices.empty()) << "the first run announces nothing";
    EXPECT_EQ(f.prefs.seenNewTitleIds, (QList<qint64>{5, 6}));

    // Ids 1000 to 1299 fill the list to its 300. Adding 7 makes 301, so the oldest, 1000, is
    // dropped from the front and 1001 becomes the first.
    QList<qint64> many;
    for (qint64 i = 1000; i < 1300; ++i)
        many << i;
    f.prefs.seenNewTitleIds = many;
    s.homeChanged(homeWith({{7, "New"}}));
    ASSERT_EQ(f.prefs.seenNewTitleIds.size(), 300);
    EXPECT_EQ(f.prefs.seenNewTitleIds.first(), 1001);
    EXPECT_EQ(f.prefs.seenNewTitleIds.last(), 7);

    // Home data without a "new" row is accepted and announces nothing; the one notice is for title
    // 7.
    models::HomeData none;
    s.homeChanged(none);
    EXPECT_EQ(f.notices.size(), 1u);
}

// Takes a local time and stores it as UTC, so the service has to convert back to decide which day
// a release falls on.
models::ScheduleEntry entry(qint64 id, QDateTime at, const char* kind = "release")
{
    models::ScheduleEntry e;
    e.id = id;
    e.kind = QString::fromLatin1(kind);
    e.date = at.toUTC();
    e.displayName = QStringLiteral("Show ") + QString::number(id);
    return e;
}

// A release is announced once its time has come, on the same local day, if its id is not stored
// yet. Starting from noon keeps the offsets of up to two hours within the day in whatever time
// zone the test runs.
TEST(Telemetry, OutTodayNotices)
{
    // Noon local time on the virtual clock's first day.
    const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0));
    TelemetryFixture f;
    f.clock->setWallMs(noon.toMSecsSinceEpoch());
    f.prefs.notifiedScheduleIds = {9};
    auto& s = f.make();
    const QList<models::ScheduleEntry> list = {
        entry(1, noon.addSecs(-3600)),             // this morning
        entry(2, noon.addSecs(3600)),              // later today
        entry(3, noon.addDays(-1)),                // yesterday
        entry(4, noon.addSecs(-60), "movie_date"), // not a release
        entry(9, noon.addSecs(-120)),              // already told
        entry(5, noon.addSecs(-7200)),
    };
    s.scheduleChanged(list);
    f.clock->runDue();
    // Notices follow the order of the list, not of time: entry 5 came out at 10:00 and entry 1 at
    // 11:00, yet 1 is told first.
    ASSERT_EQ(f.notices.size(), 2u);
    EXPECT_EQ(f.notices[0],
              std::make_pair(QStringLiteral("Out today"), QStringLiteral("Show 1 is out today!")));
    EXPECT_EQ(f.notices[1].second, "Show 5 is out today!");
    EXPECT_EQ(f.prefs.notifiedScheduleIds, (QList<qint64>{9, 1, 5}));

    s.scheduleChanged(list);
    EXPECT_EQ(f.notices.size(), 2u) << "each release once";
    // Exactly the time of entry 2, so a release counts as out from that very moment.
    f.clock->setWallMs(noon.addSecs(3600).toMSecsSinceEpoch());
    s.scheduleChanged(list);
    f.clock->runDue();
    ASSERT_EQ(f.notices.size(), 3u);
    EXPECT_EQ(f.notices[2].second, "Show 2 is out today!");

    QList<qint64> many;
    for (qint64 i = 1000; i < 1300; ++i)
        many << i;
    // Same cap as for the titles: 300 stored ids plus 77 make 301, and the list is cut back to 300
    // with the newest kept at the end.
    f.prefs.notifiedScheduleIds = many;
    s.scheduleChanged({entry(77, noon)});
    EXPECT_EQ(f.prefs.notifiedScheduleIds.size(), 300);
    EXPECT_EQ(f.prefs.notifiedScheduleIds.last(), 77);
}

} // namespace
} // namespace ombla::test
