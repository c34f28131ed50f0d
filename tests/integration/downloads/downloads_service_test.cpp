// The downloads service as the registry builds it, with the real engine
// against the test server: a download started through the commands runs to
// its end, notifies, lands in the usage outbox and in the device's report,
// and keeps its title's artwork for offline use.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "downloads/download_engine.h"
#include "integration/downloads/transfer_rig.h"
#include "services/download_actions_entry.h"
#include "services/download_reporter.h"
#include "services/offline_library.h"
#include "state/notifications_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "telemetry/telemetry_entries.h"
#include "ui/art_cache_entry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ombla::test {
namespace {

// Signed out as far as the outbox knows, so the events stay in it; the
// transfers carry the kit's own token.
class SignedOut final : public AuthController
{
public:
    AuthState build(reg::Ref&) override { return {}; }
};

struct RecordedNotices final : AppNotifications
{
    std::vector<std::pair<QString, QString>> shown;
    QCoro::Task<void> show(QString title, QString body) override
    {
        shown.emplace_back(std::move(title), std::move(body));
        co_return;
    }
};

struct Service
{
    DownloadWorld world;
    ServerClientKit kit{*world.server};
    QTemporaryDir dir;
    std::shared_ptr<RecordedNotices> notices = std::make_shared<RecordedNotices>();
    std::unique_ptr<reg::Registry> registry;

    Service()
    {
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.filePath("support"))),
            reg::overrideValue(httpClientProvider, kit.client),
            reg::overrideValue(apiProvider,
                               std::shared_ptr<OmblaApi>(kit.api.get(), [](OmblaApi*) {})),
            reg::overrideValue(notificationsProvider, std::shared_ptr<AppNotifications>(notices)),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                                []() { return std::make_unique<SignedOut>(); })),
            artPrefetchOverride(),
            offlineLibraryCompletionHook(),
        });
        const QString base = kit.base;
        const QString root = dir.filePath("dl");
        registry->holder(prefsProvider).update([base, root](const AppPrefs& p) {
            return p.copyWith({.serverUrl = base, .downloadDir = root});
        });
    }
    // The engine goes before the server and the folders it used.
    ~Service() { registry.reset(); }
};

models::TitleDetail filmWith(const SyntheticFile& f)
{
    models::TitleDetail d;
    d.card.id = 77;
    d.card.kind = QStringLiteral("movie");
    d.card.name = QStringLiteral("Long Film");
    d.card.year = 2021;
    d.card.poster = QStringLiteral("/art/long/poster.jpg");
    d.card.backdrop = QStringLiteral("/art/long/backdrop.jpg");
    d.card.logo = QStringLiteral("/art/long/logo.png");
    models::MediaFile file;
    file.id = f.id;
    file.titleId = 77;
    file.fileName = QStringLiteral("Long Film.mkv");
    file.size = f.size;
    file.etag = QString::fromLatin1(f.etag);
    d.files.push_back(file);
    return d;
}

TEST(DownloadsService, ADownloadStartedByTheCommandsRunsNotifiesAndIsReported)
{
    Service s;
    auto engine = s.registry->read(engineProvider);
    auto queue = s.registry->read(eventQueueProvider);
    ASSERT_TRUE(engine && queue);
    // The device's report follows the engine's changes, as the telemetry
    // service wires it.
    DownloadReporter reporter(
        [engine](DownloadEngine::ChangeFn fn) { return engine->listenChanges(std::move(fn)); },
        []() { return true; },
        [&s](std::vector<Json> rows) { return s.kit.api->putDownloads(std::move(rows)); },
        [engine]() { return engine->reports(); });

    // The title's page names three cast members with photos, and every
    // picture answers slowly, so the fetches overlap.
    Json cast = Json::array();
    for (int i = 0; i < 3; ++i)
        cast.push_back(Json{{"name", "Cast " + std::to_string(i)},
                            {"profile", "/art/long/cast" + std::to_string(i) + ".jpg"}});
    s.world.server->next(Json{{"path", "/api/titles/77"},
                              {"sticky", true},
                              {"status", 200},
                              {"body", {{"id", 77}, {"kind", "movie"}, {"cast", cast}}}});
    s.world.server->next(
        Json{{"path", "/art/"}, {"match", "prefix"}, {"sticky", true}, {"delay_ms", 150}});

    const models::TitleDetail detail = filmWith(kFileB);
    const DownloadJob queued =
        s.registry->read(downloadActionsProvider)->download(detail, detail.files[0], std::nullopt);
    EXPECT_EQ(queued.file.titleName, QStringLiteral("Long Film"));
    ASSERT_TRUE(waitUntil([&]() {
        const auto j = engine->jobById(queued.id);
        return j && j->status == DownloadStatus::completed;
    }));
    const DownloadJob done = *engine->jobById(queued.id);
    EXPECT_EQ(sha256(readAll(done.destPath)), sha256(fileBytes(kFileB)));
    EXPECT_TRUE(done.destPath.startsWith(s.dir.filePath("dl")));

    EXPECT_EQ(s.notices->shown, (std::vector<std::pair<QString, QString>>{
                                    {"Download complete", "Long Film is ready to watch 🍿"}}));
    std::vector<std::string> types;
    for (const Json& item : queue->items())
        types.push_back(item["type"].get<std::string>());
    EXPECT_EQ(types, (std::vector<std::string>{"download_queued", "download_started",
                                               "download_completed"}));

    // The last report carries the finished job.
    ASSERT_TRUE(waitUntil([&]() {
        const Json puts = s.world.server->requests("/api/devices/me/downloads");
        if (puts.empty())
            return false;
        const Json& rows = puts.back()["json"]["downloads"];
        return rows.size() == 1 && rows[0]["status"] == "completed";
    }));
    reporter.dispose();

    // The artwork, in list order, never more than three at once.
    const std::vector<std::string> expected = {
        "/art/long/poster.jpg?w=185",   "/art/long/poster.jpg?w=342",
        "/art/long/backdrop.jpg?w=780", "/art/long/backdrop.jpg?w=1920",
        "/art/long/logo.png?w=342",     "/art/long/logo.png?w=780",
        "/art/long/cast0.jpg?w=185",    "/art/long/cast1.jpg?w=185",
        "/art/long/cast2.jpg?w=185"};
    Json art;
    ASSERT_TRUE(waitUntil([&]() {
        art = s.world.server->requests("/art/*");
        if (art.size() < expected.size())
            return false;
        for (const Json& r : art) {
            if (!r["status"].is_number_integer() || r["status"].get<int>() == 0)
                return false;
        }
        return true;
    }));
    std::vector<std::string> seen;
    for (const Json& r : art)
        seen.push_back(r["path"].get<std::string>() + "?" + r["query"].get<std::string>());
    std::vector<std::string> sortedSeen = seen, sortedExpected = expected;
    std::sort(sortedSeen.begin(), sortedSeen.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    ASSERT_EQ(sortedSeen, sortedExpected) << "each picture asked once";
    // With three fetchers in list order, the k-th request can start only
    // once k - 2 earlier ones have ended, whatever order the three that
    // run together arrive in.
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const auto at = std::find(seen.begin(), seen.end(), expected[k]) - seen.begin();
        EXPECT_GE(at + 2, std::ptrdiff_t(k)) << expected[k] << " came too early";
    }
    const Json stats = s.world.server->control("GET", QStringLiteral("files"));
    EXPECT_LE(stats["art"]["peak"].get<int>(), 3);
}

} // namespace
} // namespace ombla::test
