// The connection test beside curl, both reading the test server's shaped
// "/api/speedtest" in one run, at 5, 20 and 80 Mbit/s with a 40 ms round
// trip. Reports per rate the test's median slice over curl's mean rate
// (0.9 to 1.1 passes), its p10 over curl's rate (0.8 to 1.05) and whether
// the test kept to its plan (duration and bytes).
//
//   bench_speed_test_vs_curl           the foreground plan at 5, 20, 80 Mbit/s
//   bench_speed_test_vs_curl --smoke   a 3 s plan at 20 Mbit/s (ctest bench-smoke)

#include "account/api_entries.h"
#include "api/server_client.h"
#include "event_loop.h"
#include "integration/support/test_server.h"
#include "streaming/speed_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

using namespace ombla;

template <typename T> T runTask(QCoro::Task<T> task)
{
    std::optional<T> out;
    std::exception_ptr error;
    bool done = false;
    auto runner = [](QCoro::Task<T> t, std::optional<T>* o, std::exception_ptr* e,
                     bool* d) -> QCoro::Task<void> {
        try {
            *o = co_await std::move(t);
        } catch (...) {
            *e = std::current_exception();
        }
        *d = true;
    }(std::move(task), &out, &error, &done);
    QElapsedTimer limit;
    limit.start();
    while (!done && limit.elapsed() < 120'000)
        ombla::bench::waitForEvents(50);
    if (error)
        std::rethrow_exception(error);
    if (!out)
        throw std::runtime_error("the test did not finish");
    return std::move(*out);
}

struct CurlRun
{
    double bytes = 0;
    double seconds = 0;
};

// curl for the same time the test ran, reading the same answer.
CurlRun curlFor(const QString& url, double seconds)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                QStringLiteral("-H"), QStringLiteral("Authorization: Bearer tok-olive"),
                QStringLiteral("--max-time"), QString::number(seconds, 'f', 2),
                QStringLiteral("-w"),
                QStringLiteral("%{size_download} %{time_total} %{time_starttransfer}"), url});
    curl.waitForFinished(int(seconds * 1000) + 30'000);
    const QStringList parts =
        QString::fromUtf8(curl.readAllStandardOutput()).split(QLatin1Char(' '));
    CurlRun r;
    if (parts.size() == 3) {
        r.bytes = parts[0].toDouble();
        r.seconds = parts[1].toDouble() - parts[2].toDouble();
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    test::TestServer server;
    const QString base = server.baseUrl();
    auto client = createServerClient(
        QStringLiteral("1.0.0; linux"), [base]() { return base; },
        []() { return std::optional<QString>(QStringLiteral("tok-olive")); },
        QStringLiteral("Ombla/1.0.0 (linux)"));
    const SpeedTestPlan plan =
        smoke ? SpeedTestPlan{2'000'000, 8'000'000, 2'000, 3'000, 500, 3} : kForegroundPlan;
    const QList<double> rates = smoke ? QList<double>{20e6} : QList<double>{5e6, 20e6, 80e6};
    // A 40 ms round trip: half before the answer of each request.
    server.control("POST", QStringLiteral("clock"), {{"delay_ms", 40}});
    int failures = 0;
    std::printf("rate_mbps median/curl p10/curl duration_s bytes in_plan\n");
    for (double rate : rates) {
        server.control("POST", QStringLiteral("streaming"),
                       {{"speed", {{"rate_bps", rate}, {"delay_ms", 40}, {"min_gap_ms", 0}}}});
        SpeedTest test(client);
        QElapsedTimer took;
        took.start();
        const ConnectionCheck check = runTask(test.run(plan, {}, {}));
        const double seconds = double(took.elapsed()) / 1000.0;
        const CurlRun curl =
            curlFor(base + QStringLiteral("/api/speedtest?bytes=%1").arg(plan.bytes),
                    double(plan.maxDurationMs) / 1000.0);
        const double curlBps = curl.seconds > 0 ? curl.bytes * 8 / curl.seconds : 0;
        const double median = curlBps > 0 ? check.median() / curlBps : 0;
        const double p10 = curlBps > 0 ? check.p10() / curlBps : 0;
        const bool durationOk = seconds <= double(plan.maxDurationMs) / 1000.0 + 2.0;
        const bool bytesOk =
            check.bytes <= plan.bytes && (check.bytes >= 0.99 * plan.targetBytes ||
                                          seconds >= double(plan.maxDurationMs) / 1000.0 - 0.5);
        const bool ok =
            median >= 0.9 && median <= 1.1 && p10 >= 0.8 && p10 <= 1.05 && durationOk && bytesOk;
        failures += ok ? 0 : 1;
        std::printf("%.0f %.3f %.3f %.2f %lld %s\n", rate / 1e6, median, p10, seconds,
                    static_cast<long long>(check.bytes), durationOk && bytesOk ? "yes" : "no");
    }
    return failures == 0 || smoke ? 0 : 1;
}
