#pragma once

// Measures how far a watch-together player is from the position the
// session clock expects and decides how to correct it: gentle rate nudges
// first, seeks for large drift, and a trip to "out of sync" when seeking
// does not hold.

#include "core/json.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace ombla {

enum class DriftActionType { none, setRate, seek, tripped };

struct DriftAction
{
    DriftActionType type = DriftActionType::none;
    std::optional<double> rate;
    std::optional<double> target;

    static DriftAction none() { return {}; }
    static DriftAction trippedAction() { return {DriftActionType::tripped, 1.0, std::nullopt}; }
    static DriftAction setRate(double r) { return {DriftActionType::setRate, r, std::nullopt}; }
    static DriftAction seek(double t) { return {DriftActionType::seek, 1.0, t}; }
    // "none", "rate 1.03", "seek 42.50" or "tripped", for the sync log.
    QString toString() const;
    bool operator==(const DriftAction&) const = default;
};

// What the sync asks of its drift correction, so a harness can compare
// other corrections against the production one.
class DriftPolicy
{
public:
    virtual ~DriftPolicy() = default;
    virtual DriftAction sample(bool countingDown, bool shouldPlay, double expectedS,
                               double localS) = 0;
    // The median drift (local minus expected, seconds), none until known.
    virtual std::optional<double> drift() const = 0;
    virtual double rate() const = 0;
    virtual bool tripped() const = 0;
    // The learnt lead (seconds) added when seeking to the expected position.
    virtual double lead() const = 0;
    virtual void settle() = 0;
    virtual void reset() = 0;
};

class DriftController final : public DriftPolicy
{
public:
    using Clock = std::function<qint64()>;
    using Log = std::function<void(const QString&, const Json&)>;

    static constexpr int kSamples = 5;
    static constexpr qint64 kSettleMs = 5000;
    static constexpr qint64 kSeekWindowMs = 180'000;
    static constexpr double kSeekAboveS = 2.0;
    static constexpr double kNudgeFromS = 0.3;
    static constexpr double kCaughtUpS = 0.1;

    // Defaults: the scheduler's monotonic clock and the sync log.
    explicit DriftController(Clock clock = {}, Log log = {});

    DriftAction sample(bool countingDown, bool shouldPlay, double expectedS,
                       double localS) override;
    std::optional<double> drift() const override;
    double rate() const override { return m_rate; }
    bool tripped() const override { return m_tripped; }
    double lead() const override { return m_lead; }
    void settle() override;
    void reset() override;

    int backoff() const { return m_backoff; }

private:
    DriftAction endNudge(qint64 now, const char* why, double d);
    DriftAction trip(double d);
    void log(const char* event, const Json& fields = Json::object());

    Clock m_clock;
    Log m_log;
    std::deque<double> m_samples;
    std::vector<qint64> m_seekTimes;
    qint64 m_settleUntilMs = 0;
    qint64 m_seekCooldownUntilMs = 0;
    int m_overCount = 0;
    double m_rate = 1.0;
    bool m_tripped = false;
    qint64 m_nudgeStartMs = 0;
    double m_nudgeStartDrift = 0;
    bool m_progressChecked = false;
    qint64 m_nudgeCooldownUntilMs = 0;
    qint64 m_lastActionMs = -(qint64(1) << 40);
    int m_backoff = 0;
    double m_lead = 0;
    double m_seekLead = 0;
    bool m_landingCheck = false;
};

} // namespace ombla
