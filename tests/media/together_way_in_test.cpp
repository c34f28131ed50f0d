// The way into a session between two app-side clients of one test server,
// each with its own registry, sign-in, live channel and libmpv player:
// olive starts a session from a title page's action, sam's invitation
// arrives while his player plays another film alone, sam joins from the
// card; a reconnection re-reads the session; a movie date hands its
// session over.
#include "media_support.h"
#include "support/together_pair.h"
#include "ui/together/invite_views.h"
#include "ui/together/watch_together.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// What the card's view does when a join answered a session.
class LobbyOpener : public QObject
{
    Q_OBJECT
public:
    int opened = 0;
    Q_INVOKABLE void openLobby() { ++opened; }
};

struct WayIn
{
    TestServer server;
    TogetherClient olive{server, QStringLiteral("olive"), 0, 0, clip("together120.mkv")};
    TogetherClient sam{server, QStringLiteral("sam"), 0, 0, clip("together120.mkv")};
    std::function<bool()> savedForeground = TogetherController::isForeground;

    WayIn()
    {
        TogetherController::isForeground = []() { return true; };
    }
    ~WayIn() { TogetherController::isForeground = savedForeground; }
    bool open() { return olive.open() && sam.open(); }

    // The live events of one user dropped (true) or sent again (false).
    void drop(const char* who, bool on)
    {
        Json shape{{"username", who}};
        if (on)
            shape["drop"] = 1.0;
        server.control("POST", QStringLiteral("live/shape"), shape);
    }
    int streamsOpened(const char* token)
    {
        const Json live = server.control("GET", QStringLiteral("live"));
        return live.at("opened").value(token, 0);
    }
};

TEST(TogetherWayIn, InvitationOverThePlayerJoinAndStartOnce)
{
    WayIn w;
    ASSERT_TRUE(w.open());
    // Sam watches another film alone.
    detach(w.sam.player->play(), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&]() { return w.sam.player->state().playing; }, 5000));

    // Olive's title page action, with the people picked.
    WatchTogetherFlow flow;
    flow.setRegistry(&w.olive.registry());
    flow.setProperty("detail", QVariant::fromValue(models::TitleDetail::fromJson(
                                   Json{{"id", 1}, {"name", "Alpha Film"}, {"kind", "movie"}})));
    QSignalSpy lobby(&flow, &WatchTogetherFlow::lobbyWanted);
    TogetherAudience audience;
    audience.userIds = {*w.sam.me()};
    flow.start(QVariant::fromValue(audience));
    EXPECT_TRUE(flow.busy());
    ASSERT_TRUE(pollUntil([&]() { return lobby.count() == 1; }, 5000));
    EXPECT_FALSE(flow.busy());
    ASSERT_TRUE(w.olive.state().session.has_value());
    const QString id = w.olive.state().session->id;

    ASSERT_TRUE(pollUntil([&]() { return w.sam.state().invite.has_value(); }, 5000));
    EXPECT_EQ(w.sam.state().invite->id, id);
    EXPECT_TRUE(w.sam.player->state().playing) << "the invitation does not stop the film";
    EXPECT_EQ(w.sam.syncOpens, 0);

    LobbyOpener opener;
    InviteJoin join;
    join.setRegistry(&w.sam.registry());
    join.setHost(&opener);
    join.join(id);
    join.join(id);
    ASSERT_TRUE(pollUntil([&]() { return opener.opened > 0; }, 5000));
    EXPECT_EQ(int(w.server.requests(QStringLiteral("/api/together/") + id + "/join").size()), 1);
    EXPECT_FALSE(w.sam.state().invite.has_value());
    ASSERT_TRUE(w.sam.state().session.has_value());
    ASSERT_TRUE(pollUntil(
        [&]() {
            const auto& s = w.olive.state().session;
            const auto p = s ? s->participant(*w.sam.me()) : std::nullopt;
            return p && p->state == models::ParticipantState::joined;
        },
        5000));

    // Both ready: the server starts the session, and each player takes it
    // over once.
    detach(w.olive.together().setReady(true, true), QStringLiteral("test"));
    detach(w.sam.together().setReady(true, true), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil(
        [&]() {
            for (TogetherClient* c : {&w.olive, &w.sam})
                if (!c->state().session ||
                    c->state().session->status != models::SessionStatus::playing)
                    return false;
            return true;
        },
        5000));
    const int oliveOpens = w.olive.syncOpens;
    const int samOpens = w.sam.syncOpens;
    ASSERT_TRUE(pollUntil([&]() { return w.sam.sync && w.sam.sync->countdownTo(); }, 5000));
    EXPECT_EQ(oliveOpens, 1);
    EXPECT_EQ(samOpens, 1);
    EXPECT_EQ(opener.opened, 1);
}

TEST(TogetherWayIn, AReconnectionRereadsTheSession)
{
    WayIn w;
    ASSERT_TRUE(w.open());
    const Json made = w.server.control(
        "POST", QStringLiteral("together/session"),
        Json{{"host", "olive"}, {"participants", Json::array({Json{{"user", "sam"}}})}});
    const QString id = QString::fromStdString(made.at("id").get<std::string>());
    ASSERT_TRUE(pollUntil([&]() { return w.sam.state().session.has_value(); }, 5000));

    // Olive gets ready while sam hears nothing; sam's stream then closes
    // and opens again, and its hello brings the change.
    w.drop("sam", true);
    detach(w.olive.together().setReady(true, true), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil(
        [&]() {
            const auto p = w.olive.state().session
                               ? w.olive.state().session->participant(*w.olive.me())
                               : std::nullopt;
            return p && p->ready;
        },
        5000));
    const auto oliveInSam = [&]() {
        return w.sam.state().session ? w.sam.state().session->participant(*w.olive.me())
                                     : std::nullopt;
    };
    ASSERT_TRUE(oliveInSam());
    EXPECT_FALSE(oliveInSam()->ready);
    w.drop("sam", false);
    const int before = w.streamsOpened("tok-sam");
    w.server.control("POST", QStringLiteral("live/close"), Json{{"username", "sam"}});
    ASSERT_TRUE(pollUntil([&]() { return oliveInSam() && oliveInSam()->ready; }, 15000));
    EXPECT_GT(w.streamsOpened("tok-sam"), before);

    // An invitation to another session is waiting; the first session ends
    // while sam hears nothing: the re-read after the reconnection ends it
    // for sam too and keeps the invitation.
    w.server.control(
        "POST", QStringLiteral("together/session"),
        Json{{"host", "olive"},
             {"title_id", 2},
             {"participants", Json::array({Json{{"user", "sam"}, {"state", "invited"}}})}});
    ASSERT_TRUE(pollUntil([&]() { return w.sam.state().invite.has_value(); }, 5000));
    const QString invite = w.sam.state().invite->id;
    w.drop("sam", true);
    QCoro::waitFor(w.olive.api()->togetherLeave(id));
    QCoro::waitFor(w.sam.api()->togetherLeave(id));
    ASSERT_EQ(w.server.control("GET", QStringLiteral("together/") + id).at("status"), "ended");
    w.drop("sam", false);
    w.server.control("POST", QStringLiteral("live/close"), Json{{"username", "sam"}});
    ASSERT_TRUE(pollUntil([&]() { return !w.sam.state().session.has_value(); }, 15000));
    EXPECT_EQ(w.sam.state().notice, QStringLiteral("Session ended"));
    ASSERT_TRUE(w.sam.state().invite.has_value());
    EXPECT_EQ(w.sam.state().invite->id, invite);
}

TEST(TogetherWayIn, AStartedDateJoinsTheGuestOnce)
{
    WayIn w;
    ASSERT_TRUE(w.open());
    const Json date = w.server.control("POST", QStringLiteral("together/date_start"),
                                       Json{{"host", "olive"}, {"guests", {"sam"}}, {"title", 1}});
    const QString id = QString::fromStdString(date.at("id").get<std::string>());
    ASSERT_TRUE(pollUntil([&]() { return w.sam.state().dateStartedSeq > 0; }, 5000));
    EXPECT_EQ(w.sam.state().dateStartedSeq, 1);
    ASSERT_TRUE(w.sam.state().session.has_value());
    EXPECT_EQ(w.sam.state().session->id, id);
    EXPECT_EQ(int(w.server.requests(QStringLiteral("/api/together/") + id + "/join").size()), 1);
    // A date event whose session is no object changes nothing; one for
    // the session sam has joined counts again, without a second join.
    w.server.control("POST", QStringLiteral("live"),
                     Json{{"username", "sam"},
                          {"event", "date_started"},
                          {"data", {{"session", id.toStdString()}}}});
    Json now = w.server.control("GET", QStringLiteral("together/") + id);
    w.server.control(
        "POST", QStringLiteral("live"),
        Json{{"username", "sam"}, {"event", "date_started"}, {"data", {{"session", now}}}});
    ASSERT_TRUE(pollUntil([&]() { return w.sam.state().dateStartedSeq == 2; }, 5000))
        << "a joined guest is counted again without a join";
    EXPECT_EQ(int(w.server.requests(QStringLiteral("/api/together/") + id + "/join").size()), 1);
}

} // namespace
} // namespace ombla::test

#include "together_way_in_test.moc"
