#pragma once

#include "api/http_client.h"
#include "registry/registry.h"
#include "streaming/network_verdict.h"

#include <QDateTime>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace ombla {

// The limits of one connection test. Durations are milliseconds.
struct SpeedTestPlan
{
    qint64 targetBytes = 0;
    qint64 bytes = 0;
    qint64 minDurationMs = 0;
    qint64 maxDurationMs = 0;
    qint64 sliceMs = 500;
    int latencySamples = 0;
};
inline constexpr SpeedTestPlan kForegroundPlan{24'000'000, 64'000'000, 8'000, 20'000, 500, 5};
inline constexpr SpeedTestPlan kBackgroundPlan{6'000'000, 8'000'000, 3'000, 8'000, 500, 3};

enum class SpeedTestPhase { latency, download, done };

struct SpeedTestProgress
{
    SpeedTestPhase phase = SpeedTestPhase::latency;
    double fraction = 0;
    double rateBps = 0;
    bool operator==(const SpeedTestProgress&) const = default;
};

using ProgressFn = std::function<void(const SpeedTestProgress&)>;
using PeakTest = std::function<bool(const QDateTime&)>;

// One test run over the signed-in server's client: round trips to
// "/api/time", then a timed download of "/api/speedtest". Fails with the
// client's HttpError (an HTTP status such as 429 included).
class SpeedTest
{
public:
    // clockUs defaults to a monotonic stopwatch started now.
    explicit SpeedTest(std::shared_ptr<http::HttpClient> client,
                       std::function<qint64()> clockUs = {});
    QCoro::Task<ConnectionCheck> run(SpeedTestPlan plan, ProgressFn progress, PeakTest isPeak);

private:
    std::shared_ptr<http::HttpClient> m_client;
    std::function<qint64()> m_clock;
};

using ConnectionTester =
    std::function<QCoro::Task<ConnectionCheck>(SpeedTestPlan, ProgressFn, PeakTest)>;

ConnectionTester buildConnectionTester(reg::Ref& ref);
// Each call runs a fresh test over the client configured at that moment.
extern const reg::ValueProvider<ConnectionTester> connectionTesterProvider;

} // namespace ombla
