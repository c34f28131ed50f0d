// Which trip pass the box link uses: away before the rest, the first of
// equals, and never one it could not use.

#include "core/scheduler.h"
#include "travel/box_link.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Checks which trip pass the box link picks from a list and how copyWith merges changes into a
// link. The passes go through the normal JSON reader, and a virtual clock fixes the present so
// that expiry dates give the same result on each run.
TripPassEntry tripPass(qint64 trip, const char* state, const char* pin = "pin",
                       const char* expires = nullptr)
{
    Json j{{"trip_id", trip}, {"state", state}, {"token", "t"}, {"box", Json{{"tls_spki", pin}}}};
    if (expires)
        j["expires_at"] = expires;
    return TripPassEntry::fromJson(j);
}

TEST(BoxLinkPass, ChoosesAwayFirstAndNeverAnUnusablePass)
{
    ScopedVirtualScheduler clock; // 2026-01-01
    struct Row
    {
        const char* name;
        std::vector<TripPassEntry> passes;
        std::optional<qint64> chosen;
    };
    // Against the clock's start, trip 7 expired an hour earlier and trip 9 has a day left. Trip 6
    // falls out by its empty pin and trip 8 by its state.
    const Row rows[] = {
        {"away beats planning", {tripPass(1, "planning"), tripPass(2, "away")}, 2},
        {"two away: the first received", {tripPass(3, "away"), tripPass(4, "away")}, 3},
        {"planning alone", {tripPass(5, "planning")}, 5},
        {"empty pin, expired, done: none",
         {tripPass(6, "away", ""), tripPass(7, "away", "pin", "2025-12-31T23:00:00Z"),
          tripPass(8, "done")},
         std::nullopt},
        {"an expiry still ahead counts", {tripPass(9, "away", "pin", "2026-01-02T00:00:00Z")}, 9},
        {"nothing", {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto pass = BoxLinkController::_pickPass(row.passes);
        EXPECT_EQ(pass ? std::optional(pass->tripId) : std::nullopt, row.chosen);
    }
}

TEST(BoxLinkPass, CopyWithClearsWinOverGivenValues)
{
    BoxLink link;
    link.token = QStringLiteral("old");
    link.error = QStringLiteral("refused");
    // Gives each field a new value and its clear flag together; the flag decides, so both end
    // empty.
    const BoxLink next = link.copyWith({.token = QStringLiteral("new"),
                                        .error = QStringLiteral("other"),
                                        .clearToken = true,
                                        .clearError = true});
    EXPECT_FALSE(next.token);
    EXPECT_FALSE(next.error);
    // A field that is not given keeps its old value, which is why emptying one needs a flag.
    EXPECT_EQ(link.copyWith({.reachable = true}).token, QStringLiteral("old"));
}

} // namespace
} // namespace ombla::test
