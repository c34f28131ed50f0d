// Reactions left in a session replay for someone who later watches the
// downloaded film alone: the app caches them from the test server and
// reads them back once the server is gone; an audience of "nobody" on a
// server that knows audiences brings none of them.

#include "services/server_caps.h"
#include "services/together/reactions_service.h"
#include "support/list_engine.h"
#include "support/together_pair.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

struct Loaded
{
    bool done = false;
    QList<models::Reaction> items;
};

QCoro::Task<void> loadInto(std::shared_ptr<ReactionsService> service, qint64 titleId,
                           Loaded* out)
{
    out->items = co_await service->load(titleId, std::nullopt);
    out->done = true;
}

QCoro::Task<void> syncInto(std::shared_ptr<ReactionsService> service, bool* done)
{
    co_await service->syncDownloaded();
    *done = true;
}

std::vector<double> replayPositions(const QList<models::Reaction>& items)
{
    std::vector<double> out;
    for (const auto& r : items)
        out.push_back(r.positionS);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ReactionsReplayServer, ASessionsReactionsReplayFromTheCacheWithTheServerGone)
{
    auto server = std::make_unique<TestServer>();
    constexpr qint64 kTitle = 12;
    auto engine = std::make_shared<ListEngine>();
    DownloadJob film;
    film.id = QStringLiteral("job-film");
    film.file.mediaFileId = 120;
    film.file.titleId = kTitle;
    film.status = DownloadStatus::completed;
    engine->list.push_back(film);
    TogetherClient olive(*server, QStringLiteral("olive"), 0, 0, QString(),
                         {reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine))});
    TogetherClient sam(*server, QStringLiteral("sam"), 0, 0, QString());
    ASSERT_TRUE(olive.open());
    ASSERT_TRUE(sam.open());
    const Json session = server->control(
        "POST", QStringLiteral("together/session"),
        Json{{"host", "olive"},
             {"title_id", kTitle},
             {"status", "playing"},
             {"participants", Json::array({Json{{"user", "sam"}, {"state", "joined"}}})}});
    const QString sid = QString::fromStdString(session.at("id").get<std::string>());

    // Sam reacts twice during the session.
    const auto samService = sam.registry().read(reactionsServiceProvider);
    detach(samService->react(QStringLiteral("🔥"), std::nullopt, sid, kTitle, 12.5),
           QStringLiteral("test"));
    detach(samService->react(QStringLiteral("😂"), std::nullopt, sid, kTitle, 40.0),
           QStringLiteral("test"));
    const auto service = olive.registry().read(reactionsServiceProvider);
    // Each reaction is posted on its own; load again until both are there.
    Loaded online;
    detach(loadInto(service, kTitle, &online), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil(
        [&] {
            if (!online.done)
                return false;
            if (online.items.size() == 2)
                return true;
            online = Loaded{};
            detach(loadInto(service, kTitle, &online), QStringLiteral("test"));
            return false;
        },
        10000));
    EXPECT_EQ(replayPositions(online.items), (std::vector<double>{12.5, 40.0}));

    // "nobody" on a server that knows audiences: nothing of other people's.
    server->control("POST", QStringLiteral("user"),
                    Json{{"username", "olive"},
                         {"capabilities", Json::array({"privacy.v2"})},
                         {"privacy", {{"replay_from", "nobody"}}}});
    detach(olive.registry().holder(authProvider).refreshMe(), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil(
        [&] {
            return olive.registry().read(privacySettingsProvider).replayFrom == u"nobody" &&
                   olive.registry().read(serverCapsProvider).contains("privacy.v2");
        },
        10000));
    EXPECT_EQ(service->replayFrom(), std::optional<QString>("nobody"));
    Loaded nobody;
    detach(loadInto(service, kTitle, &nobody), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&] { return nobody.done; }, 10000));
    EXPECT_TRUE(nobody.items.isEmpty());

    // Back to the people she follows (sam is one); the refresh of
    // downloaded titles caches the film's reactions.
    server->control("POST", QStringLiteral("user"),
                    Json{{"username", "olive"}, {"privacy", {{"replay_from", "following"}}}});
    detach(olive.registry().holder(authProvider).refreshMe(), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil(
        [&] { return service->replayFrom() == std::optional<QString>("following"); }, 10000));
    bool synced = false;
    detach(syncInto(service, &synced), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&] { return synced; }, 10000));
    ASSERT_TRUE(QFile::exists(service->cacheFile(kTitle, std::nullopt)));

    // The server goes; the film's reactions still come, from the cache.
    server.reset();
    Loaded offline;
    detach(loadInto(service, kTitle, &offline), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&] { return offline.done; }, 20000));
    EXPECT_EQ(replayPositions(offline.items), (std::vector<double>{12.5, 40.0}));
    EXPECT_EQ(offline.items.first().user.displayName, "Sam");
}

} // namespace
} // namespace ombla::test
