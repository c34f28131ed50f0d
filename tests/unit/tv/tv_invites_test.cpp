// The invitations of the couch profiles: each other profile polled with its
// own token in list order, the active profile's own first, a profile
// without a token or with a failed fetch, the server's capability, and
// dropping an accepted one.

#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "core/json_file.h"
#include "core/prefs_store.h"
#include "core/scheduler.h"
#include "core/token_store.h"
#include "services/together/together_controller.h"
#include "state/paths_entries.h"
#include "support/async_test.h"
#include "together/movie_dates.h"
#include "tv/profiles.h"
#include "tv/tv_api.h"
#include "tv/tv_invites.h"
#include "unit/app/auth_fixture.h"

#include <QTemporaryDir>

#include <map>

#include <gtest/gtest.h>

namespace ombla::test {
namespace tv_invites_cases {

// Builds a couch with four profiles and checks which invitations are listed, in what order, and
// when the others are polled. The active profile's entries come from stubbed session and dates
// providers, the others' from a fake API that answers by token. A refresh fills a map keyed by
// profile, and the entries provider joins both sources into one list. The kit must write files and
// secrets before it signs in, since the providers read them from there on.
const QString kServer = QStringLiteral("http://tv.example:8080");

models::TogetherSession session(const char* id)
{
    return models::TogetherSession::fromJson(Json{{"id", id},
                                                  {"status", "lobby"},
                                                  {"host", {{"id", 9}, {"display_name", "Ann"}}},
                                                  {"title", {{"id", 1}, {"name", "Dune"}}}});
}

// Only the guest's user id decides whose invitation this is, so the tests vary it to make dates
// that must be left out.
models::MovieDate pending(qint64 id, qint64 guestId)
{
    models::MovieDate d;
    d.id = id;
    d.status = models::DateStatus::proposed;
    d.title.name = QStringLiteral("Alien");
    d.createdBy.displayName = QStringLiteral("Ann");
    models::DateGuest g;
    g.user.id = guestId;
    d.guests = {g};
    return d;
}

// Invitations by token; a token listed in `failing` fails its fetch.
class InvitesApi final : public TvApi
{
public:
    // The base gets a null client and empty values because the one call used here is overridden
    // and touches none of them.
    InvitesApi()
        : TvApi(
              nullptr, [] { return QString(); }, QString())
    {}
    std::map<QString, TvInvites> byToken;
    QSet<QString> failing;
    QStringList asked;
    // The token is noted before the failure, so a failed fetch still counts as asked. An unknown
    // token gets an empty answer, since the map lookup inserts a default one.
    QCoro::Task<TvInvites> invitesAs(QString token) override
    {
        asked << token;
        if (failing.contains(token))
            throw ApiException(500, QStringLiteral("x"), QStringLiteral("boom"));
        co_return byToken[token];
    }
};

class InvitedTogether final : public TogetherController
{
public:
    TogetherState build(reg::Ref&) override
    {
        TogetherState s;
        s.invite = session("a-1");
        return s;
    }
};

// Date 12 has guest 7, not the active user 1, so 11 and 13 are the ones expected in the list.
class HeldDates final : public DatesNotifier
{
public:
    reg::AsyncValue<QList<models::MovieDate>> build(reg::Ref&) override
    {
        return reg::AsyncValue<QList<models::MovieDate>>::data(
            {pending(11, 1), pending(12, 7), pending(13, 1)});
    }
};

// The key is made from the id, so id 2 gives "u2", the same text the tests use in tokens and
// expected entry keys.
Json profileEntry(qint64 id, const char* name)
{
    return Json{{"key", "u" + std::to_string(id)},
                {"server", kServer.toStdString()},
                {"user", {{"id", id}, {"username", name}, {"display_name", name}}},
                {"device_uid", "dev"},
                {"primary", id == 1}};
}

// Profiles A (u1, signed in), B (u2), C (u3) and D (u4, no token saved).
struct InvitesKit
{
    explicit InvitesKit(bool capable = true)
    {
        const AppPaths paths(dir.path());
        PrefsStore store(paths.prefsFile());
        AppPrefs prefs = store.load();
        prefs.serverUrl = kServer;
        store.save(prefs);
        JsonFile::writeSync(
            paths.profilesFile(),
            Json{{"profiles", Json::array({profileEntry(1, "A"), profileEntry(2, "B"),
                                           profileEntry(3, "C"), profileEntry(4, "D")})}});
        // D gets no token on purpose: it must be skipped rather than asked with an empty one.
        for (const char* key : {"u2", "u3"})
            run(secrets->write(profileAccountName(QString::fromLatin1(key), kServer),
                               QStringLiteral("tok-") + QString::fromLatin1(key)));
        // Everything that would reach a server or a system keyring is replaced here, before the
        // first provider is read.
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, paths),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())),
            reg::overrideValue(profileSecretsProvider, std::shared_ptr<ProfileSecrets>(secrets)),
            reg::overrideValue(tvApiProvider, std::shared_ptr<TvApi>(api)),
            reg::overrideWith(togetherProvider,
                              std::function<std::unique_ptr<TogetherController>()>(
                                  [] { return std::make_unique<InvitedTogether>(); })),
            reg::overrideWith(datesProvider, std::function<std::unique_ptr<DatesNotifier>()>(
                                                 [] { return std::make_unique<HeldDates>(); })),
        });
        Json user = userJson(1, "A");
        // The capability belongs to the signed-in user's data, so it has to be in place before
        // adopt hands that user over.
        if (capable)
            user["capabilities"] = Json::array({"tv_invites.v1"});
        run(registry->holder(authProvider).adopt(QStringLiteral("tok-u1"), user));
        registry->read(profilesProvider);
        // Runs what signing in and loading the profiles left due, so that the tests start from a
        // settled state.
        clock->runDue();
    }
    TvInvitesController& invites() { return registry->holder(tvInvitesProvider); }
    QStringList keys()
    {
        QStringList out;
        for (const auto& e : registry->read(tvInviteEntriesProvider))
            out << e.key();
        return out;
    }

    // Declared before the registry so that the clock, folder and fakes outlive the providers that
    // use them.
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<MemoryProfileSecrets> secrets = std::make_shared<MemoryProfileSecrets>();
    std::shared_ptr<InvitesApi> api = std::make_shared<InvitesApi>();
    std::unique_ptr<reg::Registry> registry;
};

TEST(TvInvites, OrderOfTheActiveProfileThenTheOthers)
{
    InvitesKit kit;
    kit.api->byToken[QStringLiteral("tok-u2")] = TvInvites{{session("b-1")}, {}};
    kit.api->byToken[QStringLiteral("tok-u3")] =
        TvInvites{{session("c-1"), session("c-2")}, {pending(31, 3)}};
    run(kit.invites().refresh());
    EXPECT_EQ(kit.api->asked, (QStringList{"tok-u2", "tok-u3"}))
        << "one after another, the active profile and the one without a token left out";
    EXPECT_EQ(kit.keys(), (QStringList{"u1:tg:a-1", "u1:date:11", "u1:date:13", "u2:tg:b-1",
                                       "u3:tg:c-1", "u3:tg:c-2", "u3:date:31"}));
    // A copy of the full list, kept for the drops further down: index 3 is B's session, 4 and 5
    // are C's two sessions and 6 is C's date.
    const auto entries = kit.registry->read(tvInviteEntriesProvider);
    EXPECT_TRUE(entries[0].mine);
    EXPECT_FALSE(entries[3].mine);
    EXPECT_EQ(entries[0].detail(), "Ann invited you to watch Dune");

    // A failed fetch keeps what that profile had; an empty answer drops it.
    kit.api->failing.insert(QStringLiteral("tok-u3"));
    kit.api->byToken[QStringLiteral("tok-u2")] = TvInvites{};
    run(kit.invites().refresh());
    EXPECT_EQ(kit.keys(), (QStringList{"u1:tg:a-1", "u1:date:11", "u1:date:13", "u3:tg:c-1",
                                       "u3:tg:c-2", "u3:date:31"}));

    // Dropping an accepted one leaves the rest of that profile's.
    kit.invites().drop(entries[4]);
    // C survived the failed fetch with two sessions and one date. Dropping c-1 leaves one session;
    // dropping c-2 and the date then removes the profile's map entry altogether.
    EXPECT_EQ(kit.invites().state().value(QStringLiteral("u3")).together.size(), 1);
    kit.invites().drop(entries[5]);
    kit.invites().drop(entries[6]);
    EXPECT_FALSE(kit.invites().state().contains(QStringLiteral("u3")))
        << "a profile left with nothing leaves the map";
}

TEST(TvInvites, WithoutTheCapabilityTheMapEmpties)
{
    InvitesKit kit(false);
    kit.api->byToken[QStringLiteral("tok-u2")] = TvInvites{{session("b-1")}, {}};
    run(kit.invites().refresh());
    EXPECT_TRUE(kit.api->asked.isEmpty());
    EXPECT_TRUE(kit.invites().state().isEmpty());
    EXPECT_EQ(kit.keys(), (QStringList{"u1:tg:a-1", "u1:date:11", "u1:date:13"}))
        << "the active profile's own still show";
}

TEST(TvInvites, StartPollsNowAndEveryMinute)
{
    InvitesKit kit;
    kit.invites().start();
    kit.clock->runDue();
    EXPECT_EQ(kit.api->asked.size(), 2);
    kit.invites().start();
    kit.clock->advance(TvInvitesController::kPollMs);
    // The first start asks B and C, the second asks them again, and one minute adds two more: 2 +
    // 2 + 2 = 6. Two timers running side by side would have given 8.
    EXPECT_EQ(kit.api->asked.size(), 6) << "a second start replaced the timer, never stacked";
    kit.invites().stop();
    kit.clock->advance(3 * TvInvitesController::kPollMs);
    EXPECT_EQ(kit.api->asked.size(), 6);
}

} // namespace tv_invites_cases
} // namespace ombla::test
