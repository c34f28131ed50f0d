// The reel's rules: where spins land and how far they go, its curve, the
// seeded confetti, the who-wants-it line, the landed pick's action, the
// download's failure sentences, the confetti's triangles and the posters
// the reel holds.

#include "ui/tonight/tonight_picker.h"
#include "ui/tonight/tonight_reel.h"
#include "ui/tonight/tonight_reel_painters.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <numeric>
#include <set>

namespace ombla {
namespace {

// Checks the reel from the choice of a target to the last piece of confetti, mostly through free
// functions that take their whole state as arguments. A spin picks an index, plans a travel in
// slots, follows a curve to its end and then sets off a burst. Around that come the texts and the
// button of the landed pick, the slots and posters held in view, and the triangles of the
// confetti. Randomness comes from seeded generators, so each run repeats exactly. The picker model
// is used in one test, where faces must carry over between spins.
TEST(TonightReel, SpinsNeverLandTwiceRunningOnOneIndex)
{
    // Two is the tightest pool: with the last index barred, one choice is left and the spins must
    // alternate.
    for (int n : {2, 3, 12}) {
        // A fresh generator for each pool size, so the result for one size doesn't depend on how
        // many numbers another one drew.
        SeededRandom random(99);
        // Empty before the first spin, when no index is barred yet. For the same reason the
        // comparison below wraps the target in an optional.
        std::optional<int> last;
        std::set<int> seen;
        for (int i = 0; i < 1000; ++i) {
            const int target = chooseReelTarget(n, last, random);
            ASSERT_GE(target, 0);
            ASSERT_LT(target, n);
            ASSERT_NE(std::optional<int>(target), last) << "spin " << i << " of " << n;
            seen.insert(target);
            last = target;
        }
        EXPECT_EQ(int(seen.size()), n) << "every title comes up";
    }
    SeededRandom random(1);
    // With a single title the rule against repeats can't hold, so the last index has to be allowed
    // again.
    EXPECT_EQ(chooseReelTarget(1, 0, random), 0) << "one title lands on itself again";
}

TEST(TonightReel, LapsAndTravel)
{
    // One title: 28 slots every time.
    EXPECT_EQ(reelLaps(1), 28);
    EXPECT_EQ(planReelSpin(0, 1, 0).travel, 28);
    // A start of 28, where the spin before ended, needs the same 28 slots: travel is counted from
    // where the reel stands, not from 0.
    EXPECT_EQ(planReelSpin(28, 1, 0).travel, 28);
    // Twenty: two rounds and the way to the target, from wherever it stands.
    EXPECT_EQ(reelLaps(20), 2);
    // Fractional and negative starts are included because the reel may be standing anywhere when
    // it is spun.
    for (double position : {0.0, 7.0, 19.4, 45.0, -3.0}) {
        for (int target = 0; target < 20; ++target) {
            const ReelSpin s = planReelSpin(position, 20, target);
            // Two rounds of 20 make 40, and the way on to the target adds 0 to 19. From -3 to
            // target 5 that is 40 + 8 = 48, which lands on slot 45, index 5.
            EXPECT_GE(s.travel, 40);
            EXPECT_LE(s.travel, 59);
            const qint64 landed = qint64(s.start + s.travel);
            // In C++ the remainder takes the sign of the slot, so adding 20 and reducing again
            // keeps the index within 0 to 19.
            EXPECT_EQ(((landed % 20) + 20) % 20, target) << position << " → " << target;
        }
    }
    // The three lap counts checked here all equal 28 / n rounded up: 28, 2 and 10. A small pool
    // therefore still travels a fair distance.
    EXPECT_EQ(reelLaps(3), 10);
}

TEST(TonightReel, TheCurveOvershootsAndEndsOnTheTarget)
{
    const double d = 57;
    // At 0.8 the curve is still the plain cubic ease-out: 1 - 0.2³ = 0.992 of the way.
    EXPECT_DOUBLE_EQ(tonightReel(0.8, d) / d, 0.992);
    // Compared without tolerance, since even a tiny remainder would leave the reel beside its slot
    // and not on it.
    EXPECT_EQ(tonightReel(1.0, d), d) << "exactly the target";
    EXPECT_EQ(tonightReel(0.0, d), 0);
    double most = 0;
    // Subtracts the plain cubic from the last fifth of the curve, leaving just the added bump. Its
    // height is about 0.28 of a slot, measured in slots and not as a share of the travel.
    for (int i = 801; i < 1000; ++i)
        most = std::max(most, tonightReel(i / 1000.0, d) - d * (1 - std::pow(1 - i / 1000.0, 3)));
    EXPECT_NEAR(most, 0.28, 0.001);
    EXPECT_DOUBLE_EQ(reelVelocity(46, 0.0), 0);
    // The slope of the cubic is 3(1 - t)², so halfway the factor is 3 · 0.25 and the result 7.5.
    // The formula alone would give 30 at the start, but the function returns 0 there.
    EXPECT_DOUBLE_EQ(reelVelocity(46, 0.5), 46 * 3 * 0.25 / 4.6);
}

TEST(TonightReel, ConfettiIsSeededBySpinAndPool)
{
    EXPECT_EQ(reelConfettiSeed(3, 12), 23769u);
    SeededRandom a(reelConfettiSeed(3, 12));
    // Seeded with the literal number while the first goes through reelConfettiSeed, so equal
    // bursts tie the seed formula to the pieces it produces.
    SeededRandom b(23769);
    const auto first = reelBurst(a);
    const auto again = reelBurst(b);
    ASSERT_EQ(first.size(), 110u);
    for (size_t i = 0; i < first.size(); ++i) {
        // Exact equality is right for these doubles: the same seed must give the same draws in the
        // same order. An extra draw for each piece would shift the ones that follow.
        EXPECT_EQ(first[i].angle, again[i].angle);
        EXPECT_EQ(first[i].colour, again[i].colour);
        // Straight up is -π/2 because y grows downwards; the pieces spread up to 135 degrees to
        // either side of it.
        EXPECT_GE(first[i].angle, -M_PI / 2 - 0.75 * M_PI);
        EXPECT_LE(first[i].angle, -M_PI / 2 + 0.75 * M_PI);
        EXPECT_GE(first[i].size, 5);
        EXPECT_LT(first[i].size, 12);
        EXPECT_LT(first[i].delay, 0.12);
    }
    SeededRandom other(reelConfettiSeed(4, 12));
    // The next spin over the same pool has to look different, and the first piece is enough to
    // show it.
    EXPECT_NE(reelBurst(other)[0].angle, first[0].angle);
}

TEST(TonightReel, WhoWantsIt)
{
    const auto person = [](qint64 id, const char* name, const char* username) {
        models::User u;
        u.id = id;
        u.displayName = QString::fromUtf8(name);
        u.username = QString::fromUtf8(username);
        return u;
    };
    // The all flag is set by hand and not derived from the users, so a row can say "everyone"
    // while listing three of four people.
    const auto item = [](bool all, qint64 of, QList<models::User> users) {
        models::WatchlistItem w;
        w.all = all;
        w.of = of;
        w.users = std::move(users);
        return w;
    };
    const auto me = person(1, "Olive", "olive");
    const auto ada = person(2, "Ada", "ada");
    // Has no display name, so the line has to fall back to the username.
    const auto sam = person(3, "", "sam");
    struct Case
    {
        models::WatchlistItem item;
        const char* line;
    };
    // The viewer is user 1. When all want the title, the group's size chooses between "both" and
    // "Everyone". Otherwise several people in a larger group are counted, while in a pair the
    // other person is named ahead of the viewer, as in "Ada added this".
    const std::vector<Case> cases{
        {item(true, 2, {me, ada}), "You both want to watch this"},
        {item(true, 4, {me, ada, sam}), "Everyone wants to watch this"},
        {item(false, 4, {ada, sam}), "2 of 4 want to watch this"},
        {item(false, 2, {me, ada}), "Ada added this"},
        {item(false, 4, {sam}), "sam added this"},
        {item(false, 2, {me}), "You added this"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(whoWantsLine(c.item, 1), QString::fromUtf8(c.line));
}

TEST(TonightReel, TheActionFollowsTheJobs)
{
    models::TitleCard film;
    film.id = 7;
    // Copied from the film, so both share id 7 and the kind alone makes the difference in the
    // label.
    models::TitleCard show = film;
    show.kind = QStringLiteral("show");
    // The size is 1000 bytes, so the last argument reads as thousandths of the download.
    const auto job = [](qint64 titleId, qint64 fileId, DownloadStatus status, qint64 done) {
        DownloadJob j;
        j.file.titleId = titleId;
        j.file.mediaFileId = fileId;
        j.file.size = 1000;
        j.bytesDone = done;
        j.status = status;
        return j;
    };
    EXPECT_EQ(reelAction(film, {}).label, QStringLiteral("Download"));
    EXPECT_EQ(reelAction(show, {}).label, QStringLiteral("Choose episodes"));
    EXPECT_EQ(reelAction(film, {job(8, 80, DownloadStatus::completed, 1000)}).kind,
              QStringLiteral("download"))
        << "another title's job";
    // A canceled job counts like no job, so the download is offered again.
    EXPECT_EQ(reelAction(film, {job(7, 70, DownloadStatus::canceled, 0)}).label,
              QStringLiteral("Download"));
    const ReelAction running = reelAction(film, {job(7, 70, DownloadStatus::downloading, 426)});
    // Rounded to the nearest percent: 42.6 shows as 43.
    EXPECT_EQ(running.label, QStringLiteral("Downloading 43%"));
    EXPECT_EQ(running.path, QStringLiteral("/downloads"));
    // The finished file stands second in the list and still wins over the running one, so the
    // order of the jobs doesn't decide.
    const ReelAction done = reelAction(film, {job(7, 70, DownloadStatus::downloading, 426),
                                              job(7, 71, DownloadStatus::completed, 1000)});
    EXPECT_EQ(done.label, QStringLiteral("Play"));
    // The path carries the media file's id, 71, and not the title's id, 7.
    EXPECT_EQ(done.path, QStringLiteral("/play/71"));
}

TEST(TonightReel, DownloadFailureSentences)
{
    const QString offline =
        QStringLiteral("You're offline. Connect to the internet to download this.");
    // Having no primary file and being unreachable share one sentence; other failures must not
    // claim that the user is offline.
    EXPECT_EQ(reelDownloadFailureText(PickDownloadFailure::noPrimaryFile), offline);
    EXPECT_EQ(reelDownloadFailureText(PickDownloadFailure::unreachable), offline);
    EXPECT_EQ(reelDownloadFailureText(PickDownloadFailure::other),
              QStringLiteral("Couldn't start the download. Please try again."));
}

TEST(TonightReel, OnlyTheVisibleSlotsAndEachKeepsItsView)
{
    // 0.86 of 566 would be about 487, so the upper limit applies; a height of 300 stays below it
    // and gives 258.
    const ReelGeometry g = reelGeometry(1280, 566);
    EXPECT_DOUBLE_EQ(g.posterHeight, 440) << "at most 440 px";
    EXPECT_DOUBLE_EQ(g.spacing, 0.82 * 440 * 2 / 3);
    // Slots are about 240.5 apart, so half the width holds 2.66 of them, rounded up to 3. Rounding
    // down would leave the edges without posters.
    EXPECT_EQ(g.reach, int(std::ceil(640 / g.spacing)));
    EXPECT_DOUBLE_EQ(reelGeometry(1280, 300).posterHeight, 0.86 * 300);

    const int reach = g.reach;
    const int n = reelWindowSize(reach);
    // Lists the slot shown by each view k, in view order. The order matters to the later checks,
    // which follow single views and not just the set of slots.
    const auto windowSlots = [&](double position) {
        std::vector<qint64> out;
        for (int k = 0; k < n; ++k)
            out.push_back(reelSlotFor(k, position, reach));
        return out;
    };
    for (double position : {0.0, 0.4, 7.99, 57.0, -3.5}) {
        auto shown = windowSlots(position);
        // Views are reused in rotation, so their slots come out of order; sorted, they must form
        // one run without gaps or repeats.
        std::sort(shown.begin(), shown.end());
        // floor and not a plain cast: -3.5 has to give -4, where a cast would give -3 and shift
        // the whole window by one.
        const qint64 first = qint64(std::floor(position)) - (reach + 1);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(shown[i], first + i) << "slot " << i << " at " << position;
    }
    // Sliding within a slot moves no view; a whole slot moves one view from
    // the left edge to the right.
    EXPECT_EQ(windowSlots(12.1), windowSlots(12.9));
    const auto before = windowSlots(12.5);
    const auto after = windowSlots(13.5);
    int moved = 0;
    for (int k = 0; k < n; ++k) {
        // With a reach of 3 the window holds ten slots, 8 to 17 at position 12.5. One step on, the
        // view on slot 8 takes slot 18 and the other nine stay, so their posters needn't be loaded
        // again.
        if (before[k] != after[k]) {
            ++moved;
            EXPECT_EQ(before[k], 12 - (reach + 1));
            EXPECT_EQ(after[k], 13 + reach + 2);
        }
    }
    EXPECT_EQ(moved, 1);
}

// The posters kept decoded through a spin: all of a small pool; of a large
// one, the run of slots the reel shows last, up to the window's right edge
// at rest, each title once.
TEST(TonightReel, HeldPostersAreThoseTheSpinShowsLast)
{
    std::vector<int> all(20);
    std::iota(all.begin(), all.end(), 0);
    // The limit of 24 is above the pool's 20, so every index is returned once, in order, wherever
    // the spin ends.
    EXPECT_EQ(reelHeldIndices(20, 57, 3, 24), all);
    EXPECT_EQ(reelHeldIndices(1, 28, 3, 24), std::vector<int>{0});
    // An empty pool has to be caught before a slot is reduced by its size, which would divide by
    // zero.
    EXPECT_TRUE(reelHeldIndices(0, 0, 3, 24).empty());

    const std::vector<int> held = reelHeldIndices(100, 257, 3, 24);
    ASSERT_EQ(held.size(), 24u);
    // The run ends at slot 262, index 62, and starts 23 slots earlier at 239, index 39. The two
    // extra slots past the reach match the right edge of the window in the test above.
    EXPECT_EQ(held.back(), (257 + 3 + 2) % 100) << "the window's last slot at rest";
    EXPECT_EQ(held.front(), (257 + 5 - 23) % 100);
    EXPECT_EQ(std::set<int>(held.begin(), held.end()).size(), held.size());
    // Slots below zero wrap onto the pool as the reel's do.
    const std::vector<int> wrapped = reelHeldIndices(30, -2, 3, 24);
    // The last slot is -2 + 5 = 3. The first is -20, which becomes index 10 in a pool of 30.
    EXPECT_EQ(wrapped.back(), 3);
    EXPECT_EQ(wrapped.front(), (3 - 23 + 30) % 30);
}

// A long list's faces follow each spin's landing; a title held by two
// spins in a row keeps its face (and its drawing), and a slot finds its
// title's face, or none.
TEST(TonightReel, FacesStayWithTheirTitlesFromSpinToSpin)
{
    // Forty titles are more than the model has faces, so it must choose which to hold. The ids
    // start at 100 to keep them apart from the list indices that faces() returns.
    QVariantList items;
    for (int i = 0; i < 40; ++i)
        items.append(QVariantMap{
            {QStringLiteral("title"),
             QVariantMap{{QStringLiteral("id"), 100 + i},
                         {QStringLiteral("kind"), QStringLiteral("movie")},
                         {QStringLiteral("name"), QStringLiteral("Film %1").arg(i)},
                         {QStringLiteral("poster"), QStringLiteral("/art/p%1.jpg").arg(i)}}},
            {QStringLiteral("users"), QVariantList{}},
            {QStringLiteral("all"), false},
            {QStringLiteral("of"), 2}});
    TonightPickerModel model;
    // Fixes the random choice of targets so that both spins below are the same in every run.
    model.seed(5);
    model.setReach(3);
    model.setItems(items);
    ASSERT_TRUE(model.spin());
    const QList<int> first = model.faces();
    ASSERT_EQ(first.size(), TonightPickerModel::kHeldPosters);
    // From slot 0.
    const qint64 end = std::llround(model.travel());
    const std::vector<int> wanted = reelHeldIndices(40, end, 3, TonightPickerModel::kHeldPosters);
    // Compared as sets: which titles are held is settled by reelHeldIndices, but which face each
    // one gets is up to the model.
    EXPECT_EQ(std::set<int>(first.begin(), first.end()),
              std::set<int>(wanted.begin(), wanted.end()));
    // A face number is a position in faces(), so the slot is first reduced to its title's index
    // and then looked up there.
    EXPECT_EQ(model.faceFor(end), int(first.indexOf(int(end % 40))));
    EXPECT_EQ(model.faceFor(end + 40), model.faceFor(end)) << "a round later, the same title";
    // The window at rest ends at reach + 2, five slots on; the sixth is the first one without a
    // face.
    EXPECT_EQ(model.faceFor(end + 3 + 3), -1) << "past the window at rest: not held";

    // Brings the first spin to its end before the second one is asked for.
    model.setSpinProgress(1);
    ASSERT_TRUE(model.spin());
    const QList<int> second = model.faces();
    ASSERT_EQ(second.size(), first.size());
    // A title present in both lists must sit at the same position in each. Faces whose title has
    // dropped out are free to take a new one.
    for (int k = 0; k < first.size(); ++k) {
        if (second.contains(first[k]))
            EXPECT_EQ(second[k], first[k]) << "face " << k;
    }
    // Keeping old faces must not let a title in twice, which would cost another title its place.
    EXPECT_EQ(std::set<int>(second.begin(), second.end()).size(), second.size());

    // A short list: a face for every title.
    model.setItems(items.mid(0, 5));
    // Five titles fit into the faces, so all are held before any spin over the new list.
    const QList<int> few = model.faces();
    EXPECT_EQ(std::set<int>(few.begin(), few.end()), (std::set<int>{0, 1, 2, 3, 4}));
}

TEST(TonightReel, PostersTurnShrinkAndFadeAwayFromTheCentre)
{
    const double s = 200;
    struct Case
    {
        double f;
        bool landed;
        double pop;
        ReelSlotLook look;
    };
    // Lets the table give angles in radians, while the look itself holds degrees.
    const auto look = [](double scale, double offset, double angleRad, double opacity, double glow,
                         bool pick, bool dimmed, double z) {
        return ReelSlotLook{scale, offset, angleRad * 180 / M_PI, opacity, glow, pick, dimmed, z};
    };
    // One slot to either side gives the same size and opacity, with offset and turn mirrored. At
    // four slots the limits apply: the shrink of 0.16 a slot would leave 0.36 but stops at 0.6,
    // and the turn of 0.3 a slot stops at 0.85. The pop adds up to 0.06 to the scale of the pick
    // alone, so at 0.5 it is 1.03.
    const std::vector<Case> cases{
        {0, false, 0, look(1, 0, 0, 1, 0, false, false, 0)},
        {0, true, 0.5, look(1.03, 0, 0, 1, 0.5, true, false, 0)},
        {1, false, 0, look(0.84, 190, -0.3, 0.7, 0, false, false, -1)},
        {-1, true, 1, look(0.84, -190, 0.3, 0.7, 0, false, true, -1)},
        // Far out: the turn, the shrink, the crowding and the fade stop.
        {4, false, 0, look(0.6, 4 * s * 0.85, -0.85, 0.12, 0, false, false, -4)},
    };
    for (const Case& c : cases) {
        const ReelSlotLook got = reelSlotLook(c.f, s, c.landed, c.pop);
        EXPECT_NEAR(got.scale, c.look.scale, 1e-9) << c.f;
        EXPECT_NEAR(got.offset, c.look.offset, 1e-9) << c.f;
        EXPECT_NEAR(got.angle, c.look.angle, 1e-9) << c.f;
        EXPECT_NEAR(got.opacity, c.look.opacity, 1e-9) << c.f;
        EXPECT_EQ(got.glow, c.look.glow) << c.f;
        EXPECT_EQ(got.pick, c.look.pick) << c.f;
        EXPECT_EQ(got.dimmed, c.look.dimmed) << c.f;
        EXPECT_EQ(got.z, c.look.z) << c.f;
    }
    // The test for the pick is strict: even 0.02 of a slot off the pointer doesn't count, though
    // the reel has landed.
    EXPECT_FALSE(reelSlotLook(0.02, s, true, 1).pick) << "only the slot on the pointer";

    // The pop needs both a landed reel and some progress; full progress without a landing gives
    // nothing.
    EXPECT_EQ(reelPop(1, false), 0);
    EXPECT_EQ(reelPop(0, true), 0);
    EXPECT_DOUBLE_EQ(reelPop(0.625, true), 1);
    EXPECT_DOUBLE_EQ(reelPop(0.9, true), 1) << "and stays";
    EXPECT_LT(reelPop(0.3, true), 1);

    EXPECT_EQ(reelBlur(0.7), 0) << "sigma 0.385: too little to blur";
    // The blur is 0.55 of the speed, with small values dropped to 0 and large ones capped: 2 gives
    // 1.1, while 60 would give 33 and is held at 10.
    EXPECT_DOUBLE_EQ(reelBlur(2), 1.1);
    EXPECT_EQ(reelBlur(60), 10);
    EXPECT_EQ(reelPointerSwing(12, 30), 0) << "at rest on a poster";
    // Halfway between two posters the swing is largest at the higher value, and a slow 1 still
    // gives half of it.
    EXPECT_DOUBLE_EQ(reelPointerSwing(12.5, 30), -0.45);
    EXPECT_DOUBLE_EQ(reelPointerSwing(12.5, 1), -0.225);
}

TEST(TonightReel, ConfettiFliesOutFallsAndFades)
{
    ReelParticle p;
    // Aimed straight up, so x must stay at 0 and y shows the flight and the fall alone.
    p.angle = -M_PI / 2;
    p.speed = 1;
    p.spin = 4;
    p.delay = 0.1;
    const double h = 400;
    EXPECT_FALSE(reelParticlePlace(p, 0.05, h).shown) << "before its delay";
    EXPECT_FALSE(reelParticlePlace(p, 1, h).shown) << "the burst is over";
    // The piece starts at 0.1 and has 0.9 left, so 0.55 is (0.55 - 0.1) / 0.9 = 0.5 of its own
    // time.
    const auto mid = reelParticlePlace(p, 0.55, h);
    ASSERT_TRUE(mid.shown);
    EXPECT_NEAR(mid.x, 0, 1e-9);
    // Half way through its own time: 7/8 of the way up, a quarter of the fall.
    EXPECT_NEAR(mid.y, -1.25 * h * 0.875 + 0.9 * h * 0.25, 1e-9);
    EXPECT_EQ(mid.alpha, 1);
    EXPECT_NEAR(mid.turn, 2, 1e-9);
    // The time is again the piece's own: 0.85 of the 0.9 left after the delay. Opacity is full at
    // half way and down to one half here.
    EXPECT_NEAR(reelParticlePlace(p, 0.1 + 0.9 * 0.85, h).alpha, 0.5, 1e-9);
}

// Each piece is a fan from its centre with a fading rim: a fan folds over
// itself (and draws outside the shape) unless every point of the outline is
// in sight of the centre, and a rim whose normals point inward eats the
// piece instead of smoothing its edge.
TEST(TonightReel, ConfettiOutlinesFillFromTheirCentre)
{
    for (const bool isHeart : {true, false}) {
        // The smallest size, one in the middle and the upper limit, since an outline could hold at
        // one size and fold at another.
        for (const double size : {5.0, 8.5, 12.0}) {
            ReelParticle p;
            p.size = size;
            p.heart = isHeart;
            const ConfettiOutline outline = confettiOutline(p);
            const size_t n = outline.points.size();
            ASSERT_GE(n, 8u) << isHeart << size;
            // Checked before the loop, which reads points and normals by the same index.
            ASSERT_EQ(outline.normals.size(), n);
            QPolygonF shape;
            for (const QPointF& at : outline.points)
                shape << at;
            const QRectF box = shape.boundingRect();
            if (isHeart) {
                // The shape is measured around its own centre, so for a heart the bottom edge is
                // checked and not the height. At size 5 it lies at 2.925, give or take 0.25.
                EXPECT_NEAR(box.bottom(), 0.9 * 0.65 * size, 0.05 * size);
            } else {
                EXPECT_NEAR(box.width(), size, 0.05 * size);
                EXPECT_NEAR(box.height(), 0.45 * size, 0.05 * size);
            }
            for (size_t i = 0; i < n; ++i) {
                const QPointF a = outline.points[i];
                // The remainder joins the last point to the first, so the closing triangle is
                // checked as well.
                const QPointF b = outline.points[(i + 1) % n];
                // The cross product is twice the signed area of the triangle from the centre to a
                // and b. If it is positive all the way round, the outline circles the centre in
                // one direction and no triangle folds back.
                EXPECT_GT(a.x() * b.y() - b.x() * a.y(), 0) << "fan triangle " << i;
                const QPointF normal = outline.normals[i];
                EXPECT_NEAR(std::hypot(normal.x(), normal.y()), 1, 1e-9);
                // Half a pixel out along its normal is off the shape.
                EXPECT_FALSE(shape.containsPoint(a + normal * 0.5, Qt::OddEvenFill)) << i;
            }
        }
    }
}

TEST(TonightReel, ConfettiMeshPlacesFadesAndClearsThePieces)
{
    SeededRandom random(reelConfettiSeed(1, 20));
    const std::vector<ReelParticle> burst = reelBurst(random);
    // Outlines are worked out once for each piece and share its index with the burst; the mesh
    // needs the two lists to match.
    std::vector<ConfettiOutline> outlines;
    for (const ReelParticle& p : burst)
        outlines.push_back(confettiOutline(p));
    const ConfettiColours colours = confettiColours(QColor(0xFF, 0x5A, 0x36));
    const QPointF centre(720, 280);
    const double h = 440;
    // Lives outside the loop on purpose: the same mesh is filled again for each moment, so
    // vertices left over from the one before would upset the counts below.
    ConfettiMesh mesh;
    // Includes both ends, where nothing may be drawn, and 0.05, when some pieces can still be
    // waiting for their delay.
    for (const double t : {0.0, 0.05, 0.5, 0.95, 1.0}) {
        buildConfettiMesh(mesh, burst, outlines, t, h, centre, colours, 1.0);
        int shown = 0;
        // Where the next shown piece should begin. Skipped pieces take no vertices, so it moves on
        // for drawn ones alone and has to match the builder's order.
        size_t vertex = 0;
        for (size_t k = 0; k < burst.size(); ++k) {
            const ReelParticlePlace at = reelParticlePlace(burst[k], t, h);
            if (!at.shown || at.alpha <= 0)
                continue;
            ++shown;
            // The piece's centre first, in its colour, premultiplied.
            ASSERT_LT(vertex, mesh.vertices.size());
            const auto& middle = mesh.vertices[vertex];
            EXPECT_NEAR(middle.x, centre.x() + at.x, 1e-3) << t << " " << k;
            EXPECT_NEAR(middle.y, centre.y() + at.y, 1e-3) << t << " " << k;
            const QColor c = colours[size_t(burst[k].colour)];
            EXPECT_NEAR(middle.a, 255 * at.alpha, 1) << t << " " << k;
            // Premultiplied means the colour is scaled by the opacity too: a red of 200 at 0.5 is
            // stored as 100. The tolerance of 1 allows for rounding to whole bytes.
            EXPECT_NEAR(middle.r, c.red() * at.alpha, 1) << t << " " << k;
            // The outer rim fades to nothing.
            const size_t n = outlines[k].points.size();
            // Each piece is laid out as its centre, n inner points and n outer ones, so the first
            // outer point is at 1 + n and the next piece starts 1 + 2n further on.
            EXPECT_EQ(mesh.vertices[vertex + 1 + n].a, 0);
            vertex += 1 + 2 * n;
        }
        EXPECT_EQ(mesh.pieces, shown) << t;
        // The expected offset has now passed every shown piece, so equality rules out extra
        // vertices at the end.
        EXPECT_EQ(mesh.vertices.size(), vertex) << t;
        // An index past the end would make the renderer read outside the vertex list. The indices
        // are 16 bits wide, so a mesh can address 65536 vertices at most.
        for (const quint16 i : mesh.indices)
            ASSERT_LT(i, mesh.vertices.size());
        if (t <= 0 || t >= 1)
            EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty())
                << "nothing outside the flourish";
        else
            EXPECT_GT(shown, 0) << t;
    }
}

} // namespace
} // namespace ombla
