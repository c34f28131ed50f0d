/*
 * Checks how server log entries are read and printed as one line of text, and how log pages and
 * uploaded reports are read. An entry or report without a usable time takes the scheduler's wall
 * clock, so both tests put a ScopedVirtualScheduler in place before they parse anything. Times
 * with an offset are converted to UTC.
 */
#include "api/models/server_log_models.h"

#include "core/scheduler.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(ServerLogEntryModel, Text)
{
    // The virtual wall clock stands at 2026-01-01T00:00:00Z.
    ScopedVirtualScheduler clock;
    struct Case
    {
        const char* json;
        const char* text;
    };
    // The level is upper-cased and padded to five characters, so INFO is followed by two spaces,
    // while the longer VERBOSE is not cut. Fields follow in character-code order, which puts "Z"
    // before "_" and "_" before "a". Strings are printed bare, other values as compact JSON, and
    // fields that are not an object print nothing.
    const Case cases[] = {
        {R"({"time":"2024-05-01T10:00:00Z","component":"together","msg":"joined",
            "fields":{"b":2,"a":1}})",
         "2024-05-01T10:00:00.000Z INFO  [together] joined a=1 b=2"},
        {R"({"time":"2024-05-01T12:00:00+02:00","level":"warn","msg":"slow"})",
         "2024-05-01T10:00:00.000Z WARN  [server] slow"},
        {R"({"time":"2024-05-01T10:00:00Z","level":"error","msg":""})",
         "2024-05-01T10:00:00.000Z ERROR [server] "},
        {R"({"time":"2024-05-01T10:00:00Z","level":"verbose","msg":"x"})",
         "2024-05-01T10:00:00.000Z VERBOSE [server] x"},
        {R"({"time":"2024-05-01T10:00:00Z","level":"","msg":7})",
         "2024-05-01T10:00:00.000Z INFO  [server] "},
        {R"({"msg":"no time"})", "2026-01-01T00:00:00.000Z INFO  [server] no time"},
        {R"({"time":"yesterday","msg":"bad time"})",
         "2026-01-01T00:00:00.000Z INFO  [server] bad time"},
        {R"({"time":"2024-05-01T10:00:00Z","msg":"m","fields":{"Z":"up","_":null,"a":true,
            "b":1.5,"c":"two words","d":[1,"x"],"e":{"k":1}}})",
         R"(2024-05-01T10:00:00.000Z INFO  [server] m Z=up _=null a=true b=1.5 c=two words d=[1,"x"] e={"k":1})"},
        {R"({"time":"2024-05-01T10:00:00Z","msg":"m","fields":[1]})",
         "2024-05-01T10:00:00.000Z INFO  [server] m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServerLogEntry::fromJson(js(c.json)).text(), c.text) << c.json;

    const auto zoned = ServerLogEntry::fromJson(js(R"({"time":"2024-05-01T12:00:00+02:00"})"));
    // QDateTime equality compares instants, so 12:00+02:00 would equal 10:00Z even without a
    // conversion. Only this check proves that the stored time is in UTC.
    EXPECT_EQ(zoned.time.timeSpec(), Qt::UTC);
    EXPECT_EQ(zoned.time, ombla::test::utc(2024, 5, 1, 10));
}

TEST(ServerLogPageModel, PageAndReport)
{
    ScopedVirtualScheduler clock;
    const auto bare = ServerLogPage::fromJson(js(R"({"components":["api",3,"live"],"level":""})"));
    EXPECT_EQ(bare.level, "info");
    EXPECT_EQ(bare.components, QStringList({"api", "live"}));
    EXPECT_FALSE(bare.hasMore);

    const auto page = ServerLogPage::fromJson(js(R"({"items":[{"seq":9},1,{"seq":"8"}],
        "cursor":"12","has_more":true,"oldest":"2024-01-01T00:00:00Z","file":true})"));
    // The bare 1 is dropped. Digit strings are accepted for seq and cursor, so "8" reads as 8 and
    // "12" as 12.
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items[1].seq, 8);
    EXPECT_EQ(page.cursor, 12);
    // withItems answers a new page with the given items and carries over the cursor and the file
    // flag.
    const auto joined = page.withItems(page.items + bare.items);
    EXPECT_EQ(joined.cursor, 12);
    EXPECT_TRUE(joined.file);
    EXPECT_EQ(page.items.size(), 2) << "the original page is unchanged";

    EXPECT_EQ(LogReport::fromJson(js("{}")).user, std::nullopt);
    EXPECT_EQ(LogReport::fromJson(js("{}")).createdAt, ombla::test::utc(2026, 1, 1));
    const auto r = LogReport::fromJson(js(R"({"user":{},"note":5,"device_name":"",
        "file_name":"ombla-app.log","size":"300","created_at":"2024-05-01T12:00:00+02:00"})"));
    // An empty user object still counts as a user, with id 0; only a missing one gives none. An
    // empty device_name also becomes none, but a note of the wrong type becomes empty text.
    ASSERT_TRUE(r.user);
    EXPECT_EQ(r.user->id, 0);
    EXPECT_EQ(r.note, "");
    EXPECT_EQ(r.deviceName, std::nullopt);
    EXPECT_EQ(r.size, 300);
    EXPECT_EQ(r.createdAt, ombla::test::utc(2024, 5, 1, 10));
    EXPECT_EQ(r.createdAt.timeSpec(), Qt::UTC);
}

} // namespace
