// Tonight's suggestions against the test server: what is asked and under
// which saved key, whom they are for, the saved answer offline, and the
// title cards and downloaded titles that need no network.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "downloads/downloads_state.h"
#include "integration/live/live_kit.h"
#include "services/catalog_entries.h"
#include "services/catalog_repository.h"
#include "services/circles.h"
#include "services/server_caps.h"
#include "services/tonight_entries.h"
#include "state/paths_entries.h"
#include "support/async_test.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Registry last again: the overrides in the constructor read dir and api, and on the way down the
// registry must let go of them first.
struct TonightWorld
{
    TonightWorld(QSet<QString> caps, std::optional<qint64> circle)
        : registry({reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
                    reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
                    reg::overrideValue(authProvider, olive()),
                    reg::overrideValue(serverCapsProvider, caps),
                    reg::overrideValue(circleScopeProvider, circle)})
    {}
    static AuthState olive()
    {
        AuthState s;
        s.token = QStringLiteral("tok-olive");
        models::User u;
        u.id = 1;
        u.role = QStringLiteral("owner");
        s.user = u;
        return s;
    }

    ScopedVirtualScheduler clock;
    TestServer server;
    ServerClientKit kit{server};
    QTemporaryDir dir;
    std::shared_ptr<HttpOmblaApi> api = std::make_shared<HttpOmblaApi>(kit.client);
    reg::Registry registry;

    // A member of the family is kept while something reads it.
    reg::AsyncValue<models::Tonight> settled(TonightQuery q)
    {
        // The listener has to live until the final read. Without it the member could be dropped
        // between two reads, and each pass of the wait would start a new load.
        auto keep = registry.listen(tonightProvider(q), [](const auto&, const auto&) {});
        EXPECT_TRUE(
            waitUntil(*clock, [&]() { return !registry.read(tonightProvider(q)).isLoading(); }));
        return registry.read(tonightProvider(q));
    }
    std::optional<qint64> with()
    {
        // The choice watches the connections, which keeps them loaded.
        auto keep = registry.listen(tonightWithProvider, [](const auto&, const auto&) {});
        EXPECT_TRUE(waitUntil(*clock, [&]() {
            // Read inside the loop so the choice is worked out again and its watch on the
            // connections stays in place. The wait is on the connections, because the default
            // person is known only after they have loaded.
            registry.read(tonightWithProvider);
            return !registry.read(connectionsProvider).isLoading();
        }));
        return registry.read(tonightWithProvider);
    }
    // The query of the latest request, or an empty string when none was made, so a missing request
    // shows as a failed comparison.
    QString lastQuery()
    {
        const Json all = server.requests(QStringLiteral("/api/tonight"));
        return all.empty() ? QString()
                           : QString::fromStdString(all.back()["query"].get<std::string>());
    }
    void savesDone()
    {
        auto catalog = registry.read(catalogProvider);
        EXPECT_TRUE(waitUntil(*clock, [&]() { return catalog->cache().pendingWrites() == 0; }));
    }
    // Asks the cache directly, which shows the exact key an answer was stored under and not merely
    // that some answer was.
    bool saved(const QString& key)
    {
        return registry.read(catalogProvider)->readCache(key).has_value();
    }
    void goOffline() { kit.base = QStringLiteral("http://127.0.0.1:1"); }
};

const TonightQuery kAny{};
const TonightQuery kCozy{models::Mood::cozy, std::nullopt};

TEST(TonightServer, RequestsAndKeysFollowTheCircleAndThePerson)
{
    // One row gives the setup, then the person expected, the query sent and the key saved.
    struct Case
    {
        const char* what;
        QSet<QString> caps;
        std::optional<qint64> circle;
        // -1: leave the choice alone; 0: choose "everyone"; else that person.
        qint64 choose;
        TonightQuery query;
        std::optional<qint64> with;
        const char* sent;
        const char* key;
    };
    const QSet<QString> social{QStringLiteral("social.v1")};
    // A key is built from mood, a fixed part, person and circle, leaving out what is not set: cozy
    // with person 2 in circle 12 gives tonight_cozy_all_w2_c12. A chosen person replaces the
    // circle in the request, yet the circle stays in the key. Without the social capability no
    // partner is picked, and the circle is sent.
    const std::vector<Case> cases{
        {"circle scoped, no social features",
         {},
         12,
         -1,
         kAny,
         {},
         "circle=12",
         "tonight_any_all_c12"},
        {"the partner by default", social, 12, -1, kAny, 3, "with=3", "tonight_any_all_w3_c12"},
        {"a person chosen", social, 12, 2, kCozy, 2, "mood=cozy&with=2", "tonight_cozy_all_w2_c12"},
        {"everyone chosen sticks over the partner",
         social,
         12,
         0,
         kAny,
         {},
         "circle=12",
         "tonight_any_all_c12"},
        {"no circle, no one", {}, {}, -1, kCozy, {}, "mood=cozy", "tonight_cozy_all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TonightWorld w(c.caps, c.circle);
        // Setting nullopt is not the same as setting nothing: it is the choice of everyone and
        // must hold against the partner default. That is why -1 skips the call altogether.
        if (c.choose >= 0)
            w.registry.holder(tonightWithProvider)
                .set(c.choose ? std::optional<qint64>(c.choose) : std::nullopt);
        // Comes before the suggestions are asked for, so the connections are loaded and the
        // request goes out with the settled person.
        EXPECT_EQ(w.with(), c.with);
        const auto got = w.settled(c.query);
        // Stops the test here on an error, since the picks are read through this value below.
        ASSERT_TRUE(got.value) << got.errorText().toStdString();
        EXPECT_EQ(w.lastQuery(), QString::fromLatin1(c.sent));
        w.savesDone();
        EXPECT_TRUE(w.saved(QString::fromLatin1(c.key)));
        EXPECT_FALSE(got.value->picks.isEmpty());
    }
}

TEST(TonightServer, TheChoiceBelongsToItsAccount)
{
    TonightWorld w({QStringLiteral("social.v1")}, std::nullopt);
    // Nothing was chosen yet, so this is the default taken from the connections.
    EXPECT_EQ(w.with(), 3) << "Sam is olive's partner";
    w.registry.holder(tonightWithProvider).set(2);
    EXPECT_EQ(w.with(), 2);
    // Connections changing keep the choice; another account drops it.
    w.registry.invalidate(connectionsProvider);
    EXPECT_EQ(w.with(), 2);
    // Person 2 was chosen under the earlier account key. Under the new one the choice is gone and
    // the partner, 3, is the default again.
    w.registry.holder(activeAccountKeyProvider).set(QStringLiteral("other-account"));
    EXPECT_EQ(w.with(), 3);
    // The request must follow the dropped choice too, not just the value shown.
    w.settled(kAny);
    EXPECT_EQ(w.lastQuery(), QStringLiteral("with=3"));
}

TEST(TonightServer, OfflineTheSavedAnswerOfTheSameKeyStandsIn)
{
    TonightWorld w({}, std::nullopt);
    const auto online = w.settled(kAny);
    ASSERT_TRUE(online.value);
    // The fallback reads what was written, so the write has to end before the address changes.
    w.savesDone();
    w.goOffline();
    w.registry.invalidate(tonightProvider(kAny));
    const auto offline = w.settled(kAny);
    ASSERT_FALSE(offline.hasError());
    EXPECT_EQ(offline.value, online.value);
    // The mood is part of the key. The answer saved for any mood must not be shown for cozy.
    EXPECT_TRUE(w.settled(kCozy).hasError()) << "nothing saved for that mood";
}

TEST(TonightServer, OfflineCardsComeFromTheSnapshotThenTheTitlePageThenADownload)
{
    TonightWorld w({}, std::nullopt);
    auto catalog = w.registry.read(catalogProvider);
    // Carries only what a file record knows of its title: name, kind, year and poster. The checks
    // on title 99 below rely on the rest being absent.
    const auto fileOf = [](qint64 titleId, const char* name) {
        FileSnapshot f;
        f.mediaFileId = 900 + titleId;
        f.titleId = titleId;
        f.kind = QStringLiteral("movie");
        f.titleName = QString::fromLatin1(name);
        f.year = 1999;
        f.poster = QStringLiteral("/art/p.jpg");
        return f;
    };
    const auto job = [&](qint64 titleId, const char* name, DownloadStatus status) {
        DownloadJob j;
        j.id = QStringLiteral("job-%1").arg(titleId);
        j.file = fileOf(titleId, name);
        j.status = status;
        return j;
    };
    // Title 1 comes twice and 99 has only a failed job. The list names 1 once, at its first place,
    // and leaves 99 out, while the card lookup further down accepts it.
    w.registry.holder(downloadsProvider)
        .setJobs({job(1, "Film one from the file", DownloadStatus::completed),
                  job(2, "Film two from the file", DownloadStatus::completed),
                  job(99, "Only a failed download", DownloadStatus::failed),
                  job(1, "Film one again", DownloadStatus::completed)});
    EXPECT_EQ(w.registry.read(myDownloadedTitlesProvider), (QList<qint64>{1, 2}));

    // Fetched once and used to the end. The later calls see newly saved pages and the snapshot, so
    // the lookup consults its sources on each call.
    const auto lookup = w.registry.read(offlineCardProvider);
    // Nothing saved yet: the download's file record.
    ASSERT_TRUE(lookup(1));
    // Of the two jobs for title 1 the first one supplies the name.
    EXPECT_EQ(lookup(1)->name, QStringLiteral("Film one from the file"));
    // A saved title page wins over the file; the snapshot over both.
    Pending<models::TitleDetail> title(catalog->title(2));
    ASSERT_TRUE(waitUntil(*w.clock, [&]() { return title.done; }));
    // The page counts for the lookup once it is saved, so wait for the write and not just for the
    // answer.
    w.savesDone();
    EXPECT_EQ(lookup(2)->name, QStringLiteral("Beta Film"));
    Pending<QList<models::TitleCard>> snap(catalog->refreshSnapshot());
    ASSERT_TRUE(waitUntil(*w.clock, [&]() { return snap.done; }));
    ASSERT_FALSE(snap.error);
    // The same title that took its name from the download before; the snapshot now comes first and
    // also brings a runtime, which the file record lacks.
    EXPECT_EQ(lookup(1)->name, QStringLiteral("Alpha Film"));
    EXPECT_EQ(lookup(1)->runtimeMin, 95);

    // Title 99 is in neither the snapshot nor a saved page, so its card is made from the file
    // record. Fields the record cannot fill stay empty instead of getting made-up values.
    const auto failedOnly = lookup(99);
    ASSERT_TRUE(failedOnly) << "any download counts for a card";
    EXPECT_EQ(failedOnly->availability, QStringLiteral("available"));
    EXPECT_TRUE(failedOnly->overview.isEmpty());
    EXPECT_TRUE(failedOnly->genres.isEmpty());
    EXPECT_FALSE(failedOnly->runtimeMin);
    EXPECT_FALSE(failedOnly->rating);
    EXPECT_EQ(failedOnly->year, 1999);
    EXPECT_EQ(failedOnly->poster, QStringLiteral("/art/p.jpg"));
    // No source knows this id, and the lookup answers with no card.
    EXPECT_FALSE(lookup(12345));
}

} // namespace
} // namespace ombla::test
