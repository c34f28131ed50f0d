#pragma once

// The rules of the spinning reel that picks tonight's title from Our List:
// where a spin lands and how far it travels, the reel's curve, the
// confetti of a landing (the same spin of the same list bursts the same
// way), the who-wants-it line and the action a landed pick offers.

#include "api/models/shared_list_models.h"
#include "core/seeded_random.h"
#include "downloads/download_job.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace ombla {

// The reel's travel at progress t of d slots: a cubic ease-out with a
// half-sine overshoot of up to 0.28 slot in the last fifth, back to exactly
// d at t = 1.
double tonightReel(double t, double d);

// Whole rounds a spin makes over n titles: at least two and at least 28
// posters.
int reelLaps(int n);

struct ReelSpin
{
    double start = 0;
    double travel = 0;
    int target = 0;
};
// A spin from the position to the pool index target over n titles.
ReelSpin planReelSpin(double position, int n, int target);

// A random pool index, never the last landed one twice running (n >= 2).
int chooseReelTarget(int n, std::optional<int> lastLanded, SeededRandom& random);

// Slots per second at progress t of a running 4.6 s spin.
double reelVelocity(double travel, double t);

// The confetti generator's seed of a landing.
std::uint64_t reelConfettiSeed(int spinCount, int poolSize);

struct ReelParticle
{
    double angle = 0;
    double speed = 0;
    double spin = 0;
    double size = 0;
    // 0: the accent, then 0xFFFFB3C1, 0xFFF5C518, white, 0xFFFF6F91.
    int colour = 0;
    bool heart = false;
    double delay = 0;
};
// 110 pieces, drawn in a fixed order from the generator.
std::vector<ReelParticle> reelBurst(SeededRandom& random);

// "You both want to watch this", "3 of 4 want to watch this", "Ada added
// this" or "You added this".
QString whoWantsLine(const models::WatchlistItem& item, qint64 myUserId);

struct ReelAction
{
    // "play", "downloading", "episodes" or "download".
    QString kind;
    QString label;
    // Where it goes; empty for the download action.
    QString path;
};
// From the title's download jobs: a finished one plays, a running one shows
// its progress, a show chooses episodes, else a download.
ReelAction reelAction(const models::TitleCard& title, const std::vector<DownloadJob>& jobs);

// The snack bar of a failed download from the landed pick: no primary file
// or no answer at all reads as offline, anything else asks to try again.
QString reelDownloadFailureText(bool noPrimaryFile, std::optional<int> status);

} // namespace ombla
