// The streaming card's sentences: its own "how long ago", the headline and
// where the figure comes from, the measurements behind it, the home upload
// field both ways, the last speed test and the running streams.
#include "ui/admin/streaming_admin_card.h"

#include <gtest/gtest.h>

namespace ombla {
namespace streaming_card_unit {

// A fixed moment passed in as the present, so each age below is exact and does not depend on when
// the test runs.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

TEST(StreamingAdminCard, WhenTellsMinutesHoursThenDays)
{
    struct Case
    {
        const char* name;
        std::optional<QDateTime> time;
        const char* text;
    };
    // Ages round down and change unit at 60 minutes and 48 hours: 59 * 60 + 59 = 3599 seconds is
    // still 59 min, 48 * 3600 - 60 seconds is 47 h, and 50 hours is 2 days. A time ahead of the
    // present counts as 0 min, so clocks that disagree never give a negative age.
    const Case cases[] = {
        {"no time", std::nullopt, ""},
        {"5 min", kNow.addSecs(-5 * 60), "5 min ago"},
        {"just now", kNow.addSecs(-20), "0 min ago"},
        {"in the future", kNow.addSecs(600), "0 min ago"},
        {"59 min", kNow.addSecs(-(59 * 60 + 59)), "59 min ago"},
        {"60 min", kNow.addSecs(-3600), "1 h ago"},
        {"30 h", kNow.addSecs(-30 * 3600), "30 h ago"},
        {"47 h 59", kNow.addSecs(-(48 * 3600 - 60)), "47 h ago"},
        {"48 h", kNow.addSecs(-48 * 3600), "2 days ago"},
        {"50 h", kNow.addSecs(-50 * 3600), "2 days ago"},
        {"9 days", kNow.addDays(-9), "9 days ago"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(streamingWhen(c.time, kNow), QString::fromUtf8(c.text));
    }
}

TEST(StreamingAdminCard, HeadlineSourceAndFacts)
{
    // Below a million bits the headline uses kbps. The facts line stays empty because no
    // measurement or cap is set besides the figure itself.
    ServerCapacity observed;
    observed.uploadBps = 850000;
    observed.source = QStringLiteral("observed");
    observed.measuredAt = kNow.addSecs(-5 * 60);
    EXPECT_EQ(streamingHeadline(observed), u"~850 kbps");
    EXPECT_EQ(streamingHeadlineNote(observed, kNow),
              u"home upload, measured from real downloads (5 min ago)");
    EXPECT_EQ(streamingFactsLine(observed), u"");

    struct Source
    {
        const char* source;
        const char* phrase;
    };
    // A source the card doesn't know, such as "guess", reads the same as "none", so a new word
    // from the server never shows up raw.
    for (const Source s : {Source{"manual", "set by you"}, Source{"selftest", "from a speed test"},
                           Source{"observed", "measured from real downloads"},
                           Source{"none", "not known yet"}, Source{"guess", "not known yet"}}) {
        SCOPED_TRACE(s.source);
        EXPECT_EQ(streamingSourcePhrase(QString::fromUtf8(s.source)), QString::fromUtf8(s.phrase));
    }

    // The upload figure alone decides the headline: at 0 it is "Unknown" even with two
    // measurements present. The facts still list those, then the cap, then the hint on how to get
    // a figure.
    ServerCapacity unknown;
    unknown.uploadBps = 0;
    unknown.observedBps = 1200000;
    unknown.selftestBps = 25000000;
    unknown.capBps = 8000000;
    EXPECT_EQ(streamingHeadline(unknown), u"Unknown");
    EXPECT_EQ(streamingHeadlineNote(unknown, kNow), u"home upload, not known yet");
    EXPECT_EQ(streamingFactsLine(unknown),
              u"Seen in real downloads: ~1.2 Mbps · Speed test: ~25 Mbps · Your upload cap "
              u"limits it to 8.0 Mbps · Ombla learns it from real downloads, or type it below. "
              u"Until then, streaming only works on the home network.");
}

TEST(StreamingAdminCard, HomeUploadFieldBothWays)
{
    // The field shows whole numbers, so 12.5 becomes 13. Zero and below leave it empty, and an
    // empty field is read back as 0.
    EXPECT_EQ(homeUploadFieldText(12.5), u"13");
    EXPECT_EQ(homeUploadFieldText(0), u"");
    EXPECT_EQ(homeUploadFieldText(-3), u"");
    struct Case
    {
        const char* typed;
        double sent;
    };
    for (const Case c : {Case{"12.5", 12.5}, Case{"", 0}, Case{" 40 ", 40}, Case{"fast", 0},
                         Case{"inf", 0}, Case{"nan", 0}, Case{"12,5", 0}}) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(homeUploadValue(QString::fromUtf8(c.typed)), c.sent);
    }
}

TEST(StreamingAdminCard, LastTestBudgetAndStreams)
{
    AdminStreaming report;
    EXPECT_EQ(selftestLastLine(report, kNow), u"") << "no test yet";
    // The time of the test, not its speed, decides whether there is a line: with a time and no
    // speed it says ~0 Mbps.
    report.selftestLastAt = kNow.addSecs(-3 * 60);
    EXPECT_EQ(selftestLastLine(report, kNow), u"Last: ~0 Mbps, 3 min ago");
    report.selftestLastBps = 25e6;
    EXPECT_EQ(selftestLastLine(report, kNow), u"Last: ~25 Mbps, 3 min ago");
    EXPECT_EQ(streamingBudgetLine(report),
              u"Streams can use up to 70% of the upload; downloads always keep at least 25%.");

    ActiveStream bare;
    bare.who = QStringLiteral("Sam");
    bare.titleName = QStringLiteral("Dark");
    bare.needBps = 3e6;
    EXPECT_EQ(streamWhatText(bare), u" · Dark");
    EXPECT_EQ(streamDetailLine(bare), u"Internet · needs ~3.0 Mbps");
    // The copy keeps the need of 3.0 Mbps, and each field set after it changes or adds one part of
    // the text. The lead is rounded, 41.6 to 42 seconds.
    ActiveStream full = bare;
    full.lan = true;
    full.episodeCode = QStringLiteral("S01E02");
    full.rateBps = 4.2e6;
    full.leadS = 41.6;
    EXPECT_EQ(streamWhatText(full), u" · Dark S01E02");
    EXPECT_EQ(streamDetailLine(full),
              u"Home network · needs ~3.0 Mbps · getting ~4.2 Mbps · 42 s ahead");
}

} // namespace streaming_card_unit
} // namespace ombla
