// The request watch on the virtual clock: the list polled every two
// minutes, its changes shown once as desktop notifications, one heartbeat
// for the ready requests that download by themselves, and each account's
// notice state kept apart.

#include "services/requests_service.h"

#include "account/auth_controller.h"
#include "core/json_file.h"
#include "services/requests_entry.h"
#include "services/telemetry_service_entry.h"
#include "state/notifications_entry.h"
#include "state/paths_entries.h"
#include "unit/telemetry/telemetry_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using models::MediaRequest;
using models::RequestStatus;

// The starting session is always tok-a. Replacing the state through become() is how a test signs
// out or changes user, and since the requests override below watches the token, each change of
// token also asks for a new list.
class TokenAuth final : public AuthController
{
public:
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = QStringLiteral("tok-a");
        return s;
    }
    // Builds a fresh state instead of editing the old one, so fields other than the token fall
    // back to their defaults. An empty optional means signed out.
    void become(std::optional<QString> token)
    {
        AuthState s;
        s.token = std::move(token);
        setState(s);
    }
};

// The server's lists per token; every fetch takes 50 ms.
struct Lists
{
    std::map<QString, QList<MediaRequest>> byToken;
    // Goes up when a fetch's wait is over, so a fetch still in flight is not counted yet.
    int fetches = 0;
    bool fail = false;
};

// The token is taken by value because the coroutine outlives the call that started it. The Lists
// object is only pointed to and must stay alive until the wait has ended.
QCoro::Task<QList<MediaRequest>> fetchFor(Lists* lists, QString token)
{
    auto wait = sleep(50);
    co_await std::move(wait);
    // Counted before the failure check, so failed fetches count too. Both fail and the list are
    // read after the wait: a test that changes them within the 50 ms changes the answer.
    ++lists->fetches;
    if (lists->fail)
        throw ApiException(std::nullopt, QStringLiteral("network"), QStringLiteral("offline"));
    // The lookup adds an empty list for an unknown token, so the empty token used when signed out
    // gives no requests rather than an error.
    QList<MediaRequest> copy = lists->byToken[token];
    co_return copy;
}

// Tests that expect several notices pass different names, because the notice title is built from
// the name.
MediaRequest req(qint64 id, RequestStatus status, bool autoDownload = true,
                 const char* name = "Dune")
{
    MediaRequest r;
    r.id = id;
    r.name = QString::fromUtf8(name);
    r.status = status;
    r.autoDownload = autoDownload;
    return r;
}

// Holds the service under test in a registry whose overrides point back into this object, so a
// Watch must stay where it was built.
struct Watch : TelemetryFixture
{
    Lists lists;
    std::unique_ptr<reg::Registry> registry;

    Watch()
    {
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                                []() { return std::make_unique<TokenAuth>(); })),
            reg::overrideWith(
                requestsProvider,
                std::function<QCoro::Task<QList<MediaRequest>>(reg::Ref)>([this](reg::Ref ref) {
                    // Selects just the token. When signed out the fetch still runs, with an empty
                    // string as the key.
                    const auto token =
                        ref.watch(authProvider, [](const AuthState& s) { return s.token; });
                    return fetchFor(&lists, token.value_or(QString()));
                })),
            reg::overrideValue(notificationsProvider,
                               std::shared_ptr<AppNotifications>(std::make_shared<Notices>(this))),
            reg::overrideValue(telemetryProvider, std::make_shared<TelemetryService>(deps())),
        });
    }
    // Drops the registry first, while the lists, the clock and the notices its overrides refer to
    // still exist.
    ~Watch() { registry.reset(); }

    RequestsService& service() { return *registry->read(requestsServiceProvider); }
    // The cast holds because the override of authProvider creates nothing but TokenAuth.
    TokenAuth& auth() { return static_cast<TokenAuth&>(registry->holder(authProvider)); }
    int badge() { return registry->read(requestsBadgeProvider); }
    // Moves the clock by exactly the time one fetch takes and then runs what is due, so a fetch
    // already started delivers its list. It does not start one itself.
    void fetch()
    {
        clock->advance(50);
        clock->runDue();
    }
    QString seenFile(const char* account = nullptr)
    {
        return AppPaths(dir.path())
            .forAccount(account ? std::optional<QString>(QString::fromLatin1(account))
                                : std::nullopt)
            .requestsSeenFile();
    }
    // The account key changes before the token, so the list fetched for the new token arrives with
    // its own account already active. A null account stands for the primary one. runDue() starts
    // the new fetch and fetch() completes it.
    void switchTo(const char* account, const char* token)
    {
        registry->holder(activeAccountKeyProvider)
            .set(account ? std::optional<QString>(QString::fromLatin1(account)) : std::nullopt);
        auth().become(QString::fromLatin1(token));
        clock->runDue();
        fetch();
    }
};

TEST(RequestsService, BaselineThenOneNoticeOnceWithOneHeartbeat)
{
    Watch w;
    w.lists.byToken[QStringLiteral("tok-a")] = {req(1, RequestStatus::available),
                                                req(2, RequestStatus::downloading),
                                                req(3, RequestStatus::downloading, true, "Alien"),
                                                req(4, RequestStatus::approved, false, "Heat")};
    w.service().start();
    w.service().start();
    w.fetch();
    EXPECT_EQ(w.lists.fetches, 1) << "a second start adds no second watch";
    EXPECT_TRUE(w.notices.empty()) << "the first list is a silent baseline";
    // The baseline is on disk as soon as the first list is in, although nothing was shown.
    const auto file = JsonFile::readSync(w.seenFile());
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)["initialized"], true);

    // Two ready requests that download by themselves, one that does not.
    w.lists.byToken[QStringLiteral("tok-a")] = {req(1, RequestStatus::available),
                                                req(2, RequestStatus::available),
                                                req(3, RequestStatus::available, true, "Alien"),
                                                req(4, RequestStatus::available, false, "Heat")};
    // The first fetch used 50 ms, so this lands on the first poll: 50 + 119,950 = 120,000 ms. The
    // fetch() after it brings the answer in at 120,050.
    w.clock->advance(RequestsService::kPollMs - 50);
    w.fetch();
    EXPECT_EQ(w.lists.fetches, 2);
    using Shown = std::vector<std::pair<QString, QString>>;
    // Request 1 was already available in the baseline and stays silent. The others appear in list
    // order, and autoDownload picks the second text.
    EXPECT_EQ(w.notices, (Shown{{"Dune is ready 🍿", "Downloading to this computer now."},
                                {"Alien is ready 🍿", "Downloading to this computer now."},
                                {"Heat is ready 🍿", "Open Ombla to watch it."}}));
    w.clock->runDue();
    EXPECT_EQ(w.api->heartbeats.size(), 1u) << "one heartbeat for any number of notices";
    // Requests 2, 3 and 4 became ready and are unseen; request 1 belongs to the baseline and does
    // not count.
    EXPECT_EQ(w.badge(), 3);

    // Later polls with the same statuses repeat nothing.
    w.clock->advance(2 * RequestsService::kPollMs + 100);
    // From 120,050 the clock went on to 360,150 ms, past the polls at 240,000 and 360,000 and
    // their 50 ms each, which makes 2 + 2 fetches.
    EXPECT_EQ(w.lists.fetches, 4);
    EXPECT_EQ(w.notices.size(), 3u);
    EXPECT_EQ(w.api->heartbeats.size(), 1u);

    w.registry->holder(requestNoticesProvider).markSeen();
    EXPECT_EQ(w.badge(), 0);
    // With nothing unseen, markSeen leaves the file alone.
    ASSERT_TRUE(QFile::remove(w.seenFile()));
    // The file was removed first so that even a rewrite with the same content would show, as a
    // file that exists again.
    w.registry->holder(requestNoticesProvider).markSeen();
    EXPECT_FALSE(QFile::exists(w.seenFile()));
}

TEST(RequestsService, NoHeartbeatForDeclinedOrManualAndFailuresAreIgnored)
{
    Watch w;
    w.lists.byToken[QStringLiteral("tok-a")] = {req(1, RequestStatus::pending),
                                                req(2, RequestStatus::downloading, false)};
    w.service().start();
    w.fetch();
    w.lists.fail = true;
    // Goes from 50 to 120,100 ms: the poll at 120,000 fails at 120,050 and is counted.
    w.clock->advance(RequestsService::kPollMs + 50);
    EXPECT_EQ(w.lists.fetches, 2);
    w.lists.fail = false;
    auto declined = req(1, RequestStatus::declined);
    declined.adminNote = QStringLiteral("Not in any store yet");
    // Compared with the last good list, since the failed fetch brought none: request 1 goes from
    // pending to declined and request 2 from downloading to available.
    w.lists.byToken[QStringLiteral("tok-a")] = {declined, req(2, RequestStatus::available, false)};
    w.clock->advance(RequestsService::kPollMs + 50);
    EXPECT_EQ(w.lists.fetches, 3) << "the timer kept going after the failure";
    ASSERT_EQ(w.notices.size(), 2u);
    // For a declined request the admin's note becomes the text of the notice.
    EXPECT_EQ(w.notices[0].second, "Not in any store yet");
    w.clock->runDue();
    EXPECT_TRUE(w.api->heartbeats.empty());
    // Two notices were shown but only the ready request counts; the declined one does not.
    EXPECT_EQ(w.badge(), 1);

    // Signed out, the poll sends nothing.
    w.auth().become(std::nullopt);
    // Lets a fetch started by the sign-out finish, so that the count taken next is settled and
    // growth after it could come only from polling.
    w.fetch();
    const int fetches = w.lists.fetches;
    w.clock->advance(3 * RequestsService::kPollMs);
    EXPECT_EQ(w.lists.fetches, fetches);
}

TEST(RequestsService, ARememberedRequestSurvivesTheRefetchItCauses)
{
    Watch w;
    w.lists.byToken[QStringLiteral("tok-a")] = {req(1, RequestStatus::pending)};
    w.service().start();
    w.fetch();
    // A sheet records its new request and refetches; the server already
    // has it available by then.
    w.registry->holder(requestNoticesProvider).remember(req(9, RequestStatus::pending));
    // Request 9 was remembered as pending, so this list reads as a change to available and earns a
    // notice.
    w.lists.byToken[QStringLiteral("tok-a")] = {req(1, RequestStatus::pending),
                                                req(9, RequestStatus::available)};
    w.registry->invalidate(requestsProvider);
    // The invalidated provider must start its fetch before the clock moves, or the 50 ms would
    // begin only after fetch() had passed.
    w.clock->runDue();
    w.fetch();
    ASSERT_EQ(w.notices.size(), 1u);
    EXPECT_EQ(w.notices[0].first, "Dune is ready 🍿");
}

TEST(RequestsService, AccountsSwitchedBackAndForthKeepTheirOwnState)
{
    Watch w;
    w.lists.byToken[QStringLiteral("tok-a")] = {req(1, RequestStatus::downloading)};
    w.lists.byToken[QStringLiteral("tok-b")] = {req(5, RequestStatus::available),
                                                req(6, RequestStatus::pending)};
    w.service().start();
    w.fetch();
    w.lists.byToken[QStringLiteral("tok-a")] = {req(1, RequestStatus::available)};
    // Asks for the list at once instead of waiting for the next poll.
    w.service().refresh();
    w.clock->runDue();
    w.fetch();
    ASSERT_EQ(w.notices.size(), 1u);
    EXPECT_EQ(w.badge(), 1);

    // The second round returns to accounts that both have stored state by then, while the first
    // round meets account b with none.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        w.switchTo("b", "tok-b");
        EXPECT_EQ(w.badge(), 0);
        w.switchTo(nullptr, "tok-a");
        EXPECT_EQ(w.badge(), 1) << "the primary account's unseen request is still unseen";
    }
    // Request 5 is already available in b's first list, which is a silent baseline, and going back
    // to the primary account does not announce request 1 again.
    EXPECT_EQ(w.notices.size(), 1u) << "no list was compared with another account's state";
    const auto a = JsonFile::readSync(w.seenFile());
    const auto b = JsonFile::readSync(w.seenFile("b"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ((*a)["unseen_ready"], Json::parse("[1]"));
    // One entry means that b's requests 5 and 6 did not leak into the primary account's file. The
    // ids are stored as string keys.
    EXPECT_EQ((*a)["seen"].size(), 1u);
    EXPECT_TRUE((*b)["seen"].contains("5"));
    EXPECT_FALSE((*b)["seen"].contains("1"));
}

} // namespace
} // namespace ombla::test
