// Statistics, the throughput estimate, the verdict rules with their
// sentences, the bit-rate text and the tolerant JSON of checks and verdicts.
#include "streaming/network_verdict.h"
#include "support/qt_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ombla;
using ombla::test::s;

namespace {

// A fixed moment passed in as the current time, so that ages come out to the exact second.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// A check with a single slice, so every percentile of its speed is p10, and with two equal round
// trips, so its jitter is 0. Tests that need another spread replace those lists. A larger ageS
// means an older check.
ConnectionCheck check(double p10, qint64 ageS, QString network = QStringLiteral("wan:1.2.3.4"),
                      bool peak = false)
{
    ConnectionCheck c;
    c.at = kNow.addSecs(-ageS);
    c.sliceBps = {p10};
    c.rttMs = {20, 20};
    c.network = std::move(network);
    c.bytes = 1000;
    c.peak = peak;
    return c;
}

// A status that passes every rule of judge(); a test then spoils the one field it is about.
StreamingStatus goodStatus()
{
    StreamingStatus st;
    st.enabled = true;
    st.capacity.uploadBps = 50'000'000;
    st.maxStreams = 2;
    return st;
}

TEST(Percentile, Table)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The rank is p * (n - 1), with linear interpolation between neighbours: for five values and
    // 0.1 it is 0.4, so 10 + 0.4 * 10 = 14. Input may come unsorted. NaN and infinities are
    // removed first, which leaves 1 and 3 and a median of 2 in one case and nothing, hence 0, in
    // another.
    struct Case
    {
        QList<double> values;
        double p;
        double want;
    } cases[] = {
        {{}, 0.5, 0},
        {{7}, 0.1, 7},
        {{7}, 0.9, 7},
        {{1, 2, 3, 4}, 0.5, 2.5},
        {{4, 1, 3, 2}, 0.0, 1},
        {{4, 1, 3, 2}, 1.0, 4},
        {{1, 2, 3, 4}, 2.0, 4},  // clamped
        {{1, 2, 3, 4}, -1.0, 1}, // clamped
        {{10, 20, 30, 40, 50}, 0.1, 14},
        {{nan, 1, inf, 3, -inf}, 0.5, 2},
        {{nan, inf}, 0.5, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(percentile(c.values, c.p), c.want) << "p=" << c.p;
}

TEST(Percentile, WeightedLowerQuartile)
{
    using P = std::vector<std::pair<double, double>>;
    // Without any weight there is no quartile, and the result is 0.
    EXPECT_EQ(weightedPercentile(P{{10, 0}, {20, 0}}), 0);
    EXPECT_EQ(weightedPercentile(P{}), 0);
    // The result is the first value, in rising order, at which the summed weight reaches a quarter
    // of the total: 1 of 4 here, so 10. There is no interpolation, unlike in percentile().
    EXPECT_EQ(weightedPercentile(P{{10, 1}, {20, 1}, {30, 1}, {40, 1}}), 10);
    EXPECT_EQ(weightedPercentile(P{{40, 1}, {30, 1}, {20, 1}, {10, 1}}), 10);
    // A heavy high value moves the quartile up past light low ones.
    EXPECT_EQ(weightedPercentile(P{{10, 0.1}, {20, 0.1}, {30, 5}}), 30);
    // NaN values and negative weights are left out, so the single valid pair decides.
    EXPECT_EQ(weightedPercentile(P{{std::nan(""), 5}, {20, 1}, {30, -1}}), 20);
}

TEST(Percentile, JitterOfACheck)
{
    ConnectionCheck c;
    c.rttMs = {50};
    EXPECT_EQ(c.jitterMs(), 0);
    c.rttMs = {10, 20, 30, 40, 50};
    // Jitter is the 90th percentile less the 10th: ranks 3.6 and 0.4 give 46 and 14. With fewer
    // than two round trips there is no spread, so it is 0.
    EXPECT_DOUBLE_EQ(c.jitterMs(), 46 - 14);
    c.rttMs = {};
    EXPECT_EQ(c.jitterMs(), 0);
}

TEST(Estimator, Cases)
{
    // A first daytime test: own p10, 0.85 confidence, 0.75 for no evening.
    const ConnectionCheck first = check(20'000'000, 0);
    Estimate e = kEstimator.estimate(first, {first}, kNow);
    // 20 Mbps * 0.7 * 0.85 * 0.75 = 8.925 Mbps. The 0.7 is a fixed share of the measured speed
    // that appears in the other expected rates too.
    EXPECT_DOUBLE_EQ(e.rateBps, 8'925'000);
    EXPECT_EQ(e.peakFactor, 0.75);
    EXPECT_EQ(e.confidence, 0.85);

    // A first test in the evening is not lowered for the missing evening.
    const ConnectionCheck evening = check(20'000'000, 0, QStringLiteral("wan:1.2.3.4"), true);
    EXPECT_DOUBLE_EQ(kEstimator.estimate(evening, {evening}, kNow).rateBps,
                     20'000'000 * 0.7 * 0.85);

    // A daytime check capped by yesterday evening's slower one.
    const ConnectionCheck lastEvening =
        check(8'000'000, 86'400, QStringLiteral("wan:1.2.3.4"), true);
    const ConnectionCheck day = check(30'000'000, 0);
    e = kEstimator.estimate(day, {day, lastEvening}, kNow);
    // An evening check in the history makes the factor 1: the evening's own speed already limits
    // the rate, and lowering it again would count the evening twice.
    EXPECT_EQ(e.peakFactor, 1);
    EXPECT_DOUBLE_EQ(e.rateBps, 8'000'000 * 0.7 * 0.85);

    // Other networks' checks do not count; three checks give confidence 1.
    const ConnectionCheck other = check(1'000, 10, QStringLiteral("wan:9.9.9.9"), true);
    const ConnectionCheck older = check(30'000'000, 3600);
    e = kEstimator.estimate(day, {day, other, older, lastEvening}, kNow);
    // Day, older and lastEvening are the three checks that count.
    EXPECT_EQ(e.confidence, 1);
    EXPECT_DOUBLE_EQ(e.rateBps, 8'000'000 * 0.7);

    // High jitter lowers confidence to 0.8.
    ConnectionCheck shaky = check(20'000'000, 0, QStringLiteral("wan:1.2.3.4"), true);
    // The percentiles are 80 and 10, so the jitter is 70 ms. That lowers confidence but is still
    // below the 150 ms at which judge() refuses.
    shaky.rttMs = {10, 10, 80, 80};
    EXPECT_EQ(kEstimator.estimate(shaky, {shaky}, kNow).confidence, 0.8);

    // A check older than 14 days neither caps nor counts.
    const ConnectionCheck ancient = check(1'000, 1'209'601, QStringLiteral("wan:1.2.3.4"), true);
    e = kEstimator.estimate(day, {day, ancient}, kNow);
    EXPECT_EQ(e.peakFactor, 0.75);
    EXPECT_EQ(e.confidence, 0.85);
}

TEST(Estimator, PruneKeepsFourteenDaysAndTwentyPerNetwork)
{
    // The first check is exactly 14 days old and stays; one second more and the second is dropped.
    // The speeds 1 and 2 serve as labels to tell which one is left.
    QList<ConnectionCheck> checks{check(1, 1'209'600), check(2, 1'209'601)};
    auto kept = kEstimator.prune(checks, kNow);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].sliceBps[0], 1);

    checks.clear();
    for (int i = 0; i < 21; ++i)
        checks.append(check(i, i * 60));
    checks.append(check(999, 30, QStringLiteral("lan")));
    kept = kEstimator.prune(checks, kNow);
    // Twenty of the first network and the one on lan: the limit is counted for each network
    // separately.
    ASSERT_EQ(kept.size(), 21);
    // Newest first; the 21st of the network (the oldest) is gone.
    EXPECT_EQ(kept.front().sliceBps[0], 0);
    EXPECT_EQ(kept.back().sliceBps[0], 19);
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(),
                            [](const ConnectionCheck& c) { return c.network == "lan"; }));
}

// Each case changes one passing set of inputs and expects the full sentence. The cases with two
// faults fix the order of the rules: off comes before home, and home comes before an empty test.
// The limits themselves pass, 400 ms, 150 ms and 5 Mbps. For jitter, {0, 187.5} has percentiles
// 168.75 and 18.75, exactly 150 apart, while {0, 190} gives 152. A rate of 4999999 is refused
// although it prints as 5.0, so the comparison uses the unrounded number. The budget case takes
// the smaller of 8 and 3 Mbps and names the server's side as the limit.
TEST(Judge, EveryRuleWithItsSentence)
{
    struct Case
    {
        const char* name;
        std::function<void(ConnectionCheck&, Estimate&, StreamingStatus&)> setup;
        bool compatible;
        const char* reason;
    } cases[] = {
        {"off", [](auto&, auto&, auto& st) { st.enabled = false; }, false,
         "Streaming is turned off on this Ombla server."},
        {"off at home",
         [](auto& c, auto&, auto& st) {
             st.enabled = false;
             c.lan = true;
         },
         false, "Streaming is turned off on this Ombla server."},
        {"home with nothing",
         [](auto& c, auto&, auto&) {
             c.lan = true;
             c.sliceBps = {};
             c.bytes = 0;
         },
         true, "You're on the home network, where streaming is always fine."},
        {"nothing", [](auto& c, auto&, auto&) { c.sliceBps = {}; }, false,
         "The test couldn't download anything. Try again later."},
        {"no bytes", [](auto& c, auto&, auto&) { c.bytes = 0; }, false,
         "The test couldn't download anything. Try again later."},
        {"rtt 400 passes",
         [](auto& c, auto&, auto&) {
             c.rttMs = {400, 400};
         },
         true, "About 10 Mbps at the slowest moments, with room to spare."},
        {"rtt over 400",
         [](auto& c, auto&, auto&) {
             c.rttMs = {400.4, 400.6};
         },
         false,
         "Ombla takes too long to answer from here (401 ms), so skipping around would stall."},
        {"jitter 150 passes",
         [](auto& c, auto&, auto&) {
             c.rttMs = {0, 187.5};
         },
         true, "About 10 Mbps at the slowest moments, with room to spare."},
        {"jitter over 150",
         [](auto& c, auto&, auto&) {
             c.rttMs = {0, 190};
         },
         false, "The connection is too unsteady right now. Downloading is smoother."},
        {"no upload", [](auto&, auto&, auto& st) { st.capacity.uploadBps.reset(); }, false,
         "Ombla doesn't know its home upload speed yet, so it can't share it safely. The owner "
         "can set it in Admin."},
        {"zero upload", [](auto&, auto&, auto& st) { st.capacity.uploadBps = 0; }, false,
         "Ombla doesn't know its home upload speed yet, so it can't share it safely. The owner "
         "can set it in Admin."},
        {"home only", [](auto&, auto&, auto& st) { st.maxStreams = 0; }, false,
         "This Ombla only streams on its home network."},
        {"exactly 5", [](auto&, auto& e, auto&) { e.rateBps = 5'000'000; }, true,
         "About 5.0 Mbps at the slowest moments, with room to spare."},
        {"slow link", [](auto&, auto& e, auto&) { e.rateBps = 4'999'999; }, false,
         "Your connection manages about 5.0 Mbps at its slowest, and streaming needs at least "
         "5.0 Mbps. Downloads work as always."},
        {"budget",
         [](auto&, auto& e, auto& st) {
             e.rateBps = 8'000'000;
             st.budgetBps = 3'000'000;
         },
         false,
         "Ombla's home upload manages about 3.0 Mbps at its slowest, and streaming needs at "
         "least 5.0 Mbps. Downloads work as always."},
        {"small upload, no budget",
         [](auto&, auto& e, auto& st) {
             e.rateBps = 8'000'000;
             st.capacity.uploadBps = 3'000'000;
         },
         false,
         "Your connection manages about 3.0 Mbps at its slowest, and streaming needs at least "
         "5.0 Mbps. Downloads work as always."},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so that one setup cannot leak into the next. The unchanged
        // estimate of 10 Mbps is where the "About 10 Mbps" sentences come from.
        ConnectionCheck ch = check(20'000'000, 0);
        Estimate e{10'000'000, 1, 1};
        StreamingStatus st = goodStatus();
        c.setup(ch, e, st);
        const NetworkVerdict v = judge(ch, e, st);
        EXPECT_EQ(v.compatible, c.compatible) << c.name;
        EXPECT_EQ(s(v.reason), c.reason) << c.name;
    }
}

TEST(Judge, CarriesTheMeasurements)
{
    ConnectionCheck c = check(0, 0);
    c.sliceBps = {10, 20, 30};
    c.rttMs = {10, 30};
    c.peak = true;
    StreamingStatus st = goodStatus();
    st.availableBps = 7;
    st.activeStreams = 1;
    const NetworkVerdict v = judge(c, Estimate{3, 0.75, 0.85}, st);
    EXPECT_EQ(v.network, c.network);
    EXPECT_EQ(v.testedAt, c.at);
    // Rank 0.2 among 10, 20 and 30 gives 12.
    EXPECT_EQ(v.p10Bps, 12);
    EXPECT_EQ(v.medianBps, 20);
    EXPECT_EQ(v.rttMs, 20);
    // The percentiles of {10, 30} are 28 and 12.
    EXPECT_DOUBLE_EQ(v.jitterMs, 16);
    EXPECT_TRUE(v.peak);
    EXPECT_EQ(v.peakFactor, 0.75);
    EXPECT_EQ(v.confidence, 0.85);
    // The server's figures are copied from the status as it was at the time of the verdict.
    EXPECT_EQ(v.serverUploadBps, 50'000'000);
    EXPECT_EQ(v.serverAvailableBps, 7);
    EXPECT_EQ(v.activeStreams, 1);
}

TEST(FormatMbps, Table)
{
    // The unit is chosen before rounding, so 999600 stays in kbps and shows as 1000 kbps. Likewise
    // 9990000 keeps the decimal of values below 10 Mbps and shows as 10.0, while 10000000 shows as
    // 10. Halves round up: 500 bps is 1 kbps and 12.5 Mbps is 13. Zero and negative rates share
    // one text in Mbps.
    struct Case
    {
        double bps;
        const char* text;
    } cases[] = {{0, "0 Mbps"},           {-5, "0 Mbps"},           {850'000, "850 kbps"},
                 {999'600, "1000 kbps"},  {1'000'000, "1.0 Mbps"},  {5'000'000, "5.0 Mbps"},
                 {7'260'000, "7.3 Mbps"}, {9'990'000, "10.0 Mbps"}, {10'000'000, "10 Mbps"},
                 {12'400'000, "12 Mbps"}, {12'500'000, "13 Mbps"},  {499, "0 kbps"},
                 {500, "1 kbps"}};
    for (const auto& c : cases)
        EXPECT_EQ(s(formatMbps(c.bps)), c.text) << c.bps;
}

TEST(NetworkVerdict, FreshForFourteenDays)
{
    NetworkVerdict v;
    // Exactly 1209600 s old is still fresh; the next second is not, the same bound as in prune().
    v.testedAt = kNow.addSecs(-1'209'600);
    EXPECT_TRUE(v.freshAt(kNow));
    EXPECT_FALSE(v.freshAt(kNow.addSecs(1)));
}

TEST(CheckJson, RoundTripAndTolerance)
{
    ConnectionCheck c = check(0, 0);
    c.sliceBps = {1234.5, 10.4};
    c.rttMs = {12.345, 7.06};
    c.lan = true;
    const Json j = c.toJson();
    // Comparing the whole text fixes the order of the keys and the rounding: speeds to whole bits
    // per second, round trips to one decimal.
    EXPECT_EQ(j.dump(), R"({"at":"2026-03-10T12:00:00.000Z","slice_bps":[1235,10],)"
                        R"("rtt_ms":[12.3,7.1],"lan":true,"network":"wan:1.2.3.4",)"
                        R"("bytes":1000,"peak":false})");
    const auto back = ConnectionCheck::fromJson(j);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at, c.at);
    // Compared with the rounded speeds, since the fractions of the original are lost in the JSON.
    EXPECT_EQ(back->sliceBps, (QList<double>{1235, 10}));

    // A JSON object with a readable time is the least that is accepted; without a time the age of
    // a check could not be told.
    EXPECT_FALSE(ConnectionCheck::fromJson(Json::array()));
    EXPECT_FALSE(ConnectionCheck::fromJson(Json{{"bytes", 3}}));
    EXPECT_FALSE(ConnectionCheck::fromJson(Json{{"at", "yesterday"}}));
    // Apart from the time, a wrong type costs just that value: bad list entries are skipped, a
    // list that is no array becomes empty, and flags that are not real booleans, such as "true" or
    // 1, read as false. The number 7 becomes text, and 12.9 bytes lose their fraction.
    const auto loose = ConnectionCheck::fromJson(
        Json::parse(R"({"at":"2026-03-10T12:00:00Z","slice_bps":[1,"x",2.5,null],"rtt_ms":"no",)"
                    R"("lan":"true","peak":1,"network":7,"bytes":12.9})"));
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->sliceBps, (QList<double>{1, 2.5}));
    EXPECT_TRUE(loose->rttMs.isEmpty());
    EXPECT_FALSE(loose->lan);
    EXPECT_FALSE(loose->peak);
    EXPECT_EQ(s(loose->network), "7");
    EXPECT_EQ(loose->bytes, 12);
}

TEST(VerdictJson, RoundTripAndTolerance)
{
    // The fraction in the rate is there to show that it is written as a whole number. No available
    // rate is set in the status, so that field has to travel as null and come back empty, not as
    // 0.
    NetworkVerdict v = judge(check(20'000'000, 0), Estimate{8'925'000.4, 0.75, 0.85}, goodStatus());
    const Json j = v.toJson();
    EXPECT_EQ(j["rate_bps"], 8'925'000);
    EXPECT_TRUE(j["server_available_bps"].is_null());
    EXPECT_EQ(j["server_upload_bps"], 50'000'000);
    const auto back = NetworkVerdict::fromJson(j);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->reason, v.reason);
    EXPECT_EQ(back->rateBps, 8'925'000);
    EXPECT_FALSE(back->serverAvailableBps);

    EXPECT_FALSE(NetworkVerdict::fromJson(Json("x")));
    // Refused because tested_at is absent, as with the time of a check.
    EXPECT_FALSE(NetworkVerdict::fromJson(Json{{"network", "lan"}}));
    const auto bare = NetworkVerdict::fromJson(
        Json{{"tested_at", "2026-03-10T12:00:00Z"}, {"compatible", 1}, {"lan", true}});
    ASSERT_TRUE(bare);
    // The number 1 is no boolean, so it does not turn into a positive verdict.
    EXPECT_FALSE(bare->compatible);
    EXPECT_TRUE(bare->lan);
    // Absent factors read as 1, which leaves a rate unchanged when multiplied.
    EXPECT_EQ(bare->peakFactor, 1);
    EXPECT_EQ(bare->confidence, 1);
    EXPECT_EQ(bare->activeStreams, 0);
}

} // namespace
