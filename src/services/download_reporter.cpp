/*
 * Sends the download list when the engine reports changes, one send at a time. Status changes go
 * straight to sendNow(), while progress passes through _throttled(), which sends or arms the
 * single timer. Calls to sendNow() during a send collapse into m_pending, which leads to one more
 * throttled round afterwards.
 */
#include "services/download_reporter.h"

namespace ombla {

namespace {
const QString kDownloadReporterLog = QStringLiteral("telemetry");
}

DownloadReporter::DownloadReporter(ListenFn changes, std::function<bool()> isActive, SendFn send,
                                   std::function<std::vector<Json>()> reports)
    : m_isActive(std::move(isActive)), m_send(std::move(send)), m_reports(std::move(reports))
{
    if (changes)
        m_subscription = changes([this](bool statusChanged) { _notice(statusChanged); });
}

DownloadReporter::~DownloadReporter()
{
    dispose();
}

void DownloadReporter::dispose()
{
    // Keeps a send that fails after this point from arming a retry.
    m_disposed = true;
    m_subscription.reset();
    m_timer.cancel();
}

void DownloadReporter::_notice(bool statusChanged)
{
    if (statusChanged)
        detach(sendNow(), kDownloadReporterLog);
    else if (m_isActive && m_isActive())
        _throttled();
}

void DownloadReporter::_arm(qint64 ms)
{
    if (m_disposed)
        return;
    m_timer = Timer::singleShot(ms, [this]() {
        m_timer = Timer();
        detach(sendNow(), kDownloadReporterLog);
    });
}

void DownloadReporter::_throttled()
{
    const qint64 now = Scheduler::instance().monotonicMs();
    if (!m_lastSent || now - *m_lastSent >= kMinIntervalMs) {
        detach(sendNow(), kDownloadReporterLog);
        return;
    }
    if (!m_timer.isActive())
        _arm(kMinIntervalMs - (now - *m_lastSent));
}

QCoro::Task<void> DownloadReporter::sendNow()
{
    if (m_busy) {
        m_pending = true;
        co_return;
    }
    m_busy = true;
    m_timer.cancel();
    m_lastSent = Scheduler::instance().monotonicMs();
    const auto alive = m_life.watch();
    bool ok = true;
    try {
        auto sending = m_send(m_reports ? m_reports() : std::vector<Json>{});
        co_await std::move(sending);
    } catch (...) {
        ok = false;
    }
    // The reporter can be destroyed during the await, so members are touched only past this check.
    if (!alive)
        co_return;
    if (ok)
        ++m_sentCount;
    else if (!m_timer.isActive())
        _arm(kRetryDelayMs);
    m_busy = false;
    if (m_pending) {
        m_pending = false;
        _throttled();
    }
}

} // namespace ombla
