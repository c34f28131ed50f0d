#pragma once

// The rules of the spinning reel that picks tonight's title from Our List:
// where a spin lands and how far it travels, the reel's curve, the
// confetti of a landing (the same spin of the same list bursts the same
// way), the who-wants-it line and the action a landed pick offers.

#include "api/models/shared_list_models.h"
#include "core/seeded_random.h"
#include "downloads/download_job.h"

#include <QList>
#include <QObject>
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

// Why the landed pick's download did not start.
enum class PickDownloadFailure {
    noPrimaryFile,
    // The server could not be reached (a failure without a status).
    unreachable,
    // The server answered with a failure, or queueing it failed here.
    other,
};
// The snack bar of a failed download from the landed pick: no primary file
// or no answer at all reads as offline, anything else asks to try again.
QString reelDownloadFailureText(PickDownloadFailure why);

// ---- laying the reel out --------------------------------------------------------------

// The posters' size in an area of the reel and how far apart they stand;
// `reach` is how many slots fill half the area's width.
struct ReelGeometry
{
    Q_GADGET
    Q_PROPERTY(double posterHeight MEMBER posterHeight)
    Q_PROPERTY(double posterWidth MEMBER posterWidth)
    Q_PROPERTY(double spacing MEMBER spacing)
    Q_PROPERTY(int reach MEMBER reach)
public:
    double posterHeight = 0;
    double posterWidth = 0;
    double spacing = 0;
    int reach = 0;
    bool operator==(const ReelGeometry&) const = default;
};
ReelGeometry reelGeometry(double areaWidth, double areaHeight);

// The slots that can be seen: reach + 1 beyond the left edge to reach + 2
// beyond the right, 2 × reach + 4 of them.
int reelWindowSize(int reach);
// The whole slot the k-th of the window's views shows at that position.
// Views take the slots round-robin, so a view keeps its slot (and poster)
// while the reel moves and only the one that leaves at one edge comes
// back at the other.
qint64 reelSlotFor(int k, double position, int reach);

// The pool indices whose posters the reel keeps decoded through a spin that
// ends on whole slot `end`: the whole pool while it has at most `bound`
// titles, else the `bound` it shows last (the slots that pass as it slows
// and those it comes to rest among), in slot order. A poster held is there
// the moment its slot comes round, instead of loading and fading in again
// each time, for as long as the spin shows it.
std::vector<int> reelHeldIndices(int n, qint64 end, int reach, int bound);

// One poster's look at signed offset f (slots) from the centre.
struct ReelSlotLook
{
    Q_GADGET
    Q_PROPERTY(double scale MEMBER scale)
    Q_PROPERTY(double offset MEMBER offset)
    Q_PROPERTY(double angle MEMBER angle)
    Q_PROPERTY(double opacity MEMBER opacity)
    Q_PROPERTY(double glow MEMBER glow)
    Q_PROPERTY(bool pick MEMBER pick)
    Q_PROPERTY(bool dimmed MEMBER dimmed)
    Q_PROPERTY(double z MEMBER z)
public:
    double scale = 1;
    // Pixels from the centre.
    double offset = 0;
    // Degrees about the vertical axis.
    double angle = 0;
    double opacity = 1;
    double glow = 0;
    bool pick = false;
    bool dimmed = false;
    // Farther from the centre lies lower.
    double z = 0;
    bool operator==(const ReelSlotLook&) const = default;
};
// `pop` is the landing's pop (reelPop), `landed` whether a pick has landed.
ReelSlotLook reelSlotLook(double f, double spacing, bool landed, double pop);

// The landed poster's pop at flourish progress t: up to 1 after 62.5 %.
double reelPop(double flourish, bool landed);
// The horizontal motion blur's sigma at that speed; none at or below 0.4.
double reelBlur(double velocity);
// The pointer's swing (radians) as each poster passes it.
double reelPointerSwing(double position, double velocity);

// Where one piece of confetti is at flourish progress t, from the centre of
// the reel area: none before its delay; with its alpha and turn.
struct ReelParticlePlace
{
    bool shown = false;
    double x = 0;
    double y = 0;
    double alpha = 1;
    double turn = 0;
};
ReelParticlePlace reelParticlePlace(const ReelParticle& p, double t, double posterHeight);

} // namespace ombla
