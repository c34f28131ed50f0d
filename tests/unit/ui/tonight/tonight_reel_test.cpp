// The reel's rules: where spins land and how far they go, its curve, the
// seeded confetti, the who-wants-it line, the landed pick's action and the
// download's failure sentences.

#include "ui/tonight/tonight_reel.h"

#include <gtest/gtest.h>

#include <set>

namespace ombla {
namespace {

TEST(TonightReel, SpinsNeverLandTwiceRunningOnOneIndex)
{
    for (int n : {2, 3, 12}) {
        SeededRandom random(99);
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
    EXPECT_EQ(chooseReelTarget(1, 0, random), 0) << "one title lands on itself again";
}

TEST(TonightReel, LapsAndTravel)
{
    // One title: 28 slots every time.
    EXPECT_EQ(reelLaps(1), 28);
    EXPECT_EQ(planReelSpin(0, 1, 0).travel, 28);
    EXPECT_EQ(planReelSpin(28, 1, 0).travel, 28);
    // Twenty: two rounds and the way to the target, from wherever it stands.
    EXPECT_EQ(reelLaps(20), 2);
    for (double position : {0.0, 7.0, 19.4, 45.0, -3.0}) {
        for (int target = 0; target < 20; ++target) {
            const ReelSpin s = planReelSpin(position, 20, target);
            EXPECT_GE(s.travel, 40);
            EXPECT_LE(s.travel, 59);
            const qint64 landed = qint64(s.start + s.travel);
            EXPECT_EQ(((landed % 20) + 20) % 20, target) << position << " → " << target;
        }
    }
    EXPECT_EQ(reelLaps(3), 10);
}

TEST(TonightReel, TheCurveOvershootsAndEndsOnTheTarget)
{
    const double d = 57;
    EXPECT_DOUBLE_EQ(tonightReel(0.8, d) / d, 0.992);
    EXPECT_EQ(tonightReel(1.0, d), d) << "exactly the target";
    EXPECT_EQ(tonightReel(0.0, d), 0);
    double most = 0;
    for (int i = 801; i < 1000; ++i)
        most = std::max(most, tonightReel(i / 1000.0, d) - d * (1 - std::pow(1 - i / 1000.0, 3)));
    EXPECT_NEAR(most, 0.28, 0.001);
    EXPECT_DOUBLE_EQ(reelVelocity(46, 0.0), 0);
    EXPECT_DOUBLE_EQ(reelVelocity(46, 0.5), 46 * 3 * 0.25 / 4.6);
}

TEST(TonightReel, ConfettiIsSeededBySpinAndPool)
{
    EXPECT_EQ(reelConfettiSeed(3, 12), 23769u);
    SeededRandom a(reelConfettiSeed(3, 12));
    SeededRandom b(23769);
    const auto first = reelBurst(a);
    const auto again = reelBurst(b);
    ASSERT_EQ(first.size(), 110u);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].angle, again[i].angle);
        EXPECT_EQ(first[i].colour, again[i].colour);
        EXPECT_GE(first[i].angle, -M_PI / 2 - 0.75 * M_PI);
        EXPECT_LE(first[i].angle, -M_PI / 2 + 0.75 * M_PI);
        EXPECT_GE(first[i].size, 5);
        EXPECT_LT(first[i].size, 12);
        EXPECT_LT(first[i].delay, 0.12);
    }
    SeededRandom other(reelConfettiSeed(4, 12));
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
    const auto item = [](bool all, qint64 of, QList<models::User> users) {
        models::WatchlistItem w;
        w.all = all;
        w.of = of;
        w.users = std::move(users);
        return w;
    };
    const auto me = person(1, "Olive", "olive");
    const auto ada = person(2, "Ada", "ada");
    const auto sam = person(3, "", "sam");
    struct Case
    {
        models::WatchlistItem item;
        const char* line;
    };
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
    models::TitleCard show = film;
    show.kind = QStringLiteral("show");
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
    EXPECT_EQ(reelAction(film, {job(7, 70, DownloadStatus::canceled, 0)}).label,
              QStringLiteral("Download"));
    const ReelAction running = reelAction(film, {job(7, 70, DownloadStatus::downloading, 426)});
    EXPECT_EQ(running.label, QStringLiteral("Downloading 43%"));
    EXPECT_EQ(running.path, QStringLiteral("/downloads"));
    const ReelAction done = reelAction(film, {job(7, 70, DownloadStatus::downloading, 426),
                                              job(7, 71, DownloadStatus::completed, 1000)});
    EXPECT_EQ(done.label, QStringLiteral("Play"));
    EXPECT_EQ(done.path, QStringLiteral("/play/71"));
}

TEST(TonightReel, DownloadFailureSentences)
{
    const QString offline =
        QStringLiteral("You're offline. Connect to the internet to download this.");
    EXPECT_EQ(reelDownloadFailureText(true, std::nullopt), offline);
    EXPECT_EQ(reelDownloadFailureText(false, std::nullopt), offline);
    EXPECT_EQ(reelDownloadFailureText(false, 507),
              QStringLiteral("Couldn't start the download. Please try again."));
}

} // namespace
} // namespace ombla
