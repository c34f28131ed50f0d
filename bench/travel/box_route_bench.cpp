// Catalog reads through the app's own client, routed to a travel box
// (pinned TLS, the test server's box role) beside the same reads sent to
// the home server's TLS listener (its self-signed certificate trusted for
// the run), turn about in the same run. Reports the median of each, their
// ratio, and how many TLS connections the box saw: the pinned route must
// reuse its connections like the home road does.
//
//   bench_box_route            200 reads each (by hand)
//   bench_box_route --smoke    20 reads each (ctest bench-smoke)
//   options: --reads N

#include "account/api_entries.h"
#include "api/connection_policy.h"
#include "api/http_client.h"
#include "core/json.h"
#include "core/token_store.h"
#include "event_loop.h"
#include "registry/registry.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include <csignal>
#include <sys/prctl.h>

namespace {

// Exits with status 1, the same as a run over the connection limit. std::exit runs no destructors
// of main's locals, so ~Peer is skipped here and the servers end through the parent-death signal
// set in Peer's constructor.
[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "bench_box_route: %s\n", qPrintable(why));
    std::exit(1);
}

// The test server as a child process, with what it printed.
struct Peer
{
    QProcess process;
    std::map<QByteArray, QByteArray> facts;

    // Blocks until the server has printed READY, so the facts are complete once a Peer exists. A
    // server that exits early or stays silent for 20 s ends the run.
    explicit Peer(QStringList args)
    {
        // Stdout stays readable here because the facts are parsed from it; the server's errors go
        // straight to the bench's own stderr.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Runs in the child between fork and exec, so it may only make calls that are fine there.
        // The setting survives the exec: python gets SIGTERM even when the bench dies without
        // cleaning up.
        process.setChildProcessModifier([]() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        args.prepend(QStringLiteral(OMBLA_SOURCE_DIR "/tests/server/server.py"));
        args << QStringLiteral("--port") << QStringLiteral("0") << QStringLiteral("--fixture")
             << QStringLiteral(OMBLA_SOURCE_DIR "/tests/server/fixtures/trips.json");
        process.start(QStringLiteral("python3"), args);
        QElapsedTimer t;
        t.start();
        QByteArray out;
        // Output arrives in arbitrary pieces, so the marker is searched for in all the text
        // gathered so far, not in the latest piece.
        while (!out.contains("READY\n")) {
            if (t.elapsed() > 20'000 || process.state() == QProcess::NotRunning)
                fail(QStringLiteral("the test server did not start"));
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        for (const QByteArray& line : out.split('\n')) {
            // Split at the first equals sign, so a value may hold more of them: TLS_PORT=40123 has
            // eq 8, giving the key TLS_PORT and the value 40123. Lines without a key, READY among
            // them, are skipped, and a repeated key keeps its last value.
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                facts[line.left(eq)] = line.mid(eq + 1);
        }
    }
    ~Peer()
    {
        // Asks first and kills after 5 s; the last wait reaps a killed child before the QProcess
        // member is destroyed.
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }
    // 0 stands for a missing fact and for one that is not a number, which is how main notices that
    // there is no TLS listener.
    int fact(const char* key) const
    {
        const auto it = facts.find(key);
        return it == facts.end() ? 0 : it->second.toInt();
    }
    QString text(const char* key) const
    {
        const auto it = facts.find(key);
        return it == facts.end() ? QString() : QString::fromUtf8(it->second);
    }
};

// One control call (plain http on loopback), bounded.
ombla::Json control(QNetworkAccessManager& nam, int port, const QByteArray& method,
                    const QString& path, const ombla::Json& body = ombla::Json())
{
    QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1/__test/%2").arg(port).arg(path)));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply =
        nam.sendCustomRequest(req, method, body.is_null() ? QByteArray() : ombla::json::dump(body));
    QEventLoop loop;
    // Both connections have the loop as receiver, so a timer still pending when this function
    // returns is dropped with the loop. Whichever fires first ends the wait, and the isFinished
    // check after it tells an answer from a timeout.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished())
        fail(QStringLiteral("control call timed out: ") + path);
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return ombla::json::parse(answer).value_or(ombla::Json());
}

// The client is taken by value, so the coroutine keeps its share while suspended. ns and done
// point into readOnce's frame, which therefore has to stay until done is set; ns is written first.
QCoro::Task<void> timedRead(std::shared_ptr<ombla::http::HttpClient> client, qint64* ns, bool* done)
{
    QElapsedTimer t;
    t.start();
    try {
        auto sending = client->send(ombla::http::Request::get(QStringLiteral("/api/titles")));
        const ombla::http::Response r = co_await std::move(sending);
        if (r.status != 200)
            fail(QStringLiteral("a catalog read answered %1").arg(r.status));
    } catch (const std::exception& e) {
        // Caught here because nobody awaits the task: an exception kept inside it would leave done
        // false, and the run would end only after readOnce's 30 s, without the cause.
        fail(QStringLiteral("a catalog read failed: ") + QString::fromUtf8(e.what()));
    }
    *ns = t.nsecsElapsed();
    *done = true;
}

// Turns one asynchronous read into a blocking call. The time is taken inside the coroutine, so the
// polling loop's own bookkeeping after the answer is not counted.
qint64 readOnce(const std::shared_ptr<ombla::http::HttpClient>& client)
{
    qint64 ns = 0;
    bool done = false;
    auto task = timedRead(client, &ns, &done);
    QElapsedTimer t;
    t.start();
    while (!done) {
        if (t.elapsed() > 30'000)
            fail(QStringLiteral("a catalog read did not finish"));
        ombla::bench::waitForEvents(20);
    }
    return ns;
}

// A registry wired as the app's for its configured client.
std::unique_ptr<ombla::reg::Registry> appRegistry(const QString& dir, const QString& serverUrl,
                                                  const QString& token,
                                                  std::optional<ombla::TripRoute> route)
{
    using namespace ombla;
    // Only the server address, token, route and folder differ between the two sides; the rest of
    // the wiring is equal, so the figures compare the roads.
    AppPrefs prefs;
    prefs.serverUrl = serverUrl;
    DeviceInfo device;
    device.appVersion = QStringLiteral("1.4.0");
    device.platform = QStringLiteral("linux");
    return std::make_unique<reg::Registry>(std::vector<reg::Override>{
        reg::overrideValue(appPathsProvider, AppPaths(dir)),
        reg::overrideValue(prefsProvider, prefs),
        reg::overrideValue(deviceInfoProvider, device),
        reg::overrideValue(tokenStoreProvider,
                           std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())),
        reg::overrideValue(bootTokenProvider, std::optional<QString>(token)),
        reg::overrideValue(tripRouteProvider, route),
    });
}

// Takes a copy, as sorting would reorder the caller's list. An even count gives the upper middle:
// 20 reads yield index 10, the 11th smallest. Nanoseconds become milliseconds, so 2500000 gives
// 2.5; an empty list gives 0.
double median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : double(v[v.size() / 2]) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int reads = args.contains(QStringLiteral("--smoke")) ? 20 : 200;
    // An explicit --reads overrides --smoke's count wherever it stands. The bound leaves a
    // trailing --reads without a number ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--reads")
            reads = args[i + 1].toInt();
    }
    // Declared before the registries, the folder and both servers outlive them, since locals are
    // destroyed in reverse order.
    QTemporaryDir dir;
    Peer home({QStringLiteral("--tls-port"), QStringLiteral("0")});
    Peer box({QStringLiteral("--role"), QStringLiteral("box")});
    if (home.fact("TLS_PORT") <= 0)
        fail(QStringLiteral("the home server has no TLS listener (openssl missing)"));
    QNetworkAccessManager nam;

    // The home listener's certificate is trusted for this run only.
    QFile pem(home.text("TLS_CERT"));
    if (!pem.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no home certificate"));
    // The default configuration is process-wide and is picked up by requests made later, so this
    // has to come before the first read over TLS.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromData(pem.readAll()));
    QSslConfiguration::setDefaultConfiguration(ssl);

    const QString homeToken = ombla::json::qstr(
        control(nam, home.fact("PORT"), "POST", QStringLiteral("tokens"), {{"username", "olive"}})
            .value("token", std::string()));
    // The box's PORT speaks TLS, so control calls go to its separate plain CONTROL_PORT. Each
    // server issues its own token.
    const QString boxToken =
        ombla::json::qstr(control(nam, box.fact("CONTROL_PORT"), "POST", QStringLiteral("tokens"),
                                  {{"username", "olive"}})
                              .value("token", std::string()));
    if (homeToken.isEmpty() || boxToken.isEmpty())
        fail(QStringLiteral("no tokens"));

    const QString boxUrl = QStringLiteral("https://127.0.0.1:%1").arg(box.fact("PORT"));
    // This registry is still configured with the home server's plain address and token; the route
    // alone carries the box's address, token and key hash.
    auto routed =
        appRegistry(dir.filePath(QStringLiteral("routed")),
                    QStringLiteral("http://127.0.0.1:%1").arg(home.fact("PORT")), homeToken,
                    ombla::TripRoute{boxUrl, boxToken, box.text("TLS_SPKI_SHA256")});
    auto direct = appRegistry(dir.filePath(QStringLiteral("home")),
                              QStringLiteral("https://127.0.0.1:%1").arg(home.fact("TLS_PORT")),
                              homeToken, std::nullopt);
    // Each client is read once and kept for the whole run, so connections can be reused from one
    // read to the next.
    auto toBox = routed->read(ombla::httpClientProvider);
    auto toHome = direct->read(ombla::httpClientProvider);

    // Warm both roads once, then turn about.
    readOnce(toBox);
    readOnce(toHome);
    // The warm-up times are not recorded, which keeps first-connection costs such as the TLS
    // handshake out of the medians.
    std::vector<qint64> boxNs, homeNs;
    for (int i = 0; i < reads; ++i) {
        boxNs.push_back(readOnce(toBox));
        homeNs.push_back(readOnce(toHome));
    }
    const double pBox = median(boxNs), pHome = median(homeNs);
    // Asked after the last read, and over plain http, so the question adds no TLS connection to
    // the count.
    const int connections = control(nam, box.fact("CONTROL_PORT"), "GET", QStringLiteral("box"))
                                .value("tls_connections", -1);
    std::printf("%d catalog reads each, turn about\n", reads);
    std::printf("routed to the box p50 %.2f ms, home TLS listener p50 %.2f ms, ratio %.2f (target "
                "<= 1.20)\n",
                pBox, pHome, pHome > 0 ? pBox / pHome : 0.0);
    std::printf("TLS connections the box saw: %d (target <= 6)\n", connections);
    // Only the connection count decides the exit status; the ratio is just printed. With 200 reads
    // the box answers 201 requests, warm-up included, and a seventh connection fails the run.
    return connections > 6 ? 1 : 0;
}
