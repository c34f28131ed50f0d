/*
 * Measures a connection in two stages over one client: small requests time the round trip, then a
 * streamed download feeds a SliceMeter until enough time has passed or enough data has come. The
 * results become a ConnectionCheck whose network key is taken from the response headers, with
 * progress reported along the way. The provider's tester makes a new SpeedTest for each run. An
 * error in the download leaves run as an exception, so no partial check is returned.
 */
#include "streaming/speed_test.h"

#include "account/api_entries.h"
#include "core/scheduler.h"
#include "streaming/slice_meter.h"

#include <QElapsedTimer>

#include <algorithm>

namespace ombla {

namespace {

// These failures cost a single latency sample; a bad response, an unknown failure or a
// cancellation ends the test instead.
bool _transportFailure(const http::HttpError& e)
{
    return e.kind() != http::FailureKind::BadResponse && e.kind() != http::FailureKind::Unknown &&
           e.kind() != http::FailureKind::Cancelled;
}

} // namespace

SpeedTest::SpeedTest(std::shared_ptr<http::HttpClient> client, std::function<qint64()> clockUs)
    : m_client(std::move(client)), m_clock(std::move(clockUs))
{
    if (!m_clock) {
        // Shared, so that each copy of the clock, such as the one SliceMeter keeps, counts from
        // the same start.
        auto watch = std::make_shared<QElapsedTimer>();
        watch->start();
        m_clock = [watch]() { return watch->nsecsElapsed() / 1000; };
    }
}

QCoro::Task<ConnectionCheck> SpeedTest::run(SpeedTestPlan plan, ProgressFn progress,
                                            PeakTest isPeak)
{
    auto report = [&progress](SpeedTestPhase phase, double fraction, double rate) {
        if (progress)
            progress(SpeedTestProgress{phase, fraction, rate});
    };
    QList<double> rtts;
    for (int attempt = 1; attempt <= plan.latencySamples; ++attempt) {
        const qint64 before = m_clock();
        try {
            co_await m_client->send(http::Request::get(QStringLiteral("/api/time")));
            rtts.append(static_cast<double>(m_clock() - before) / 1000.0);
        } catch (const http::HttpError& e) {
            // Lost samples are tolerated as long as one succeeds. If the last one fails with none
            // before it, the error goes out and no download starts.
            if (!_transportFailure(e) || (attempt == plan.latencySamples && rtts.isEmpty()))
                throw;
        }
        report(SpeedTestPhase::latency, attempt * 0.1 / plan.latencySamples, 0);
    }

    SliceMeter meter(m_clock);
    http::Request request = http::Request::get(QStringLiteral("/api/speedtest"));
    request.query = {{QStringLiteral("bytes"), QString::number(plan.bytes)}};
    // Asks for an uncompressed, uncached reply, so that the bytes counted match those sent over
    // the connection.
    request.headers = {{"accept-encoding", "identity"}, {"cache-control", "no-cache"}};
    request.responseType = http::ResponseType::Stream;
    request.receiveTimeoutMs = plan.maxDurationMs + 10'000;
    const http::Response response = co_await m_client->send(request);
    const bool lan = response.header("x-ombla-net") == "lan";
    const QString network =
        lan ? QStringLiteral("lan")
            : QStringLiteral("wan:") + QString::fromUtf8(response.header("x-ombla-client-addr"));
    const double minUs = static_cast<double>(plan.minDurationMs) * 1000.0;
    const double maxUs = static_cast<double>(plan.maxDurationMs) * 1000.0;
    meter.start();
    if (response.stream && response.header("content-length") != "0") {
        while (auto chunk = co_await response.stream->next()) {
            const auto rate = meter.add(chunk->size());
            const double elapsed = static_cast<double>(meter.elapsedUs());
            const double total = static_cast<double>(meter.totalBytes());
            // Progress follows the stopping rule that is nearest: the time limit, or the minimum
            // time and the target size together, where the one further behind counts.
            const double fraction = std::clamp(
                std::max(elapsed / maxUs, std::min(elapsed / minUs, total / plan.targetBytes)), 0.0,
                1.0);
            report(SpeedTestPhase::download, 0.1 + 0.9 * fraction, rate.value_or(0));
            if (elapsed >= maxUs || (elapsed >= minUs && total >= 0.99 * plan.targetBytes)) {
                response.stream->cancel();
                break;
            }
        }
    }
    meter.finish();
    ConnectionCheck check;
    check.at = QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
    report(SpeedTestPhase::done, 1.0, 0);
    check.sliceBps = meter.slices();
    check.rttMs = rtts;
    check.lan = lan;
    check.network = network;
    check.bytes = meter.totalBytes();
    check.peak = isPeak ? isPeak(check.at) : false;
    co_return check;
}

namespace {

QCoro::Task<ConnectionCheck> _runFresh(reg::Registry* registry, SpeedTestPlan plan,
                                       ProgressFn progress, PeakTest isPeak)
{
    // Held by this coroutine's frame, so the SpeedTest outlives each suspension inside run, which
    // uses its members.
    auto test = std::make_shared<SpeedTest>(registry->read(httpClientProvider));
    co_return co_await test->run(plan, std::move(progress), std::move(isPeak));
}

} // namespace

ConnectionTester buildConnectionTester(reg::Ref& ref)
{
    // The tester keeps a bare pointer, so the registry must still exist whenever it is called.
    reg::Registry* registry = &ref.registry();
    return [registry](SpeedTestPlan plan, ProgressFn progress, PeakTest isPeak) {
        return _runFresh(registry, plan, std::move(progress), std::move(isPeak));
    };
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<ConnectionTester> connectionTesterProvider("connectionTesterProvider",
                                                                    buildConnectionTester);

} // namespace ombla
