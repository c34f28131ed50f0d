#pragma once

// Two app-side clients in a watch-together lobby: a test server whose film
// 1 is a real clip, each client's lobby controller without its view, and
// the overrides that let a client stream when it can.

#include "downloads/download_actions.h"
#include "downloads/download_engine.h"
#include "downloads/downloads_state.h"
#include "integration/downloads/download_world.h"
#include "services/catalog_entries.h"
#include "services/catalog_repository.h"
#include "streaming/primary_action.h"
#include "streaming/streaming_controller.h"
#include "streaming/together_streaming.h"
#include "support/async_test.h"
#include "support/snack_host.h"
#include "support/together_pair.h"
#include "ui/together/lobby_controller.h"

#include <QFileInfo>

namespace ombla::test {

inline constexpr double kFilmS = 120;

// The default world with film 1's file a real clip of two minutes.
class ClipWorld
{
public:
    explicit ClipWorld(const QString& clipPath)
    {
        auto fixture = json::parse(
            readAll(QStringLiteral(OMBLA_TEST_SOURCE_DIR "/tests/server/fixtures/default.json")));
        if (!fixture || !dir.isValid())
            throw std::runtime_error("cannot prepare the lobby fixture");
        for (Json& m : (*fixture)["media"]) {
            if (m.at("id") == 11)
                m = Json{{"id", 11},
                         {"title_id", 1},
                         {"file_name", QFileInfo(clipPath).fileName().toStdString()},
                         {"path", clipPath.toStdString()},
                         {"duration_s", kFilmS},
                         {"etag", "\"t120\""}};
        }
        const QString path = dir.filePath(QStringLiteral("world.json"));
        writeAll(path, json::dump(*fixture));
        server = std::make_unique<TestServer>(QStringList{QStringLiteral("--fixture"), path});
    }
    QTemporaryDir dir;
    std::unique_ptr<TestServer> server;
};

class FakeRouter : public QObject
{
    Q_OBJECT
public:
    QStringList replaced;
    Q_INVOKABLE bool canPop() const { return false; }
    Q_INVOKABLE bool pop() { return false; }
    Q_INVOKABLE void go(const QString&) {}
    Q_INVOKABLE void replace(const QString& l) { replaced << l; }
};

class Page : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* snackHost MEMBER host)
public:
    QObject* host = nullptr;
};

// One client's lobby screen without its view.
struct Lobby
{
    FakeRouter router;
    Snacks snacks;
    Page page;
    std::unique_ptr<LobbyController> controller;

    void open(reg::Registry& registry)
    {
        page.host = &snacks;
        controller = std::make_unique<LobbyController>();
        controller->setRegistry(&registry);
        controller->setProperty("router", QVariant::fromValue<QObject*>(&router));
        controller->setProperty("page", QVariant::fromValue<QObject*>(&page));
        controller->start();
    }
    void close() { controller.reset(); }
};

// sam streams when possible: the connection check and the title's stream
// answer are taken as passed, so the lobby's own decisions are what runs.
inline std::vector<reg::Override> streaming(double needBps)
{
    TitleStream stream;
    stream.canStream = true;
    stream.neededBps = needBps;
    stream.onHomeNetwork = true;
    return {
        reg::overrideValue(streamingGateProvider, StreamingGate{true, true}),
        reg::overrideFamily(titleStreamProvider,
                            std::function<TitleStream(reg::Ref&, const StreamKey&)>(
                                [stream](reg::Ref&, const StreamKey&) { return stream; })),
    };
}

// sam's link to the server, in bit/s: every file answer sam gets shares it.
inline void samLink(TestServer& server, double bitsPerS)
{
    server.control("POST", QStringLiteral("streaming"),
                   Json{{"file_rates", {{"tok-sam", qint64(bitsPerS / 8)}}}});
}

inline QCoro::Task<models::TitleDetail> titleOf(reg::Registry* r, qint64 id)
{
    const auto catalog = r->read(catalogProvider);
    co_return co_await catalog->title(id);
}

// A finished copy of the film, the clip itself; false when it could not
// be registered.
inline bool adoptFilm(TogetherClient& c, const QString& clipPath)
{
    const models::TitleDetail detail = run(titleOf(&c.registry(), 1));
    const auto engine = c.registry().read(engineProvider);
    if (!engine->adoptCompleted(snapshotFor(detail, *detail.primaryFile()), clipPath, std::nullopt))
        return false;
    c.registry().holder(downloadsProvider).setJobs(engine->jobs());
    return true;
}

inline QString sessionOf(TogetherClient& host, TogetherClient& guest, qint64 titleId)
{
    detach(host.together().create(titleId, std::nullopt, std::nullopt, {*guest.me()}),
           QStringLiteral("test"));
    if (!pollUntil(
            [&]() { return host.state().session && host.state().session->titleId == titleId; },
            5000))
        return {};
    const QString id = host.state().session->id;
    if (!pollUntil([&]() { return guest.state().invite && guest.state().invite->id == id; }, 5000))
        return {};
    detach(guest.together().join(id), QStringLiteral("test"));
    if (!pollUntil([&]() { return guest.state().session && guest.state().session->id == id; },
                   5000))
        return {};
    return id;
}

inline QStringList notesOf(TogetherClient& c)
{
    return c.state().session ? lobbyStreamNotes(*c.state().session, *c.me()).lines : QStringList();
}

// The stream objects sam sent, in order.
inline std::vector<Json> streamReports(TestServer& server, const QString& id, qint64 userId)
{
    std::vector<Json> out;
    const Json state = server.control("GET", QStringLiteral("together/") + id);
    for (const Json& r : state.at("ready_log"))
        if (r.at("user_id") == userId && r.at("body").contains("stream"))
            out.push_back(r.at("body").at("stream"));
    return out;
}

} // namespace ombla::test
