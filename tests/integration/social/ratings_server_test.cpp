// Sealed ratings against the test server and its live channel: what a
// save sends, the reveal it brings, the events of other titles, and an
// offline save.

#include "integration/social/social_kit.h"
#include "services/ratings_entry.h"

namespace ombla::test {
namespace {

struct RatingsWorld : SocialWorld
{
    RatingsWorld() : SocialWorld(true) {}
    auto view(qint64 id) { return registry.read(ratingsProvider(id)); }
    // Reading first makes sure the provider's node exists before it is looked up. Tests hold a
    // subscription from keep() so that the node also stays between calls.
    RatingsNotifier& holder(qint64 id)
    {
        registry.read(ratingsProvider(id));
        return registry.node(ratingsProvider(id))->holder();
    }
    // The caller must hold on to the returned subscription; dropping it ends the listening.
    reg::Subscription keep(qint64 id)
    {
        return registry.listen(ratingsProvider(id), [](const auto&, const auto&) {});
    }
    // Returns nullopt for a saved rating, or the sentence to show for a failed one.
    std::optional<QString> rate(qint64 id, const char* note, double stars)
    {
        return settle(holder(id).rate(QString::fromUtf8(note), stars));
    }
    // Takes the newest recorded save, so at least one must have been sent for this title.
    Json lastPut(qint64 id)
    {
        return sentAs("PUT", QStringLiteral("/api/titles/%1/rating").arg(id)).back()["json"];
    }
    std::size_t gets(qint64 id)
    {
        return sentAs("GET", QStringLiteral("/api/titles/%1/ratings").arg(id)).size();
    }
};

TEST(RatingsServer, StarsAreSentInHalvesAndABlankNoteIsLeftOut)
{
    RatingsWorld w;
    auto kept = w.keep(1);
    ASSERT_TRUE(w.until([&]() { return w.view(1).hasValue(); }));
    struct Case
    {
        double stars;
        const char* note;
        Json sent;
    };
    // Stars are rounded to the nearest half and kept within 0.5 to 5: 3.74 doubled is 7.48, which
    // rounds to 7 and gives 3.5, while 3.75 doubled is 7.5, which rounds to 8 and gives 4. Notes
    // are trimmed, and one that is then empty is not sent as a key.
    const Case cases[] = {
        {3.74, "   ", {{"stars", 3.5}}},
        {3.75, "", {{"stars", 4.0}}},
        {0, " Cosy ", {{"stars", 0.5}, {"note", "Cosy"}}},
        {7, "Best", {{"stars", 5.0}, {"note", "Best"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w.rate(1, c.note, c.stars), std::nullopt) << c.stars;
        EXPECT_EQ(w.lastPut(1), c.sent) << c.stars;
        ASSERT_TRUE(w.view(1).value->mine);
        // The view holds the rounded value, not the one passed in.
        EXPECT_DOUBLE_EQ(w.view(1).value->mine->stars, c.sent["stars"].get<double>());
    }
    EXPECT_TRUE(w.view(1).value->others.isEmpty()) << "a title rated alone";
}

TEST(RatingsServer, APeerStaysSealedUntilTheUserRatesThenTheRevealArrives)
{
    RatingsWorld w;
    ASSERT_TRUE(w.liveUp());
    auto kept = w.keep(2);
    ASSERT_TRUE(w.until([&]() { return w.view(2).hasValue(); }));
    {
        const models::RatingsView v = *w.view(2).value;
        EXPECT_FALSE(v.mine);
        EXPECT_FALSE(v.revealed);
        ASSERT_EQ(v.others.size(), 1);
        EXPECT_TRUE(v.others[0].rated);
        EXPECT_FALSE(v.others[0].rating) << "sealed";
    }
    // Events of another title ask nothing; this title's reveal refetches.
    const std::size_t before = w.gets(2);
    w.server.control("POST", QStringLiteral("live"),
                     {{"username", "olive"}, {"event", "rating"}, {"data", {{"title_id", 3}}}});
    w.server.control(
        "POST", QStringLiteral("live"),
        {{"username", "olive"}, {"event", "rating_reveal"}, {"data", {{"title_id", 2}}}});
    ASSERT_TRUE(w.until([&]() { return w.gets(2) == before + 1; }));
    // Waits 300 ms for a second fetch that must not come. Had the event for title 3 also caused
    // one, the count would pass before + 1.
    EXPECT_FALSE(w.until([&]() { return w.gets(2) > before + 1; }, 300));

    // Offline, the save fails in words and the view stays sealed.
    const QString base = w.kit.base;
    w.goOffline();
    EXPECT_EQ(w.rate(2, "Fun", 4), QStringLiteral("You're offline, so your rating wasn't saved."));
    EXPECT_FALSE(w.view(2).value->revealed);
    // Putting the address back brings the client online again, which the refused and the
    // successful save below both need.
    w.kit.base = base;

    // A refusal is worded as one.
    w.server.next(
        {{"path", "/api/titles/2/rating"}, {"status", 400}, {"body", {{"error", "bad_request"}}}});
    EXPECT_EQ(w.rate(2, "Fun", 4), QStringLiteral("Couldn't save your rating. Please try again."));

    // Saved: the answer is the revealed view at once.
    EXPECT_EQ(w.rate(2, "Fun", 4), std::nullopt);
    // Read right after the save with no waiting, so the other person's stars and note must come
    // with the save itself and not from a later fetch.
    const models::RatingsView v = *w.view(2).value;
    EXPECT_TRUE(v.revealed);
    ASSERT_TRUE(v.others[0].rating);
    EXPECT_DOUBLE_EQ(v.others[0].rating->stars, 4.5);
    EXPECT_EQ(v.others[0].rating->note, QStringLiteral("Loved the ending"));
}

} // namespace
} // namespace ombla::test
