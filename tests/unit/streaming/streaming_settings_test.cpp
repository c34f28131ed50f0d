// The settings page's streaming block: how long ago, the network rows for
// every kind of verdict, which switches show, and the texts of "How we
// decide" for a home and an away verdict.
#include "ui/streaming/streaming_settings.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

// A fixed "now" handed to each call that measures an age, so the expected texts do not depend on
// the machine's clock.
const QDateTime kSettingsNow = QDateTime::fromMSecsSinceEpoch(1'773'050'400'000, Qt::UTC);

// Builds a verdict that is ageS seconds old at kSettingsNow. The lan flag is derived from the key,
// so "lan" gives a home verdict and any other key an away one.
NetworkVerdict settingsVerdict(const QString& network, bool compatible, qint64 ageS)
{
    NetworkVerdict v;
    v.network = network;
    v.lan = network == QLatin1String("lan");
    v.compatible = compatible;
    v.testedAt = kSettingsNow.addSecs(-ageS);
    v.rateBps = 12'000'000;
    v.p10Bps = 20'000'000;
    // These fractions pin the rounding in the latency text: 23.4 must read as 23 ms and 7.6 as 8
    // ms, which cutting off the decimals would get wrong.
    v.rttMs = 23.4;
    v.jitterMs = 7.6;
    v.peakFactor = 0.85;
    v.confidence = 0.9;
    // Differs from the 20 Mbps in settingsStatus, so the upload text reveals which of the two
    // rates was used.
    v.serverUploadBps = 40'000'000;
    return v;
}

StreamingStatus settingsStatus(bool lan)
{
    StreamingStatus s;
    s.lan = lan;
    s.clientAddr = QStringLiteral("5.6.7.8");
    s.capacity.uploadBps = 20'000'000;
    s.activeStreams = 1;
    s.maxStreams = 3;
    return s;
}

TEST(StreamingSettings, Ago)
{
    // Ages are cut down to whole units, never rounded up: 3,599 s is still "59 min ago".
    // "yesterday" covers 24 up to 48 elapsed hours whatever the calendar says, and a stamp in the
    // future (-3600) falls back to "just now".
    const std::vector<std::pair<qint64, const char*>> cases = {
        {-3600, "just now"},
        {0, "just now"},
        {59, "just now"},
        {60, "1 min ago"},
        {59 * 60 + 59, "59 min ago"},
        {3600, "1 h ago"},
        {23 * 3600 + 59 * 60, "23 h ago"},
        {24 * 3600, "yesterday"},
        {47 * 3600 + 3599, "yesterday"},
        {48 * 3600, "2 days ago"},
        {30 * 86400, "30 days ago"},
    };
    for (const auto& [ageS, text] : cases)
        EXPECT_EQ(_ago(kSettingsNow.addSecs(-ageS), kSettingsNow), QString::fromUtf8(text)) << ageS;
}

TEST(StreamingSettings, NetworkRows)
{
    struct Case
    {
        const char* name;
        // Empty means the network was never tested, which is a different row from a test that
        // failed.
        std::optional<NetworkVerdict> verdict;
        QString icon, tint, status, detail;
    };
    // Age outranks the result: the 15-day-old verdict is compatible and still asks for a new test,
    // while the one-day-old verdict keeps its answer. The home row leaves out the rate, although
    // its verdict carries the same 12 Mbps.
    const std::vector<Case> cases = {
        {"none", std::nullopt, "question", "muted", "Not tested", ""},
        {"fresh lan", settingsVerdict("lan", true, 3 * 3600), "check", "mint", "Can stream",
         "Always fine at home · tested 3 h ago"},
        {"fresh wan", settingsVerdict("wan:5.6.7.8", true, 120), "check", "mint", "Can stream",
         "~12 Mbps steady · tested 2 min ago"},
        {"incompatible", settingsVerdict("wan:5.6.7.8", false, 86400), "download", "accent",
         "Download only", "~12 Mbps steady · tested yesterday"},
        {"stale", settingsVerdict("wan:5.6.7.8", true, 15 * 86400), "clock", "muted", "Test again",
         "~12 Mbps steady · tested 15 days ago"},
    };
    for (const Case& c : cases) {
        // The label and the "here" flag are the same in each round, so differences between rows
        // come from the verdict alone.
        const NetworkRowText row =
            _NetworkRow(QStringLiteral("Away from home"), c.verdict, kSettingsNow, true);
        EXPECT_EQ(row.icon, c.icon) << c.name;
        EXPECT_EQ(row.tint, c.tint) << c.name;
        EXPECT_EQ(row.status, c.status) << c.name;
        EXPECT_EQ(row.detail, c.detail) << c.name;
        // The flag passes through even for the row without a verdict.
        EXPECT_TRUE(row.here);
    }
}

TEST(StreamingSettings, TheBlockBeforeAndAfterTests)
{
    StreamingState none;
    // Both preferences are on here, so the missing feature alone hides the block.
    EXPECT_FALSE(streamingSettingsView(false, none, {true, true}, kSettingsNow).shown)
        << "nothing without stream.v1";

    const StreamingSettingsView first = streamingSettingsView(true, none, {}, kSettingsNow);
    EXPECT_TRUE(first.shown);
    EXPECT_EQ(first.button, QStringLiteral("Test"));
    EXPECT_EQ(first.home.status, QStringLiteral("Not tested"));
    EXPECT_EQ(first.away.status, QStringLiteral("Not tested"));
    EXPECT_TRUE(first.home.detail.isEmpty());
    EXPECT_FALSE(first.home.here || first.away.here) << "no status yet";
    EXPECT_FALSE(first.streamSwitch || first.backgroundSwitch);
    EXPECT_TRUE(first.decide.summary.isEmpty());

    StreamingState away;
    away.status = settingsStatus(false);
    // The map key repeats the verdict's own network name; the two have to agree when a verdict is
    // stored by hand.
    away.verdicts[QStringLiteral("wan:5.6.7.8")] = settingsVerdict("wan:5.6.7.8", true, 60);
    // A running test disables the button but leaves its label alone: "Test again" comes from the
    // stored verdict.
    away.testing = true;
    away.note = QStringLiteral("A note");
    const StreamingSettingsView v = streamingSettingsView(true, away, {true, true}, kSettingsNow);
    EXPECT_EQ(v.button, QStringLiteral("Test again"));
    EXPECT_FALSE(v.buttonEnabled) << "while a test runs";
    EXPECT_TRUE(v.away.here);
    EXPECT_FALSE(v.home.here);
    EXPECT_EQ(v.note, QStringLiteral("A note"));
    EXPECT_TRUE(v.streamSwitch);
    EXPECT_TRUE(v.backgroundSwitch) << "a network passed once";
    EXPECT_FALSE(v.decide.summary.isEmpty());
    // The gate says no (a trip, a stale or incompatible verdict): no
    // switch, whatever the preference.
    EXPECT_FALSE(streamingSettingsView(true, away, {false, true}, kSettingsNow).streamSwitch);

    StreamingState failed;
    failed.status = settingsStatus(true);
    // A fresh verdict that failed: the home row is still marked as the current network, but a
    // failure does not count as a pass for the background switch.
    failed.verdicts[QStringLiteral("lan")] = settingsVerdict("lan", false, 60);
    const StreamingSettingsView f = streamingSettingsView(true, failed, {}, kSettingsNow);
    EXPECT_TRUE(f.home.here);
    EXPECT_FALSE(f.backgroundSwitch) << "no network ever passed";
}

TEST(StreamingSettings, HowWeDecideTexts)
{
    // With neither verdict nor status, the general texts appear. They serve below as the reference
    // for the cases that fall back to them.
    const HowWeDecideText empty = howWeDecide(std::nullopt, std::nullopt);
    EXPECT_EQ(empty.latency,
              QStringLiteral("How quickly Ombla answers, and how much that swings."));
    EXPECT_EQ(empty.upload, QStringLiteral("The home server's upload speed, and how many people "
                                           "are already streaming from it."));

    const HowWeDecideText wan =
        howWeDecide(settingsVerdict("wan:5.6.7.8", true, 60), settingsStatus(false));
    // The closing figure is the verdict's own rateBps of 12 Mbps, not a product worked out for the
    // text: 20 × 0.7 × 0.85 × 0.9 would be about 10.7.
    EXPECT_EQ(wan.speed, QStringLiteral("~20 Mbps at the slowest moments × 0.7 safety × 0.85 "
                                        "(tested outside the evening peak) × 0.9 (few tests so "
                                        "far) = ~12 Mbps we count on."));
    EXPECT_EQ(wan.latency, QStringLiteral("23 ms to answer, swinging by 8 ms. Over 400 ms, or "
                                          "swings over 150 ms, is too unsteady."));
    EXPECT_EQ(wan.upload, QStringLiteral("~40 Mbps upload, 1 of 3 streams in use. Streams share "
                                         "it, and downloads always keep a part."));

    // Factors of 1 and 1.2 cover both the limit itself and a value above it; neither may show up
    // in the formula.
    NetworkVerdict whole = settingsVerdict("wan:5.6.7.8", true, 60);
    whole.peakFactor = 1;
    whole.confidence = 1.2;
    // Without the verdict's 40 Mbps, the upload text has to take the status's 20 Mbps, or the
    // general text when there is no status either.
    whole.serverUploadBps.reset();
    const HowWeDecideText plain = howWeDecide(whole, std::nullopt);
    EXPECT_EQ(
        plain.speed,
        QStringLiteral("~20 Mbps at the slowest moments × 0.7 safety = ~12 Mbps we count on."))
        << "factors of 1 or more are left out";
    EXPECT_EQ(plain.upload, empty.upload) << "no upload rate anywhere";
    EXPECT_EQ(howWeDecide(whole, settingsStatus(false)).upload,
              QStringLiteral("~20 Mbps upload, 1 of 3 streams in use. Streams share it, and "
                             "downloads always keep a part."));

    // This verdict holds the same rates as the away one, so falling back to the general speed text
    // can only come from it being a home verdict.
    const HowWeDecideText lan = howWeDecide(settingsVerdict("lan", true, 60), settingsStatus(true));
    EXPECT_EQ(lan.speed, empty.speed) << "the general text at home, whatever the rates";
    EXPECT_EQ(shortestFactor(0.75), QStringLiteral("0.75"));
}

} // namespace
} // namespace ombla
