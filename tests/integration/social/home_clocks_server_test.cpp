// The city, place sharing and pinned clocks against the test server: the
// one-time reconciliation per account, uploads one at a time, and answers
// that arrive after another account signed in.

#include "core/prefs.h"
#include "integration/social/social_kit.h"
#include "services/home_clocks.h"
#include "state/prefs_entries.h"

namespace ombla::test {
namespace {

// The list is fetched with GET and uploaded with PUT on this one path, so the tests tell the two
// apart by method.
const QString kWidgets = QStringLiteral("/api/auth/me/widgets");

// A world whose user may use widgets. The capability is set on the server first and then loaded by
// refreshUser(), before a test first reads the clocks.
struct ClocksWorld : SocialWorld
{
    ClocksWorld()
    {
        setUser({{"capabilities", {"widgets.v1"}}});
        refreshUser();
    }
    // Dereferences the account key, so it, and setLocal() and stored() which use it, need a
    // signed-in account. The signed-out test compares the whole preference map instead.
    QString key() { return *registry.read(accountKeyProvider); }
    // Writes the preferences directly, past the clocks' own holder, to stand for a list kept from
    // an earlier run. It has to come before the first clocks() call to take part in the
    // reconciliation.
    void setLocal(const QList<qint64>& ids)
    {
        // Read before the update, so the callback works from a plain copy and does not go back
        // into the registry.
        const QString k = key();
        registry.holder(prefsProvider).update([k, ids](const AppPrefs& p) {
            auto clocks = p.homeClocks;
            clocks.insert(k, ids);
            return p.copyWith({.homeClocks = clocks});
        });
    }
    // The first call builds the provider, which starts the reconciliation; that is why tests call
    // it and drop the result.
    QList<qint64> clocks() { return registry.read(homeClocksProvider); }
    QList<qint64> stored() { return registry.read(prefsProvider).homeClocks.value(key()); }
    // The id list of each upload in the order sent, so [[1],[3]] means two uploads, first 1 and
    // then 3.
    Json uploads()
    {
        Json out = Json::array();
        for (const Json& r : sentAs("PUT", kWidgets))
            out.push_back(r["json"]["clock"]["user_ids"]);
        return out;
    }
    // True once the GET is recorded, which can be before its answer is applied; the resulting
    // state needs its own wait.
    bool synced() { return !sentAs("GET", kWidgets).empty(); }
};

TEST(HomeClocksServer, TheFirstBuildReconcilesWithTheServer)
{
    struct Case
    {
        const char* name;
        QList<qint64> local;
        std::optional<QList<qint64>> server; // none: the rule answers
        Json rule;
        // Expected both in the provider's state and in the preferences.
        QList<qint64> want;
        Json wantUploads;
    };
    // The last two rows both end with the local {2}, and only the uploads tell them apart: a
    // malformed clock counts as an empty server list and gets the local one sent, while a 500
    // sends nothing.
    const Case cases[] = {
        {"empty server takes the local list",
         {2, 3},
         QList<qint64>{},
         Json(),
         {2, 3},
         Json::array({Json::array({2, 3})})},
        {"the server wins", {2}, QList<qint64>{3}, Json(), {3}, Json::array()},
        {"both empty", {}, QList<qint64>{}, Json(), {}, Json::array()},
        {"a malformed answer is an empty list",
         {2},
         std::nullopt,
         Json{{"path", "/api/auth/me/widgets"}, {"method", "GET"}, {"body", {{"clock", 5}}}},
         {2},
         Json::array({Json::array({2})})},
        {"a failure changes nothing",
         {2},
         std::nullopt,
         Json{{"path", "/api/auth/me/widgets"},
              {"method", "GET"},
              {"status", 500},
              {"body", {{"error", "x"}}}},
         {2},
         Json::array()},
    };
    for (const Case& c : cases) {
        ClocksWorld w;
        w.setLocal(c.local);
        // The server's list is written only when it holds something; for an empty one the new
        // world is used as it is.
        if (c.server && !c.server->isEmpty())
            run(w.api->setClockWidget(*c.server));
        if (!c.rule.is_null())
            w.server.next(c.rule);
        // Clears the log after the setup, so that the PUT which filled the server is not counted
        // among the uploads. It must come before the first clocks() call, whose GET synced() looks
        // for.
        w.server.control("DELETE", QStringLiteral("requests"));
        w.clocks();
        ASSERT_TRUE(w.until([&]() { return w.synced(); })) << c.name;
        EXPECT_TRUE(w.until([&]() { return w.clocks() == c.want; })) << c.name;
        EXPECT_TRUE(w.until([&]() { return w.uploads() == c.wantUploads; }, 1000))
            << c.name << ": " << w.uploads().dump();
        EXPECT_EQ(w.stored(), c.want) << c.name << ": the state follows the preferences";
    }
}

TEST(HomeClocksServer, SetStoresAndSendsEachIdOnceAndSignedOutChangesNothing)
{
    ClocksWorld w;
    w.clocks();
    ASSERT_TRUE(w.until([&]() { return w.synced(); }));
    auto& clocks = w.registry.holder(homeClocksProvider);
    // A repeated id keeps its first place: {3, 2, 3} becomes {3, 2}.
    clocks.set({3, 2, 3});
    EXPECT_EQ(w.clocks(), (QList<qint64>{3, 2}));
    // Adding an id already there and removing one that is not leave the list as it was, yet a
    // further upload still follows, which is why [3, 2] is expected twice below.
    clocks.add(2);
    clocks.remove(9);
    EXPECT_EQ(w.clocks(), (QList<qint64>{3, 2}));
    // Uploads go one at a time: the first, then the newest that waited.
    EXPECT_TRUE(w.until([&]() { return w.uploads().size() == 2; })) << w.uploads().dump();
    EXPECT_FALSE(w.until([&]() { return w.uploads().size() > 2; }, 300));
    EXPECT_EQ(w.uploads(), Json::array({Json::array({3, 2}), Json::array({3, 2})}));

    // The map of every account, so a write under any key, even an empty one, would show in the
    // last comparison.
    const auto before = w.registry.read(prefsProvider).homeClocks;
    // An AuthState without a user signs out. The holder reference taken earlier is used on
    // purpose: set(), add() and _setLocal() must each leave the preferences alone.
    w.auth->become(AuthState{});
    EXPECT_TRUE(w.clocks().isEmpty());
    clocks.set({4});
    clocks.add(5);
    clocks._setLocal({6});
    EXPECT_EQ(w.registry.read(prefsProvider).homeClocks, before);
}

TEST(HomeClocksServer, TwoQuickChangesAgainstAHeldUploadLeaveTheNewestOnTheServer)
{
    ClocksWorld w;
    w.clocks();
    ASSERT_TRUE(w.until([&]() { return w.synced(); }));
    // Queued before the first change, so that the first PUT is the one held until the gate opens.
    w.server.next({{"path", "/api/auth/me/widgets"}, {"method", "PUT"}, {"gate", "held"}});
    auto& clocks = w.registry.holder(homeClocksProvider);
    clocks.set({1});
    // {1} has to be on its way before the next changes. Otherwise a later list could take its
    // place, and the uploads would not start with [1].
    ASSERT_NO_THROW(w.server.waitForRequest(kWidgets + QStringLiteral("*")));
    ASSERT_TRUE(w.until([&]() { return w.uploads().size() == 1; }));
    // Both changes wait behind the held upload, and {3} replaces {2}, so {2} is never sent.
    clocks.set({2});
    clocks.set({3});
    w.server.control("POST", QStringLiteral("gate"), {{"gate", "held"}});
    ASSERT_TRUE(w.until([&]() { return w.uploads().size() == 2; }));
    EXPECT_FALSE(w.until([&]() { return w.uploads().size() > 2; }, 300));
    EXPECT_EQ(w.uploads(), Json::array({Json::array({1}), Json::array({3})}));
    // Asks the server itself, since the order of the uploads alone does not show which list it
    // kept.
    EXPECT_EQ(run(w.api->widgets())["clock"]["user_ids"], Json::array({3}));
}

TEST(HomeClocksServer, EachAccountReconcilesOnceInARun)
{
    ClocksWorld w;
    w.clocks();
    ASSERT_TRUE(w.until([&]() { return w.synced(); }));
    // The world's constructor ran while olive was signed in; sam needs the capability too, set
    // before refreshUser() loads his account.
    w.server.control("POST", QStringLiteral("user"),
                     {{"username", "sam"}, {"capabilities", {"widgets.v1"}}});
    w.signIn("tok-sam", 3, "sam");
    w.refreshUser();
    w.clocks();
    // Two fetches in all, one for each account.
    ASSERT_TRUE(w.until([&]() { return w.sentAs("GET", kWidgets).size() == 2; }));
    // Olive was reconciled at the start, so coming back to her must leave the count at two.
    w.signIn("tok-olive", 1, "olive");
    w.refreshUser();
    w.clocks();
    EXPECT_FALSE(w.until([&]() { return w.sentAs("GET", kWidgets).size() > 2; }, 300));
}

TEST(HomeClocksServer, PlaceSavesTakeTheAnswerOnlyForTheAccountTheyWereSentFor)
{
    ClocksWorld w;
    // Here std::nullopt means that there was no error. The input is lower case with spaces around
    // it, and the user ends up with the city and the zone from the server's answer.
    EXPECT_EQ(w.settle(savePlace(w.registry, QStringLiteral(" zagreb "))), std::nullopt);
    EXPECT_EQ(myCity(w.registry.read(authProvider).user), QStringLiteral("Zagreb"));
    EXPECT_EQ(w.registry.read(authProvider).user->timezone, QStringLiteral("Europe/Zagreb"));
    EXPECT_EQ(w.settle(savePlace(w.registry, QStringLiteral("Atlantis"))),
              QStringLiteral("We couldn't find Atlantis."));
    // This answer clears the city and carries no timezone, which sets up the check that the
    // earlier zone stays.
    w.server.next({{"path", "/api/auth/me/place"}, {"body", {{"city", nullptr}}}});
    // Blank text is sent as a null city, which clears the place.
    EXPECT_EQ(w.settle(savePlace(w.registry, QStringLiteral("  "))), std::nullopt);
    EXPECT_EQ(w.sentAs("PUT", QStringLiteral("/api/auth/me/place")).back()["json"],
              (Json{{"city", nullptr}}));
    EXPECT_EQ(myCity(w.registry.read(authProvider).user), std::nullopt);
    EXPECT_EQ(w.registry.read(authProvider).user->timezone, QStringLiteral("Europe/Zagreb"))
        << "an answer without a zone keeps the user's";

    EXPECT_TRUE(w.registry.read(placeSharedProvider));
    EXPECT_EQ(w.settle(savePlaceShared(w.registry, false)), std::nullopt);
    EXPECT_FALSE(w.registry.read(placeSharedProvider));

    // The same race for both saves: olive sends, sam signs in, and only then does olive's answer
    // arrive.
    for (const char* path : {"/api/auth/me/place", "/api/auth/me/privacy"}) {
        // Each round ends with sam signed in, so olive has to be put back first.
        w.signIn("tok-olive", 1, "olive");
        w.server.next({{"path", path}, {"gate", "late"}});
        const bool place = std::string(path).ends_with("place");
        // Pending starts the save and lets the test go on; settling it here would wait for an
        // answer that the gate still holds.
        Pending<std::optional<QString>> saving(place ? savePlace(w.registry, QStringLiteral("Oslo"))
                                                     : savePlaceShared(w.registry, true));
        ASSERT_NO_THROW(w.server.waitForRequest(QString::fromLatin1(path)));
        w.signIn("tok-sam", 3, "sam");
        // Taken after the switch and before the gate opens, so any trace of olive's answer in
        // sam's state would make the two differ.
        const auto before = w.registry.read(authProvider);
        w.server.control("POST", QStringLiteral("gate"), {{"gate", "late"}});
        ASSERT_TRUE(w.until([&]() { return saving.done; }));
        // Two optionals are nested here: the outer one says that the task gave a result, the inner
        // one is the error sentence, empty even though the answer was not applied.
        ASSERT_TRUE(saving.value);
        EXPECT_EQ(*saving.value, std::nullopt);
        EXPECT_EQ(w.registry.read(authProvider), before) << path;
    }
}

} // namespace
} // namespace ombla::test
