// The reel's landed pick downloaded against the test server: a queued
// file and its notice, and each way it can fail with its own sentence
// (a title without files and an unreachable server read as offline, an
// answered failure asks to try again).

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "downloads/download_engine.h"
#include "integration/catalog/olive_signed_in.h"
#include "integration/live/live_kit.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "ui/tonight/tonight_picker.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

struct PickWorld
{
    // The initialiser uses dir, kit and api although they are declared further down. This works
    // because members are built in declaration order and registry is the last of them; moving it
    // up would hand it unbuilt objects.
    PickWorld()
        : registry(
              {reg::overrideValue(appPathsProvider,
                                  AppPaths(dir.filePath(QStringLiteral("support")))),
               reg::overrideValue(httpClientProvider, kit.client),
               reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
               reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>([] {
                                     return std::make_unique<OliveSignedIn>();
                                 }))})
    {
        // Downloads land in the test's own folder.
        const QString base = kit.base;
        const QString root = dir.filePath(QStringLiteral("dl"));
        // Both values are copied into the preferences here, so a test that changes kit.base later
        // does not change the stored server address.
        registry.holder(prefsProvider).update([base, root](const AppPrefs& p) {
            return p.copyWith({.serverUrl = base, .downloadDir = root});
        });
    }

    // Declared first, so the virtual clock is in place before the server, the client and the
    // registry are built, and is removed after they are gone.
    ScopedVirtualScheduler clock;
    TestServer server;
    ServerClientKit kit{server};
    QTemporaryDir dir;
    std::shared_ptr<HttpOmblaApi> api = std::make_shared<HttpOmblaApi>(kit.client);
    reg::Registry registry;

    // Runs downloadPick to its end on the virtual clock, for at most 10000 ms. A timeout is
    // recorded as a test failure and yields an empty message, so the caller's own checks still run
    // instead of reading a missing value.
    SnackMessage download(qint64 titleId)
    {
        models::TitleCard title;
        // Only the id and the name are filled in, with no files, so what to download has to come
        // from the title's page on the server.
        title.id = titleId;
        title.name = QStringLiteral("Beta Film");
        Pending<SnackMessage> p(downloadPick(&registry, title));
        EXPECT_TRUE(waitUntil(
            *clock, [&]() { return p.done; }, 10000));
        return p.value.value_or(SnackMessage{});
    }
};

TEST(TonightPickDownload, QueuesTheFileOrSaysWhyNot)
{
    const QString offline =
        QStringLiteral("You're offline. Connect to the internet to download this.");
    const QString again = QStringLiteral("Couldn't start the download. Please try again.");
    struct Case
    {
        const char* what;
        // Null means that the server keeps its normal answers.
        Json rule;
        bool unreachable;
        QString text;
    };
    const std::vector<Case> cases{
        {"the server refuses the title page",
         {{"path", "/api/titles/2"}, {"status", 503}, {"body", {{"error", "busy"}}}},
         false,
         again},
        {"a title without files",
         {{"path", "/api/titles/2"},
          {"status", 200},
          {"body",
           {{"id", 2}, {"kind", "movie"}, {"name", "Beta Film"}, {"files", Json::array()}}}},
         false,
         offline},
        {"the server cannot be reached", nullptr, true, offline},
    };
    for (const Case& c : cases) {
        // Each case gets its own world, so no rule, address or queued job reaches the next one.
        PickWorld w;
        if (!c.rule.is_null())
            w.server.next(c.rule);
        if (c.unreachable)
            w.kit.base = QStringLiteral("http://127.0.0.1:1");
        const SnackMessage m = w.download(2);
        EXPECT_EQ(m.text, c.text) << c.what;
        EXPECT_EQ(m.durationMs, 4000) << c.what;
        // A failure must leave no half-made job behind in the queue.
        EXPECT_TRUE(w.registry.read(engineProvider)->jobs().empty()) << c.what;
    }

    // With no rule set, the server answers for title 2 from its default world, which has a file to
    // download.
    PickWorld w;
    const SnackMessage queued = w.download(2);
    EXPECT_TRUE(queued.text.contains(QStringLiteral("Beta Film"))) << queued.text.toStdString();
    // The queued notice carries duration 0, where the failures above carry 4000 ms.
    EXPECT_EQ(queued.durationMs, 0);
    const auto jobs = w.registry.read(engineProvider)->jobs();
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs.front().file.titleId, 2);
}

} // namespace
} // namespace ombla::test
