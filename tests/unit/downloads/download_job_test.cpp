// The job record as the job list stores it and the server receives it.

#include "core/format.h"
#include "core/scheduler.h"
#include "downloads/download_job.h"
#include "support/scoped_tz.h"

#include <gtest/gtest.h>

#include <functional>

namespace ombla {
namespace {

// 2026-01-01T00:00:00Z, the virtual clock's start.
constexpr qint64 kClockStartUs = 1'767'225'600'000'000;

// A readable entry with few keys. Each reading case makes one edit to it, so the outcome can be
// put down to that edit, and keys that are not there show their defaults.
Json minimalEntry()
{
    return Json::parse(R"({"id":"j1","file":{"media_file_id":7,"file_name":"Up.mkv"},
                           "dest_path":"/d/Movies/Up/Up.mkv"})");
}

// A job with nearly every stored field set, for the round trip and the report. The completion
// time, backdrop, logo, still and quality label stay empty to show how nulls are written.
// bytesDone and speed are left alone because the stored form has no keys for them, so values set
// here would not come back.
DownloadJob fullJob()
{
    DownloadJob j;
    j.id = QStringLiteral("6f1c0d3e-0000-4000-8000-000000000001");
    // Too large for 32 bits, so an id narrowed anywhere on the way through JSON would show.
    j.file.mediaFileId = 9'000'000'000;
    j.file.titleId = 12;
    j.file.episodeId = 34;
    j.file.fileName = QStringLiteral("Show.S01E02.mkv");
    j.file.size = 1'000;
    // The quotes are part of the value and have to survive the escaping in JSON.
    j.file.etag = QStringLiteral("\"abc\"");
    j.file.kind = QStringLiteral("show");
    j.file.titleName = QStringLiteral("Show");
    j.file.year = 2020;
    j.file.seasonNumber = 1;
    j.file.episodeNumber = 2;
    j.file.episodeName = QStringLiteral("Pilot");
    j.file.poster = QStringLiteral("/p.jpg");
    j.file.durationS = 1'500.5;
    // Filled by position: the two flags are forced, then sdh, and swapping them would still
    // compile.
    j.file.subtitles = {SubtitleSnapshot{3, QStringLiteral("en"), QStringLiteral("English"),
                                         QStringLiteral("vtt"), true, false,
                                         QStringLiteral("/s/3")}};
    j.file.imported = true;
    j.destPath = QStringLiteral("/d/TV Shows/Show/Season 01/Show.S01E02.mkv");
    j.status = DownloadStatus::paused;
    // 1.5 ms past the start, which is no whole number of milliseconds, so the text needs six
    // digits: ".001500". startedAt below is a whole two seconds and gets three.
    j.createdAt = UtcTime(std::chrono::microseconds(kClockStartUs + 1'500));
    j.queuePos = 4;
    j.retries = 2;
    j.lastError = QStringLiteral("The disk is full.");
    j.errorCode = QStringLiteral("disk_full");
    j.startedAt = UtcTime(std::chrono::microseconds(kClockStartUs + 2'000'000));
    j.progressive = true;
    j.serverOrigin = QStringLiteral("https://media.example:8443");
    return j;
}

// In general a missing or null key takes its default and a text without meaning is tolerated,
// while a value of the wrong type makes the entire entry unreadable. progressive is the exception:
// anything but a literal true just counts as off.
TEST(DownloadJobRecord, ReadingRules)
{
    // Holds the current time still, so a created_at that falls back to now can be compared exactly
    // with the clock's start.
    ScopedVirtualScheduler clock;
    struct Case
    {
        const char* name;
        std::function<void(Json&)> edit;
        bool readable;
        std::function<void(const DownloadJob&)> check;
    };
    const auto created = [](const DownloadJob& j) {
        return j.createdAt.time_since_epoch().count();
    };
    // Two cases with numbers: 02:00 at offset +02:00 is midnight UTC, and the fraction .1234567 is
    // cut to 123456 microseconds, where rounding would give 123457. Likewise a queue_pos of 2.9
    // loses its fraction and becomes 2.
    const Case cases[] = {
        {"status missing is queued", [](Json&) {}, true,
         [](const DownloadJob& j) { EXPECT_EQ(j.status, DownloadStatus::queued); }},
        {"status no wire name is queued", [](Json& e) { e["status"] = "resting"; }, true,
         [](const DownloadJob& j) { EXPECT_EQ(j.status, DownloadStatus::queued); }},
        {"status by wire name", [](Json& e) { e["status"] = "waiting"; }, true,
         [](const DownloadJob& j) { EXPECT_EQ(j.status, DownloadStatus::waiting); }},
        {"status as number spoils the entry", [](Json& e) { e["status"] = 2; }, false, nullptr},
        {"created_at missing is now", [](Json&) {}, true,
         [&](const DownloadJob& j) { EXPECT_EQ(created(j), kClockStartUs); }},
        {"created_at no time is now", [](Json& e) { e["created_at"] = "yesterday"; }, true,
         [&](const DownloadJob& j) { EXPECT_EQ(created(j), kClockStartUs); }},
        {"created_at with offset and long fraction",
         [](Json& e) { e["created_at"] = "2026-01-01T02:00:00.1234567+02:00"; }, true,
         [&](const DownloadJob& j) { EXPECT_EQ(created(j), kClockStartUs + 123'456); }},
        {"created_at as number spoils the entry", [](Json& e) { e["created_at"] = 5; }, false,
         nullptr},
        {"progressive as text is no flag", [](Json& e) { e["progressive"] = "true"; }, true,
         [](const DownloadJob& j) { EXPECT_FALSE(j.progressive); }},
        {"progressive literal true", [](Json& e) { e["progressive"] = true; }, true,
         [](const DownloadJob& j) { EXPECT_TRUE(j.progressive); }},
        {"queue_pos 2.9 is 2", [](Json& e) { e["queue_pos"] = 2.9; }, true,
         [](const DownloadJob& j) { EXPECT_EQ(j.queuePos, 2); }},
        {"queue_pos as text spoils the entry", [](Json& e) { e["queue_pos"] = "3"; }, false,
         nullptr},
        {"null keys take their defaults",
         [](Json& e) {
             e["retries"] = nullptr;
             e["last_error"] = nullptr;
             e["completed_at"] = nullptr;
         },
         true,
         [](const DownloadJob& j) {
             EXPECT_EQ(j.retries, 0);
             EXPECT_FALSE(j.lastError);
             EXPECT_FALSE(j.completedAt);
         }},
        {"no dest_path", [](Json& e) { e.erase("dest_path"); }, false, nullptr},
        {"id not a text", [](Json& e) { e["id"] = 1; }, false, nullptr},
        {"file not an object", [](Json& e) { e["file"] = "Up.mkv"; }, false, nullptr},
        {"file without media file id", [](Json& e) { e["file"].erase("media_file_id"); }, false,
         nullptr},
        {"subtitles not an array", [](Json& e) { e["file"]["subtitles"] = Json::object(); }, false,
         nullptr},
        {"subtitle with a bad value",
         [](Json& e) {
             // One bad value in one subtitle refuses the whole job; the subtitle is not just
             // skipped.
             e["file"]["subtitles"] = {{{"forced", "y"}}};
         },
         false, nullptr},
        {"snapshot and subtitle defaults",
         [](Json& e) { e["file"]["subtitles"] = Json::array({Json::object()}); }, true,
         [](const DownloadJob& j) {
             EXPECT_EQ(j.file.kind, "movie");
             EXPECT_EQ(j.file.etag, "");
             EXPECT_EQ(j.file.size, 0);
             // An assertion that ends the check, because indexing an empty list in the next lines
             // would be undefined.
             ASSERT_EQ(j.file.subtitles.size(), 1u);
             EXPECT_EQ(j.file.subtitles[0].language, "und");
             EXPECT_EQ(j.file.subtitles[0].format, "srt");
             // Stays empty on reading; the engine then counts such a job to whichever server is
             // current.
             EXPECT_FALSE(j.serverOrigin);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that no edit carries over into the next.
        Json entry = minimalEntry();
        c.edit(entry);
        const auto job = DownloadJob::fromJson(entry);
        ASSERT_EQ(job.has_value(), c.readable);
        // Unreadable cases have no check, and calling an empty std::function would throw.
        if (job && c.check)
            c.check(*job);
    }
}

TEST(DownloadJobRecord, TimeTexts)
{
    // Local readings are nine hours ahead here, so a zone-less time shows it.
    test::ScopedTz tokyo("Asia/Tokyo");
    struct Case
    {
        const char* text;
        // Empty where the text has to be refused.
        std::optional<qint64> usSinceStart; // from 2026-01-01T00:00:00Z
    };
    // An offset is taken off the written time: 19:00 at -0500 is midnight UTC of the next day.
    // Without a zone the text is local, so 09:00 in Tokyo is also midnight UTC, and a bare date is
    // local midnight, nine hours before the start. Dates, hours and offsets out of range are
    // refused instead of rolled over, and a plain count of seconds is not a time either.
    const Case cases[] = {
        {"2026-01-01T00:00:00Z", 0},
        {"2026-01-01T00:00:00.5Z", 500'000},
        {"2026-01-01T01:30:00+01:30", 0},
        {"2025-12-31T19:00:00-0500", 0},
        {"2026-01-01T09:00:00", 0},
        {"2026-01-01 09:00", 0},
        {"2026-01-01", -9LL * 3600 * 1'000'000},
        {"2026-02-30T00:00:00Z", std::nullopt},
        {"2026-01-01T24:00:00Z", std::nullopt},
        {"2026-01-01T00:00:00+25:00", std::nullopt},
        {"1767225600", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = parseUtcTime(QString::fromLatin1(c.text));
        ASSERT_EQ(t.has_value(), c.usSinceStart.has_value());
        if (t) {
            // The assertion above has made sure that both sides hold a value, so the expected one
            // can be dereferenced.
            EXPECT_EQ(t->time_since_epoch().count() - kClockStartUs, *c.usSinceStart);
        }
    }
    const UtcTime start{std::chrono::microseconds(kClockStartUs)};
    // Three fraction digits when the time falls on a whole millisecond, six otherwise: 12 ms gives
    // ".012" and 12 microseconds give ".000012".
    EXPECT_EQ(utcTimeText(start), "2026-01-01T00:00:00.000Z");
    EXPECT_EQ(utcTimeText(start + std::chrono::milliseconds(12)), "2026-01-01T00:00:00.012Z");
    EXPECT_EQ(utcTimeText(start + std::chrono::microseconds(12)), "2026-01-01T00:00:00.000012Z");
}

TEST(DownloadJobRecord, WritesKeysInOrderAndReadsItselfBack)
{
    const DownloadJob j = fullJob();
    const Json written = j.toJson();
    // Comparing text pins down the order of the keys and which empty fields are written as null,
    // besides the values.
    EXPECT_EQ(json::dump(written).toStdString(),
              R"({"id":"6f1c0d3e-0000-4000-8000-000000000001","file":{"media_file_id":9000000000,)"
              R"("title_id":12,"episode_id":34,"file_name":"Show.S01E02.mkv","size":1000,)"
              R"("etag":"\"abc\"","kind":"show","title_name":"Show","year":2020,"season_number":1,)"
              R"("episode_number":2,"episode_name":"Pilot","poster":"/p.jpg","backdrop":null,)"
              R"("logo":null,"still":null,"duration_s":1500.5,"quality_label":null,"subtitles":)"
              R"([{"id":3,"language":"en","label":"English","format":"vtt","forced":true,)"
              R"("sdh":false,"url":"/s/3"}],"imported":true},)"
              R"("dest_path":"/d/TV Shows/Show/Season 01/Show.S01E02.mkv","status":"paused",)"
              R"("created_at":"2026-01-01T00:00:00.001500Z","queue_pos":4,"retries":2,)"
              R"("last_error":"The disk is full.","error_code":"disk_full","completed_at":null,)"
              R"("started_at":"2026-01-01T00:00:02.000Z","progressive":true,)"
              R"("server_origin":"https://media.example:8443"})");
    const auto back = DownloadJob::fromJson(written);
    ASSERT_TRUE(back);
    // This holds only because times are written down to the microsecond: with milliseconds alone,
    // createdAt would come back 500 microseconds short.
    EXPECT_EQ(*back, j);

    // The flags that are off leave no key behind.
    DownloadJob plain = j;
    plain.progressive = false;
    plain.serverOrigin.reset();
    plain.file.imported = false;
    const Json quiet = plain.toJson();
    EXPECT_FALSE(quiet.contains("progressive"));
    EXPECT_FALSE(quiet.contains("server_origin"));
    EXPECT_FALSE(quiet["file"].contains("imported"));
    EXPECT_FALSE(quiet["file"].contains("local_version"));
    // With both optional keys left out, started_at is the last one, so its value ends the object.
    // A flag written as false or null would take that place.
    EXPECT_EQ(quiet.back(), Json("2026-01-01T00:00:02.000Z"));
}

TEST(DownloadJobRecord, EpisodeNames)
{
    struct Case
    {
        const char* kind;
        std::optional<int> season, episode;
        std::optional<QString> episodeName;
        bool isEpisode;
        const char* code;
        const char* display;
    };
    // The season decides: without one a show has no episode code, even if episode number and name
    // are known, while season 0 counts like any other. A missing episode number becomes E00,
    // numbers are padded to two digits but not cut, so 105 stays 105, and an empty episode name
    // adds no part to the display name.
    const Case cases[] = {
        {"show", 1, 2, QStringLiteral("Pilot"), true, "S01E02", "Show \u00B7 S01E02 \u00B7 Pilot"},
        {"show", 12, 105, std::nullopt, true, "S12E105", "Show \u00B7 S12E105"},
        {"show", 1, std::nullopt, QString(), true, "S01E00", "Show \u00B7 S01E00"},
        {"show", 0, 3, std::nullopt, true, "S00E03", "Show \u00B7 S00E03"},
        {"show", std::nullopt, 3, QStringLiteral("Pilot"), false, "", "Show"},
        {"movie", 1, 2, QStringLiteral("Pilot"), false, "", "Show"},
    };
    for (const Case& c : cases) {
        FileSnapshot f;
        f.kind = QString::fromLatin1(c.kind);
        f.titleName = QStringLiteral("Show");
        f.seasonNumber = c.season;
        f.episodeNumber = c.episode;
        f.episodeName = c.episodeName;
        SCOPED_TRACE(c.display);
        EXPECT_EQ(f.isEpisode(), c.isEpisode);
        EXPECT_EQ(f.episodeCode(), QString::fromLatin1(c.code));
        // The expected name holds a middle dot, which is two bytes in UTF-8 and would be read as
        // two characters by fromLatin1.
        EXPECT_EQ(f.displayName(), QString::fromUtf8(c.display));
    }
}

TEST(DownloadJobRecord, LiveFiguresAndTheReportRow)
{
    struct Case
    {
        const char* name;
        DownloadStatus status;
        qint64 size, done;
        double speed;
        double progress;
        std::optional<qint64> eta;
    };
    // A size of 0 gives progress 0 with no division, and bytes beyond the size stop at 1.0. The
    // remaining time is rounded up, 10 bytes at 3 per second being 3.33 and so 4. It is unknown
    // when the job is not downloading or when the speed is as low as half a byte per second, where
    // the sum would say 20.
    const Case cases[] = {
        {"no size", DownloadStatus::downloading, 0, 50, 10, 0.0, 0},
        {"more than the size", DownloadStatus::downloading, 100, 150, 10, 1.0, 0},
        {"10 bytes left at 3 per second", DownloadStatus::downloading, 100, 90, 3, 0.9, 4},
        {"half a byte per second", DownloadStatus::downloading, 100, 90, 0.5, 0.9, std::nullopt},
        {"paused", DownloadStatus::paused, 100, 90, 3, 0.9, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadJob j;
        j.status = c.status;
        j.file.size = c.size;
        j.bytesDone = c.done;
        j.speed = c.speed;
        EXPECT_DOUBLE_EQ(j.progress(), c.progress);
        EXPECT_EQ(j.etaS(), c.eta);
    }

    DownloadJob done = fullJob();
    done.status = DownloadStatus::completed;
    // Deliberately at odds with completed: the report has to give the full 1000 bytes, speed 0 and
    // no remaining time, whatever the live figures still say.
    done.bytesDone = 10;
    done.speed = 512.6;
    done.completedAt = done.createdAt + std::chrono::seconds(60);
    EXPECT_EQ(json::dump(done.toReport()).toStdString(),
              R"({"id":"6f1c0d3e-0000-4000-8000-000000000001","media_file_id":9000000000,)"
              R"("status":"completed","bytes_done":1000,"bytes_total":1000,"speed_bps":0,)"
              R"("eta_s":null,"retries":2,"last_error":"The disk is full.","queue_pos":4,)"
              R"("created_at":"2026-01-01T00:00:00.001500Z",)"
              R"("completed_at":"2026-01-01T00:01:00.001500Z","imported":true})");
    // The same figures while downloading are reported as they are: 512.6 rounds to 513, and the
    // 990 bytes left take 1.93 seconds, rounded up to 2.
    DownloadJob running = done;
    running.status = DownloadStatus::downloading;
    const Json row = running.toReport();
    EXPECT_EQ(row["bytes_done"], 10);
    EXPECT_EQ(row["speed_bps"], 513);
    EXPECT_EQ(row["eta_s"], 2);
}

TEST(DownloadJobRecord, FormatBytesOfTheRecordsSizes)
{
    // Units are steps of 1024, but the change to the next one comes at 1000: 1000 / 1024 is 0.98
    // and reads "1.0 KB", which avoids four digits. One decimal is shown below 100 and none from
    // there on, so 102297 bytes are "99.9 KB" and 102400 are "100 KB". TB is the largest unit, so
    // bigger sizes just grow in it.
    const std::pair<double, const char*> cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1.0 KB"},
        {1023, "1.0 KB"},
        {102'297, "99.9 KB"},
        {102'400, "100 KB"},
        {1024.0 * 1024 * 1024 * 1.5, "1.5 GB"},
        {2048.0 * 1024 * 1024 * 1024 * 1024, "2048 TB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatBytes(bytes), QString::fromLatin1(text)) << bytes;
}

} // namespace
} // namespace ombla
