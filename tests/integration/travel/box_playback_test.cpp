// Playing and downloading from the box against the test server's box role
// beside its home role, both over one world: what the playback proxy
// passes on to the box and back (and what it never lets reach the box),
// and where the download chooser sends each run.

#include "account/auth_controller.h"
#include "api/connection_policy.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "integration/downloads/download_world.h"
#include "integration/support/curl_probe.h"
#include "integration/support/test_server.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "support/async_test.h"
#include "support/wait_until.h"
#include "travel/box_client.h"
#include "travel/box_link.h"
#include "travel/box_playback.h"
#include "travel/server_discovery.h"
#include "travel/travel_start.h"
#include "travel/trips_entries.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Returns an empty list at once, whatever window it is asked to wait. The only box address the kit
// supplies is therefore the one inside the pass, and no real network is searched.
struct NoDiscovery final : ServerDiscovery
{
    QCoro::Task<QList<DiscoveredServer>> find(qint64) override { co_return {}; }
};

// A home server and a travel box over the same world (the download files
// among it), olive signed in at home and on the trip through the real box
// link.
struct TripKit
{
    // Must stay declared before the box: members are built in order, and the box's fixture path is
    // taken from this world's directory.
    DownloadWorld world;
    TestServer box{{QStringLiteral("--role"), QStringLiteral("box"), QStringLiteral("--fixture"),
                    world.dir.filePath(QStringLiteral("world.json"))}};
    QTemporaryDir dir;
    std::unique_ptr<reg::Registry> registry;

    // Builds the app side first, then tells the box about the pass, then gives the link the same
    // pass and probes. The string "pass-olive" has to match on both sides, since the box is told
    // whose it is and the link is handed it as the pass's token.
    TripKit()
    {
        AppPrefs prefs;
        prefs.serverUrl = world.server->baseUrl();
        prefs.downloadDir = dir.filePath(QStringLiteral("downloads"));
        prefs.cachedUser = Json{{"id", 1}, {"username", "olive"}};
        prefs.deviceUid = QStringLiteral("device-own");
        std::vector<reg::Override> o{
            reg::overrideValue(appPathsProvider, AppPaths(dir.filePath(QStringLiteral("support")))),
            reg::overrideValue(prefsProvider, prefs),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())),
            reg::overrideValue(bootTokenProvider,
                               std::optional<QString>(QStringLiteral("tok-olive"))),
            reg::overrideValue(serverDiscoveryProvider,
                               std::shared_ptr<ServerDiscovery>(std::make_shared<NoDiscovery>())),
        };
        // Added before the registry is built, because the list is moved into it and can't be
        // extended afterwards.
        for (auto& r : travelRouteOverrides())
            o.push_back(std::move(r));
        registry = std::make_unique<reg::Registry>(std::move(o));
        boxState(
            Json{{"passes", Json::array({Json{{"pass", "pass-olive"}, {"username", "olive"}}})},
                 {"trip_state", "away"}});
        BoxLinkController& l = registry->holder(boxLinkProvider);
        // The pin is read from the running box and the address carries its actual port, so the
        // link connects under the real key check instead of a stubbed one.
        l.updatePasses({Json{{"trip_id", 3},
                             {"trip_name", "Lake"},
                             {"state", "away"},
                             {"token", "pass-olive"},
                             {"box", Json{{"id", 7},
                                          {"name", "Blue Box"},
                                          {"tls_spki", json::str(box.tlsSpki())},
                                          {"addrs", Json::array({json::str(boxUrl())})}}}}});
        // Waits for the probe to end, so a test can read the link as soon as the kit exists. The
        // tests still assert the link's state first, because a probe that found nothing would make
        // later failures hard to read.
        run(l.probe());
    }
    // A destructor's body runs before any member is destroyed, so the registry and what it holds
    // go while both servers and the temporary directory still exist, even if the members are
    // reordered.
    ~TripKit() { registry.reset(); }
    QString boxUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(box.port()); }
    Json boxState(const Json& body) { return box.control("POST", QStringLiteral("box"), body); }
    BoxLink link() { return registry->read(boxLinkProvider); }
    // Requests the box saw of a path ("/files/*" for all files).
    Json atBox(const QString& path) { return box.requests(path); }
    // Both servers offer the same files under the same paths, so the bytes alone can't tell where
    // a file came from. Comparing this log with the box's does.
    Json atHome(const QString& path) { return world.server->requests(path); }
};

TEST(BoxPlayback, TheProxyForwardsReadsOfFilesOnlyWithTheBoxToken)
{
    TripKit k;
    ASSERT_TRUE(k.link().usable());
    const BoxLink link = k.link();
    auto proxy = k.registry->read(boxPlaybackProxyProvider);
    const QString a = proxy->urlFor(kFileA.id);
    const QByteArray bytes = fileBytes(kFileA);

    // From offset 1000 to the end: the box's own 206 and content range.
    k.box.control("DELETE", QStringLiteral("requests"));
    const CurlAnswer ranged = curl(a, {"-H", "range: bytes=1000-"});
    EXPECT_EQ(ranged.status, 206);
    // The end of a content range is inclusive. A file of 5000 bytes would give "bytes
    // 1000-4999/5000" with a content length of 4000, hence size - 1 here and size - 1000 below.
    EXPECT_EQ(ranged.header("content-range"), QByteArray("bytes 1000-") +
                                                  QByteArray::number(kFileA.size - 1) + '/' +
                                                  QByteArray::number(kFileA.size));
    EXPECT_EQ(ranged.header("content-length"), QByteArray::number(kFileA.size - 1000));
    EXPECT_EQ(ranged.header("etag"), kFileA.etag);
    EXPECT_EQ(ranged.header("accept-ranges"), "bytes");
    EXPECT_EQ(ranged.header("last-modified"), kFileDate);
    EXPECT_TRUE(ranged.body == bytes.mid(1000)) << "the body passes through unchanged";
    // The log was cleared just before the ranged request, so exactly one entry means the proxy
    // made one request for one, with no HEAD of its own first.
    const Json seen = k.atBox(DownloadWorld::pathOf(kFileA));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(TestServer::header(seen[0], QStringLiteral("range")), "bytes=1000-");
    // The player side sent no authorization header. The proxy adds the link's token itself, so the
    // local URL never has to carry it.
    EXPECT_EQ(TestServer::header(seen[0], QStringLiteral("authorization")),
              "Bearer " + json::str(*link.token));
    EXPECT_EQ(seen[0]["listener"], "box-key1");

    // HEAD and if-range pass as they are.
    const CurlAnswer head = curl(a, {"-I"});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-length"), QByteArray::number(kFileA.size));
    // The validator doesn't match the file's etag, so the range is dropped and the whole file
    // comes with 200 instead of 206. The log by now also holds the earlier requests for this path,
    // which is why the check below takes the last entry.
    const CurlAnswer stale = curl(a, {"-H", "range: bytes=0-9", "-H", "if-range: \"old\""});
    EXPECT_EQ(stale.status, 200) << "the box's answer to a changed file";
    EXPECT_EQ(TestServer::header(k.atBox(DownloadWorld::pathOf(kFileA)).back(),
                                 QStringLiteral("if-range")),
              "\"old\"");

    // The box's own refusals pass through.
    k.boxState(Json{{"files", Json::array({kFileA.id})}});
    // The proxy accepts this URL, as it is well formed. The 404 is the box's own, because it was
    // just told to hold only file A.
    EXPECT_EQ(curl(proxy->urlFor(kFileB.id)).status, 404);
    k.boxState(Json{{"files", nullptr}});
    // The offset must lie beyond the end of file A; a fixture larger than that would turn this
    // into a 206.
    EXPECT_EQ(curl(a, {"-H", "range: bytes=99999999-"}).status, 416);

    // Nothing of these reaches the box.
    const size_t before = k.box.requests().size();
    // Keeps the proxy's address and its token segment, so the URLs built from it fail for the part
    // they change and not for a wrong token.
    const QString root = a.left(a.lastIndexOf(QStringLiteral("/files/")));
    struct Refused
    {
        const char* name;
        QString url;
        QStringList options;
        int status;
    };
    // Each row spoils one thing in a request that otherwise works: a wrong method gives 405, a
    // wrong path 404. In the API row the slashes are escaped, so "..%2Fapi%2Fauth%2Fme" arrives as
    // one segment and would only become "../api/auth/me" if it were decoded and passed on.
    const std::vector<Refused> refused = {
        {"POST", a, {"-X", "POST"}, 405},
        {"PUT", a, {"-X", "PUT", "-d", "x"}, 405},
        {"a path into the API", root + QStringLiteral("/files/..%2Fapi%2Fauth%2Fme"), {}, 404},
        {"not digits", root + QStringLiteral("/files/5x"), {}, 404},
        {"four segments", a + QStringLiteral("/x"), {}, 404},
        {"file for files", root + QStringLiteral("/file/") + QString::number(kFileA.id), {}, 404},
        {"another token",
         QStringLiteral("http://127.0.0.1:%1/%2/files/%3")
             .arg(proxy->port())
             .arg(QString(32, QLatin1Char('0')))
             .arg(kFileA.id),
         {},
         404},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        const CurlAnswer answer = curl(r.url, r.options);
        EXPECT_EQ(answer.status, r.status);
        EXPECT_TRUE(answer.body.isEmpty());
    }
    EXPECT_EQ(k.box.requests().size(), before) << "the box's log is untouched";

    // The box closing mid-body ends the answer there.
    k.box.next(
        Json{{"path", json::str(DownloadWorld::pathOf(kFileA))}, {"close_after_bytes", 5000}});
    // The status and full content length have already gone out when the box closes, so the proxy
    // can't turn this into an error status. The failure can only show as a body shorter than
    // promised.
    const CurlAnswer cut = curl(a);
    EXPECT_EQ(cut.status, 200);
    EXPECT_EQ(cut.exitCode, 18) << "curl saw the body end short of its length";
    EXPECT_LT(cut.body.size(), kFileA.size);
    // How much arrives before the cut isn't fixed, so the check is that whatever came is an exact
    // beginning of the file.
    EXPECT_TRUE(cut.body == bytes.left(cut.body.size()));
    // Curl can exit before the proxy has finished its own clean-up, so the count is waited for. It
    // must return to zero even for an answer that was cut off.
    EXPECT_TRUE(waitUntil([&] { return proxy->answersUnderWay() == 0; }));
}

TEST(BoxPlayback, TheProxyAnswersItselfWhenTheBoxCannot)
{
    TripKit k;
    const BoxLink good = k.link();
    ASSERT_TRUE(good.usable());
    BoxLink link = good;
    // The proxy gets a function that reads the local link by reference, so each change below
    // counts from the next request on without a new proxy. The link is declared first and so
    // outlives it.
    auto proxy = std::make_shared<BoxPlaybackProxy>([&link] { return link; });
    const QString a = proxy->urlFor(kFileA.id);

    link.reachable = false;
    EXPECT_EQ(curl(a).status, 404) << "a link that isn't usable";

    // Another key at the box's address fails before any head: 502, and no
    // request was made on that connection.
    link = good;
    // It has the length of a real pin but names another key, so only the comparison with the key
    // the box presents can fail.
    link.pass->box.tlsSpki = QString(44, QLatin1Char('A'));
    const size_t before = k.box.requests().size();
    const CurlAnswer wrongKey = curl(a);
    EXPECT_EQ(wrongKey.status, 502);
    EXPECT_TRUE(wrongKey.body.isEmpty());
    EXPECT_EQ(k.box.requests().size(), before);

    // Going back to the good link before each case leaves one field wrong at a time. Here the pin
    // is right again and only the address is dead.
    link = good;
    link.url = QStringLiteral("https://127.0.0.1:1");
    EXPECT_EQ(curl(a).status, 502) << "nothing listens there";

    link = good;
    // Unlike the 404 and the 502s above, which the proxy gives itself, this status shows the
    // request did reach the box.
    link.token = QStringLiteral("not-a-token");
    EXPECT_EQ(curl(a).status, 401) << "the box's refusal passes through";
}

TEST(BoxPlayback, DownloadsComeFromTheBoxWhenItHasTheFileElseFromHome)
{
    TripKit k;
    ASSERT_TRUE(k.link().onTrip());
    ASSERT_TRUE(k.registry->read(onTripProvider));
    k.boxState(Json{{"files", Json::array({kFileA.id})}});
    // Called before the engine starts, so the travel wiring is in place when the first job is
    // queued, and held in a local until the test ends.
    auto keep = startTravel(*k.registry);
    auto engine = k.registry->read(engineProvider);
    ASSERT_TRUE(engine);
    engine->init();
    // Size and etag are the file's real ones, which fit the answer of either server. The id in the
    // file name keeps the two downloads apart in the shared directory.
    auto snapshot = [](const SyntheticFile& f) {
        FileSnapshot s;
        s.mediaFileId = f.id;
        s.titleId = 77;
        s.fileName = QStringLiteral("film-%1.bin").arg(f.id);
        s.size = f.size;
        s.etag = QString::fromLatin1(f.etag);
        s.titleName = QStringLiteral("Film %1").arg(f.id);
        return s;
    };
    // False for an unknown job and for any status but completed, so a failed download shows up as
    // the 60 second wait running out.
    auto finished = [&](const SyntheticFile& f) {
        const auto job = engine->jobForMediaFile(f.id);
        return job && job->status == DownloadStatus::completed;
    };

    engine->enqueue(snapshot(kFileA));
    ASSERT_TRUE(waitUntil([&] { return finished(kFileA); }, 60000));
    EXPECT_EQ(readAll(engine->jobForMediaFile(kFileA.id)->destPath), fileBytes(kFileA));
    EXPECT_GT(k.atBox(DownloadWorld::pathOf(kFileA)).size(), 1u) << "its head and ranges";
    EXPECT_EQ(k.atHome(DownloadWorld::pathOf(kFileA)).size(), 0u);

    // The box lacks this one: while on the trip it comes from home.
    engine->enqueue(snapshot(kFileB));
    ASSERT_TRUE(waitUntil([&] { return finished(kFileB); }, 60000));
    EXPECT_EQ(readAll(engine->jobForMediaFile(kFileB.id)->destPath), fileBytes(kFileB));
    // One HEAD is the whole exchange: the box is asked once whether it has the file, and the
    // ranges then go to home without trying the box again.
    const Json boxAsked = k.atBox(DownloadWorld::pathOf(kFileB));
    ASSERT_EQ(boxAsked.size(), 1u);
    EXPECT_EQ(boxAsked[0]["method"], "HEAD");
    EXPECT_GT(k.atHome(DownloadWorld::pathOf(kFileB)).size(), 1u);

    // What the chooser gives, branch by branch.
    AliveToken life;
    // Calls the chooser directly, without the engine. Three results matter: a client with the
    // box's address, the home client, and null, which leaves the engine on its own client. File B
    // gives the home client during the trip and null after it.
    auto choose = [&](const SyntheticFile& f) {
        DownloadJob job;
        job.file = snapshot(f);
        return run(chooseDownloadClient(k.registry.get(), life.watch(), job));
    };
    const auto fromBox = choose(kFileA);
    ASSERT_TRUE(fromBox);
    EXPECT_EQ(fromBox->options().baseUrl, k.boxUrl());
    EXPECT_EQ(choose(kFileB), k.registry->read(homeClientProvider));
    // Back home: the box keeps its link but the trip is over, so a file it
    // lacks takes the engine's own client.
    k.boxState(Json{{"trip_state", "home"}});
    // The box's new trip state reaches the app only through a probe; without it onTripProvider
    // would still say true.
    run(k.registry->holder(boxLinkProvider).probe());
    ASSERT_FALSE(k.registry->read(onTripProvider));
    // Usable and on a trip are separate conditions. The link outlives the trip, which is why file
    // A can still come from the box below.
    ASSERT_TRUE(k.link().usable());
    EXPECT_EQ(choose(kFileB), nullptr);
    EXPECT_TRUE(choose(kFileA)) << "the box still has this one";
    // Each call to choose takes a new watch from this token, so after the kill even a file the box
    // holds gives null.
    life.kill();
    EXPECT_EQ(choose(kFileA), nullptr) << "the travel wiring is gone";
}

TEST(BoxPlayback, TheTitlePageAsksTheBoxWhetherItHoldsAFile)
{
    TripKit k;
    k.boxState(Json{{"files", Json::array({kFileA.id})}});
    EXPECT_TRUE(run(k.registry->future(boxHasFileProvider(kFileA.id))));
    EXPECT_FALSE(run(k.registry->future(boxHasFileProvider(kFileB.id)))) << "404 at the box";
    k.box.control("POST", QStringLiteral("revoke"), Json{{"token", json::str(*k.link().token)}});
    // The provider keeps its first answer, which was true. Without this the next read would return
    // that and never meet the revoked token.
    k.registry->invalidate(boxHasFileProvider(kFileA.id));
    EXPECT_FALSE(run(k.registry->future(boxHasFileProvider(kFileA.id)))) << "401 at the box";
}

} // namespace
} // namespace ombla::test
