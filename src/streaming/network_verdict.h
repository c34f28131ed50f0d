#pragma once

#include "core/json.h"
#include "streaming/streaming_models.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace ombla {

// The value at fraction p of the finite values, interpolating between the
// two nearest ranks; 0 for none.
double percentile(const QList<double>& values, double p);
// The lower quartile of (value, weight) pairs: the first value, in
// ascending order, at which a quarter of the total weight is reached.
double weightedPercentile(const std::vector<std::pair<double, double>>& pairs);
// A bit rate for people: "850 kbps", "7.3 Mbps", "12 Mbps".
QString formatMbps(double bps);

// The outcome of one connection test.
struct ConnectionCheck
{
    QDateTime at;
    QList<double> sliceBps;
    QList<double> rttMs;
    bool lan = false;
    QString network;
    qint64 bytes = 0;
    bool peak = false;

    double p10() const { return percentile(sliceBps, 0.1); }
    double median() const { return percentile(sliceBps, 0.5); }
    double rttMedian() const { return percentile(rttMs, 0.5); }
    double jitterMs() const;

    // Nothing for a value that is not an object or has no readable "at".
    static std::optional<ConnectionCheck> fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const ConnectionCheck&) const = default;
};

struct Estimate
{
    double rateBps = 0;
    double peakFactor = 1;
    double confidence = 1;
    bool operator==(const Estimate&) const = default;
};

// Turns a network's recent checks into a cautious rate to plan streams on.
struct Estimator
{
    double safety = 0.7;
    double noPeakFactor = 0.75;
    qint64 halfLifeS = 259'200;
    qint64 maxAgeS = 1'209'600;
    int perNetwork = 20;
    double jitterLimitMs = 30.0;

    // At most 14 days old and 20 per network, newest first.
    QList<ConnectionCheck> prune(const QList<ConnectionCheck>& checks, const QDateTime& now) const;
    Estimate estimate(const ConnectionCheck& check, const QList<ConnectionCheck>& history,
                      const QDateTime& now) const;
    double ageWeight(const ConnectionCheck& check, const QDateTime& now) const;
};
inline constexpr Estimator kEstimator{};

// Whether a network may stream, with the sentence that says why.
struct NetworkVerdict
{
    QString network;
    QDateTime testedAt;
    bool compatible = false;
    QString reason;
    bool lan = false;
    double rateBps = 0;
    double p10Bps = 0;
    double medianBps = 0;
    double rttMs = 0;
    double jitterMs = 0;
    bool peak = false;
    double peakFactor = 1;
    double confidence = 1;
    std::optional<double> serverUploadBps;
    std::optional<double> serverAvailableBps;
    qint64 activeStreams = 0;

    // Still trusted: tested at most 14 days before now.
    bool freshAt(const QDateTime& now) const;
    // Nothing without a readable "tested_at" or for a non-object.
    static std::optional<NetworkVerdict> fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const NetworkVerdict&) const = default;
};

inline constexpr double kMinStreamBps = 5'000'000;

NetworkVerdict judge(const ConnectionCheck& check, const Estimate& estimate,
                     const StreamingStatus& status);

} // namespace ombla
