// MpvPlayback against libmpv on real clips, with null video and audio
// outputs: tracks and their labels, seeks, rate, volume, chapters, the
// end, errors and the fixed configuration.
#include "media_support.h"
#include "playback/track_choice.h"
#include "support/async_test.h"
#include "support/qt_print.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;
using namespace std::chrono_literals;

namespace {

QStringList labels(const QList<TrackOption>& options)
{
    QStringList out;
    for (const auto& o : options)
        out << o.label;
    return out;
}

// A duration above zero stands for an opened file. It only says that libmpv has reported the
// length, so tests that need tracks, a position or an end wait for those separately.
bool loaded(const MpvPlayback& p)
{
    return p.state().duration > 0ms;
}

TEST(MpvMedia, TracksLabelsAndChapters)
{
    // The side-car is found first and handed over at construction, so it is part of the subtitle
    // list from the start; the tests below add one to a running player instead.
    const auto sideCars = findExternalSubtitles(clip("tracks.mkv"));
    ASSERT_EQ(sideCars.size(), 1) << "tracks.srt lies beside the clip";
    auto p = nullPlayer(clip("tracks.mkv"), sideCars);
    // Length and track list are both waited for, because the length alone does not promise that
    // the tracks are in the state yet.
    ASSERT_TRUE(waitUntil([&] { return loaded(*p) && p->state().audioTracks.size() == 2; }));
    EXPECT_FALSE(p->state().playing) << "opened paused";
    EXPECT_EQ(labels(p->state().audioTracks), (QStringList{"English · Stereo", "German 5.1"}));
    EXPECT_EQ(p->state().audioTracks[1].language, QString("de"));
    const auto subs = p->state().subtitleTracks;
    // Entry 0 is the choice of no subtitles, so the clip's own track sits at index 1 and the
    // side-car at index 2, where it is labelled "Unknown".
    EXPECT_EQ(labels(subs), (QStringList{"Off", "English · SDH", "Unknown"}));
    ASSERT_EQ(subs.size(), 3);
    EXPECT_TRUE(subs[1].sdh);
    EXPECT_EQ(subs[1].kind, TrackKind::embedded);
    EXPECT_EQ(subs[2].kind, TrackKind::external);
    ASSERT_TRUE(waitUntil([&] { return p->state().audioId == QString("1"); }));

    const auto chapters = run(p->chapters());
    ASSERT_EQ(chapters.size(), 3);
    EXPECT_EQ(chapters[2], (Chapter{8.0, "End Credits"}));
    EXPECT_EQ(chapters[0].startS, 0.0);

    // Choosing tracks: the state follows libmpv's report.
    run(p->selectAudio(p->state().audioTracks[1]));
    ASSERT_TRUE(waitUntil([&] { return p->state().audioId == QString("2"); }));
    run(p->selectSubtitle(subs[1]));
    ASSERT_TRUE(waitUntil([&] { return p->state().subtitleId == subs[1].id; }));
    run(p->selectSubtitle(TrackOption::off()));
    ASSERT_TRUE(waitUntil([&] { return p->state().subtitleId == QString("no"); }));
    p->dispose();
}

TEST(MpvMedia, SideCarAddedTwiceIsOneTrack)
{
    auto p = nullPlayer(clip("tracks.mkv"));
    ASSERT_TRUE(waitUntil([&] { return loaded(*p); }));
    const TrackOption side{"ext:" + clip("tracks.srt"), "English (Fetched)", TrackKind::external,
                           "en", clip("tracks.srt")};
    // Adding also selects: no selectSubtitle call follows, yet the wait below expects the
    // side-car's id as the current subtitle. The second call repeats the same id and path and must
    // leave one track.
    run(p->addExternalSubtitle(side));
    run(p->addExternalSubtitle(side));
    ASSERT_TRUE(waitUntil([&] { return p->state().subtitleId == side.id; }));
    // The count is taken from libmpv's own track list, so a second copy there is noticed even if
    // the state's list showed only one.
    const auto list = run(p->property("track-list"));
    int external = 0;
    for (const auto& t : MpvTrack::listFromVariant(list.value))
        external += t.type == "sub" && t.external ? 1 : 0;
    EXPECT_EQ(external, 1);
    EXPECT_EQ(labels(p->state().subtitleTracks),
              (QStringList{"Off", "English · SDH", "English (Fetched)"}));
}

TEST(MpvMedia, ExactSeeksAndSkipsInsideTheClip)
{
    auto p = nullPlayer(clip("tracks.mkv"));
    ASSERT_TRUE(waitUntil([&] { return loaded(*p); }));
    run(p->seek(6537ms));
    // An exact seek lands on the frame (25 fps: within 40 ms), not the
    // key frame before it.
    ASSERT_TRUE(waitUntil([&] {
        // Position counts are milliseconds. At 25 fps the frames around 6537 lie at 6520 and 6560,
        // so the nearest ones are 17 and 23 ms away and fit the tolerance of 40.
        return !p->state().buffering && std::abs(p->state().position.count() - 6537) <= 40;
    })) << p->state().position.count();
    // From about 6.5 s a skip of 30 s would aim at 36.5 s; the target is held back to 9 s, so
    // skipping forward does not run into the end.
    run(p->skip(30s));
    ASSERT_TRUE(waitUntil([&] { return std::abs(p->state().position.count() - 9000) <= 40; }))
        << p->state().position.count();
    // 9 s less 60 s is negative, and the target becomes the start of the clip.
    run(p->skip(-60s));
    ASSERT_TRUE(waitUntil([&] { return p->state().position.count() <= 40; }));
}

// libmpv shows the file's length and tracks before it takes seeks; a seek
// asked for in between (a resume as soon as the length is known, a session
// position) lands once the file is open instead of being refused.
TEST(MpvMedia, ASeekBeforeTheFileIsOpenLandsOnceItIs)
{
    auto p = nullPlayer(clip("tracks.mkv"));
    run(p->seek(4200ms));
    ASSERT_TRUE(waitUntil([&] {
        return loaded(*p) && !p->state().buffering &&
               std::abs(p->state().position.count() - 4200) <= 40;
    })) << p->state().position.count();
    EXPECT_FALSE(p->state().playing) << "still opened paused";
}

TEST(MpvMedia, RateVolumeAndMute)
{
    auto p = nullPlayer(clip("tracks.mkv"), {}, 80);
    EXPECT_EQ(p->state().volume, 80) << "start volume at once";
    ASSERT_TRUE(waitUntil([&] { return loaded(*p); }));

    // A rate within a hair of normal counts as normal: 1.0005 must leave libmpv's speed at exactly
    // 1.0, which is why the next line compares without a tolerance, while 1.5 goes through
    // unchanged.
    run(p->setRate(1.0005));
    EXPECT_EQ(run(p->property("speed")).value.toDouble(), 1.0);
    run(p->setRate(1.5));
    EXPECT_EQ(run(p->property("speed")).value.toDouble(), 1.5);

    run(p->toggleMute());
    EXPECT_TRUE(p->state().muted);
    // The muted flag is already set when toggleMute finishes, but the volume of 0 that goes with
    // it is waited for.
    ASSERT_TRUE(waitUntil([&] { return p->state().volume == 0; }));
    // Setting 0 while muted must not overwrite the remembered volume either: the toggle after it
    // brings back 80.
    run(p->setVolume(0));
    EXPECT_TRUE(p->state().muted) << "volume 0 keeps mute";
    run(p->toggleMute());
    ASSERT_TRUE(waitUntil([&] { return p->state().volume == 80 && !p->state().muted; }));
    run(p->setVolume(150));
    ASSERT_TRUE(waitUntil([&] { return p->state().volume == 100; })) << "clamped";
    run(p->toggleMute());
    // Any mute is lifted by choosing a volume above 0, and the chosen 5 applies rather than the
    // 100 remembered when muting.
    run(p->setVolume(5));
    EXPECT_FALSE(p->state().muted);
    ASSERT_TRUE(waitUntil([&] { return p->state().volume == 5; }));

    // Muted from a volume of 0: back to 60, not to 0.
    auto q = nullPlayer(clip("red43.mkv"), {}, 0);
    ASSERT_TRUE(waitUntil([&] { return loaded(*q); }));
    // The player starts at volume 0 without having been muted by a toggle, so this first toggle
    // raises the volume, to 100.
    run(q->toggleMute());
    ASSERT_TRUE(waitUntil([&] { return q->state().volume == 100; }))
        << "remembered volume starts at 100";
}

TEST(MpvMedia, TrueHdIsNeverOfferedAndPlaysOn)
{
    auto p = nullPlayer(clip("truehd.mkv"));
    ASSERT_TRUE(waitUntil([&] { return loaded(*p); }));
    // An empty audio list is not an error: the track is left out of the choices, and the position
    // must still advance once play is called.
    EXPECT_TRUE(p->state().audioTracks.isEmpty());
    run(p->play());
    ASSERT_TRUE(waitUntil([&] { return p->state().position > 500ms; }));
    EXPECT_FALSE(p->state().error);
}

TEST(MpvMedia, DecoderFailureRemovesTheCodecAndFallsBack)
{
    // Only the aac decoder may be used: the German ac3 track cannot start.
    auto p = nullPlayer(clip("tracks.mkv"), {}, 100, QStringLiteral("aac,-"));
    ASSERT_TRUE(waitUntil([&] { return p->state().audioTracks.size() == 2; }));
    run(p->play());
    run(p->selectAudio(p->state().audioTracks[1]));
    // The failure is recorded under the codec's name, and the track list is then expected without
    // the German track.
    ASSERT_TRUE(waitUntil([&] { return p->failedCodecs().contains("ac3"); }));
    EXPECT_EQ(labels(p->state().audioTracks), QStringList{"English · Stereo"});
    // The message is built only when the wait fails; it shows libmpv's own aid beside the state's,
    // to tell a wrong selection from a late report.
    ASSERT_TRUE(waitUntil([&] { return p->state().audioId == QString("1"); }))
        << "the playable English track took over; aid "
        << run(p->property("aid")).value.toString().toStdString() << ", state "
        << p->state().audioId.value_or("-").toStdString();
}

TEST(MpvMedia, ChaptersStopAtTwoHundred)
{
    auto p = nullPlayer(clip("chapters250.mkv"));
    ASSERT_TRUE(waitUntil([&] { return loaded(*p); }));
    const auto chapters = run(p->chapters());
    ASSERT_EQ(chapters.size(), 200);
    EXPECT_EQ(chapters[199].title, QString("Chapter 200"));
    // Chapters are 0.2 s apart, so index 199 starts at 199 × 0.2 = 39.8 s. The comparison has a
    // tolerance because 0.2 has no exact binary form.
    EXPECT_NEAR(chapters[199].startS, 39.8, 1e-6);
    p->dispose();
    EXPECT_TRUE(run(p->chapters()).isEmpty()) << "a disposed player has none, and no failure";
}

TEST(MpvMedia, EndCompletesALocalFile)
{
    auto p = nullPlayer(clip("red43.mkv"));
    ASSERT_TRUE(waitUntil([&] { return loaded(*p); }));
    int notifications = 0;
    // The listener is added after loading, so the changes reported while the file opens do not
    // count towards the limit below.
    p->addListener([&] { ++notifications; });
    run(p->seek(2s));
    run(p->play());
    ASSERT_TRUE(waitUntil([&] { return p->state().completed; }));
    EXPECT_FALSE(p->state().error);
    // About 2 s of playing: position alone notifies at most 5 times a second.
    EXPECT_LE(notifications, 20);
}

TEST(MpvMedia, OpenFailuresBecomeTheErrorWithoutLoopbackAddresses)
{
    auto missing = nullPlayer(clip("no-such-file.mkv"));
    ASSERT_TRUE(waitUntil([&] { return missing->state().error.has_value(); }));
    EXPECT_EQ(*missing->state().error, QString("loading failed"));

    // A port nobody listens on.
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one; closing the probe
    // afterwards leaves a port that refuses connections, so the open fails quickly.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString address =
        QStringLiteral("http://127.0.0.1:%1/abc/secret-token/video.mkv").arg(port);
    auto http = nullPlayer(address);
    ASSERT_TRUE(waitUntil([&] { return http->state().error.has_value(); }));
    EXPECT_FALSE(http->state().error->contains("127.0.0.1"));
    EXPECT_FALSE(http->state().error->contains("secret-token"));
}

TEST(MpvMedia, FixedConfigurationIsInForce)
{
    auto p = nullPlayer(clip("red43.mkv"));
    const std::pair<const char*, const char*> expected[] = {
        {"options/config", "false"},
        {"options/hwdec", "auto-safe"},
        {"options/keep-open", "true"},
        {"options/ytdl", "false"},
        {"options/load-scripts", "false"},
        {"options/load-stats-overlay", "false"},
        {"options/load-osd-console", "false"},
        {"options/load-auto-profiles", "false"},
        {"options/input-default-bindings", "false"},
        {"options/input-ipc-server", ""},
        {"options/sub-auto", "false"},
        {"options/audio-file-auto", "false"},
        {"options/cover-art-auto", "false"},
        {"options/volume-max", "100"},
        {"options/network-timeout", "150"},
    };
    for (const auto& [name, value] : expected) {
        const MpvReply r = run(p->property(name));
        ASSERT_TRUE(r.ok()) << name << ": " << mpv_error_string(r.error);
        QString shown = r.value.toString();
        // Numeric options can arrive as doubles, and are turned into short text so that 100.0
        // matches "100". Flags need no such step, as a bool variant already reads "true" or
        // "false".
        if (r.value.typeId() == QMetaType::Double)
            shown = QString::number(r.value.toDouble());
        EXPECT_EQ(shown, QString::fromUtf8(value)) << name;
    }
}

} // namespace

// Holds every thread of the shared pool until it goes.
struct SharedPoolHeld
{
    // Declared before the thread count, whose initializer reads this pointer; members are
    // initialized in order of declaration.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore release;
    QSemaphore holding;
    SharedPoolHeld()
    {
        // One task per thread fills the pool. The tasks may not have started when the constructor
        // returns, which is what allHeld is for.
        for (int i = 0; i < threads; ++i)
            pool->start([this] {
                // Each task reports itself before it blocks; the other way round, allHeld could
                // not succeed until the pool had been let go.
                holding.release();
                release.acquire();
            });
    }
    ~SharedPoolHeld()
    {
        release.release(threads);
        // The tasks use this object's semaphores, so they must have finished before the members
        // are destroyed.
        pool->waitForDone();
    }
    // Takes one permit per thread, so with 8 threads it succeeds only once all 8 tasks are
    // running. It gives up after 10 seconds and returns false.
    bool allHeld() { return holding.tryAcquire(threads, 10000); }
};

TEST(MpvMedia, OpensWhileEveryThreadOfTheSharedPoolIsBusy)
{
    // Long file work (a copy, a hash) holds the shared pool's threads; a
    // player started meanwhile still opens, and one stopped meanwhile is
    // let go.
    SharedPoolHeld held;
    ASSERT_TRUE(held.allHeld());
    auto first = nullPlayer(clip("red43.mkv"));
    ASSERT_TRUE(waitUntil([&] { return loaded(*first); }));
    // Destroyed while the pool is still held, so stopping a player may not depend on a shared
    // thread any more than opening one does.
    first.reset();
    auto second = nullPlayer(clip("red43.mkv"));
    EXPECT_TRUE(waitUntil([&] { return loaded(*second); }));
    second.reset();
    // The lifecycle pool is waited on while the shared one is still blocked: held was declared
    // first and goes last. A stop that needed a shared thread would run into the 30 second limit.
    EXPECT_TRUE(mpvLifecyclePool().waitForDone(30000)) << "both players are stopped";
}
