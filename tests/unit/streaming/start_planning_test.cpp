// Head starts, start plans, the smoothed countdown, the per-file stream
// answer, its label, the main file of a title and its primary action.
#include "streaming/primary_action.h"
#include "streaming/stream_hooks.h"
#include "support/qt_text.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ombla;
using ombla::test::s;

namespace {

ByteCurve straight(qint64 size, double duration)
{
    return ByteCurve::fromIndex({{0, 0}, {duration, size}}, size, duration);
}

TEST(HeadStart, Edges)
{
    const ByteCurve curve = ByteCurve::linear(1'000'000, 100);
    EXPECT_EQ(headStart(curve, 1e6, 30, 100), kNoHeadStart);
    EXPECT_EQ(headStart(curve, 0), kNeverStarts);
    EXPECT_EQ(planStart(curve, 0), StartPlan{});
    EXPECT_EQ(planStart(curve, std::nan("")), StartPlan{});
    EXPECT_EQ(planStart(curve, INFINITY), StartPlan{});

    // Steady: 30 s of buffer on disk already needs nothing more.
    const OnDisk all = [](qint64 a, qint64 b) { return b - a; };
    EXPECT_EQ(headStart(curve, 1e6, 30, 0, all), (HeadStart{0, true}));
    // Steady without disk: 300,000 bytes at 125,000 B/s.
    EXPECT_DOUBLE_EQ(headStart(curve, 1e6).seconds, 2.4);
}

TEST(HeadStart, SlowPath)
{
    // Every checkpoint reachable: the buffer time, not 0 plus 60 s.
    const HeadStart reachable = headStart(straight(1'000'000, 100), 88'000);
    EXPECT_FALSE(reachable.steady);
    EXPECT_NEAR(reachable.seconds, 300'000 / 11'000.0, 1e-9);
    // Largest lateness 100 s → 160 s; 1,000 s → 1,100 s.
    EXPECT_DOUBLE_EQ(headStart(straight(1'000'000, 100), 40'000).seconds, 160);
    EXPECT_DOUBLE_EQ(headStart(straight(1'100'000, 100), 8'000).seconds, 1'100);
    // Half the file on disk halves the lateness.
    const OnDisk half = [](qint64 a, qint64 b) { return std::min<qint64>(b - a, 500'000); };
    EXPECT_EQ(headStart(straight(1'000'000, 100), 40'000, 30, 0, half), (HeadStart{0, false}));
}

TEST(PlanStart, Cases)
{
    // Wait 160 s of a 200 s download: not the download advice.
    EXPECT_EQ(planStart(straight(1'000'000, 100), 40'000), (StartPlan{160, false}));
    // The head start (2,090 s) is capped by the whole download (2,000 s).
    EXPECT_EQ(planStart(straight(1'000'000, 100), 4'000), (StartPlan{2'000, true}));
    // A 59 s wait is never the download advice.
    const StartPlan short59 = planStart(straight(59'000, 10), 8'000);
    ASSERT_TRUE(short59.waitS);
    EXPECT_DOUBLE_EQ(*short59.waitS, 59);
    EXPECT_FALSE(short59.preferDownload);
    // At home the buffer is 10 s.
    EXPECT_DOUBLE_EQ(*planStart(ByteCurve::linear(1'000'000, 100), 1e6, 0, true).waitS, 0.8);
    EXPECT_DOUBLE_EQ(downloadRestS(ByteCurve::linear(1'000'000, 100), {}, 50, 1e6), 4);
    EXPECT_TRUE(std::isinf(downloadRestS(ByteCurve::linear(1'000'000, 100), {}, 0, 0)));
}

TEST(StartEstimate, CountsDownRisesOncePerMinute)
{
    qint64 now = 5'000;
    StartEstimate est([&now]() { return now; });
    EXPECT_EQ(est.update(300), 300);
    now += 1'000;
    EXPECT_EQ(est.update(200), 299);
    now += 9'000;
    EXPECT_EQ(est.update(400), 400);
    now += 20'000;
    EXPECT_EQ(est.update(1'000), 380);
    now += 40'000;
    EXPECT_EQ(est.update(1'000), 1'000);
    now += 2'000'000;
    EXPECT_EQ(est.update(0), 0);
}

NetworkVerdict verdict(double rate, bool lan = false)
{
    NetworkVerdict v;
    v.network = lan ? QStringLiteral("lan") : QStringLiteral("wan:1.1.1.1");
    v.compatible = true;
    v.lan = lan;
    v.rateBps = rate;
    return v;
}

const StreamingGate kOpen{true, true};

TEST(TitleStream, Cases)
{
    // 4 GB over two hours needs about 5,777,778 bit/s; 5 Mbit/s is too slow.
    const TitleStream big = titleStreamFor(7'200, kOpen, 4'000'000'000, std::nullopt, verdict(5e6));
    EXPECT_FALSE(big.canStream);
    EXPECT_EQ(big.verdict, StreamVerdict::downloadInstead);
    EXPECT_FALSE(big.head);
    EXPECT_NEAR(big.neededBps, 5'777'778, 1);

    // On the home network every file is ready now.
    const TitleStream home =
        titleStreamFor(7'200, kOpen, 4'000'000'000, std::nullopt, verdict(1, true));
    EXPECT_EQ(home,
              (TitleStream{true, StreamVerdict::readyNow, kNoHeadStart, big.neededBps, true}));

    // Fast enough: ready now.
    const TitleStream fast =
        titleStreamFor(3'600, kOpen, 1'000'000'000, std::nullopt, verdict(50e6));
    EXPECT_TRUE(fast.canStream);
    EXPECT_EQ(fast.verdict, StreamVerdict::readyNow);
    ASSERT_TRUE(fast.head);
    EXPECT_LT(fast.head->seconds, 30);

    // The server's available rate lowers the verdict's.
    StreamingStatus st;
    st.maxStreams = 2;
    st.availableBps = 1e6;
    EXPECT_EQ(titleStreamFor(3'600, kOpen, 1'000'000'000, st, verdict(50e6)).verdict,
              StreamVerdict::downloadInstead);
    // A full server refuses; a home status or no limit (-1) does not count as full.
    st.availableBps.reset();
    st.activeStreams = 2;
    EXPECT_EQ(titleStreamFor(3'600, kOpen, 1'000'000'000, st, verdict(50e6)).verdict,
              StreamVerdict::downloadInstead);
    st.maxStreams = -1;
    EXPECT_TRUE(titleStreamFor(3'600, kOpen, 1'000'000'000, st, verdict(50e6)).canStream);

    // Not checked: switch off, no verdict, no duration, size 0.
    EXPECT_EQ(titleStreamFor(3'600, StreamingGate{true, false}, 1'000, st, verdict(50e6)),
              kNotChecked);
    EXPECT_EQ(titleStreamFor(3'600, kOpen, 1'000, st, std::nullopt), kNotChecked);
    EXPECT_EQ(titleStreamFor(std::nullopt, kOpen, 1'000, st, verdict(50e6)), kNotChecked);
    EXPECT_EQ(titleStreamFor(0, kOpen, 1'000, st, verdict(50e6)), kNotChecked);
    EXPECT_EQ(titleStreamFor(3'600, kOpen, 0, st, verdict(50e6)), kNotChecked);
}

TEST(StreamLabel, Minutes)
{
    const auto label = [](StreamVerdict v, std::optional<double> head) {
        TitleStream t{true, v, std::nullopt, 0, false};
        if (head)
            t.head = HeadStart{*head, false};
        return s(streamLabel(t));
    };
    EXPECT_EQ(label(StreamVerdict::shortWait, 125), "Stream · starts in ~3 min");
    EXPECT_EQ(label(StreamVerdict::shortWait, 30), "Stream · starts in ~1 min");
    EXPECT_EQ(label(StreamVerdict::shortWait, 60), "Stream · starts in ~1 min");
    EXPECT_EQ(label(StreamVerdict::shortWait, 61), "Stream · starts in ~2 min");
    EXPECT_EQ(label(StreamVerdict::shortWait, std::nullopt), "Stream · starts in ~0 min");
    EXPECT_EQ(label(StreamVerdict::readyNow, 125), "Stream");
    EXPECT_EQ(label(StreamVerdict::notChecked, std::nullopt), "Stream");
}

models::MediaFile mediaFile(qint64 id, qint64 height = 0)
{
    models::MediaFile f;
    f.id = id;
    f.size = 1'000'000'000;
    f.durationS = 3'600;
    if (height > 0) {
        f.video = models::VideoInfo{};
        f.video->height = height;
    }
    return f;
}

models::TitleDetail film(QList<models::MediaFile> files)
{
    models::TitleDetail d;
    d.card.id = 10;
    d.card.kind = QStringLiteral("movie");
    d.files = std::move(files);
    return d;
}

models::TitleDetail show(std::optional<qint64> nextUpFile)
{
    models::TitleDetail d;
    d.card.id = 20;
    d.card.kind = QStringLiteral("show");
    models::Season s1;
    for (qint64 i = 1; i <= 3; ++i) {
        models::Episode e;
        e.id = 100 + i;
        if (i != 1)
            e.file = mediaFile(200 + i);
        s1.episodes.append(e);
    }
    d.seasons = {s1};
    if (nextUpFile) {
        d.nextUp = models::NextUp{};
        d.nextUp->mediaFileId = *nextUpFile;
    }
    return d;
}

std::optional<qint64> mainId(const models::TitleDetail& d, QList<qint64> downloaded,
                             std::optional<qint64> fileId = std::nullopt)
{
    const auto chosen = mainFileOf(d, downloaded, fileId);
    return chosen ? std::optional<qint64>(chosen->first.id) : std::nullopt;
}

TEST(MainFileOf, Cases)
{
    const auto f = film({mediaFile(1, 720), mediaFile(2, 2160), mediaFile(3, 1080)});
    EXPECT_EQ(mainId(f, {}), 2);      // the tallest
    EXPECT_EQ(mainId(f, {3}), 3);     // a downloaded one first
    EXPECT_EQ(mainId(f, {}, 1), 1);   // the asked-for file
    EXPECT_EQ(mainId(f, {}, 999), 2); // unknown: as without
    EXPECT_EQ(mainId(film({}), {}), std::nullopt);

    EXPECT_EQ(mainId(show(std::nullopt), {}), 202); // first episode with a file
    EXPECT_EQ(mainId(show(203), {}), 203);
    EXPECT_EQ(mainId(show(999), {}), std::nullopt); // next-up matches nothing: no fallback
    const auto chosen = mainFileOf(show(999), {}, 202);
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(chosen->second);
    EXPECT_EQ(chosen->second->id, 102);
}

DownloadJob fileJob(qint64 file, qint64 title, DownloadStatus status)
{
    DownloadJob j;
    j.id = QString::number(file);
    j.file.mediaFileId = file;
    j.file.titleId = title;
    j.status = status;
    return j;
}

TEST(PrimaryAction, StreamKinds)
{
    const TitleStream ready{true, StreamVerdict::readyNow, kNoHeadStart, 1, false};
    int asked = 0;
    PrimaryInputs in;
    in.gate = kOpen;
    in.streamOf = [&](const FileSnapshot& snap) {
        ++asked;
        EXPECT_EQ(snap.size, 1'000'000'000);
        EXPECT_EQ(snap.durationS, 3'600);
        return ready;
    };
    const auto f = film({mediaFile(1, 1080)});

    auto a = primaryActionFor(in, 10, f);
    EXPECT_EQ(a.kind, PrimaryKind::stream);
    ASSERT_TRUE(a.file);
    EXPECT_EQ(a.file->id, 1);
    EXPECT_EQ(s(a.streamText()), "Stream");

    // An unfinished job keeps the stream beside its progress.
    in.downloads.jobs = {fileJob(1, 10, DownloadStatus::paused)};
    a = primaryActionFor(in, 10, f);
    EXPECT_EQ(a.kind, PrimaryKind::downloading);
    EXPECT_TRUE(a.file);

    // A completed job plays, and the stream is not even asked for.
    in.downloads.jobs = {fileJob(1, 10, DownloadStatus::completed)};
    asked = 0;
    a = primaryActionFor(in, 10, f);
    EXPECT_EQ(a.kind, PrimaryKind::play);
    EXPECT_EQ(asked, 0);

    // Switch off: no stream.
    in.downloads.jobs = {};
    in.gate = StreamingGate{true, false};
    EXPECT_EQ(primaryActionFor(in, 10, f).kind, PrimaryKind::download);

    // Without a detail, the title's page from the entry is used.
    in.gate = kOpen;
    in.detailOf = [&f]() { return std::optional<models::TitleDetail>(f); };
    EXPECT_EQ(primaryActionFor(in, 10).kind, PrimaryKind::stream);

    // A series whose next-up is not among its episodes: download.
    EXPECT_EQ(primaryActionFor(in, 20, show(999)).kind, PrimaryKind::download);

    // A stream that cannot start: download.
    in.streamOf = [](const FileSnapshot&) { return kNotChecked; };
    EXPECT_EQ(primaryActionFor(in, 10, f).kind, PrimaryKind::download);
}

TEST(StreamHooks, NothingForAFileThatDoesNotStream)
{
    reg::Registry registry;
    EXPECT_FALSE(streamHooksFor(registry, 42));
}

TEST(PrimaryAction, PlaysTheFirstCompletedEpisodeWhenNextUpIsNotDownloaded)
{
    PrimaryInputs in;
    in.downloads.jobs = {fileJob(203, 20, DownloadStatus::downloading),
                         fileJob(202, 20, DownloadStatus::completed)};
    const auto a = primaryActionFor(in, 20, show(203));
    EXPECT_EQ(a.kind, PrimaryKind::play);
    EXPECT_EQ(a.job->file.mediaFileId, 202);
}

} // namespace
