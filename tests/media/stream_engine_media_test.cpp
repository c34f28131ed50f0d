// libmpv playing a clip of known bit rate through the stream proxy while
// the real download engine fetches it from the test server at twice that
// rate: once it has started it never waits for data, and it completes only
// at the true end. When the server stops serving the file midway, the
// player never calls it completed.
#include "integration/downloads/transfer_rig.h"
#include "media_support.h"
#include "streaming/stream_proxy.h"
#include "support/async_test.h"
#include "support/qt_print.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;
using namespace std::chrono_literals;

namespace {

constexpr int kClipId = 301;
constexpr double kClipS = 60;

struct ClipStream
{
    const QString path = clip(QStringLiteral("steady60.mkv"));
    const qint64 size = QFileInfo(path).size();
    // Twice the clip's own rate, over one connection.
    const qint64 rate = qint64(2 * double(size) / kClipS);
    DownloadWorld world{{},
                        Json::array({Json{{"id", kClipId},
                                          {"file_name", "steady60.mkv"},
                                          {"path", path.toStdString()},
                                          {"etag", "\"s60\""},
                                          {"last_modified", kFileDate}}})};
    std::unique_ptr<TransferRig> rig;
    std::shared_ptr<StreamProxy> proxy;
    std::unique_ptr<MpvPlayback> player;
    // Set when the player waits for data after it first played past 1 s.
    bool waitedAfterStart = false;

    void start()
    {
        world.server->next(Json{{"path", "/files/301"}, {"rate_bps", rate}, {"sticky", true}});
        rig = std::make_unique<TransferRig>(world);
        rig->connections = 1;
        HttpDownloadEngine& engine = rig->make();
        // The rig owns the engine; the proxy only borrows it.
        proxy = std::make_shared<StreamProxy>(
            std::shared_ptr<DownloadEngine>(std::shared_ptr<DownloadEngine>(), &engine));
        const DownloadJob job = engine.enqueue(rig->snapshot({kClipId, size, "\"s60\""}), true);
        player = nullPlayer(run(proxy->urlFor(job)));
        QObject::connect(player.get(), &PlaybackController::changed, [this] {
            const PlaybackState& s = player->state();
            if (s.buffering && s.positionS() > 1.0 && s.positionS() < kClipS - 2)
                waitedAfterStart = true;
        });
    }

    ~ClipStream()
    {
        player.reset();
        if (!proxy)
            return;
        run(proxy->close());
        // An answer waiting for bytes ends at its next step; none may be
        // left suspended when the process ends.
        EXPECT_TRUE(waitUntil([&] { return proxy->answersUnderWay() == 0; }, 10000));
    }
};

TEST(MpvStreamEngine, AClipArrivingAtTwiceItsRatePlaysWithoutWaitingToItsTrueEnd)
{
    ClipStream s;
    ASSERT_GT(s.size, 1'000'000) << "the steady clip is made by the clip fixture";
    s.start();
    ASSERT_TRUE(waitUntil([&] { return s.player->state().duration > 0ms; }, 30000))
        << s.player->state().error.value_or(QString()).toStdString();
    run(s.player->play());
    ASSERT_TRUE(
        waitUntil([&] { return s.player->state().completed || s.player->state().error; }, 120000));
    EXPECT_FALSE(s.player->state().error)
        << s.player->state().error.value_or(QString()).toStdString();
    EXPECT_TRUE(s.player->state().completed);
    EXPECT_GE(s.player->state().positionS(), kClipS - 1) << "completed only at the end";
    EXPECT_FALSE(s.waitedAfterStart) << "the player waited for data after it had started";
}

TEST(MpvStreamEngine, AClipTheServerStopsServingMidwayNeverCompletes)
{
    ClipStream s;
    s.start();
    ASSERT_TRUE(waitUntil([&] { return s.player->state().duration > 0ms; }, 30000))
        << s.player->state().error.value_or(QString()).toStdString();
    run(s.player->play());
    ASSERT_TRUE(waitUntil([&] { return s.player->state().positionS() > 5; }, 30000));
    // From here on every request for the file fails.
    s.world.server->control("DELETE", QStringLiteral("next"));
    s.world.server->next(Json{{"path", "/files/301"}, {"status", 503}, {"sticky", true}});
    // It plays what arrived, then waits or fails; either way it is not done.
    ASSERT_TRUE(waitUntil(
        [&] {
            const PlaybackState& st = s.player->state();
            return st.completed || st.error || (st.buffering && st.positionS() > 6);
        },
        90000));
    (void)waitUntil([&] { return s.player->state().completed; }, 5000);
    EXPECT_FALSE(s.player->state().completed);
    EXPECT_LT(s.player->state().positionS(), kClipS - 5);
}

} // namespace
