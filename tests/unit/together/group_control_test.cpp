// Control votes and host-only hints on the virtual clock.

#include "services/together/group_control.h"
#include "together_rig.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// A vote as the server sends it, started by Ana (id 2) in session "A", the session the tests join.
// Without a status the key is left out altogether, which is an open vote.
Json vote(const char* id, qint64 expiresMs, const char* status = nullptr)
{
    Json v{{"id", id},
           {"action", "pause"},
           {"needed", 2},
           {"expires_ms", expiresMs},
           {"by", Json{{"id", 2}, {"display_name", "Ana"}}},
           {"session_id", "A"}};
    if (status)
        v["status"] = status;
    return v;
}

// Returns a copy of the id, or nothing when no vote is shown, so a test can check both with one
// call.
std::optional<QString> shownId(TogetherRig& rig)
{
    const auto& v = rig.registry->holder(groupControlProvider).state().vote;
    return v ? std::optional<QString>(v->id) : std::nullopt;
}

TEST(GroupVotes, ShownUntilExpiryOrShortlyAfterClosing)
{
    struct Case
    {
        const char* name;
        qint64 expiresInMs; // from the server's now; INT64_MIN: expires_ms 0
        qint64 goneAfterMs;
    };
    // The rows cover a normal expiry, the cap of 60 s on a time too far ahead, and two times that
    // are already over when the vote arrives.
    const Case cases[] = {
        {"expires in 20 s", 20'000, 20'000},
        {"90 s ahead is cut to 60 s", 90'000, 60'000},
        {"expires_ms 0 goes at once", INT64_MIN, 0},
        {"already past goes at once", -5'000, 0},
    };
    for (const Case& c : cases) {
        TogetherRig rig;
        // Builds the provider before the session and the vote arrive, so that it is there to
        // receive them.
        rig.registry->read(groupControlProvider);
        rig.together().applySession(sessionOf(sessionJson("A", 1, "joined", "playing")));
        // INT64_MIN only marks the row that sends a plain 0; the others are offsets from the wall
        // clock, because expires_ms is a point in time and not a duration.
        const qint64 expires = c.expiresInMs == INT64_MIN ? 0 : rig.clock->wallMs() + c.expiresInMs;
        rig.live("vote", vote("v1", expires));
        if (c.goneAfterMs > 0) {
            EXPECT_EQ(shownId(rig), QStringLiteral("v1")) << c.name;
            // Stops 1 ms short and then takes the last one below, which pins the exact moment: the
            // 90 s vote is still there at 59,999 ms and gone at 60,000.
            rig.clock->advance(c.goneAfterMs - 1);
            EXPECT_EQ(shownId(rig), QStringLiteral("v1")) << c.name;
        }
        rig.clock->advance(1);
        EXPECT_FALSE(shownId(rig).has_value()) << c.name;
    }
}

TEST(GroupVotes, ClosedVotesOnlyCloseTheOneShown)
{
    TogetherRig rig;
    rig.registry->read(groupControlProvider);
    rig.together().applySession(sessionOf(sessionJson("A", 1, "joined", "playing")));
    const qint64 later = rig.clock->wallMs() + 30'000;
    rig.live("vote", vote("v1", later, "passed"));
    EXPECT_FALSE(shownId(rig).has_value()) << "a closed vote never appears on its own";
    rig.live("vote", vote("v1", later));
    // A closing message is matched by id, so the failed v2 leaves v1 on screen.
    rig.live("vote", vote("v2", later, "failed"));
    EXPECT_EQ(shownId(rig), QStringLiteral("v1"));
    // Closing does not remove the vote at once. It stays for 1,400 ms with its result and then
    // goes, although its own expiry is still far off.
    rig.live("vote", vote("v1", later, "failed"));
    EXPECT_TRUE(rig.registry->holder(groupControlProvider).state().vote->closed());
    rig.clock->advance(1399);
    EXPECT_EQ(shownId(rig), QStringLiteral("v1"));
    rig.clock->advance(1);
    EXPECT_FALSE(shownId(rig).has_value());
    // Other sessions' votes and votes without an id are not ours.
    Json other = vote("v3", later);
    other["session_id"] = "B";
    rig.live("vote", other);
    rig.live("vote", vote("", later));
    EXPECT_FALSE(shownId(rig).has_value());
}

TEST(GroupVotes, AnswerIsOptimisticAndKeepsANewerVote)
{
    TogetherRig rig;
    auto& g = rig.registry->holder(groupControlProvider);
    rig.registry->read(groupControlProvider);
    rig.together().applySession(sessionOf(sessionJson("A", 1, "joined", "playing")));
    const qint64 later = rig.clock->wallMs() + 30'000;
    rig.live("vote", vote("v1", later));
    Json counted = vote("v1", later);
    // The server's count includes a second yes, so the state shows whether it still holds the
    // local guess or already the reply.
    counted["yes"] = Json::array({kMe, 2});
    rig.api->queue("vote", TogetherAnswer{Json{{"vote", counted}}, nullptr, 300});
    detach(g.answer(true), QStringLiteral("test"));
    // The reply takes 300 ms, so this is the local answer alone; the full list comes with the
    // reply.
    EXPECT_EQ(g.state().vote->yes, (QList<qint64>{kMe}));
    rig.clock->advance(300);
    EXPECT_EQ(g.state().vote->yes, (QList<qint64>{kMe, 2}));
    // Answering twice does nothing.
    detach(g.answer(false), QStringLiteral("test"));
    EXPECT_EQ(rig.api->count("vote"), 1);

    // The reply queued here is about v1 and arrives after v5 has replaced v4. A late reply must
    // not bring an older vote back over the newer one.
    rig.live("vote", vote("v4", later));
    rig.api->queue("vote", TogetherAnswer{Json{{"vote", counted}}, nullptr, 300});
    detach(g.answer(true), QStringLiteral("test"));
    rig.live("vote", vote("v5", later));
    rig.clock->advance(300);
    EXPECT_EQ(shownId(rig), QStringLiteral("v5"));
}

TEST(GroupVotes, MyAnswerStaysUntilTheServerCountsIt)
{
    TogetherRig rig;
    auto& g = rig.registry->holder(groupControlProvider);
    rig.registry->read(groupControlProvider);
    rig.together().applySession(sessionOf(sessionJson("A", 1, "joined", "playing")));
    const qint64 later = rig.clock->wallMs() + 30'000;
    rig.live("vote", vote("v1", later));
    // Held back for 500 ms so that the live messages below arrive while my answer is still on its
    // way.
    rig.api->queue("vote", TogetherAnswer{nullptr, nullptr, 500});
    detach(g.answer(false), QStringLiteral("test"));
    // Someone else's yes arrives before the server has counted mine.
    Json other = vote("v1", later);
    // This copy names only user 2 and knows nothing of my no. Taking it as it is would drop my
    // answer, so the two are merged: yes from the server, no from me.
    other["yes"] = Json::array({2});
    rig.live("vote", other);
    EXPECT_EQ(g.state().vote->yes, (QList<qint64>{2}));
    EXPECT_EQ(g.state().vote->no, (QList<qint64>{kMe})) << "the buttons must not come back";
    // Once a copy lists me, it is taken as it stands.
    Json counted = other;
    // Now the copy contains my id, so nothing has to be added; adding it again would list me
    // twice.
    counted["no"] = Json::array({kMe});
    counted["yes"] = Json::array({2, 4});
    rig.live("vote", counted);
    EXPECT_EQ(g.state().vote->no, (QList<qint64>{kMe}));
    EXPECT_EQ(g.state().vote->yes, (QList<qint64>{2, 4}));
    // A vote I never answered is not given my answer.
    rig.live("vote", vote("v2", later));
    EXPECT_TRUE(g.state().vote->no.isEmpty());
    // Lets the delayed reply come in before the rig is destroyed.
    rig.clock->advance(500);
}

TEST(GroupHints, AskTheHost)
{
    TogetherRig rig;
    auto& g = rig.registry->holder(groupControlProvider);
    // With no session there is no name to show, so the text says "the host".
    g.hostOnly(QStringLiteral("play"));
    EXPECT_EQ(g.state().hint, QStringLiteral("Ask the host to press play"));
    rig.together().applySession(sessionOf(sessionJson("A", 1, "joined", "playing")));
    g.hostOnly(QStringLiteral("stall"));
    EXPECT_EQ(g.state().hint, QStringLiteral("Ask Ana to pause"));
    // The text is the same as before but the sequence still goes up, once per call: three calls,
    // 3. That is how a repeated hint can be told from an unchanged one.
    g.hostOnly(QStringLiteral("stall"));
    EXPECT_EQ(g.state().hintSeq, 3);
    Json unnamed = sessionJson("A", 2, "joined", "playing");
    // A host with an empty name becomes "Someone", not a gap in the sentence.
    unnamed["host"] = Json{{"id", 2}, {"display_name", ""}};
    rig.together().applySession(sessionOf(unnamed));
    g.hostOnly(QStringLiteral("next"));
    EXPECT_EQ(g.state().hint, QStringLiteral("Ask Someone to go to the next episode"));

    // "seek" is worded as "skip", and an action without a wording of its own, such as "dance", is
    // used as the verb itself.
    const std::pair<const char*, const char*> verbs[] = {
        {"pause", "pause"},   {"seek", "skip"},   {"rewind", "rewind"},
        {"switch", "switch"}, {"dance", "dance"},
    };
    for (const auto& [action, verb] : verbs)
        EXPECT_EQ(askHostLabel(QStringLiteral("Bo"), QString::fromLatin1(action)),
                  QStringLiteral("Ask Bo to ") + QString::fromLatin1(verb));
}

TEST(GroupHints, PartnerNames)
{
    auto user = [](const char* name) {
        models::UserRef u;
        u.displayName = QString::fromUtf8(name);
        return u;
    };
    // Three names at most, then a count. The nameless person takes one of the three places, so Di
    // is the one left over.
    EXPECT_EQ(partnerNames({user("Ana"), user(""), user("Cy"), user("Di")}),
              QStringLiteral("Ana, Someone, Cy & 1 more"));
    EXPECT_EQ(partnerNames({user("Ana")}), QStringLiteral("Ana"));
    EXPECT_EQ(partnerNames({}), QString());
}

} // namespace
} // namespace ombla::test
