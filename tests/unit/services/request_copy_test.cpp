/*
 * Checks the texts shown for a media request and the download totals behind one of them. Most
 * tests walk a table of inputs and expected strings. requestCopy turns a request into title, tone,
 * detail and progress, while requestBadge, seasonsLabel and aboutEta each give a single text.
 * LocalDownloads::forTitle reduces a list of jobs to the totals of one title, and requestCopy
 * takes those totals to build its local line.
 */
#include "services/local_downloads.h"
#include "services/request_copy.h"

#include <gtest/gtest.h>

#include "support/qt_text.h"

#include <string>

using namespace ombla;
using models::MediaRequest;
using models::RequestStatus;

namespace {

using ombla::test::s;

std::string s(const std::optional<QString>& text)
{
    return text ? text->toStdString() : "<none>";
}

MediaRequest request(const char* json)
{
    return MediaRequest::fromJson(Json::parse(json));
}

// The title id comes before the file id and both are qint64, so swapped arguments still compile
// and only change which title the job counts for.
DownloadJob job(qint64 titleId, qint64 fileId, DownloadStatus status, qint64 done = 0,
                qint64 size = 0)
{
    DownloadJob j;
    j.file.mediaFileId = fileId;
    j.file.titleId = titleId;
    j.file.size = size;
    j.status = status;
    j.bytesDone = done;
    return j;
}

// An empty status_detail counts as missing, so an approved request falls back to "Looking for
// it…"; pending and failed ignore the detail altogether. The downloading detail joins its known
// parts with " · ": 0.456 gives 46% and 5400 seconds give 1 h 30 min. Progress is limited to 1, so
// 1.7 shows as 100%. For partly available requests it is available over total, 3 of 10 being 0.3.
// A total of 0 or none gives no fraction, and the detail or a general sentence takes the place of
// the count.
TEST(RequestCopy, TextsToneAndProgressByStatus)
{
    const struct
    {
        const char* json;
        const char* title;
        RequestTone tone;
        const char* detail;
        // Empty means that the copy has no progress at all, which differs from 0.0: a downloading
        // request without a progress field still reports 0.0, though its text leaves out the
        // percentage.
        std::optional<double> progress;
    } cases[] = {
        {R"({"status":"pending","status_detail":"ignored"})",
         "Waiting for approval",
         RequestTone::waiting,
         "<none>",
         {}},
        {R"({"status":"approved"})", "Approved", RequestTone::working, "Looking for it…", {}},
        {R"({"status":"approved","status_detail":""})",
         "Approved",
         RequestTone::working,
         "Looking for it…",
         {}},
        {R"({"status":"found","status_detail":"Found 3 releases"})",
         "Approved",
         RequestTone::working,
         "Found 3 releases",
         {}},
        {R"({"status":"downloading","progress":0.456,"eta_s":5400})", "On its way",
         RequestTone::working, "Getting ready · 46% · about 1 h 30 min", 0.456},
        {R"({"status":"downloading"})", "On its way", RequestTone::working, "Getting ready", 0.0},
        {R"({"status":"downloading","eta_s":59})", "On its way", RequestTone::working,
         "Getting ready · less than a minute", 0.0},
        // An estimate below zero has no text and leaves no separator behind.
        {R"({"status":"downloading","progress":0.5,"eta_s":-1})", "On its way",
         RequestTone::working, "Getting ready · 50%", 0.5},
        {R"({"status":"downloading","progress":1.7})", "On its way", RequestTone::working,
         "Getting ready · 100%", 1.0},
        {R"({"status":"downloading","progress":0.005})", "On its way", RequestTone::working,
         "Getting ready · 1%", 0.005},
        {R"({"status":"partially_available","available_count":1,"total_count":1})", "Partly ready",
         RequestTone::ready, "1 of 1 episode ready", 1.0},
        {R"({"status":"partially_available","available_count":3,"total_count":10})", "Partly ready",
         RequestTone::ready, "3 of 10 episodes ready", 0.3},
        {R"({"status":"partially_available","available_count":0,"total_count":0,
             "status_detail":"Season 1 is in"})",
         "Partly ready",
         RequestTone::ready,
         "Season 1 is in",
         {}},
        {R"({"status":"partially_available","available_count":2})",
         "Partly ready",
         RequestTone::ready,
         "Some episodes are ready",
         {}},
        {R"({"status":"available"})", "Ready to watch", RequestTone::ready, "<none>", {}},
        {R"({"status":"declined","admin_note":"Not on any service"})",
         "Not available right now",
         RequestTone::muted,
         "Not on any service",
         {}},
        {R"({"status":"declined","admin_note":""})",
         "Not available right now",
         RequestTone::muted,
         "<none>",
         {}},
        {R"({"status":"failed","status_detail":"disk full"})",
         "Something went wrong",
         RequestTone::problem,
         "We're looking into it.",
         {}},
    };
    for (const auto& c : cases) {
        // All cases fail on the same lines below, so the trace is what tells which JSON was in
        // use.
        SCOPED_TRACE(c.json);
        const RequestCopy copy = requestCopy(request(c.json));
        EXPECT_EQ(s(copy.title), c.title);
        EXPECT_EQ(copy.tone, c.tone);
        EXPECT_EQ(s(copy.detail), c.detail);
        // This has to be an ASSERT, because the next step dereferences both optionals. A mismatch
        // ends the whole test, and the remaining cases don't run.
        ASSERT_EQ(copy.progress.has_value(), c.progress.has_value());
        if (c.progress) {
            EXPECT_DOUBLE_EQ(*copy.progress, *c.progress);
        }
        EXPECT_EQ(copy.localLine, std::nullopt) << "nothing downloaded here";
    }
}

// The line needs both a status of available or partially available and a live or finished job of
// title 7. A failed job, or a completed one of title 8, gives no line, and neither do finished
// downloads of a request that is still downloading or was declined.
TEST(RequestCopy, LocalLineOnlyForTitlesThatCanBeDownloaded)
{
    const QList<DownloadJob> twoDone{job(7, 70, DownloadStatus::completed),
                                     job(7, 71, DownloadStatus::completed)};
    // One finished and one running job: the running one decides the text, and its 500 of 1000
    // bytes give 50%.
    const QList<DownloadJob> oneRunning{job(7, 70, DownloadStatus::completed),
                                        job(7, 71, DownloadStatus::downloading, 500, 1000)};
    const struct
    {
        const char* status;
        QList<DownloadJob> jobs;
        const char* localLine;
    } cases[] = {
        {"available", twoDone, "Downloaded to this computer"},
        {"available", oneRunning, "Downloading to this computer · 50%"},
        {"partially_available", oneRunning, "Downloading to this computer · 50%"},
        {"available", {}, "<none>"},
        {"available", {job(7, 70, DownloadStatus::failed)}, "<none>"},
        {"available", {job(8, 80, DownloadStatus::completed)}, "<none>"},
        {"downloading", twoDone, "<none>"},
        {"pending", oneRunning, "<none>"},
        {"declined", twoDone, "<none>"},
    };
    for (const auto& c : cases) {
        // The joined string is a temporary that lives to the end of this statement, so its c_str()
        // stays valid while request() parses it.
        const MediaRequest r = request(("{\"status\":\"" + std::string(c.status) + "\"}").c_str());
        EXPECT_EQ(s(requestCopy(r, LocalDownloads::forTitle(c.jobs, 7)).localLine), c.localLine)
            << c.status;
    }
}

// The status argument picks the text, not the status inside the request: at456 is a downloading
// request, yet partiallyAvailable gives "Partly ready". The request only adds the percentage while
// downloading, and without a progress value the number is left out.
TEST(RequestCopy, BadgeTexts)
{
    const MediaRequest at456 = request(R"({"status":"downloading","progress":0.456})");
    const MediaRequest noProgress = request(R"({"status":"downloading"})");
    const struct
    {
        RequestStatus status;
        std::optional<MediaRequest> request;
        const char* out;
    } cases[] = {
        {RequestStatus::pending, {}, "Requested · Waiting for approval"},
        {RequestStatus::approved, {}, "Requested · Looking for it"},
        {RequestStatus::downloading, {}, "Requested · Downloading"},
        {RequestStatus::downloading, noProgress, "Requested · Downloading"},
        {RequestStatus::downloading, at456, "Requested · Downloading 46%"},
        {RequestStatus::partiallyAvailable, at456, "Partly ready"},
        {RequestStatus::available, {}, "Ready to watch"},
        {RequestStatus::declined, {}, "Not available right now"},
        {RequestStatus::failed, at456, "Requested"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(requestBadge(c.status, c.request)), c.out) << s(models::wireName(c.status));
}

// The numbers are put in order before they are joined, so [3, 1, 2] becomes the range 1–3. A gap
// turns the range into a list with "&" before its last number, as in "1, 3 & 4". A missing list
// and an empty one both mean all seasons.
TEST(RequestCopy, SeasonsLabel)
{
    const struct
    {
        std::optional<QList<qint64>> in;
        const char* out;
    } cases[] = {
        {std::nullopt, "All seasons"},
        {QList<qint64>{}, "All seasons"},
        {QList<qint64>{2}, "Season 2"},
        {QList<qint64>{3, 1, 2}, "Seasons 1–3"},
        {QList<qint64>{1, 3, 4}, "Seasons 1, 3 & 4"},
        {QList<qint64>{1, 3}, "Seasons 1 & 3"},
        // Repeated numbers count once: [1, 1, 3] has a gap, [2, 2] is one.
        {QList<qint64>{1, 1, 3}, "Seasons 1 & 3"},
        {QList<qint64>{3, 1, 3, 1}, "Seasons 1 & 3"},
        {QList<qint64>{2, 2}, "Season 2"},
        {QList<qint64>{2, 1, 2, 3}, "Seasons 1–3"},
    };
    for (const auto& c : cases) {
        // Rebuilds the input as text for the failure message only; seasonsLabel gets the original
        // optional.
        QStringList in;
        for (qint64 n : c.in.value_or(QList<qint64>{}))
            in << QString::number(n);
        EXPECT_EQ(s(seasonsLabel(c.in)), c.out) << s(in.join(','));
    }
}

// Seconds are rounded to whole minutes before the unit is chosen: 3569 is 59.48 minutes and stays
// at 59. Past an hour, a remainder of 7 minutes is dropped and one of 8 is shown, so 3700 seconds,
// about 62 minutes, read as 1 h. Days start at 48 hours: 47 h 59 min still shows hours, and 59
// hours are 2.46 days, thus 2. Missing and negative values give an empty text.
TEST(RequestCopy, AboutEta)
{
    const struct
    {
        std::optional<qint64> in;
        const char* out;
    } cases[] = {
        {std::nullopt, ""},
        {-1, ""},
        {0, "less than a minute"},
        {59, "less than a minute"},
        {60, "about 1 min"},
        {3000, "about 50 min"},
        {3569, "about 59 min"},
        {3570, "about 1 h"}, // 59.5 minutes round up to the hour
        {3700, "about 1 h"},
        {5400, "about 1 h 30 min"},
        {3600 + 7 * 60, "about 1 h"},
        {3600 + 8 * 60, "about 1 h 8 min"},
        {47 * 3600 + 59 * 60, "about 47 h 59 min"},
        {172800, "about 2 days"},
        {60 * 3600, "about 3 days"}, // 2.5 days, half away from zero
        {59 * 3600, "about 2 days"},
    };
    // The -999 only labels the missing value in a failure message; no case uses it as input.
    for (const auto& c : cases)
        EXPECT_EQ(s(aboutEta(c.in)), c.out) << (c.in ? *c.in : -999);
}

// Six jobs of title 7 count, since the failed and the canceled one are left out. Four of them are
// unfinished: downloading, paused, queued and waiting. Only these add bytes, 100 + 300 + 0 + 50 =
// 450 done of 1000 + 1000 + 0 + 500 = 2500, which gives 0.18. The completed jobs raise the count,
// but their 5000 and 6000 bytes stay out of the total.
TEST(LocalDownloads, SumsTheTitlesLiveDownloads)
{
    const QList<DownloadJob> jobs{
        job(7, 70, DownloadStatus::downloading, 100, 1000),
        job(7, 71, DownloadStatus::completed, 0, 5000),
        job(7, 72, DownloadStatus::failed, 900, 1000),
        job(7, 73, DownloadStatus::canceled, 900, 1000),
        job(8, 80, DownloadStatus::downloading, 100, 1000),
        job(7, 74, DownloadStatus::completed, 0, 6000),
        job(7, 75, DownloadStatus::paused, 300, 1000),
        job(7, 76, DownloadStatus::queued, 0, 0),
        job(7, 77, DownloadStatus::waiting, 50, 500),
    };
    const LocalDownloads all = LocalDownloads::forTitle(jobs, 7);
    EXPECT_EQ(all.count, 6);
    EXPECT_EQ(all.unfinished, 4);
    EXPECT_EQ(all.bytesDone, 450);
    EXPECT_EQ(all.bytesTotal, 2500);
    EXPECT_EQ(all.completedFileId, 71) << "the first completed one";
    EXPECT_DOUBLE_EQ(all.progress(), 0.18);

    // No title id and a title without jobs give the same result, a default LocalDownloads.
    EXPECT_EQ(LocalDownloads::forTitle(jobs, std::nullopt), LocalDownloads{});
    EXPECT_EQ(LocalDownloads::forTitle(jobs, 9), LocalDownloads{});
    const LocalDownloads failedOnly =
        LocalDownloads::forTitle({job(7, 72, DownloadStatus::failed, 900, 1000)}, 7);
    EXPECT_EQ(failedOnly, LocalDownloads{}) << "a failed job counts nowhere";

    // Progress stays within 0..1 and is 0 while no size is known.
    const struct
    {
        qint64 done, total;
        double progress;
    } fractions[] = {{0, 0, 0.0}, {500, 0, 0.0}, {1500, 1000, 1.0}, {250, 1000, 0.25}};
    for (const auto& f : fractions) {
        LocalDownloads l;
        l.bytesDone = f.done;
        l.bytesTotal = f.total;
        EXPECT_DOUBLE_EQ(l.progress(), f.progress) << f.done << "/" << f.total;
    }
}

} // namespace
