#include "ui/tonight/tonight_reel.h"

#include <algorithm>
#include <cmath>

namespace ombla {

double tonightReel(double t, double d)
{
    const double eased = 1.0 - std::pow(1.0 - t, 3.0);
    const double overshoot = t > 0.8 ? 0.28 * std::sin((t - 0.8) * M_PI / 0.2) : 0.0;
    // Exactly the travel at the end, whatever the sine's rounding.
    if (t >= 1.0)
        return d;
    return d * eased + overshoot;
}

int reelLaps(int n)
{
    return std::max(2, int(std::ceil(28.0 / double(std::max(n, 1)))));
}

ReelSpin planReelSpin(double position, int n, int target)
{
    ReelSpin s;
    s.start = std::round(position);
    const int current = int(((qint64(s.start) % n) + n) % n);
    const int delta = ((target - current) % n + n) % n;
    s.travel = double(n) * reelLaps(n) + delta;
    s.target = target;
    return s;
}

int chooseReelTarget(int n, std::optional<int> lastLanded, SeededRandom& random)
{
    const int r = int(random.nextU64() % std::uint64_t(std::max(n, 1)));
    if (n <= 1 || !lastLanded || r != *lastLanded)
        return r;
    const int s = int(random.nextU64() % std::uint64_t(n - 1));
    return (r + s + 1) % n;
}

double reelVelocity(double travel, double t)
{
    if (t <= 0.0 || t >= 1.0)
        return 0.0;
    return travel * 3.0 * (1.0 - t) * (1.0 - t) / 4.6;
}

std::uint64_t reelConfettiSeed(int spinCount, int poolSize)
{
    return std::uint64_t(spinCount) * 7919u + std::uint64_t(poolSize);
}

std::vector<ReelParticle> reelBurst(SeededRandom& random)
{
    std::vector<ReelParticle> out;
    out.reserve(110);
    for (int i = 0; i < 110; ++i) {
        ReelParticle p;
        p.angle = (random.nextDouble() - 0.5) * 1.5 * M_PI - M_PI / 2;
        p.speed = 0.55 + 0.9 * random.nextDouble();
        p.spin = 14.0 * (random.nextDouble() - 0.5);
        p.size = 5.0 + 7.0 * random.nextDouble();
        p.colour = int(random.nextU64() % 5u);
        p.heart = random.nextDouble() < 0.3;
        p.delay = 0.12 * random.nextDouble();
        out.push_back(p);
    }
    return out;
}

QString whoWantsLine(const models::WatchlistItem& item, qint64 myUserId)
{
    if (item.all)
        return item.of < 3 ? QStringLiteral("You both want to watch this")
                           : QStringLiteral("Everyone wants to watch this");
    if (item.of >= 3 && item.users.size() >= 2)
        return QStringLiteral("%1 of %2 want to watch this").arg(item.users.size()).arg(item.of);
    for (const auto& u : item.users) {
        if (u.id != myUserId)
            return (u.displayName.isEmpty() ? u.username : u.displayName) +
                   QStringLiteral(" added this");
    }
    return QStringLiteral("You added this");
}

ReelAction reelAction(const models::TitleCard& title, const std::vector<DownloadJob>& jobs)
{
    const DownloadJob* active = nullptr;
    for (const DownloadJob& job : jobs) {
        if (job.file.titleId != title.id)
            continue;
        if (job.status == DownloadStatus::completed)
            return {QStringLiteral("play"), QStringLiteral("Play"),
                    QStringLiteral("/play/") + QString::number(job.file.mediaFileId)};
        if (!active && job.status != DownloadStatus::canceled)
            active = &job;
    }
    if (active)
        return {QStringLiteral("downloading"),
                QStringLiteral("Downloading %1%").arg(std::lround(active->progress() * 100)),
                QStringLiteral("/downloads")};
    if (title.isShow())
        return {QStringLiteral("episodes"), QStringLiteral("Choose episodes"),
                QStringLiteral("/title/") + QString::number(title.id)};
    return {QStringLiteral("download"), QStringLiteral("Download"), QString()};
}

QString reelDownloadFailureText(bool noPrimaryFile, std::optional<int> status)
{
    if (noPrimaryFile || !status)
        return QStringLiteral("You're offline. Connect to the internet to download this.");
    return QStringLiteral("Couldn't start the download. Please try again.");
}

} // namespace ombla
