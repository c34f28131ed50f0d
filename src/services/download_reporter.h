#pragma once

#include "core/async.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// Keeps the server's copy of this device's download list fresh: at once on
// every status change, at most every 5 s while downloads only progress, and
// again 30 s after a report that failed.
class DownloadReporter
{
public:
    static constexpr qint64 kMinIntervalMs = 5'000;
    static constexpr qint64 kRetryDelayMs = 30'000;

    using ListenFn = std::function<DownloadEngine::Listening(DownloadEngine::ChangeFn)>;
    using SendFn = std::function<QCoro::Task<void>(std::vector<Json> rows)>;

    // Starts listening at once.
    DownloadReporter(ListenFn changes, std::function<bool()> isActive, SendFn send,
                     std::function<std::vector<Json>()> reports);
    ~DownloadReporter();
    DownloadReporter(const DownloadReporter&) = delete;
    DownloadReporter& operator=(const DownloadReporter&) = delete;

    // Never fails.
    QCoro::Task<void> sendNow();
    void dispose();

    int sentCount() const { return m_sentCount; }

private:
    void _notice(bool statusChanged);
    void _throttled();
    void _arm(qint64 ms);

    std::function<bool()> m_isActive;
    SendFn m_send;
    std::function<std::vector<Json>()> m_reports;
    std::optional<qint64> m_lastSent; // monotonic ms when the last send began
    Timer m_timer;
    bool m_busy = false;
    bool m_pending = false;
    bool m_disposed = false;
    int m_sentCount = 0;
    DownloadEngine::Listening m_subscription;
    AliveToken m_life;
};

} // namespace ombla
