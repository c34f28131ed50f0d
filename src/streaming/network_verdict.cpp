/*
 * Turns one connection test into a decision on whether that network may stream. The measured
 * slices give a low-end rate, the estimator lowers it with earlier checks from the same network
 * and fixed margins, and judge sets the result against the server's limits and words the reason.
 * Checks and verdicts also go to and from JSON, where reading needs an object with a usable time
 * and other fields have fallbacks. Nothing here keeps state, and the current time is passed in
 * where ages matter.
 */
#include "streaming/network_verdict.h"

#include "api/models/model_reading.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace ombla {

namespace {

using models::reading::dateTime;
using models::writing::utcIsoText;

QList<double> _numbers(const Json& v)
{
    QList<double> out;
    if (!v.is_array())
        return out;
    for (const Json& item : v) {
        if (item.is_number())
            out.append(item.get<double>());
    }
    return out;
}

// Whole seconds, cut toward zero. A time well after now gives a negative age, which passes the age
// limits below.
qint64 _ageS(const QDateTime& at, const QDateTime& now)
{
    return (now.toMSecsSinceEpoch() - at.toMSecsSinceEpoch()) / 1000;
}

Json _roundedOrNull(const std::optional<double>& v)
{
    return v ? Json(static_cast<qint64>(std::llround(*v))) : Json(nullptr);
}

double _num(const Json& j, std::string_view key, double fallback)
{
    const Json& v = json::member(j, key);
    return v.is_number() ? v.get<double>() : fallback;
}

bool _isTrue(const Json& j, std::string_view key)
{
    return json::member(j, key) == Json(true);
}

} // namespace

double percentile(const QList<double>& values, double p)
{
    std::vector<double> v;
    for (double x : values) {
        // A NaN would break the ordering std::sort relies on, so non-finite values are dropped
        // first.
        if (std::isfinite(x))
            v.push_back(x);
    }
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    if (v.size() == 1)
        return v.front();
    // The rank can fall between two sorted values: for 10, 20, 30, 40 and p 0.1, pos is 0.3 and
    // the result is 10 + 10 * 0.3 = 13.
    const double pos = std::clamp(p, 0.0, 1.0) * static_cast<double>(v.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(pos));
    const auto hi = static_cast<std::size_t>(std::ceil(pos));
    return v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo));
}

double weightedPercentile(const std::vector<std::pair<double, double>>& pairs)
{
    std::vector<std::pair<double, double>> kept;
    for (const auto& [value, weight] : pairs) {
        if (weight > 0 && std::isfinite(value))
            kept.emplace_back(value, weight);
    }
    if (kept.empty())
        return 0;
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    double total = 0;
    for (const auto& pair : kept)
        total += pair.second;
    // The small slack lets a running sum that rounding left just short of a quarter still count.
    // Values 4, 6, 8 with weights 0.2, 0.5, 1 have a target of about 0.425; the sum is 0.2 at 4
    // and 0.7 at 6, so 6 is returned.
    const double target = 0.25 * total - 1e-9;
    double running = 0;
    for (const auto& [value, weight] : kept) {
        running += weight;
        if (running >= target)
            return value;
    }
    return kept.back().first;
}

QString formatMbps(double bps)
{
    // Written as a negation so that NaN, as well as zero and negative rates, ends here.
    if (!(bps > 0))
        return QStringLiteral("0 Mbps");
    if (bps < 1'000'000)
        return QString::number(std::llround(bps / 1000.0)) + QStringLiteral(" kbps");
    if (bps >= 10'000'000)
        return QString::number(std::llround(bps / 1e6)) + QStringLiteral(" Mbps");
    return QString::number(std::round(bps / 1e5) / 10.0, 'f', 1) + QStringLiteral(" Mbps");
}

// Takes the spread between the 90th and 10th percentiles rather than the extremes, so one slow
// reply counts only in part: 20, 30, 40, 50, 120 ms give 92 - 24 = 68, not 100. Fewer than two
// samples give 0.
double ConnectionCheck::jitterMs() const
{
    if (rttMs.size() < 2)
        return 0;
    return percentile(rttMs, 0.9) - percentile(rttMs, 0.1);
}

std::optional<ConnectionCheck> ConnectionCheck::fromJson(const Json& j)
{
    if (!j.is_object())
        return std::nullopt;
    const auto at = dateTime(json::member(j, "at"));
    if (!at)
        return std::nullopt;
    ConnectionCheck c;
    c.at = at->toUTC();
    c.sliceBps = _numbers(json::member(j, "slice_bps"));
    c.rttMs = _numbers(json::member(j, "rtt_ms"));
    c.lan = _isTrue(j, "lan");
    // A network stored as something other than a string is kept as its JSON text, so it can still
    // be compared as a key; null leaves it empty.
    const Json& network = json::member(j, "network");
    if (network.is_string())
        c.network = json::qstr(network.get<std::string>());
    else if (!network.is_null())
        c.network = json::qstr(network.dump());
    c.bytes = json::toInt(json::member(j, "bytes")).value_or(0);
    c.peak = _isTrue(j, "peak");
    return c;
}

// Rates are rounded to whole bits per second and round trips to a tenth of a millisecond, so a
// check read back may not compare equal to the one written.
Json ConnectionCheck::toJson() const
{
    Json slices = Json::array();
    for (double s : sliceBps)
        slices.push_back(static_cast<qint64>(std::llround(s)));
    Json rtts = Json::array();
    for (double r : rttMs)
        rtts.push_back(std::round(r * 10.0) / 10.0);
    return Json{
        {"at", utcIsoText(at).toStdString()}, {"slice_bps", slices}, {"rtt_ms", rtts}, {"lan", lan},
        {"network", json::str(network)},      {"bytes", bytes},      {"peak", peak}};
}

// The weight halves every three days and is 0 past maxAgeS: a check made now weighs 1, one six
// days old 0.25.
double Estimator::ageWeight(const ConnectionCheck& check, const QDateTime& now) const
{
    const qint64 age = _ageS(check.at, now);
    if (age > maxAgeS)
        return 0;
    return std::pow(0.5, (static_cast<double>(age) / 86'400.0) / 3.0);
}

QList<ConnectionCheck> Estimator::prune(const QList<ConnectionCheck>& checks,
                                        const QDateTime& now) const
{
    QList<ConnectionCheck> young;
    for (const ConnectionCheck& c : checks) {
        if (_ageS(c.at, now) <= maxAgeS)
            young.append(c);
    }
    // Sorting has to come before the count below, so that the per-network cap drops the oldest
    // checks.
    std::stable_sort(
        young.begin(), young.end(),
        [](const ConnectionCheck& a, const ConnectionCheck& b) { return a.at > b.at; });
    std::map<QString, int> counts;
    QList<ConnectionCheck> out;
    for (const ConnectionCheck& c : young) {
        if (++counts[c.network] <= perNetwork)
            out.append(c);
    }
    return out;
}

// Starts from the check's own 10th percentile, which history can only lower, then multiplies by
// the margins. A steady first check with a 10th percentile of 20 Mbps outside peak time gives 20 *
// 0.7 * 0.75 * 0.85, about 8.9 Mbps.
Estimate Estimator::estimate(const ConnectionCheck& check, const QList<ConnectionCheck>& history,
                             const QDateTime& now) const
{
    QList<ConnectionCheck> same;
    for (const ConnectionCheck& c : history) {
        if (c.network == check.network)
            same.append(c);
    }
    QList<ConnectionCheck> earlier;
    // The history may already hold this check, recognised by its time; counting it again would
    // double its weight.
    for (const ConnectionCheck& c : prune(same, now)) {
        if (c.at != check.at)
            earlier.append(c);
    }
    double floor = check.p10();
    std::vector<std::pair<double, double>> all{{check.p10(), ageWeight(check, now)}};
    for (const ConnectionCheck& c : earlier)
        all.emplace_back(c.p10(), ageWeight(c, now));
    // A lone check is left out because it adds nothing here, and one past the age limit would
    // weigh 0 and pull the floor to 0.
    if (all.size() >= 2)
        floor = std::min(floor, weightedPercentile(all));
    Estimate e;
    // A check made off peak does not show the peak rate, so earlier peak checks may lower the
    // floor; if there are none, noPeakFactor stands in.
    if (!check.peak) {
        std::vector<std::pair<double, double>> evenings;
        for (const ConnectionCheck& c : earlier) {
            if (c.peak)
                evenings.emplace_back(c.p10(), ageWeight(c, now));
        }
        if (!evenings.empty())
            floor = std::min(floor, weightedPercentile(evenings));
        else
            e.peakFactor = noPeakFactor;
    }
    // The two cuts do not multiply: a jittery check with little history gets 0.8, the smaller one.
    e.confidence = all.size() < 3 ? 0.85 : 1.0;
    if (check.jitterMs() > jitterLimitMs)
        e.confidence = std::min(e.confidence, 0.8);
    e.rateBps = std::max(0.0, floor * safety * e.peakFactor * e.confidence);
    return e;
}

bool NetworkVerdict::freshAt(const QDateTime& now) const
{
    return _ageS(testedAt, now) <= kEstimator.maxAgeS;
}

std::optional<NetworkVerdict> NetworkVerdict::fromJson(const Json& j)
{
    if (!j.is_object())
        return std::nullopt;
    const auto tested = dateTime(json::member(j, "tested_at"));
    if (!tested)
        return std::nullopt;
    NetworkVerdict v;
    v.network = json::toString(json::member(j, "network")).value_or(QString());
    v.testedAt = tested->toUTC();
    v.compatible = _isTrue(j, "compatible");
    v.reason = json::toString(json::member(j, "reason")).value_or(QString());
    v.lan = _isTrue(j, "lan");
    v.rateBps = _num(j, "rate_bps", 0);
    v.p10Bps = _num(j, "p10_bps", 0);
    v.medianBps = _num(j, "median_bps", 0);
    v.rttMs = _num(j, "rtt_ms", 0);
    v.jitterMs = _num(j, "jitter_ms", 0);
    v.peak = _isTrue(j, "peak");
    // Falls back to 1, the neutral value for a multiplier, as confidence does; the measurements
    // above fall back to 0.
    v.peakFactor = _num(j, "peak_factor", 1);
    v.confidence = _num(j, "confidence", 1);
    v.serverUploadBps = json::toDouble(json::member(j, "server_upload_bps"));
    v.serverAvailableBps = json::toDouble(json::member(j, "server_available_bps"));
    v.activeStreams = json::toInt(json::member(j, "active_streams")).value_or(0);
    return v;
}

Json NetworkVerdict::toJson() const
{
    return Json{{"network", json::str(network)},
                {"tested_at", utcIsoText(testedAt).toStdString()},
                {"compatible", compatible},
                {"reason", json::str(reason)},
                {"lan", lan},
                {"rate_bps", static_cast<qint64>(std::llround(rateBps))},
                {"p10_bps", static_cast<qint64>(std::llround(p10Bps))},
                {"median_bps", static_cast<qint64>(std::llround(medianBps))},
                {"rtt_ms", rttMs},
                {"jitter_ms", jitterMs},
                {"peak", peak},
                {"peak_factor", peakFactor},
                {"confidence", confidence},
                {"server_upload_bps", _roundedOrNull(serverUploadBps)},
                {"server_available_bps", _roundedOrNull(serverAvailableBps)},
                {"active_streams", activeStreams}};
}

// The first test that applies decides, so their order sets which reason the user sees. The
// measurements are copied before any test, so a refusal carries them too.
NetworkVerdict judge(const ConnectionCheck& check, const Estimate& estimate,
                     const StreamingStatus& status)
{
    NetworkVerdict v;
    v.network = check.network;
    v.testedAt = check.at;
    v.lan = check.lan;
    v.rateBps = estimate.rateBps;
    v.p10Bps = check.p10();
    v.medianBps = check.median();
    v.rttMs = check.rttMedian();
    v.jitterMs = check.jitterMs();
    v.peak = check.peak;
    v.peakFactor = estimate.peakFactor;
    v.confidence = estimate.confidence;
    v.serverUploadBps = status.capacity.uploadBps;
    v.serverAvailableBps = status.availableBps;
    v.activeStreams = status.activeStreams;

    auto decide = [&v](bool compatible, QString reason) {
        v.compatible = compatible;
        v.reason = std::move(reason);
        return v;
    };
    if (!status.enabled)
        return decide(false, QStringLiteral("Streaming is turned off on this Ombla server."));
    // Comes before the measurement tests, so the home network passes even with an empty or slow
    // check.
    if (check.lan)
        return decide(
            true, QStringLiteral("You're on the home network, where streaming is always fine."));
    if (check.sliceBps.isEmpty() || check.bytes < 1)
        return decide(false,
                      QStringLiteral("The test couldn't download anything. Try again later."));
    if (v.rttMs > 400)
        return decide(false, QStringLiteral("Ombla takes too long to answer from here (%1 ms), so "
                                            "skipping around would stall.")
                                 .arg(std::llround(v.rttMs)));
    // Jitter above the estimator's 30 ms only cuts the rate; above 150 ms it refuses outright.
    if (v.jitterMs > 150)
        return decide(false, QStringLiteral("The connection is too unsteady right now. "
                                            "Downloading is smoother."));
    const auto upload = status.capacity.uploadBps;
    if (!upload || !(*upload > 0))
        return decide(false,
                      QStringLiteral("Ombla doesn't know its home upload speed yet, so it can't "
                                     "share it safely. The owner can set it in Admin."));
    if (status.maxStreams < 1)
        return decide(false, QStringLiteral("This Ombla only streams on its home network."));
    // The slower side decides, and without a budget the whole upload stands in. An estimate of 12
    // Mbps with a budget of 6 gives 6, which meets the 5 Mbps minimum; a budget of 4 fails, and
    // the text names the home upload.
    const double slowest = std::min(estimate.rateBps, status.budgetBps.value_or(*upload));
    if (slowest >= kMinStreamBps)
        return decide(true, QStringLiteral("About ") + formatMbps(slowest) +
                                QStringLiteral(" at the slowest moments, with room to spare."));
    const bool serverSide = status.budgetBps && estimate.rateBps > *status.budgetBps;
    const QString who =
        serverSide ? QStringLiteral("Ombla's home upload") : QStringLiteral("Your connection");
    return decide(false, who + QStringLiteral(" manages about ") + formatMbps(slowest) +
                             QStringLiteral(" at its slowest, and streaming needs at least ") +
                             formatMbps(kMinStreamBps) +
                             QStringLiteral(". Downloads work as always."));
}

} // namespace ombla
