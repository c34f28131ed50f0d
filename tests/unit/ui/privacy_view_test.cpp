// The privacy rows' shown choices and picks, the people row's subtitle,
// whether saved reactions replay while watching alone, and the avatar
// picker's tabs and pack pictures.

#include "services/server_caps.h"
#include "services/solo_reactions.h"
#include "services/together/together_prefs.h"
#include "state/paths_entries.h"
#include "ui/people/privacy_view.h"
#include "ui/settings/avatar_tabs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Separates the value the server has stored from the one a row displays. Unknown or empty values
// are displayed as a default, but a pick is compared with the stored value.
TEST(PrivacyRows, ShownChoiceAndWhatAPickSends)
{
    const auto& audiences = audienceChoices();
    struct Case
    {
        const char* stored;
        const char* shown;
    };
    for (const Case& c : std::vector<Case>{{"partner", "partner"},
                                           {"nobody", "nobody"},
                                           {"connections", "connections"},
                                           {"everyone", "connections"},
                                           {"", "connections"}})
        EXPECT_EQ(shownChoice(QString::fromLatin1(c.stored), audiences), c.shown) << c.stored;
    // The fallback belongs to the list of choices: an unknown value becomes "following" here and
    // "connections" for the audiences.
    EXPECT_EQ(shownChoice(QStringLiteral("friends"), replayChoices()), "following");
    EXPECT_EQ(audiences.front().label, "Your people");

    // A pick of "Your people" over a stored value outside the choices is
    // a change; the stored value itself is none.
    EXPECT_EQ(privacyPick("place", "", "connections"), (Json{{"place", "connections"}}));
    EXPECT_EQ(privacyPick("place", "everyone", "connections"), (Json{{"place", "connections"}}));
    EXPECT_EQ(privacyPick("online", "partner", "partner"), std::nullopt);
    EXPECT_EQ(privacyPick("replay_from", "following", "nobody"), (Json{{"replay_from", "nobody"}}));

    // The fields left alone show the defaults of PrivacySettings: "connections" in the four rows
    // not set here.
    PrivacySettings stored;
    stored.downloads = QStringLiteral("nobody");
    stored.replayFrom = QStringLiteral("together");
    QStringList values;
    for (const PrivacyRowSpec& row : privacyRows())
        values << row.key + "=" + storedPrivacyValue(stored, row);
    // The row keys are not the keys of the patch: the row "privacy-replay" stands for the setting
    // sent as "replay_from". The list also fixes the order of the rows.
    EXPECT_EQ(values, (QStringList{"privacy-place=connections", "privacy-online=connections",
                                   "privacy-downloads=nobody", "privacy-activity=connections",
                                   "privacy-invites_from=connections", "privacy-replay=together"}));
    EXPECT_EQ(byUsernameSubtitle(true), "People who know your username can ask to connect.");
    EXPECT_EQ(byUsernameSubtitle(false), "Nobody can ask to connect by typing your username.");
}

// No count means that the people are still loading, which must not read as "0 people". Waiting
// requests are shown even then, and a waiting count of 0 adds nothing.
TEST(PrivacyRows, YourPeopleSubtitle)
{
    EXPECT_EQ(yourPeopleSubtitle(1, 2), "1 person · 2 waiting for you");
    EXPECT_EQ(yourPeopleSubtitle(0, 0), "0 people");
    EXPECT_EQ(yourPeopleSubtitle(5, 0), "5 people");
    EXPECT_EQ(yourPeopleSubtitle(std::nullopt, 0), "Who you see, and who sees you.")
        << "still loading";
    EXPECT_EQ(yourPeopleSubtitle(std::nullopt, 3), "3 waiting for you");
}

TEST(SoloReactions, FollowsTheReplayAudienceOrTheLocalPreference)
{
    struct Case
    {
        const char* name;
        bool privacyV2;
        const char* replayFrom;
        bool localPreference;
        bool on;
    };
    // In each row the source that should be ignored says the opposite of the expected result. With
    // per-item audiences on, "nobody" beats a local preference that is on; with them off, that
    // preference beats "nobody".
    const std::vector<Case> cases = {
        {"per-item audiences, nobody", true, "nobody", true, false},
        {"per-item audiences, together", true, "together", false, true},
        {"per-item audiences, following", true, "following", false, true},
        {"no per-item audiences, preference on", false, "nobody", true, true},
        {"no per-item audiences, preference off", false, "following", false, false},
    };
    for (const Case& c : cases) {
        // A fresh directory for each case keeps files from one case out of the next. It is
        // declared before the registry, so it is removed only after the registry is gone.
        QTemporaryDir dir;
        PrivacySettings privacy;
        privacy.replayFrom = QString::fromLatin1(c.replayFrom);
        TogetherPrefs prefs;
        prefs.soloReactions = c.localPreference;
        reg::Registry registry({
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(privacyV2Provider, c.privacyV2),
            reg::overrideValue(privacySettingsProvider, privacy),
            reg::overrideValue(togetherPrefsProvider, prefs),
        });
        EXPECT_EQ(registry.read(soloReactionsOnProvider), c.on) << c.name;
    }
}

TEST(SoloReactions, RecomputesWhenThePreferenceChanges)
{
    QTemporaryDir dir;
    // The preferences are not overridden here: the test changes them through their own holder.
    // With an empty directory they start at their default, which is on.
    reg::Registry registry({
        reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
        reg::overrideValue(privacyV2Provider, false),
    });
    // This first read matters: it makes the provider compute a value, so the second read can show
    // that the old value is not simply handed out again.
    EXPECT_TRUE(registry.read(soloReactionsOnProvider));
    registry.holder(togetherPrefsProvider).update([](TogetherPrefs p) {
        p.soloReactions = false;
        return p;
    });
    EXPECT_FALSE(registry.read(soloReactionsOnProvider));
}

// Each picture's address is made from its avatar id, so "b" becomes "/art/b.png".
models::AvatarPack avatarPack(const char* id, const char* name, QStringList avatarIds)
{
    models::AvatarPack p;
    p.id = QString::fromLatin1(id);
    p.name = QString::fromLatin1(name);
    for (const QString& a : avatarIds)
        p.avatars.push_back({a, QStringLiteral("/art/") + a + ".png"});
    return p;
}

TEST(AvatarTabs, TabsPackPicturesAndAVanishedPack)
{
    auto ids = [](const QList<AvatarTab>& tabs) {
        QStringList out;
        for (const AvatarTab& t : tabs)
            out << t.id + "|" + t.label;
        return out;
    };
    // The two fixed tabs are there even without packs; packs go between them in the order given.
    EXPECT_EQ(ids(avatarTabs({})), (QStringList{"presets|Presets", "upload|Upload photo"}));
    const QList<models::AvatarPack> packs = {avatarPack("p1", "Cats", {"a", "b"}),
                                             avatarPack("p2", "Dogs", {"c"})};
    const auto tabs = avatarTabs(packs);
    EXPECT_EQ(ids(tabs), (QStringList{"presets|Presets", "pack:p1|Cats", "pack:p2|Dogs",
                                      "upload|Upload photo"}));
    EXPECT_EQ(shownAvatarTab("pack:p2", tabs), "pack:p2");
    // A remembered tab can outlive its pack, so an id missing from the list falls back to the
    // presets.
    EXPECT_EQ(shownAvatarTab("pack:p9", tabs), "presets") << "its pack vanished";
    EXPECT_EQ(shownAvatarTab("upload", tabs), "upload");

    const auto cats = packChoices(packs, "pack:p1");
    ASSERT_EQ(cats.size(), 2);
    // The value to save is "pack:" and the avatar's id, while the tab id uses the same prefix with
    // the pack's id. The label counts from one: the second cat is "Cats 2".
    EXPECT_EQ(cats[1], (PackChoice{"b", "/art/b.png", "pack:b", "Cats 2"}));
    EXPECT_TRUE(packChoices(packs, "presets").isEmpty());
    EXPECT_TRUE(packChoices(packs, "pack:p9").isEmpty());
}

} // namespace
} // namespace ombla::test
