/*
 * Holds the arithmetic and wording behind a spinning poster reel as free functions that keep no
 * state between calls; the two that draw random numbers advance the generator handed to them. A
 * spin takes a random pool index, turns it into a distance in slots, then maps progress to
 * position and speed. Slots are unbounded whole numbers, possibly negative, folded into pool
 * indices by modulo. Further functions turn position into each poster's look and landing progress
 * into the pop and confetti.
 */
#include "ui/tonight/tonight_reel.h"

#include <algorithm>
#include <cmath>

namespace ombla {

double tonightReel(double t, double d)
{
    const double eased = 1.0 - std::pow(1.0 - t, 3.0);
    // The half sine peaks at t = 0.9: with d = 70 the reel stands near 69.93 + 0.28 = 70.21, then
    // settles back.
    const double overshoot = t > 0.8 ? 0.28 * std::sin((t - 0.8) * M_PI / 0.2) : 0.0;
    // Exactly the travel at the end, whatever the sine's rounding.
    if (t >= 1.0)
        return d;
    return d * eased + overshoot;
}

int reelLaps(int n)
{
    // 5 titles make 6 laps (30 posters), 20 titles make 2; an empty pool counts as 1 to avoid
    // dividing by zero.
    return std::max(2, int(std::ceil(28.0 / double(std::max(n, 1)))));
}

ReelSpin planReelSpin(double position, int n, int target)
{
    ReelSpin s;
    // Starting on a whole slot with whole travel makes the spin end on a whole slot. n must be
    // positive, since it divides below.
    s.start = std::round(position);
    const int current = int(((qint64(s.start) % n) + n) % n);
    const int delta = ((target - current) % n + n) % n;
    // From position 7 with n = 5 and target 1, current is 2 and delta 4, so travel is 6 × 5 + 4 =
    // 34; slot 41 folds to index 1.
    s.travel = double(n) * reelLaps(n) + delta;
    s.target = target;
    return s;
}

int chooseReelTarget(int n, std::optional<int> lastLanded, SeededRandom& random)
{
    const int r = int(random.nextU64() % std::uint64_t(std::max(n, 1)));
    if (n <= 1 || !lastLanded || r != *lastLanded)
        return r;
    // A repeat is shifted by 1 to n - 1 places, which can't come back to r: r = 3 of 5 gives 4, 0,
    // 1 or 2.
    const int s = int(random.nextU64() % std::uint64_t(n - 1));
    return (r + s + 1) % n;
}

double reelVelocity(double travel, double t)
{
    if (t <= 0.0 || t >= 1.0)
        return 0.0;
    // The slope of the cubic ease-out over 4.6 seconds, without the overshoot's share; a travel of
    // 46 at half time gives 7.5.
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
        // Three quarters of a circle centred on straight up, as y runs down. The order of draws in
        // this loop fixes what a seed produces.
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
    // The first user other than the viewer is named, by username when the display name is empty.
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
        // Kept rather than returned, because a completed job later in the list takes precedence.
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

QString reelDownloadFailureText(PickDownloadFailure why)
{
    if (why == PickDownloadFailure::other)
        return QStringLiteral("Couldn't start the download. Please try again.");
    return QStringLiteral("You're offline. Connect to the internet to download this.");
}

ReelGeometry reelGeometry(double areaWidth, double areaHeight)
{
    ReelGeometry g;
    g.posterHeight = std::max(0.0, std::min(0.86 * areaHeight, 440.0));
    g.posterWidth = g.posterHeight * 2.0 / 3.0;
    g.spacing = 0.82 * g.posterWidth;
    // An area 1000 wide and 500 high has spacing of about 235, so 2.13 rounds up to a reach of 3;
    // zero spacing must not divide.
    g.reach = g.spacing > 0 ? int(std::ceil(areaWidth / 2.0 / g.spacing)) : 0;
    return g;
}

int reelWindowSize(int reach)
{
    return 2 * std::max(reach, 0) + 4;
}

qint64 reelSlotFor(int k, double position, int reach)
{
    const qint64 n = reelWindowSize(reach);
    const qint64 first = qint64(std::floor(position)) - (std::max(reach, 0) + 1);
    // The one slot in the window congruent to k. With reach 2 (8 views) at position 10.4 the
    // window is 7 to 14 and view 7 shows slot 7; at 11 it shows 15, while the others stay.
    return first + (((qint64(k) - first) % n) + n) % n;
}

std::vector<int> reelHeldIndices(int n, qint64 end, int reach, int bound)
{
    std::vector<int> out;
    if (n <= 0 || bound <= 0)
        return out;
    if (n <= bound) {
        for (int i = 0; i < n; ++i)
            out.push_back(i);
        return out;
    }
    // The last of them stands reach + 2 beyond the rest slot, as the
    // reel's window does.
    const qint64 last = end + std::max(reach, 0) + 2;
    // As n exceeds bound here, these consecutive slots give distinct indices: n = 30, bound 24 and
    // last 70 yield 17 to 29, then 0 to 10.
    for (qint64 slot = last - bound + 1; slot <= last; ++slot)
        out.push_back(int(((slot % n) + n) % n));
    return out;
}

ReelSlotLook reelSlotLook(double f, double spacing, bool landed, double pop)
{
    ReelSlotLook l;
    const double g = std::abs(f);
    // The tolerance absorbs rounding in the position, so the centred poster still counts as the
    // pick.
    l.pick = landed && g < 0.01;
    l.scale = (1.0 - 0.16 * std::min(g, 2.5)) * (l.pick ? 1.0 + 0.06 * pop : 1.0);
    // Gaps narrow outwards: one slot away stands at 0.95 spacings, three away at 2.55.
    l.offset = f * spacing * (1.0 - 0.05 * std::min(g, 3.0));
    l.angle = std::clamp(-0.3 * f, -0.85, 0.85) * 180.0 / M_PI;
    l.opacity = std::clamp(1.0 - 0.3 * g, 0.12, 1.0);
    l.glow = l.pick ? pop : 0.0;
    l.dimmed = landed && !l.pick;
    l.z = -g;
    return l;
}

double reelPop(double flourish, bool landed)
{
    if (!landed)
        return 0.0;
    // The sine's rise is eased once more below: flourish 0.3125 gives 0.707 here and a pop of
    // about 0.975.
    const double s = std::sin(std::min(flourish * 1.6, 1.0) * M_PI / 2.0);
    // The usual cubic ease-out.
    return 1.0 - std::pow(1.0 - std::clamp(s, 0.0, 1.0), 3.0);
}

double reelBlur(double velocity)
{
    const double sigma = std::min(velocity * 0.55, 10.0);
    return sigma > 0.4 ? sigma : 0.0;
}

double reelPointerSwing(double position, double velocity)
{
    const double within = position - std::floor(position);
    // Zero on a whole slot and widest midway between two, reaching the full 0.45 from 2 slots per
    // second upwards.
    return -std::sin(within * M_PI) * 0.45 * std::min(velocity / 2.0, 1.0);
}

ReelParticlePlace reelParticlePlace(const ReelParticle& p, double t, double posterHeight)
{
    ReelParticlePlace out;
    if (t <= 0.0 || t >= 1.0)
        return out;
    // Each piece runs its own 0 to 1 after its delay, and all finish together at t = 1; a delay of
    // 0.12 puts t = 0.56 at 0.5. The delay must stay below 1.
    const double local = std::clamp((t - p.delay) / (1.0 - p.delay), 0.0, 1.0);
    if (local <= 0.0)
        return out;
    const double e = 1.0 - std::pow(1.0 - local, 3.0);
    const double distance = 1.25 * posterHeight * p.speed * e;
    out.shown = true;
    out.alpha = local >= 0.7 ? std::clamp(1.0 - (local - 0.7) / 0.3, 0.0, 1.0) : 1.0;
    out.x = std::cos(p.angle) * distance;
    // The outward flight slows down while the squared term pulls the piece down ever faster, like
    // gravity.
    out.y = std::sin(p.angle) * distance + 0.9 * posterHeight * local * local;
    out.turn = p.spin * local;
    return out;
}

} // namespace ombla

#include "moc_tonight_reel.cpp"
