// Group control votes and a switch request between two app-side clients of
// one test server (their own registries, sign-ins, live channels and clock
// estimates), the server's clock 37 s ahead: in a session whose host lets
// the group vote, the guest's pause opens a vote both see with its line,
// the host's yes passes it and the session pauses for everyone; a no fails
// the next; an unanswered one goes at its expiry. A switch the other
// accepts moves the session to the other title's lobby on both.
#include "media_support.h"
#include "services/together/group_control.h"
#include "services/together/session_requests.h"
#include "support/qt_print.h"
#include "support/together_pair.h"
#include "ui/session/session_views.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

struct VotePair
{
    TestServer server;
    QString id;
    std::unique_ptr<TogetherClient> olive, sam;
    std::function<bool()> savedForeground = TogetherController::isForeground;

    explicit VotePair(const char* control)
    {
        TogetherController::isForeground = []() { return true; };
        server.control("POST", QStringLiteral("clock"), Json{{"skew_ms", 37000}});
        olive = std::make_unique<TogetherClient>(server, QStringLiteral("olive"), 0, 0, QString());
        sam = std::make_unique<TogetherClient>(server, QStringLiteral("sam"), 0, 0, QString());
        const Json s = server.control(
            "POST", QStringLiteral("together/session"),
            Json{{"host", "olive"},
                 {"control", control},
                 {"participants",
                  Json::array({Json{{"user", "sam"}, {"state", "joined"}, {"ready", true}}})},
                 {"status", "playing"},
                 {"position_s", 0.0}});
        id = QString::fromStdString(s.at("id").get<std::string>());
    }
    ~VotePair()
    {
        sam.reset();
        olive.reset();
        TogetherController::isForeground = savedForeground;
    }
    bool open()
    {
        if (!olive->open() || !sam->open())
            return false;
        for (TogetherClient* c : {olive.get(), sam.get()})
            c->registry().holder(sessionRequestsProvider);
        return pollUntil([&] { return inSession(*olive) && inSession(*sam); }, 10000);
    }
    bool inSession(TogetherClient& c) const
    {
        return c.state().session && c.state().session->id == id;
    }
    static const std::optional<models::ControlVote>& vote(TogetherClient& c)
    {
        return c.group().state().vote;
    }
    static bool voteIs(TogetherClient& c, const char* status)
    {
        const auto& v = vote(c);
        return v && v->status.value_or(QString()) == QLatin1String(status);
    }
    Json truth() { return server.control("GET", QStringLiteral("together/") + id); }
};

TEST(TogetherVotePair, GuestsCommandsGoToTheGroupPassFailAndExpire)
{
    VotePair p("vote");
    ASSERT_TRUE(p.open());
    TogetherClient& olive = *p.olive;
    TogetherClient& sam = *p.sam;

    // Sam's pause opens a vote: both see it, only olive may answer.
    detach(sam.together().control(QStringLiteral("pause"), 2.0), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&] { return VotePair::vote(olive) && VotePair::vote(sam); }, 10000));
    const models::ControlVote opened = *VotePair::vote(olive);
    EXPECT_EQ(opened.needed, 2);
    EXPECT_EQ(opened.yes, (QList<qint64>{*sam.me()}));
    EXPECT_EQ(voteLine(opened, olive.me()), "Sam wants to pause · 1/2 ✓");
    EXPECT_EQ(voteSuffix(opened, olive.me()), " · Vote:");
    EXPECT_EQ(voteLine(*VotePair::vote(sam), sam.me()), "You want to pause · 1/2 ✓");
    EXPECT_FALSE(voteCanAnswer(*VotePair::vote(sam), sam.me()));
    EXPECT_TRUE(p.truth().at("playing").get<bool>()) << "nothing happens before the group agrees";

    // Olive's yes counts at once on her screen and passes the vote for both.
    detach(olive.group().answer(true), QStringLiteral("test"));
    EXPECT_EQ(voteSuffix(*VotePair::vote(olive), olive.me()), " · passed ✓");
    ASSERT_TRUE(pollUntil([&] { return VotePair::voteIs(sam, "passed"); }, 10000));
    EXPECT_EQ(voteSuffix(*VotePair::vote(sam), sam.me()), " · passed ✓");
    ASSERT_TRUE(pollUntil(
        [&] {
            for (TogetherClient* c : {&olive, &sam}) {
                const auto& s = c->state().session;
                if (!s || s->playing || !s->lastAction || s->lastAction->action != u"pause")
                    return false;
            }
            return true;
        },
        10000));
    EXPECT_EQ(olive.state().session->lastAction->user.id, *sam.me()) << "carried out for sam";
    // The closed vote leaves both screens.
    ASSERT_TRUE(pollUntil([&] { return !VotePair::vote(olive) && !VotePair::vote(sam); }, 10000));

    // Olive's no fails the next one; the session stays paused.
    detach(sam.together().control(QStringLiteral("play"), 2.0), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&] { return VotePair::vote(olive).has_value(); }, 10000));
    detach(olive.group().answer(false), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&] { return VotePair::voteIs(sam, "failed"); }, 10000));
    EXPECT_EQ(voteSuffix(*VotePair::vote(sam), sam.me()), " · not this time");
    EXPECT_FALSE(p.truth().at("playing").get<bool>());
    ASSERT_TRUE(pollUntil([&] { return !VotePair::vote(olive) && !VotePair::vote(sam); }, 10000));

    // Unanswered, a vote goes at its expiry by each client's clock, and the
    // server closes it the same.
    p.server.control("POST", QStringLiteral("together/timing"), Json{{"vote_ms", 2000}});
    detach(sam.together().control(QStringLiteral("seek"), 5.0), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&] { return VotePair::vote(olive).has_value(); }, 10000));
    const QString seekId = VotePair::vote(olive)->id;
    const qint64 expires = VotePair::vote(olive)->expiresMs;
    qint64 goneAt = 0;
    ASSERT_TRUE(pollUntil(
        [&] {
            const auto& v = VotePair::vote(olive);
            if (v && v->id == seekId && !v->closed())
                return false;
            goneAt = olive.clock->serverNow();
            return true;
        },
        15000));
    EXPECT_GE(goneAt, expires);
    ASSERT_TRUE(pollUntil(
        [&] {
            const Json truth = p.truth();
            for (const Json& v : truth.at("votes"))
                if (v.at("action") == "seek")
                    return v.at("status") == "expired";
            return false;
        },
        10000));
    EXPECT_EQ(p.truth().at("position_s").get<double>(), 2.0) << "an expired seek is not carried out";
}

TEST(TogetherVotePair, SwitchTheOtherAcceptsMovesTheSessionToTheOtherTitle)
{
    VotePair p("everyone");
    ASSERT_TRUE(p.open());
    TogetherClient& olive = *p.olive;
    TogetherClient& sam = *p.sam;
    detach(olive.registry().holder(sessionRequestsProvider).proposeSwitch(2), QStringLiteral("test"));
    auto& samRequests = sam.registry().holder(sessionRequestsProvider);
    ASSERT_TRUE(pollUntil([&] { return samRequests.state().incoming.has_value(); }, 10000));
    const models::SessionRequest asked = *samRequests.state().incoming;
    EXPECT_EQ(requestText(asked), "Olive wants to switch to Beta Film");
    // Olive's own request stays hers (the server's answer to her may come
    // after sam already has it).
    EXPECT_TRUE(pollUntil(
        [&] { return olive.registry().holder(sessionRequestsProvider).state().mine.has_value(); },
        10000));

    detach(samRequests.answer(true), QStringLiteral("test"));
    EXPECT_FALSE(samRequests.state().incoming.has_value());
    ASSERT_TRUE(pollUntil(
        [&] {
            for (TogetherClient* c : {&olive, &sam}) {
                const auto& s = c->state().session;
                if (!s || s->id != p.id || s->titleId != 2)
                    return false;
            }
            return true;
        },
        10000));
    for (TogetherClient* c : {&olive, &sam}) {
        const models::TogetherSession& s = *c->state().session;
        EXPECT_EQ(s.status, models::SessionStatus::lobby);
        EXPECT_FALSE(s.playing);
        ASSERT_TRUE(s.lastAction.has_value());
        EXPECT_EQ(s.lastAction->action, "switch");
    }
}

} // namespace
} // namespace ombla::test
