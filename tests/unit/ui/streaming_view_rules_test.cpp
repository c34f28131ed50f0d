// The texts of the streaming sheets: the result's closing line and its
// four rate judgements, the summary line, the progress ring and the start
// view's headline.
#include "support/qt_text.h"
#include "ui/streaming/streaming_view_rules.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Builds a compatible verdict and leaves lan and the upload rate at their defaults, so the rates
// alone decide the text. Cases that need another kind of verdict change the copy they get back.
// Without a second argument the server's available rate stays empty, which is not the same as
// zero.
NetworkVerdict away(double rate, std::optional<double> available = std::nullopt)
{
    NetworkVerdict v;
    v.compatible = true;
    v.rateBps = rate;
    v.serverAvailableBps = available;
    return v;
}

TEST(StreamingViewRules, ClosingLineJudgesTheUsableRate)
{
    // The rows that judge a rate share this opening, so the table holds only the sentence that
    // follows it.
    const std::string on = "Streaming is on. Stream shows on titles your connection covers. ";
    // The rows sit in pairs around each limit. 40, 12 and 5 Mbps belong to the better side: 40e6
    // gives the 4K text, 39'999'999 the 1080p one. With both rates set the smaller is judged, so
    // 50e6 with 12e6 available reads as 12 Mbps, and 6e6 with 50e6 available as 6.
    struct Case
    {
        NetworkVerdict v;
        std::string judgement;
    } cases[] = {
        {away(40e6), "Good for 4K."},
        {away(39'999'999), "Good for 1080p. 4K is best downloaded."},
        {away(12e6), "Good for 1080p. 4K is best downloaded."},
        {away(11'999'999), "Good for most 720p and lighter 1080p files."},
        {away(5e6), "Good for most 720p and lighter 1080p files."},
        {away(4'999'999), "Best to download."},
        // The server's available rate lowers the judgement.
        {away(50e6, 12e6), "Good for 1080p. 4K is best downloaded."},
        {away(6e6, 50e6), "Good for most 720p and lighter 1080p files."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ombla::test::s(resultClosingLine(c.v)), on + c.judgement) << c.v.rateBps;
    // A rate of 1 would fall into the lowest band if it were judged, so this shows that lan is
    // decided before the rate.
    NetworkVerdict home = away(1);
    home.lan = true;
    EXPECT_EQ(ombla::test::s(resultClosingLine(home)),
              "Streaming is on. Look for Stream on any title while you're home.");
    // 50 Mbps would earn the best judgement, yet an incompatible verdict replaces the whole line,
    // shared opening included.
    NetworkVerdict no = away(50e6);
    no.compatible = false;
    EXPECT_EQ(ombla::test::s(resultClosingLine(no)),
              "Streaming stays hidden, and downloads work as always. "
              "We'll check again quietly now and then.");
}

TEST(StreamingViewRules, FriendlyNumbers)
{
    NetworkVerdict v = away(12'400'000);
    EXPECT_EQ(ombla::test::s(friendlyNumbers(v)), "You: ~12 Mbps steady · 4K movies need ~25 Mbps");
    // The server part appears once an upload rate is known, and goes between the user's rate and
    // the 4K need.
    v.serverUploadBps = 20e6;
    EXPECT_EQ(ombla::test::s(friendlyNumbers(v)),
              "You: ~12 Mbps steady · Ombla server: ~20 Mbps upload · 4K movies need ~25 Mbps");
    // Both rates are still set here; lan alone takes them out of the line.
    v.lan = true;
    EXPECT_EQ(ombla::test::s(friendlyNumbers(v)),
              "You: on the home network · 4K movies need ~25 Mbps");
}

TEST(StreamingViewRules, ProgressRing)
{
    EXPECT_EQ(ombla::test::s(ringSpeedText(0)), "…");
    EXPECT_EQ(ombla::test::s(ringSpeedText(9'500'000)), "9.5");
    EXPECT_EQ(ombla::test::s(ringSpeedText(12'700'000)), "13");
    // The number of decimals is chosen before rounding: 9.96 Mbps is below 10, so it keeps one
    // decimal and becomes 10.0, while 12.7 is above and becomes 13.
    EXPECT_EQ(ombla::test::s(ringSpeedText(9'960'000)), "10.0");
    // A missing progress and a progress of 0 both leave a sliver of 0.02, and 1.5 is cut to a full
    // ring.
    EXPECT_EQ(ringFill(std::nullopt), 0.02);
    EXPECT_EQ(ringFill(0.0), 0.02);
    EXPECT_EQ(ringFill(0.5), 0.5);
    EXPECT_EQ(ringFill(1.5), 1.0);
    EXPECT_EQ(ombla::test::s(phaseLine(std::nullopt)), "Checking how quickly Ombla answers…");
    EXPECT_EQ(ombla::test::s(phaseLine(0)), "Checking how quickly Ombla answers…");
    EXPECT_EQ(ombla::test::s(phaseLine(1)), "Downloading a test file from Ombla…");
    EXPECT_EQ(ombla::test::s(phaseLine(2)), "Working it out…");
}

TEST(StreamingViewRules, StartHeadline)
{
    EXPECT_EQ(ombla::test::s(startHeadline(false, std::nullopt, false)), "Getting ready…");
    EXPECT_EQ(ombla::test::s(startHeadline(false, std::nullopt, true)),
              "Starting in a few seconds");
    EXPECT_EQ(ombla::test::s(startHeadline(false, 59, false)), "Starting in a few seconds");
    // The wait is in seconds. Below 60 no number is given; from there minutes round up, so 60
    // gives 1 and 61 gives 2.
    EXPECT_EQ(ombla::test::s(startHeadline(false, 60, false)), "Starting in about 1 min");
    EXPECT_EQ(ombla::test::s(startHeadline(false, 61, false)), "Starting in about 2 min");
    // The first flag wins over the wait and over the last flag, which matters above only while no
    // wait is known.
    EXPECT_EQ(ombla::test::s(startHeadline(true, 61, false)), "Downloading is just as quick");
    EXPECT_EQ(ombla::test::s(startHeadline(true, std::nullopt, true)),
              "Downloading is just as quick");
}

} // namespace
