// Capabilities, the account key and the privacy audiences against the test
// server: what the user document says turns the switches, a save changes
// the user only through the server's answer and only for the account it
// was sent for.

#include "integration/social/social_kit.h"
#include "services/server_caps.h"
#include "state/prefs_entries.h"

namespace ombla::test {
namespace {

TEST(ServerCapsServer, EachCapabilityTurnsItsOwnSwitch)
{
    struct Case
    {
        // An empty string stands for a document that names no known capability.
        const char* caps;
        bool social, groups, relationships, privacyV2;
    };
    const Case cases[] = {
        {"", false, false, false, false},          {"social.v1", true, false, false, false},
        {"groups.v1", false, true, false, false},  {"relationships.v1", false, false, true, false},
        {"privacy.v2", false, false, false, true},
    };
    // One world serves all the cases, so each refresh must replace the earlier set. If sets were
    // merged, the switch from the case before would still be on.
    SocialWorld w;
    for (const Case& c : cases) {
        Json caps = Json::array();
        if (*c.caps)
            caps.push_back(c.caps);
        // Every case also carries a number and a null, so reading the list must pass over them
        // without losing the valid name beside them.
        caps.push_back(7);
        caps.push_back(nullptr);
        w.setUser({{"capabilities", caps}});
        w.refreshUser();
        EXPECT_EQ(w.registry.read(socialProvider), c.social) << c.caps;
        EXPECT_EQ(w.registry.read(groupsProvider), c.groups) << c.caps;
        EXPECT_EQ(w.registry.read(relationshipsProvider), c.relationships) << c.caps;
        EXPECT_EQ(w.registry.read(privacyV2Provider), c.privacyV2) << c.caps;
        EXPECT_EQ(w.registry.read(serverCapsProvider).size(), *c.caps ? 1 : 0)
            << "numbers and null are skipped";
    }
}

TEST(ServerCapsServer, SignedOutReadsEverythingOffAndNoAccountKey)
{
    SocialWorld w;
    w.setUser({{"capabilities", {"social.v1", "groups.v1", "relationships.v1", "privacy.v2"}}});
    w.refreshUser();
    const QString server = w.registry.read(prefsProvider).serverUrl;
    // The key is the server address, "#" and the user id, so the same id on two servers gives two
    // different keys.
    EXPECT_EQ(w.registry.read(accountKeyProvider), server + QStringLiteral("#1"));
    EXPECT_TRUE(w.registry.read(socialProvider));
    // Puts in a default state with no user, which is what signed out means here. The providers
    // must follow without another refresh.
    w.auth->become(AuthState{});
    EXPECT_TRUE(w.registry.read(serverCapsProvider).isEmpty());
    for (const auto* p :
         {&socialProvider, &groupsProvider, &relationshipsProvider, &privacyV2Provider})
        EXPECT_FALSE(w.registry.read(*p)) << p->name();
    EXPECT_EQ(w.registry.read(accountKeyProvider), std::nullopt);
    EXPECT_EQ(w.registry.read(privacySettingsProvider), PrivacySettings{});
}

TEST(ServerCapsServer, ANewPictureKeepsTheSwitchesAndAudiencesOfTheUserDocument)
{
    SocialWorld w;
    w.setUser({{"capabilities", {"social.v1", "privacy.v2"}},
               {"features", {{"badges", false}}},
               {"privacy", {{"place", "nobody"}}}});
    w.refreshUser();
    ASSERT_TRUE(w.registry.read(socialProvider));
    // The switches and audiences are read from the user document, so a save that put in a user
    // without those keys would turn them off. The checks below cover the parsed values and the raw
    // "features" entry alike.
    EXPECT_EQ(
        w.settle(w.registry.holder(authProvider).setAvatarPreset(QStringLiteral("preset:sun"))),
        std::nullopt);
    const auto user = *w.registry.read(authProvider).user;
    EXPECT_EQ(user.avatar, QStringLiteral("preset:sun"));
    EXPECT_TRUE(w.registry.read(socialProvider));
    EXPECT_TRUE(w.registry.read(privacyV2Provider));
    EXPECT_EQ(w.registry.read(privacySettingsProvider).place, "nobody");
    EXPECT_EQ(json::member(user.raw, "features"), (Json{{"badges", false}}));
}

TEST(ServerCapsServer, PrivacyReadsTolerantly)
{
    struct Case
    {
        Json privacy;
        PrivacySettings want;
    };
    PrivacySettings emptyDownloads;
    emptyDownloads.downloads = QString();
    PrivacySettings noUsername;
    noUsername.byUsername = false;
    PrivacySettings odd;
    odd.place = QStringLiteral("martians");
    // A privacy value that is not an object gives the defaults, and so does a field of the wrong
    // type, such as "no" for by_username or 3 for online. Strings are taken as they are: an empty
    // one and an unknown word both stay, and are not replaced by the default.
    const Case cases[] = {
        {Json("nobody"), PrivacySettings{}},
        {Json{{"by_username", nullptr}}, PrivacySettings{}},
        {Json{{"by_username", "no"}}, PrivacySettings{}},
        {Json{{"by_username", false}}, noUsername},
        {Json{{"downloads", ""}}, emptyDownloads},
        {Json{{"place", "martians"}, {"online", 3}}, odd},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrivacySettings::fromJson(c.privacy), c.want) << c.privacy.dump();
    PrivacySettings s;
    s.place = QStringLiteral("nobody");
    // Looks up an audience by its key in the document. A field left unset and a key that does not
    // exist both answer "connections".
    EXPECT_EQ(s.audience(QStringLiteral("place")), QStringLiteral("nobody"));
    EXPECT_EQ(s.audience(QStringLiteral("replay_from")), QStringLiteral("connections"));
    EXPECT_EQ(s.audience(QStringLiteral("anything")), QStringLiteral("connections"));
}

TEST(ServerCapsServer, MeWithoutCapabilitiesEmptiesTheSetButKeepsThePrivacy)
{
    SocialWorld w;
    w.setUser({{"capabilities", {"social.v1"}}, {"privacy", {{"place", "partner"}}}});
    w.refreshUser();
    ASSERT_TRUE(w.registry.read(socialProvider));
    // This answer lacks both keys, and they are treated differently: missing capabilities count as
    // none, while missing privacy leaves the audiences already known.
    w.server.next(
        {{"path", "/api/auth/me"}, {"body", {{"user", {{"id", 1}, {"username", "olive"}}}}}});
    w.refreshUser();
    EXPECT_TRUE(w.registry.read(serverCapsProvider).isEmpty());
    EXPECT_EQ(w.registry.read(privacySettingsProvider).place, QStringLiteral("partner"));
}

TEST(ServerCapsServer, ASaveTakesTheServersAnswerAndKeepsEveryOtherKey)
{
    SocialWorld w;
    w.setUser({{"capabilities", {"social.v1", "privacy.v2"}}});
    w.refreshUser();
    const auto saver = w.registry.read(privacySaverProvider);
    EXPECT_EQ(w.settle(saver(Json{{"online", "partner"}})), std::nullopt);
    // The request holds just the changed key, so a save cannot overwrite audiences that were
    // changed elsewhere in the meantime.
    const Json sent = w.server.requests(QStringLiteral("/api/auth/me/privacy")).back()["json"];
    EXPECT_EQ(sent, (Json{{"online", "partner"}}));
    EXPECT_EQ(w.registry.read(privacySettingsProvider).online, QStringLiteral("partner"));
    EXPECT_EQ(w.registry.read(privacySettingsProvider).place, QStringLiteral("connections"));
    // The save's answer concerns privacy, so the rest of the user document has to survive its
    // being merged in.
    EXPECT_TRUE(w.registry.read(socialProvider)) << "capabilities carried over";
}

TEST(ServerCapsServer, AFailedSaveChangesNothingAndSaysWhy)
{
    struct Case
    {
        // A null rule means the case runs offline, with no answer queued.
        Json rule;
        const char* sentence;
    };
    // The 400 carries a message of its own, "No.", but a failed privacy save shows the same
    // general sentence for it as for the 500.
    const Case cases[] = {
        {Json(), "You're offline. Try again once you're connected."},
        {{{"path", "/api/auth/me/privacy"}, {"status", 500}, {"body", {{"error", "x"}}}},
         "Couldn't save that. Please try again."},
        {{{"path", "/api/auth/me/privacy"},
          {"status", 400},
          {"body", {{"error", "x"}, {"message", "No."}}}},
         "Couldn't save that. Please try again."},
    };
    for (const Case& c : cases) {
        SocialWorld w;
        w.refreshUser();
        const auto before = w.registry.read(authProvider).user;
        if (c.rule.is_null())
            w.goOffline();
        else
            w.server.next(c.rule);
        EXPECT_EQ(w.settle(savePrivacy(w.registry, Json{{"place", "nobody"}})),
                  QString::fromUtf8(c.sentence));
        // Compares the whole user, so a change put in ahead of the answer and not taken back would
        // show up here.
        EXPECT_EQ(w.registry.read(authProvider).user, before);
    }
}

TEST(ServerCapsServer, AnAnswerForAnAccountNoLongerSignedInIsDropped)
{
    // Covers both ways an account can go away during a save: nobody is signed in, or somebody else
    // is.
    for (const bool signOut : {true, false}) {
        SocialWorld w;
        w.refreshUser();
        // The gate makes the server hold its answer until the test opens it, which leaves time to
        // change the account in between.
        w.server.next(
            {{"path", "/api/auth/me/privacy"}, {"gate", "held"}, {"body", {{"place", "nobody"}}}});
        Pending<std::optional<QString>> saving(savePrivacy(w.registry, Json{{"place", "nobody"}}));
        // The account may change only after the request has arrived. Otherwise the save might not
        // have been sent yet and the test would show nothing about late answers.
        ASSERT_NO_THROW(w.server.waitForRequest(QStringLiteral("/api/auth/me/privacy")));
        if (signOut)
            w.auth->become(AuthState{});
        else
            w.signIn("tok-sam", 3, "sam");
        // Taken after the switch and before the gate opens, so any difference found later comes
        // from the late answer.
        const auto before = w.registry.read(authProvider);
        w.server.control("POST", QStringLiteral("gate"), {{"gate", "held"}});
        ASSERT_TRUE(w.until([&]() { return saving.done; }));
        ASSERT_TRUE(saving.value);
        // None is also what a successful save returns, so no error sentence appears for an account
        // that did not ask for the save.
        EXPECT_EQ(*saving.value, std::nullopt) << "the call still answers none";
        // The held answer says "nobody" for place. Applied to the current state, it would change
        // Sam's audiences or bring data into a signed-out one.
        EXPECT_EQ(w.registry.read(authProvider), before) << "sign-out " << signOut;
    }
}

} // namespace
} // namespace ombla::test
