// The artwork disk cache against real servers: shared loads, what is kept
// on disk, which client carries the token, and which server a file
// belongs to.

#include "api/server_client.h"
#include "core/app_writers.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "integration/support/test_server.h"
#include "support/async_test.h"
#include "ui/art_cache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace ombla::test {
namespace {

const QString kPoster = QStringLiteral("/art/titles/1/poster.jpg");

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A test server whose /art/ folder holds one poster with bytes of its own,
// so two servers with the same path can be told apart.
class ArtServer
{
public:
    explicit ArtServer(const QByteArray& poster)
    {
        const QString art = dir.filePath(QStringLiteral("art"));
        writeFile(art + QStringLiteral("/titles/1/poster.jpg"), poster);
        const Json fixture = {
            {"users", Json::array({{{"id", 1},
                                    {"username", "olive"},
                                    {"role", "owner"},
                                    {"tokens", Json::array({"tok-olive"})}}})},
            {"art_dir", art.toStdString()},
        };
        const QString file = dir.filePath(QStringLiteral("world.json"));
        writeFile(file, QByteArray::fromStdString(fixture.dump()));
        server = std::make_unique<TestServer>(QStringList{QStringLiteral("--fixture"), file});
    }
    TestServer& operator*() { return *server; }
    TestServer* operator->() { return server.get(); }

    QTemporaryDir dir;
    std::unique_ptr<TestServer> server;
};

class ArtCache : public ::testing::Test
{
protected:
    ScopedVirtualScheduler clock;
    ArtServer home{"home poster"};
    QTemporaryDir cacheDir;
    QString homeUrl = home->baseUrl();
    QString route = home->baseUrl(); // where requests go (a travel box on a trip)
    std::optional<QString> token = QStringLiteral("tok-olive");
    std::shared_ptr<http::HttpClient> client = createServerClient(
        QStringLiteral("1.4.0; linux"), [this]() { return route; }, [this]() { return token; },
        QStringLiteral("Ombla/1.4.0 (linux)"));
    DiskArtCache cache{{client, nullptr, cacheDir.filePath(QStringLiteral("art-cache")),
                        [this]() { return homeUrl; }}};

    std::optional<QByteArray> load(const QString& path, std::optional<int> width)
    {
        return run(cache.load(path, width));
    }
    static std::size_t count(TestServer& server, const QString& path)
    {
        return server.requests(path).size();
    }
    // Past the second in which a finished load is still shared.
    void nextSecond() { clock->advance(art::kShareAfterResultMs); }
};

TEST_F(ArtCache, ConcurrentLoadsShareOneRequestAndTheSecondAfterIt)
{
    std::vector<std::unique_ptr<Pending<std::optional<QByteArray>>>> loads;
    for (int i = 0; i < 4; ++i)
        loads.push_back(
            std::make_unique<Pending<std::optional<QByteArray>>>(cache.load(kPoster, 342)));
    for (auto& l : loads) {
        detail::spin(l->done, 10000);
        ASSERT_FALSE(l->error);
        EXPECT_EQ(l->value->value_or("<none>"), "home poster");
    }
    const Json seen = home->requests(kPoster);
    ASSERT_EQ(seen.size(), 1u) << seen.dump();
    EXPECT_EQ(seen[0]["query"], "w=342");
    EXPECT_EQ(readFile(cache.filePath(kPoster, 342)), "home poster");

    // Within the second after the result a load is answered from it, even
    // with the file gone; after it, the disk and the server are asked again.
    QFile::remove(cache.filePath(kPoster, 342));
    EXPECT_EQ(load(kPoster, 342).value_or("<none>"), "home poster");
    EXPECT_EQ(count(*home, kPoster), 1u);
    nextSecond();
    EXPECT_EQ(load(kPoster, 342).value_or("<none>"), "home poster");
    EXPECT_EQ(count(*home, kPoster), 2u);
    // Another width is another key and another file.
    EXPECT_EQ(load(kPoster, std::nullopt).value_or("<none>"), "home poster");
    EXPECT_EQ(home->requests(kPoster).back()["query"], "");
    nextSecond();
    EXPECT_EQ(load(kPoster, 342).value_or("<none>"), "home poster");
    EXPECT_EQ(count(*home, kPoster), 3u) << "a file on disk is not fetched again";
}

TEST_F(ArtCache, EmptyBodyIsNotStoredAndDoesNotFallBack)
{
    writeFile(cache.filePath(kPoster, 500), "saved at 500");
    home->next({{"path", kPoster.toStdString()}, {"status", 200}, {"body_b64", ""}});
    EXPECT_EQ(load(kPoster, 342), std::nullopt);
    EXPECT_FALSE(QFile::exists(cache.filePath(kPoster, 342)));

    nextSecond();
    home->next({{"path", kPoster.toStdString()}, {"status", 200}, {"body_b64", ""}});
    EXPECT_FALSE(run(cache.prefetch(kPoster, 342)));
    EXPECT_TRUE(run(cache.prefetch(kPoster, 342))) << "the real answer is kept";
    EXPECT_EQ(readFile(cache.filePath(kPoster, 342)), "home poster");
    EXPECT_TRUE(run(cache.prefetch(kPoster, 342)));
    EXPECT_EQ(count(*home, kPoster), 3u) << "a saved file is not fetched by a prefetch";
}

TEST_F(ArtCache, NothingIsKeptWhileTheAppsDataIsRemoved)
{
    appWriters::stopAll();
    EXPECT_EQ(load(kPoster, 342), std::optional<QByteArray>("home poster"));
    EXPECT_FALSE(QFile::exists(cache.filePath(kPoster, 342)));
    appWriters::resetForTests();
}

TEST_F(ArtCache, FailedLoadFallsBackToTheNearestSavedWidth)
{
    const QString gone = QStringLiteral("/art/titles/9/poster.jpg"); // 404 on the server
    const struct
    {
        std::vector<std::optional<int>> saved;
        std::optional<int> wanted;
        std::optional<int> expected; // the width whose file answers; -1 = none
    } cases[] = {
        {{342}, 780, 342},
        {{}, 780, -1},
        {{92, 185}, 342, 185},
        {{92, 1920}, 342, 1920}, // wider widths come first
        {{std::nullopt, 92}, 342, 92},
        {{std::nullopt}, 342, std::nullopt},
        {{500, 1920}, std::nullopt, 1920}, // no width asks like 1920
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wanted " << c.wanted.value_or(0));
        QDir(cache.folder()).removeRecursively();
        for (const auto& w : c.saved)
            writeFile(cache.filePath(gone, w), QByteArray::number(w.value_or(0)));
        const auto got = load(gone, c.wanted);
        if (c.expected == -1)
            EXPECT_EQ(got, std::nullopt);
        else
            EXPECT_EQ(got.value_or("<none>"), QByteArray::number(c.expected.value_or(0)));
        nextSecond();
    }
    // A prefetch never falls back.
    writeFile(cache.filePath(gone, 500), "500");
    EXPECT_FALSE(run(cache.prefetch(gone, 342)));
}

TEST_F(ArtCache, FullAddressGoesWithoutTokenOrAppHeaders)
{
    const QString address = home->baseUrl() + kPoster;
    EXPECT_EQ(load(address, 500).value_or("<none>"), "home poster");
    const Json seen = home->waitForRequest(kPoster);
    EXPECT_EQ(TestServer::headerCount(seen, QStringLiteral("authorization")), 0) << seen.dump();
    EXPECT_EQ(TestServer::headerCount(seen, QStringLiteral("x-ombla-app")), 0);
    EXPECT_EQ(seen["query"], "") << "a full address is fetched as it is";
    const QString file = QFileInfo(cache.filePath(address, 500)).fileName();
    EXPECT_TRUE(file.contains(art::sanitize(address))) << file.toStdString();
    EXPECT_EQ(readFile(cache.filePath(address, 500)), "home poster");

    // The same picture as a server path goes through the app's client.
    nextSecond();
    EXPECT_EQ(load(kPoster, 500).value_or("<none>"), "home poster");
    EXPECT_EQ(TestServer::header(home->requests(kPoster).back(), QStringLiteral("authorization")),
              "Bearer tok-olive");
}

TEST_F(ArtCache, EachServerKeepsItsOwnPictures)
{
    ArtServer other{"other poster"};
    EXPECT_EQ(load(kPoster, 342).value_or("<none>"), "home poster");

    // On a trip the requests go to the box, but the home server still
    // names the files: what was fetched at home shows on the road.
    route = other->baseUrl();
    nextSecond();
    EXPECT_EQ(load(kPoster, 342).value_or("<none>"), "home poster");
    EXPECT_EQ(count(*other, kPoster), 0u);

    // Signed in to another server, the same path is another picture.
    homeUrl = other->baseUrl();
    EXPECT_EQ(load(kPoster, 342).value_or("<none>"), "other poster")
        << "not even a load shared from the second before";
    EXPECT_EQ(count(*other, kPoster), 1u);
    EXPECT_NE(cache.filePath(kPoster, 342), QString());

    homeUrl = route = home->baseUrl();
    nextSecond();
    EXPECT_EQ(load(kPoster, 342).value_or("<none>"), "home poster");
    EXPECT_EQ(count(*home, kPoster), 1u);
}

TEST_F(ArtCache, OldNamesStayReadableForTheFirstServerOnly)
{
    const QString old = QStringLiteral("/art/titles/7/still.jpg"); // on no server
    writeFile(cache.folder() + QStringLiteral("/342__art_titles_7_still.jpg"), "old still");
    EXPECT_EQ(load(old, 342).value_or("<none>"), "old still");
    EXPECT_EQ(count(*home, old), 0u) << "read from disk, not fetched";

    ArtServer other{"other poster"};
    homeUrl = route = other->baseUrl();
    nextSecond();
    EXPECT_EQ(load(old, 342), std::nullopt);
    EXPECT_EQ(count(*other, old), 1u);

    homeUrl = route = home->baseUrl();
    nextSecond();
    EXPECT_EQ(load(old, 342).value_or("<none>"), "old still");
}

TEST_F(ArtCache, RefusedPathsNeverReachDiskOrServer)
{
    for (const QString& path : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        EXPECT_EQ(load(path, std::nullopt), std::nullopt) << path.toStdString();
        EXPECT_FALSE(run(cache.prefetch(path, std::nullopt)));
    }
    EXPECT_EQ(home->requests().size(), 0u) << home->requests().dump();
}

} // namespace
} // namespace ombla::test
