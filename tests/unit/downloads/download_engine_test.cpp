// The engine's queue operations, scheduling, notices and events over a
// scripted run loop.

#include "unit/downloads/engine_fixture.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using S = DownloadStatus;

// Jobs are matched by media file id, not by name: film 1 and film 2 are both called "Up" and get a
// job each, while asking for film 1 again finds the job it already has.
TEST(DownloadEngineQueue, EnqueueBuildsJobsAndReusesTheFilesJob)
{
    EngineFixture f;
    auto& e = f.make(1);
    const DownloadJob first = e.enqueue(EngineFixture::film(1, "Up"));
    EXPECT_EQ(first.queuePos, 0);
    EXPECT_EQ(first.destPath, f.root() + "/Movies/Up/Up.mkv");
    EXPECT_EQ(QUuid::fromString(first.id).version(), QUuid::Random);
    EXPECT_FALSE(first.serverOrigin) << "no server known, so none recorded";
    // No clock step is needed here: with the one slot free, the run has started by the time
    // enqueue returns.
    EXPECT_EQ(f.loop->started, std::vector<QString>{first.id});

    // Another media file with the same name gets a numbered one.
    const DownloadJob twin = e.enqueue(EngineFixture::film(2, "Up"));
    EXPECT_EQ(twin.destPath, f.root() + "/Movies/Up/Up (2).mkv");

    // Running: handed back unchanged but for the stream flag.
    const DownloadJob again = e.enqueue(EngineFixture::film(1, "Up"), true);
    EXPECT_EQ(again.id, first.id);
    EXPECT_TRUE(again.progressive);
    EXPECT_EQ(again.destPath, first.destPath);

    // Paused: resumed.
    e.pause(twin.id);
    EXPECT_EQ(e.enqueue(EngineFixture::film(2, "Up")).id, twin.id);
    // Resumed means back in line, not running: the first job still holds the only slot.
    EXPECT_EQ(f.status(twin.id), S::queued);

    // Completed: handed back, nothing downloads.
    f.loop->finish(first.id, S::completed);
    // A freed slot is given out in a task of its own. Letting that task run now makes twin's start
    // part of startedBefore; left for later, it would raise the count and look like a fresh
    // download of the finished file.
    f.clock->runDue();
    const auto startedBefore = f.loop->started.size();
    const DownloadJob done = e.enqueue(EngineFixture::film(1, "Up"), true);
    EXPECT_EQ(done.status, S::completed);
    f.clock->runDue();
    EXPECT_EQ(f.loop->started.size(), startedBefore);

    // Positions: the highest plus one, gaps left by removals kept.
    e.pauseAll();
    EXPECT_EQ(f.status(twin.id), S::paused);
    EXPECT_EQ(f.status(first.id), S::completed) << "pauseAll leaves finished jobs alone";
    // These four take positions 2 to 5, behind first at 0 and twin at 1. Canceling three of them
    // leaves three jobs whose highest position is still 5, so the next one gets 6; counting the
    // jobs would give 3.
    std::vector<QString> ids;
    for (int i = 3; i <= 6; ++i)
        ids.push_back(e.enqueue(EngineFixture::film(i)).id);
    // cancel returns a coroutine task and a test body cannot co_await, so detach lets the task go
    // on by itself.
    for (const QString& id : {ids[0], ids[1], ids[2]})
        detach(e.cancel(id), QStringLiteral("test"));
    EXPECT_EQ(e.enqueue(EngineFixture::film(9)).queuePos, 6);

    f.dispose();
    // A disposed engine refuses new work with an exception instead of handing back a job that
    // could not run.
    EXPECT_THROW(e.enqueue(EngineFixture::film(10)), std::logic_error);
}

TEST(DownloadEngineQueue, WindowsDestinationsDifferMoreThanLetterCase)
{
    EngineFixture f;
    f.rules = PathRules(PathRules::Style::windows);
    f.rootOverride = QStringLiteral("C:/Users/Ann/Videos/Ombla");
    auto& e = f.make(1);
    // Folder and file both differ from the first job's in letter case alone, so under Windows
    // rules the two paths are the same place. The second gets a number but keeps its own spelling:
    // "up (2).MKV" under "UP". The root stays as given, forward slashes included; only the joined
    // parts use backslashes.
    FileSnapshot shouted = EngineFixture::film(2, "UP");
    shouted.fileName = QStringLiteral("up.MKV");
    EXPECT_EQ(e.enqueue(EngineFixture::film(1, "Up")).destPath,
              "C:/Users/Ann/Videos/Ombla\\Movies\\Up\\Up.mkv");
    EXPECT_EQ(e.enqueue(shouted).destPath, "C:/Users/Ann/Videos/Ombla\\Movies\\UP\\up (2).MKV");
}

TEST(DownloadEngineQueue, PauseResumeAndCancelRules)
{
    EngineFixture f;
    // Three slots for three jobs, so all of them run and a refused pause shows as a status that
    // stays downloading.
    auto& e = f.make(3);
    const QString a = e.enqueue(EngineFixture::film(1)).id;
    const QString b = e.enqueue(EngineFixture::film(2, "B")).id;
    const QString c = e.enqueue(EngineFixture::film(3, "C")).id;
    f.clock->runDue();

    // A reader holds the job; a job being finished cannot stop either.
    e._setAttachCount(a, 1);
    e.pause(a);
    EXPECT_EQ(f.status(a), S::downloading);
    // The count has to be back at zero before the pause further down can take effect.
    e._setAttachCount(a, 0);
    e.runFor(b)->finalizing = true;
    e.pause(b);
    detach(e.cancel(b), QStringLiteral("test"));
    EXPECT_EQ(f.status(b), S::downloading);
    e.runFor(b)->finalizing = false;

    // The list of event names at the end of the test counts from here, without the three enqueues.
    f.events.clear();
    e.pause(a);
    EXPECT_EQ(f.status(a), S::paused);
    EXPECT_EQ(e.jobById(a)->speed, 0);
    EXPECT_TRUE(e.runFor(a)->stopped) << "the run winds down before it lets go";

    // Failures stay failed for resumeAll; a sign-in pause resumes on its own.
    f.loop->finish(c, S::failed, QStringLiteral("The file is gone."), QStringLiteral("not_found"));
    f.loop->finish(b, S::paused, QStringLiteral("Sign in again."), QStringLiteral("auth"));
    f.clock->advance(400);
    e.resumeAll();
    EXPECT_EQ(f.status(c), S::failed);
    EXPECT_EQ(f.status(a), S::downloading);
    EXPECT_EQ(f.status(b), S::downloading);
    e.resume(c);
    EXPECT_EQ(f.status(c), S::downloading) << "queued, and the free slot took it";
    EXPECT_FALSE(e.jobById(c)->lastError);
    EXPECT_FALSE(e.jobById(c)->errorCode);

    // Cancel: gone at once, partial files deleted once the run has ended.
    f.clock->runDue();
    // The engine and the id come in as parameters, not captures: a coroutine copies its parameters
    // into its frame, while captures live in the lambda object and are gone once that is. The
    // wrapper returns a bool so that the test can watch when cancel has finished.
    Pending<bool> canceling([](HttpDownloadEngine* en, QString id) -> QCoro::Task<bool> {
        auto t = en->cancel(id);
        co_await std::move(t);
        co_return true;
    }(&e, a));
    EXPECT_FALSE(e.jobById(a));
    EXPECT_TRUE(f.loop->deleted.empty());
    f.clock->advance(f.loop->windDownMs);
    f.clock->runDue();
    EXPECT_TRUE(canceling.done);
    EXPECT_EQ(f.loop->deleted, std::vector<QString>{a});

    f.loop->finish(c, S::completed);
    f.clock->runDue();
    detach(e.cancel(c), QStringLiteral("test"));
    e.pause(c);
    EXPECT_EQ(f.status(c), S::completed) << "deleteCompleted is the way for finished files";

    e.pause(QStringLiteral("no such job"));
    // One pause of a, then resumeAll for a and b, resume for c, and the cancel of a. The calls
    // that were ignored, on the completed c and on the unknown id, leave no event.
    EXPECT_EQ(f.names(),
              (std::vector<QString>{"download_paused", "download_resumed", "download_resumed",
                                    "download_resumed", "download_canceled"}));
}

TEST(DownloadEngineQueue, ReorderMovesAmongTheActiveJobsOnly)
{
    EngineFixture f;
    auto& e = f.make(1);
    std::vector<QString> ids;
    for (int i = 1; i <= 5; ++i)
        ids.push_back(e.enqueue(EngineFixture::film(i)).id);
    f.clock->runDue();
    f.loop->finish(ids[0], S::completed);
    f.clock->runDue();
    f.loop->finish(ids[1], S::completed);
    f.clock->runDue();
    // Completed 1, 2 sit in front; 3 runs; 4 and 5 wait.
    EXPECT_EQ(f.order(), (std::vector<qint64>{1, 2, 3, 4, 5}));

    // The index counts places among the unfinished jobs only and is clamped to them: with three
    // left, 99 means 2 and -4 means 0. The cases share one engine, so each starts from the order
    // the one before left behind, and their own order matters.
    struct Case
    {
        int job; // index into ids
        int index;
        std::vector<qint64> expected;
    };
    const Case cases[] = {
        {2, 99, {4, 5, 3, 1, 2}}, // last among the active; completed follow
        {3, -4, {4, 5, 3, 1, 2}}, // already first
        {4, 0, {5, 4, 3, 1, 2}},
        {0, 0, {5, 4, 3, 1, 2}}, // a completed job does not move
    };
    for (const Case& c : cases) {
        e.reorder(ids[c.job], c.index);
        EXPECT_EQ(f.order(), c.expected) << c.job << " to " << c.index;
    }
    // A reorder numbers the whole list afresh from 0, completed jobs included, so no gaps remain.
    std::vector<qint64> positions;
    for (const auto& j : e.jobs())
        positions.push_back(j.queuePos);
    EXPECT_EQ(positions, (std::vector<qint64>{0, 1, 2, 3, 4}));
}

TEST(DownloadEngineSchedule, APausedRunKeepsItsSlotUntilItsLoopHasEnded)
{
    EngineFixture f;
    auto& e = f.make(2);
    std::vector<QString> ids;
    for (int i = 1; i <= 4; ++i)
        ids.push_back(e.enqueue(EngineFixture::film(i)).id);
    f.clock->runDue();
    EXPECT_EQ(f.loop->started, (std::vector<QString>{ids[0], ids[1]}));

    e.pause(ids[0]);
    // One millisecond short of the wind-down, to show that the slot is held to the very end.
    // Freeing it at the pause would have three loops alive under a limit of two.
    f.clock->advance(f.loop->windDownMs - 1);
    EXPECT_EQ(f.loop->started.size(), 2u) << "the third waits for the paused run to wind down";
    f.clock->advance(1);
    EXPECT_EQ(f.loop->started, (std::vector<QString>{ids[0], ids[1], ids[2]}));
    EXPECT_EQ(f.status(ids[0]), S::paused) << "the winding-down run changed nothing";

    // Clamps, and a wider limit starts the fourth.
    e.setMaxConcurrent(0);
    EXPECT_EQ(e.maxConcurrent(), 1);
    // Jobs two and three are running, so the clamped limit of 3 leaves one slot, which goes to the
    // fourth; the paused first job stays out of it.
    e.setMaxConcurrent(7);
    EXPECT_EQ(e.maxConcurrent(), 3);
    f.clock->runDue();
    EXPECT_EQ(f.loop->started.size(), 4u);
}

TEST(DownloadEngineSchedule, AJobWithAReaderRunsBeyondTheLimit)
{
    EngineFixture f;
    auto& e = f.make(1);
    const QString a = e.enqueue(EngineFixture::film(1)).id;
    const QString b = e.enqueue(EngineFixture::film(2)).id;
    const QString c = e.enqueue(EngineFixture::film(3)).id;
    f.clock->runDue();
    EXPECT_EQ(f.loop->started, std::vector<QString>{a});

    // c is last in line and a already fills the limit of 1, yet the reader lets c start ahead of
    // b.
    e._setAttachCount(c, 1);
    e._pump();
    EXPECT_EQ(f.loop->started, (std::vector<QString>{a, c}));
    // The attached run takes no slot: when a ends, b gets the one slot, in
    // a task of its own rather than inside a's completion.
    f.loop->finish(a, S::completed);
    EXPECT_EQ(f.loop->started.size(), 2u);
    f.clock->runDue();
    EXPECT_EQ(f.loop->started, (std::vector<QString>{a, c, b}));
}

TEST(DownloadEngineNotices, StructuralProgressAndOrder)
{
    EngineFixture f;
    auto& e = f.make(1);
    f.notices.clear();
    const QString a = e.enqueue(EngineFixture::film(1)).id;
    EXPECT_TRUE(f.notices.empty()) << "notices arrive after the work that caused them";
    // Notices are delivered by the scheduler and not from inside enqueue, so the clock has to run
    // what is due before they can be checked. True marks a structural change, false mere progress.
    f.clock->runDue();
    // Queued, then the run's first status change.
    EXPECT_EQ(f.notices, (std::vector<bool>{true, true}));

    // The tick: one progress notice per 500 ms with the meter's speed.
    f.notices.clear();
    f.loop->runOf(a)->meter.add(1000);
    f.clock->advance(499);
    EXPECT_TRUE(f.notices.empty());
    f.clock->advance(1);
    EXPECT_EQ(f.notices, std::vector<bool>{false});
    EXPECT_DOUBLE_EQ(e.jobById(a)->speed, 2000.0) << "1000 bytes over the 500 ms since the first";

    // A status change to the same status is progress; the run's end too.
    f.notices.clear();
    e._setStatus(*f.loop->runOf(a), S::downloading);
    f.loop->finish(a, S::completed);
    f.clock->runDue();
    EXPECT_EQ(f.notices, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(e.jobById(a)->speed, 0);

    // No runs, no tick.
    f.notices.clear();
    // Time enough for ten ticks of 500 ms, had the tick gone on after the last run.
    f.clock->advance(5'000);
    EXPECT_TRUE(f.notices.empty());

    f.dispose();
    e._notify(true);
    f.clock->runDue();
    EXPECT_TRUE(f.notices.empty());
    // A listener added after dispose hears as little as the one from before it.
    std::vector<bool> late;
    auto after = e.listenChanges([&late](bool s) { late.push_back(s); });
    e._notify(true);
    f.clock->runDue();
    EXPECT_TRUE(late.empty());
}

TEST(DownloadEngineNotices, EventsCarryTheCommonKeysFirst)
{
    EngineFixture f;
    auto& e = f.make(1);
    FileSnapshot show = EngineFixture::film(7, "Show");
    show.kind = QStringLiteral("show");
    show.seasonNumber = 1;
    show.episodeNumber = 2;
    const QString id = e.enqueue(show).id;
    f.clock->runDue();
    // The 400 bytes passed in and the 300 and 900 in flight come to 1600, which is cut to the
    // file's 1000.
    f.loop->runOf(id)->inFlight = {{0, 300}, {1, 900}};
    e._updateBytes(*f.loop->runOf(id), 400);
    EXPECT_EQ(e.jobById(id)->bytesDone, 1000) << "at most the size";
    e._event(QStringLiteral("download_retry"), *e.jobById(id),
             Json{{"reason", "The server is busy."}, {"restart", true}});
    ASSERT_EQ(f.events.size(), 2u);
    EXPECT_EQ(f.events[0].name, "download_queued");
    // Compared as text because the order of the keys is what counts: the common ones first, then
    // those given with the event. The bytes C2 B7 are the middle dot in UTF-8.
    EXPECT_EQ(json::dump(f.events[0].fields).toStdString(),
              "{\"media_file_id\":7,\"download_id\":\"" + id.toStdString() +
                  "\",\"name\":\"Show \xC2\xB7 S01E02\",\"bytes_done\":0,\"bytes_total\":1000}");
    EXPECT_EQ(json::dump(f.events[1].fields).toStdString(),
              "{\"media_file_id\":7,\"download_id\":\"" + id.toStdString() +
                  "\",\"name\":\"Show \xC2\xB7 S01E02\",\"bytes_done\":1000,\"bytes_total\":1000,"
                  "\"reason\":\"The server is busy.\",\"restart\":true}");
}

} // namespace
} // namespace ombla::test
