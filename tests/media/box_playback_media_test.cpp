// libmpv playing a clip of the test server's travel box through the box
// playback proxy: it opens, seeks and plays on over the pinned channel,
// each of its range requests reaching the box with the box token.
#include "core/json.h"
#include "integration/support/test_server.h"
#include "media_support.h"
#include "support/async_test.h"
#include "travel/box_playback.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;
using namespace std::chrono_literals;

namespace {

TEST(MpvHttpBoxProxy, PlaysAndSeeksAClipFromTheBox)
{
    QTemporaryDir dir;
    const QString fixture = dir.filePath(QStringLiteral("world.json"));
    {
        // The id 900 ties the case together: the proxy's URL is asked for by it, and the box logs
        // the requests under /files/900.
        const Json world{
            {"server", {{"name", "Home"}}},
            {"users", Json::array({Json{{"id", 1},
                                        {"username", "olive"},
                                        {"password", "olive-pw"},
                                        {"role", "owner"},
                                        {"tokens", Json::array({"tok-olive"})}}})},
            {"titles", Json::array()},
            {"media",
             Json::array({Json{{"id", 900},
                               {"file_name", "tracks.mkv"},
                               {"path", json::str(clip(QStringLiteral("tracks.mkv")))}}})}};
        // The file closes at the end of this block, which flushes it before the box is started
        // with its path.
        QFile f(fixture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json::dump(world));
    }
    TestServer box(
        {QStringLiteral("--role"), QStringLiteral("box"), QStringLiteral("--fixture"), fixture});
    BoxLink link;
    TripPassEntry pass;
    pass.box.tlsSpki = box.tlsSpki();
    link.pass = pass;
    link.url = QStringLiteral("https://127.0.0.1:%1").arg(box.port());
    link.reachable = true;
    link.token = QStringLiteral("tok-olive");
    // The lambda holds a copy of the link, so each field has to be set before this line; later
    // changes to link wouldn't reach the proxy.
    auto proxy = std::make_shared<BoxPlaybackProxy>([link] { return link; });

    auto p = nullPlayer(proxy->urlFor(900));
    // An error ends the wait too, so a failed open is reported by the next check and not as a
    // 30-second timeout.
    ASSERT_TRUE(waitUntil([&] { return p->state().duration > 0ms || p->state().error; }, 30000));
    ASSERT_FALSE(p->state().error) << p->state().error->toStdString();
    EXPECT_NEAR(p->state().durationS(), 10.0, 0.2);
    run(p->play());
    run(p->seek(7s));
    // Past 7000 ms and no longer buffering, the seek has landed. About 3 s of the 10 s clip are
    // left to play to its end.
    ASSERT_TRUE(
        waitUntil([&] { return !p->state().buffering && p->state().position >= 7000ms; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return p->state().completed || p->state().error; }, 30000));
    EXPECT_FALSE(p->state().error);
    // The player goes before the requests are read and the open answers counted, while the proxy
    // lives on.
    p->dispose();
    p.reset();

    const Json seen = box.requests(QStringLiteral("/files/900"));
    // Without this, an empty list would pass the loop below with no token checked.
    ASSERT_GE(seen.size(), 1u);
    for (const Json& r : seen)
        EXPECT_EQ(TestServer::header(r, QStringLiteral("authorization")), "Bearer tok-olive");
    EXPECT_TRUE(waitUntil([&] { return proxy->answersUnderWay() == 0; }, 10000));
}

} // namespace
