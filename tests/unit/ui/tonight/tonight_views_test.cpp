// The mood grid's picks (server picks ready for everyone, the titles
// downloaded here while the server cannot answer) and the pick card's
// status line.

#include "api/models/fun_models.h"
#include "ui/tonight/tonight_views.h"

#include <QHash>

#include <gtest/gtest.h>

#include <stdexcept>

namespace ombla {
namespace {

using models::Mood;
using models::TitleCard;
using models::TonightPick;

// Tables of cases drive the function that fills the mood grid, once with a loaded Tonight and once
// with a failed one, then the status line of a single pick. The loaded path filters the server's
// picks by who is ready; the failed path builds picks from local title ids and a card lookup. The
// user is person 1 throughout, so an id list without 1 means the user is not ready. Picks are
// compared by title id and in order.
constexpr qint64 kMoodMe = 1;

TonightPick moodPick(qint64 id, QList<qint64> readyFor, bool fits = true)
{
    TonightPick p;
    p.title.id = id;
    p.title.name = QStringLiteral("T%1").arg(id);
    p.readyFor = std::move(readyFor);
    p.fits = fits;
    return p;
}

QList<qint64> moodIds(const QList<TonightPick>& picks)
{
    QList<qint64> out;
    for (const auto& p : picks)
        out.append(p.title.id);
    return out;
}

TEST(MoodGrid, ServerPicksReadyForEveryoneWithoutThePlayingTitle)
{
    models::Tonight t;
    // Title 12 lacks the user and title 14 has nobody but the user, so these two separate "enough
    // people" from "the right people".
    t.picks = {moodPick(10, {1, 2, 3}), moodPick(11, {1, 2}), moodPick(12, {2, 3}),
               moodPick(13, {1, 2, 3}), moodPick(14, {1})};
    const auto loaded = reg::AsyncValue<models::Tonight>::data(t);
    struct Case
    {
        const char* what;
        QList<qint64> others;
        std::optional<qint64> playing;
        QList<qint64> ids;
    };
    // For others {2, 3}, a pick needs 1, 2 and 3, which leaves 10 and 13. With no others named, 11
    // joins them, as two people including the user are enough; 12 has two without the user, and 14
    // has one.
    const std::vector<Case> cases{
        {"ready for both others", {2, 3}, std::nullopt, {10, 13}},
        {"the playing title is left out", {2, 3}, 13, {10}},
        {"no people: two ready at least, the user among them", {}, std::nullopt, {10, 11, 13}},
        {"one other", {2}, 10, {11, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The local ids {10, 99} must not matter once server data is loaded: 99 is expected in no
        // row.
        EXPECT_EQ(moodIds(moodGridPicks(loaded, kMoodMe, c.others, c.playing, std::nullopt,
                                        {10, 99}, OfflineCardLookup{})),
                  c.ids);
    }
    // Loading is not failure: title 10 is here, yet the grid stays empty instead of falling back
    // to local titles.
    EXPECT_TRUE(moodGridPicks(reg::AsyncValue<models::Tonight>::loading(), kMoodMe, {}, {},
                              std::nullopt, {10}, OfflineCardLookup{})
                    .isEmpty());
}

TEST(MoodGrid, OfflineTheTitlesHereThatSuitTheMood)
{
    // 1: a long drama, 2: a short comedy, 3: known only from its file, 4:
    // playing, 5: no card at all.
    QHash<qint64, TitleCard> cards;
    const auto card = [&](qint64 id, QStringList genres, std::optional<qint64> runtime) {
        TitleCard c;
        c.id = id;
        c.name = QStringLiteral("T%1").arg(id);
        c.genres = std::move(genres);
        c.runtimeMin = runtime;
        cards.insert(id, c);
    };
    card(1, {QStringLiteral("Drama")}, 150);
    card(2, {QStringLiteral("Comedy")}, 85);
    FileSnapshot file;
    file.titleId = 3;
    file.titleName = QStringLiteral("From the file");
    cards.insert(3, cardFromFile(file));
    card(4, {QStringLiteral("Comedy")}, 90);
    const OfflineCardLookup lookup = [&cards](qint64 id) -> std::optional<TitleCard> {
        // QHash::value would return a default card for a missing id, so the check is what turns
        // title 5 into "no card".
        if (!cards.contains(id))
            return std::nullopt;
        return cards.value(id);
    };
    // The failed state, not an empty one, is what selects the local titles.
    const auto offline = reg::AsyncValue<models::Tonight>::failure(
        std::make_exception_ptr(std::runtime_error("offline")));
    const QList<qint64> here{1, 2, 3, 4, 5};
    struct Case
    {
        std::optional<Mood> mood;
        QList<qint64> ids;
    };
    // Title 4 is a 90 minute comedy but never appears, because it is playing. Title 3 shows up
    // only when no mood is set. The 150 minute drama answers epic and cry, the 85 minute comedy
    // short and laugh.
    const std::vector<Case> cases{
        {std::nullopt, {1, 2, 3}}, {Mood::epic, {1}}, {Mood::short_, {2}},
        {Mood::laugh, {2}},        {Mood::cry, {1}},  {Mood::scare, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mood ? models::wireName(*c.mood).toStdString() : "any");
        const auto picks = moodGridPicks(offline, kMoodMe, {2}, 4, c.mood, here, lookup);
        EXPECT_EQ(moodIds(picks), c.ids);
        for (const auto& p : picks) {
            // Person 2 was passed as the other viewer, yet a pick built offline names only the
            // user as ready.
            EXPECT_EQ(p.readyFor, QList<qint64>{kMoodMe});
            EXPECT_TRUE(p.fits);
            EXPECT_TRUE(p.reason.isEmpty());
        }
    }
}

TEST(MoodGrid, TheStatusLine)
{
    struct Case
    {
        TonightPick pick;
        QList<qint64> others;
        qint64 group;
        const char* text;
    };
    // Readiness is tested before bedtime: the first row does not fit but everyone is ready, so it
    // still says so. In the third, person 3 is missing and the bedtime text appears. In the fourth
    // the user is missing and the pick fits, so the line is empty. A group of 1 or 2 reads "both",
    // 3 reads "everyone".
    const std::vector<Case> cases{
        {moodPick(1, {1, 2}, false), {2}, 2, "Ready for both ✓"},
        {moodPick(1, {1, 2, 3}, true), {2, 3}, 3, "Ready for everyone ✓"},
        {moodPick(1, {1, 2}, false), {2, 3}, 3, "Runs past bedtime"},
        {moodPick(1, {2, 3}, true), {2, 3}, 3, ""},
        {moodPick(1, {1}, true), {}, 1, "Ready for both ✓"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pickStatusText(c.pick, kMoodMe, c.others, c.group), QString::fromUtf8(c.text));
}

} // namespace
} // namespace ombla
