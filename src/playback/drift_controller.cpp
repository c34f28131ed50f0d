/*
 * Turns pairs of expected and actual position into at most one correction per call. Drifts fill a
 * short window whose median decides: small drift changes the playback rate by 3 %, large drift
 * seeks, and a fourth seek within three minutes trips the controller until reset. m_rate records
 * the rate last asked for, so the caller has to apply each returned action for the two to agree.
 * Cooldowns and a growing backoff keep corrections from following each other too closely.
 */
#include "playback/drift_controller.h"

#include "core/mono_clock.h"
#include "core/scheduler.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace ombla {

// An empty clock or log is replaced here, so the other methods call both without a check.
DriftController::DriftController(Clock clock, Log log)
    : m_clock(clock ? std::move(clock)
                    : Clock([]() { return Scheduler::instance().monotonicMs(); })),
      m_log(log ? std::move(log) : Log([](const QString& e, const Json& f) { syncLog(e, f); }))
{}

QString DriftAction::toString() const
{
    switch (type) {
    case DriftActionType::setRate: {
        // The shortest text that reads back to the same rate, always with a
        // decimal point so 1 reads as "1.0".
        const double r = rate.value_or(1.0);
        QString text = QString::number(r, 'g', QLocale::FloatingPointShortest);
        if (std::isfinite(r) && !text.contains(u'.') && !text.contains(u'e'))
            text += QStringLiteral(".0");
        return QStringLiteral("rate ") + text;
    }
    case DriftActionType::seek:
        return QStringLiteral("seek ") + QString::number(target.value_or(0.0), 'f', 2);
    case DriftActionType::tripped:
        return QStringLiteral("tripped");
    case DriftActionType::none:
        break;
    }
    return QStringLiteral("none");
}

void DriftController::log(const char* event, const Json& fields)
{
    m_log(QString::fromLatin1(event), fields);
}

std::optional<double> DriftController::drift() const
{
    if (int(m_samples.size()) < kSamples)
        return std::nullopt;
    std::vector<double> sorted(m_samples.begin(), m_samples.end());
    std::sort(sorted.begin(), sorted.end());
    // With five samples this is the third smallest: 0.1, 0.1, 0.2, 0.2 and 9.0 give 0.2, so one
    // outlier does not cause a seek.
    return sorted[sorted.size() / 2];
}

// Starts measuring afresh but keeps the trip, the seek history, the cooldowns and the learnt lead.
// The rate goes back to 1.0 here without an action being returned.
void DriftController::settle()
{
    m_settleUntilMs = m_clock() + kSettleMs;
    m_samples.clear();
    m_overCount = 0;
    m_rate = 1.0;
    m_landingCheck = false;
}

// Also lifts a trip and forgets past seeks; the learnt lead survives.
void DriftController::reset()
{
    m_tripped = false;
    m_seekTimes.clear();
    m_seekCooldownUntilMs = 0;
    m_nudgeCooldownUntilMs = 0;
    m_backoff = 0;
    settle();
}

DriftAction DriftController::sample(bool countingDown, bool shouldPlay, double expectedS,
                                    double localS)
{
    const qint64 now = m_clock();
    if (!shouldPlay || countingDown || m_tripped) {
        m_samples.clear();
        m_overCount = 0;
        // Asks for normal speed once; later calls find m_rate at 1.0 and answer none.
        if (m_rate != 1.0 && !m_tripped) {
            m_rate = 1.0;
            return DriftAction::setRate(1.0);
        }
        return DriftAction::none();
    }
    if (now <= m_settleUntilMs)
        return DriftAction::none();
    // Positive means the player is ahead.
    m_samples.push_back(localS - expectedS);
    while (int(m_samples.size()) > kSamples)
        m_samples.pop_front();
    // Comes after the sample is stored, so the window fills during the cooldown and a median is
    // ready when it ends.
    if (now < m_seekCooldownUntilMs)
        return DriftAction::none();
    const std::optional<double> median = drift();
    if (!median)
        return DriftAction::none();
    const double d = *median;
    const double e = std::abs(d);

    if (now - m_lastActionMs > kSeekWindowMs && m_backoff > 0) {
        m_backoff = 0;
        log("backoff-reset");
    }
    // Only the first median after a seek teaches the lead. Landing 1 s behind with a lead of 0
    // raises it to 0.7; landing 2 s or more off teaches nothing.
    if (m_landingCheck) {
        m_landingCheck = false;
        if (e < kSeekAboveS) {
            const double next = std::clamp(m_seekLead - 0.7 * d, 0.0, 1.5);
            log("seek-landed", Json{{"drift_s", d}, {"lead_s", m_lead}, {"next_lead_s", next}});
            m_lead = next;
        }
    }

    if (e > kSeekAboveS) {
        m_overCount += 1;
        // The median must be too large on three samples in a row; a smaller one sets the count
        // back to 0.
        if (m_overCount < 3)
            return DriftAction::none();
        std::erase_if(m_seekTimes, [now](qint64 t) { return now - t > kSeekWindowMs; });
        if (m_seekTimes.size() >= 3)
            return trip(d);
        m_seekTimes.push_back(now);
        m_overCount = 0;
        m_samples.clear();
        m_rate = 1.0;
        const int n = int(m_seekTimes.size());
        // At most three seeks are in the window here, so the waits are 10, 20 and 40 s.
        const qint64 cooldown = std::min<qint64>(10'000LL << (n - 1), 60'000);
        m_seekCooldownUntilMs = now + cooldown;
        m_lastActionMs = now;
        m_seekLead = m_lead;
        m_landingCheck = true;
        const double target = expectedS + m_lead;
        log("seek", Json{{"drift_s", d},
                         {"to_s", target},
                         {"lead_s", m_lead},
                         {"cooldown_ms", cooldown},
                         {"seeks_in_window", n}});
        return DriftAction::seek(target);
    }

    m_overCount = 0;
    if (m_rate != 1.0) {
        if (e < kCaughtUpS)
            return endNudge(now, "caught-up", d);
        // Checked once per nudge. At 3 % about 0.36 s should close in 12 s; a nudge begun at 0.5 s
        // ends if more than 0.4 s remains.
        if (!m_progressChecked && now - m_nudgeStartMs >= 12'000) {
            m_progressChecked = true;
            if (e > m_nudgeStartDrift - 0.1) {
                m_backoff += 1;
                return endNudge(now, "not-closing", d);
            }
        }
        if (now - m_nudgeStartMs >= 90'000)
            return endNudge(now, "too-long", d);
        // The drift may have changed sign since the nudge began, so the direction is chosen again.
        const double wanted = d >= 0 ? 0.97 : 1.03;
        if (wanted != m_rate) {
            m_rate = wanted;
            log("nudge-turn", Json{{"drift_s", d}, {"rate", wanted}});
            return DriftAction::setRate(wanted);
        }
        return DriftAction::none();
    }
    // Starting at 0.3 s but stopping below 0.1 s keeps the rate from flipping around a single
    // threshold.
    if (e >= kNudgeFromS && now >= m_nudgeCooldownUntilMs) {
        // A nudge needed within a minute of the last action lengthens the wait after it.
        if (now - m_lastActionMs < 60'000)
            m_backoff += 1;
        m_lastActionMs = now;
        m_rate = d >= 0 ? 0.97 : 1.03;
        m_nudgeStartMs = now;
        m_nudgeStartDrift = e;
        m_progressChecked = false;
        log("nudge", Json{{"drift_s", d}, {"rate", m_rate}, {"backoff", m_backoff}});
        return DriftAction::setRate(m_rate);
    }
    return DriftAction::none();
}

DriftAction DriftController::endNudge(qint64 now, const char* why, double d)
{
    m_rate = 1.0;
    m_samples.clear();
    const int k = std::clamp(m_backoff, 0, 6);
    // Backoff 0 waits 10 s, 1 waits 20 s, and from 4 on the 120 s cap holds.
    const qint64 wait = std::min<qint64>(10'000LL << k, 120'000);
    m_nudgeCooldownUntilMs = now + wait;
    m_lastActionMs = now;
    log("nudge-end",
        Json{{"why", why}, {"drift_s", d}, {"ran_ms", now - m_nudgeStartMs}, {"next_in_ms", wait}});
    return DriftAction::setRate(1.0);
}

DriftAction DriftController::trip(double d)
{
    m_tripped = true;
    m_rate = 1.0;
    m_samples.clear();
    log("tripped", Json{{"drift_s", d}, {"seeks", m_seekTimes.size()}});
    return DriftAction::trippedAction();
}

} // namespace ombla
