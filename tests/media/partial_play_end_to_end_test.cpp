// A film played while it downloads: the player screen on libmpv (null
// outputs) over the partial file that the real download engine writes from
// the test server. The film is a 600 s clip of steady bit rate in chunks of
// 64 KiB (a file plays while it downloads once five minutes past the
// position are on disk); every chunk past the first half waits at a gate of the server until the
// test opens it, so the test decides how much of the file is on disk and
// the guard's hold and release are seen at the bytes that cause them.
#include "integration/downloads/transfer_rig.h"
#include "media_support.h"
#include "nav/router.h"
#include "playback/partial_guard.h"
#include "state/prefs_entries.h"
#include "unit/player/player_rig.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

constexpr int kPartialFile = 211;
constexpr double kPartialClipS = 600;

class PartialPlayEndToEnd : public ::testing::Test
{
protected:
    const QString clipPath = clip(QStringLiteral("steady600.mkv"));
    const qint64 clipBytes = QFileInfo(clipPath).size();
    DownloadWorld world{{},
                        Json::array({Json{{"id", kPartialFile},
                                          {"file_name", "steady.mkv"},
                                          {"path", clipPath.toStdString()},
                                          {"duration_s", kPartialClipS},
                                          {"etag", "\"steady600\""},
                                          {"last_modified", kFileDate}}})};
    TransferRig rig{world};
    QTemporaryDir dir;
    std::vector<Json> sent;
    std::unique_ptr<reg::Registry> registry;
    Router router{[] { return RedirectInputs{.signedIn = true}; }};
    const qint64 chunk = 64 * 1024;

    void SetUp() override
    {
        ASSERT_GT(clipBytes, 32 * chunk) << "the steady clip is made by the clip fixture";
        rig.progressiveChunk = chunk;
        rig.make();
        auto queue =
            std::make_shared<EventQueue>(dir.filePath(QStringLiteral("events-outbox.json")),
                                         [this](std::vector<Json> batch) -> QCoro::Task<void> {
                                             sent.insert(sent.end(), batch.begin(), batch.end());
                                             co_return;
                                         });
        queue->setEnabled(false);
        // The rig owns the engine and disposes it after the registry is gone.
        std::shared_ptr<DownloadEngine> engine(rig.engine.get(), [](DownloadEngine*) {});
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(
                                                std::make_shared<HttpOmblaApi>(rig.kit.client))),
            reg::overrideValue(engineProvider, engine),
            reg::overrideValue(windowControlProvider,
                               std::shared_ptr<WindowControl>(std::make_shared<RecordingWindow>())),
            reg::overrideValue(eventQueueProvider, queue),
            reg::overrideValue(playbackFactoryProvider, nullPlaybackFactory()),
        });
        router.go(QStringLiteral("/title/2110"));
    }
    void TearDown() override
    {
        registry.reset();
        openGates(0, chunks());
    }

    FileSnapshot film() const
    {
        FileSnapshot s;
        s.mediaFileId = kPartialFile;
        s.titleId = kPartialFile * 10;
        s.fileName = QStringLiteral("Steady.mkv");
        s.titleName = QStringLiteral("Steady");
        s.size = clipBytes;
        s.etag = QStringLiteral("\"steady600\"");
        s.durationS = kPartialClipS;
        return s;
    }
    qint64 chunks() const { return (clipBytes + chunk - 1) / chunk; }
    // Chunks from `from` up to the one before the last wait at gates of
    // their own; the last (the tail a player reads first) comes at once.
    void gateChunks(qint64 from)
    {
        for (qint64 i = from; i < chunks() - 1; ++i)
            world.server->next(Json{{"path", "/files/211"},
                                    {"range_start", i * chunk},
                                    {"gate", QStringLiteral("c%1").arg(i).toStdString()}});
    }
    void openGates(qint64 from, qint64 to)
    {
        for (qint64 i = from; i < to; ++i)
            world.server->control("POST", QStringLiteral("gate"),
                                  Json{{"gate", QStringLiteral("c%1").arg(i).toStdString()}});
    }
    qint64 contiguous(const QString& job) const
    {
        return rig.engine->availableContiguousBytes(job);
    }
    std::unique_ptr<PlayerScreenState> open(std::optional<double> start = {})
    {
        router.push(start ? QStringLiteral("/play/%1?start=%2").arg(kPartialFile).arg(*start)
                          : QStringLiteral("/play/%1").arg(kPartialFile));
        reg::Registry::setCurrent(registry.get());
        auto s = std::make_unique<PlayerScreenState>();
        s->setMediaFileId(kPartialFile);
        if (start)
            s->setStartValue(*start);
        s->setRouter(&router);
        s->initState();
        reg::Registry::setCurrent(nullptr);
        return s;
    }
    bool playing(PlayerScreenState& s) const
    {
        return s.playback() && s.playback()->state().playing;
    }
};

TEST_F(PartialPlayEndToEnd, HoldsBelowFourSecondsOfMarginAndGoesOnAtThirty)
{
    // Just over half the file: enough to play from the start.
    const qint64 kFree = clipBytes / 2 / chunk + 1;
    gateChunks(kFree);
    const DownloadJob job = rig.engine->enqueue(film(), true);
    ASSERT_TRUE(waitUntil([&] { return contiguous(job.id) >= kFree * chunk; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return rig.engine->isTailAvailable(job.id); }, 20000));
    ASSERT_EQ(contiguous(job.id), kFree * chunk) << "the gates hold the chunks after the first";

    // From a few seconds before the safe end, so the edge comes soon.
    PartialGuard guard(kPartialClipS);
    const double from = std::floor(guard.safeEndS(false, kFree * chunk, clipBytes)) - 7;
    auto screen = open(from);
    ASSERT_TRUE(screen->errorText().isEmpty()) << screen->errorText().toStdString();
    ASSERT_TRUE(screen->playback());
    double furthest = 0;
    QObject watching;
    QObject::connect(screen->playback(), &PlaybackController::changed, &watching, [&] {
        furthest = std::max(furthest, screen->playback()->state().positionS());
    });
    ASSERT_TRUE(waitUntil([&] { return playing(*screen); }, 20000));

    // It plays up to the downloaded edge and stops short of it.
    ASSERT_TRUE(waitUntil([&] { return !playing(*screen); }, 30000));
    const double heldAt = screen->positionS();
    const double safe = screen->safeEndS();
    EXPECT_LT(safe - heldAt, 4.0);
    EXPECT_GT(safe - heldAt, 0.0) << "held before the edge, not at it";
    EXPECT_GE(heldAt, from);
    EXPECT_LE(furthest, safe);

    // The bytes that give 30 s of margin from where it waits, and one chunk
    // fewer: with that one it stays held through two checks.
    qint64 needed = kFree;
    while (needed < chunks() - 1 && guard.safeEndS(false, needed * chunk, clipBytes) - heldAt < 30)
        ++needed;
    ASSERT_LT(needed, chunks() - 1) << "the release comes before the download completes";
    openGates(kFree, needed - 1);
    ASSERT_TRUE(waitUntil([&] { return contiguous(job.id) >= (needed - 1) * chunk; }, 20000));
    EXPECT_LT(screen->safeEndS() - screen->positionS(), 30);
    waitUntil([] { return false; }, 2500);
    EXPECT_FALSE(playing(*screen)) << "released with less than 30 s ahead";

    openGates(needed - 1, needed);
    ASSERT_TRUE(waitUntil([&] { return playing(*screen); }, 20000));
    // Released at 30 s; it has played on a little since.
    EXPECT_GE(screen->safeEndS() - screen->positionS(), 28.0);
    EXPECT_NE(rig.job(job.id).status, DownloadStatus::completed);
    screen.reset();
}

TEST_F(PartialPlayEndToEnd, TheThreeReasonsNotToPlay)
{
    // No download of the file at all.
    auto none = open();
    EXPECT_EQ(none->errorText(), QStringLiteral("This video isn't downloaded yet."));
    EXPECT_FALSE(none->playback());
    none.reset();

    // A download that has only begun: nothing from the start is on disk.
    gateChunks(0);
    const DownloadJob job = rig.engine->enqueue(film(), true);
    ASSERT_TRUE(waitUntil([&] { return rig.engine->isTailAvailable(job.id); }, 20000));
    auto early = open();
    EXPECT_EQ(early->errorText(),
              QStringLiteral("It's still downloading, it'll be ready to watch soon."));
    EXPECT_FALSE(early->playback());
    early.reset();

    // The finished file gone from the folder.
    openGates(0, chunks());
    ASSERT_TRUE(rig.waitFor(job.id, DownloadStatus::completed));
    const QString path = rig.job(job.id).destPath;
    ASSERT_TRUE(QFile::remove(path));
    auto missing = open();
    EXPECT_EQ(missing->errorText(), QStringLiteral("The video file is missing. It may have been "
                                                   "moved or deleted, try downloading it again."));
    EXPECT_FALSE(missing->playback());
    missing.reset();

    // Only the missing file is reported, with its path.
    auto& queue = *registry->read(eventQueueProvider);
    queue.setEnabled(true);
    detach(queue.flush(), QStringLiteral("test"));
    const auto errorsSent = [this] {
        std::vector<Json> out;
        for (const Json& e : sent)
            if (e.value("type", "") == "playback_error")
                out.push_back(e);
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return !errorsSent().empty(); }, 10000));
    const std::vector<Json> errors = errorsSent();
    ASSERT_EQ(errors.size(), 1u);
    const Json& payload = errors[0]["payload"];
    EXPECT_EQ(payload.value("media_file_id", 0), kPartialFile);
    EXPECT_EQ(payload.value("error", ""), "file_missing");
    EXPECT_EQ(payload.value("path", ""), path.toStdString());
}

} // namespace
} // namespace ombla::test
