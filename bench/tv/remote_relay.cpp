// A remote's commands through the server against the same commands put
// straight into the TV's live stream. Two app-side clients of one account
// on the test server, a laptop paired as the remote of a TV in TV mode:
// each round sends one "nav" command from the laptop (POST
// /api/remote/<tvId>, relayed as the live event `remote`) and, beside it,
// has the server inject the same event into the TV's stream (POST
// /__test/live), both from the laptop's own HTTP client, and times each
// from its request to the TV's action sink. The figure is the ratio of
// the two 95th percentiles (1.3 or less passes).
//
//   bench_remote_relay           200 commands each way
//   bench_remote_relay --smoke   20 each way (ctest bench-smoke)

#include "account/api_entries.h"
#include "api/http_client.h"
#include "support/relay_client.h"
#include "tv/remote_controller.h"
#include "tv/tv_remote.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ombla;
using namespace ombla::test;

namespace {

const char* const kDirs[] = {"up", "right", "down", "left"};

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[at];
}

// Each command's request counts itself in while it is open. The run waits
// for every answer before it ends: a request still in flight when the
// clients went left its exchange and its timers to outlive them.
struct Open
{
    int& count;
    explicit Open(int& n) : count(++n) {}
    ~Open() { --count; }
    Open(const Open&) = delete;
    Open& operator=(const Open&) = delete;
};

QCoro::Task<void> inject(std::shared_ptr<http::HttpClient> client, QString token, Json command,
                         int* open)
{
    const Open counted(*open);
    auto posting = client->send(http::Request::withJson(
        "POST", QStringLiteral("/__test/live"),
        Json{{"token", json::str(token)}, {"event", "remote"}, {"data", std::move(command)}}));
    co_await std::move(posting);
}

QCoro::Task<void> relay(RemoteController* remote, Json command, int* open)
{
    const Open counted(*open);
    auto sending = remote->send(std::move(command));
    co_await std::move(sending);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    const int count = smoke ? 20 : 200;

    TestServer server;
    offerRemote(server);
    RelayClient tv(server, QStringLiteral("Den TV"));
    RelayClient laptop(server, QStringLiteral("Laptop"));
    if (!tv.open() || !laptop.open()) {
        std::fprintf(stderr, "the clients did not start\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    int seen = 0;
    qint64 seenAtNs = 0;
    auto receiver = tv.registry().read(tvRemoteProvider);
    receiver->start([&](TvAction) {
        ++seen;
        seenAtNs = clock.nsecsElapsed();
    });
    const RemoteCode code = run(tv.registry().read(tvApiProvider)->remoteCode());
    const RemotePairing paired = run(laptop.registry().read(tvApiProvider)->remotePair(code.code));
    auto& remote = laptop.registry().holder(remoteControllerProvider);
    remote.pick(paired.deviceId);
    const QString tvToken = tv.auth().state().token.value_or(QString());
    const auto client = laptop.registry().read(httpClientProvider);

    int open = 0;
    // One command at a time, the two ways taking turns, each timed to the sink.
    auto once = [&](bool relayed, int i) -> double {
        const int before = seen;
        const Json command{{"action", "nav"}, {"dir", kDirs[i % 4]}};
        const qint64 start = clock.nsecsElapsed();
        if (relayed)
            detach(relay(&remote, command, &open), QStringLiteral("bench"));
        else
            detach(inject(client, tvToken, command, &open), QStringLiteral("bench"));
        if (!waitUntil([&] { return seen > before; }, 10000))
            return -1;
        const double ms = double(seenAtNs - start) / 1e6;
        // The answer of the request, too, before the next one goes.
        QCoreApplication::processEvents();
        return ms;
    };
    // A few of each first: connections opened, caches warm.
    for (int i = 0; i < 5; ++i) {
        once(true, i);
        once(false, i);
    }
    std::vector<double> viaServer, straight;
    for (int i = 0; i < count; ++i) {
        const double a = once(true, i);
        const double b = once(false, i);
        if (a < 0 || b < 0) {
            std::printf("command %d never reached the TV's sink (%s)\n", i,
                        a < 0 ? "relayed" : "injected");
            return 1;
        }
        viaServer.push_back(a);
        straight.push_back(b);
    }
    const double p95a = percentile(viaServer, 0.95);
    const double p95b = percentile(straight, 0.95);
    const double ratio = p95b > 0 ? p95a / p95b : 0;
    std::printf("way commands p50_ms p95_ms\n");
    std::printf("relayed %d %.2f %.2f\n", count, percentile(viaServer, 0.5), p95a);
    std::printf("injected %d %.2f %.2f\n", count, percentile(straight, 0.5), p95b);
    std::printf("p95 ratio %.3f (target <= 1.3)%s\n", ratio, smoke ? " [smoke: not judged]" : "");
    if (!waitUntil([&] { return open == 0; }, 10000)) {
        std::printf("%d request(s) still unanswered\n", open);
        return 1;
    }
    receiver->stop();
    // What stop let go of is deleted later, and this run has no event loop
    // of its own to reach that later in.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (smoke)
        return 0;
    return ratio <= 1.3 ? 0 : 1;
}
