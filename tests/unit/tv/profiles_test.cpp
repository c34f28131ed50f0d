// Couch profiles without a server: the file's read rules, the PIN and its
// back-off on the virtual clock, the names of entries and folders with the
// moves of the ones named the old way, and the start-up's folder choice.

#include "core/json_file.h"
#include "core/scheduler.h"
#include "state/paths_entries.h"
#include "support/async_test.h"
#include "tv/boot_profile.h"
#include "tv/profiles.h"
#include "unit/app/auth_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Exercises the profile file, the PIN lock, the naming of per-account entries and the couch on a
// scratch folder with an in-memory keyring. A kit first writes prefs and profiles to disk, then
// builds a registry over them; the cases change things through the controller and check either its
// state or the file read again. A profile is told apart by key and server together, so one key on
// two servers is the case that recurs. Back-off times pass only when a case advances the virtual
// clock.
const QString kServerA = QStringLiteral("http://a.example:8080");
// A second address is needed because the same key can exist on two servers, as u5 and u2 do below.
const QString kServerB = QStringLiteral("http://b.example:8080");

// Builds a raw entry as it stands in the file, without PIN members, so the profile starts
// unlocked; a case that needs a lock sets one through setPin.
Json entry(const char* key, const QString& server, bool primary = false)
{
    // The user id is the key without its first letter: "u7" gives 7. A key with no number after
    // that letter would give 0.
    return Json{{"key", key},
                {"server", json::str(server)},
                {"user", {{"id", QString::fromLatin1(key).mid(1).toInt()}, {"username", key}}},
                {"device_uid", "dev"},
                {"primary", primary}};
}

// A registry on a scratch support folder whose prefs point at a server,
// with the keyring in memory and a sign-in the test sets.
struct ProfilesKit
{
    // Both files are written before the registry exists, so a provider that loads on its first
    // read already finds them.
    explicit ProfilesKit(const QString& server = kServerA, Json profiles = Json::array())
    {
        // Loads before saving, so prefs other than the server and the device uid keep the values
        // the store gives them.
        PrefsStore store(AppPaths(dir.path()).prefsFile());
        AppPrefs prefs = store.load();
        prefs.serverUrl = server;
        prefs.deviceUid = QStringLiteral("D");
        store.save(prefs);
        // An empty list writes no file at all: the default kit starts with the profiles file
        // missing, not with an empty one.
        if (!profiles.empty())
            JsonFile::writeSync(paths().profilesFile(), Json{{"profiles", profiles}});
        // The secrets and the api are shared with the kit, so a case can look at what the
        // controller stored; the token store is reachable only through the registry.
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, paths()),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<FlakyTokenStore>())),
            reg::overrideValue(profileSecretsProvider, std::shared_ptr<ProfileSecrets>(secrets)),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
        });
    }
    // Built from the folder at each call, so it works inside the constructor, before there is a
    // registry.
    AppPaths paths() const { return AppPaths(dir.path()); }
    ProfilesController& profiles() { return registry->holder(profilesProvider); }
    // Returns a copy: a state taken before a change does not follow it, so the cases read again
    // after each step.
    ProfilesState state() { return registry->read(profilesProvider); }
    void signIn(qint64 id, const char* name, const QString& token)
    {
        // adopt is a task; run drives it to its end, so the account is in place when signIn
        // returns.
        run(registry->holder(authProvider).adopt(token, userJson(id, name)));
    }

    // Declared first, so the virtual scheduler is in force before the other members are made and
    // outlives them.
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<MemoryProfileSecrets> secrets = std::make_shared<MemoryProfileSecrets>();
    std::shared_ptr<ScriptedApi> api = std::make_shared<ScriptedApi>();
    // Declared last and so destroyed first, while the folder, the secrets and the clock it uses
    // still exist.
    std::unique_ptr<reg::Registry> registry;
};

TEST(ProfileFile, ReadRulesAndRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("profiles.json");
    // Seven entries, of which only u2 and u5 may survive. The first is no object, u1 has no user
    // object, the third has a number for a key, and u3 and u4 carry a hash or a salt of the wrong
    // type. In u2 the wrong types sit in members that have a default, so the entry stays.
    JsonFile::writeSync(path, Json::parse(R"({"profiles":[
        "junk",
        {"key":"u1","user":"not an object"},
        {"key":7,"user":{"id":7}},
        {"key":"u2","server":5,"user":{"id":2},"device_uid":false,"primary":"true",
         "show_activity":0},
        {"key":"u3","server":"s","user":{"id":3},"pin_hash":5,"pin_salt":"x"},
        {"key":"u4","server":"s","user":{"id":4},"pin_hash":"h","pin_salt":[]},
        {"key":"u5","server":"s","user":{"id":5,"display_name":"","username":"eve"},
         "primary":true,"pin_hash":"h","pin_salt":null,"show_activity":false}]})"));
    const QList<TvProfile> read = readProfiles(path);
    // Stops the case on a wrong count, since the lines below index entries 0 and 1.
    ASSERT_EQ(read.size(), 2) << "a damaged lock skips its entry, never reads as no lock";
    EXPECT_EQ(read[0].key, "u2");
    EXPECT_EQ(read[0].server, "") << "a server of another type counts as absent";
    EXPECT_EQ(read[0].deviceUid, "");
    EXPECT_FALSE(read[0].primary) << "only the literal true";
    EXPECT_TRUE(read[0].showActivity) << "only the literal false hides";
    EXPECT_FALSE(read[0].locked());
    // The empty display_name does not count as a name, so the username is used.
    EXPECT_EQ(read[1].name(), "eve");
    EXPECT_TRUE(read[1].primary);
    EXPECT_EQ(read[1].pinHash, "h");
    // A null salt beside a valid hash is accepted, unlike the array in u4, which drops its entry.
    EXPECT_EQ(read[1].pinSalt, std::nullopt);
    EXPECT_FALSE(read[1].showActivity);

    // Writes back what was read, so the defaults filled in for u2 must survive the trip as well.
    writeProfiles(path, read);
    EXPECT_EQ(readProfiles(path), read);
    // Looks at the raw JSON, because readProfiles would hide a missing or misplaced member.
    const Json written = *JsonFile::readSync(path);
    std::vector<std::string> keys;
    for (const auto& [k, v] : written["profiles"][1].items())
        keys.push_back(k);
    // The order is compared too, and it is not alphabetical, so this holds only while Json keeps
    // members in the order they were written.
    EXPECT_EQ(keys, (std::vector<std::string>{"key", "server", "user", "device_uid", "primary",
                                              "pin_hash", "pin_salt", "show_activity"}));
    EXPECT_TRUE(written["profiles"][1]["pin_salt"].is_null());

    for (const char* broken : {"[]", "{\"profiles\":{}}", "not json"}) {
        // The file still holds the two profiles written above, so an empty list can only come from
        // the broken content.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(broken);
        // Closing flushes the buffered bytes; before that, the reader could still find an empty
        // file.
        f.close();
        EXPECT_TRUE(readProfiles(path).isEmpty()) << broken;
    }
    EXPECT_TRUE(readProfiles(dir.filePath("missing.json")).isEmpty());
}

TEST(ProfilePin, HashSaltAndRemoval)
{
    // A fixed answer. Saved profiles hold such hashes, so a change in how PIN and salt are
    // combined would make their PINs fail.
    EXPECT_EQ(hashPin("1234", "pepper"),
              "004f2d4c0a75b43a8fa073fed09c02941a65b490f3db8e483d0463a13c5de0ed");

    ProfilesKit kit(kServerA, Json::array({entry("u1", kServerA, true)}));
    auto& p = kit.profiles();
    QSet<QString> salts;
    for (int i = 0; i < 3; ++i) {
        // The same PIN each time, so a difference between the saved entries can only come from the
        // salt.
        p.setPin("u1", QStringLiteral("2580"));
        // Read from disk with no clock advance in between: setPin must have saved by the time it
        // returns.
        const TvProfile saved = readProfiles(kit.paths().profilesFile()).front();
        ASSERT_TRUE(saved.pinSalt);
        // Sixteen base64 characters carry 12 bytes (16 × 6 / 8), a length that needs no padding.
        EXPECT_EQ(saved.pinSalt->size(), 16);
        EXPECT_FALSE(saved.pinSalt->contains('+') || saved.pinSalt->contains('/') ||
                     saved.pinSalt->contains('='))
            << "base64url";
        // hashPin gets the salt as the text that was stored, which is what a later check has at
        // hand.
        EXPECT_EQ(saved.pinHash, hashPin("2580", *saved.pinSalt));
        salts.insert(*saved.pinSalt);
    }
    EXPECT_EQ(salts.size(), 3) << "every new PIN gets a new salt";
    EXPECT_TRUE(p.checkPin("u1", "2580"));
    // A single miss, well below the five that start a wait, so the checks after it are not
    // refused.
    EXPECT_FALSE(p.checkPin("u1", "0000"));
    EXPECT_FALSE(p.checkPin("u9", "2580")) << "no such profile";

    // No PIN means removal: hash and salt both go, and the profile no longer asks.
    p.setPin("u1", std::nullopt);
    const TvProfile cleared = readProfiles(kit.paths().profilesFile()).front();
    EXPECT_EQ(cleared.pinHash, std::nullopt);
    EXPECT_EQ(cleared.pinSalt, std::nullopt);
    EXPECT_TRUE(p.checkPin("u1", "anything"));
    // A PIN for an unknown key must not create an entry; the file still holds one profile.
    p.setPin("u9", QStringLiteral("1111"));
    EXPECT_EQ(readProfiles(kit.paths().profilesFile()).size(), 1);
}

// Five wrong PINs in a row make the pad wait 30 s; each miss after a wait
// doubles it up to 15 min; while it waits even the right PIN is refused
// unread, and a right PIN after the wait starts the count again.
TEST(ProfilePin, BackOffOnTheVirtualClock)
{
    ProfilesKit kit(kServerA, Json::array({entry("u1", kServerA, true), entry("u2", kServerA)}));
    auto& p = kit.profiles();
    p.setPin("u1", QStringLiteral("2580"));
    p.setPin("u2", QStringLiteral("1111"));
    // Four misses are free; the fifth comes in the first turn of the loop below.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FALSE(p.checkPin("u1", "0000"));
        EXPECT_EQ(p.pinLockedFor("u1"), 0) << "miss " << i;
    }
    // Doubling gives 30, 60, 120, 240 and 480 s; the next step would be 960 s and is cut to 900.
    // The cap stands twice to show that it holds.
    const qint64 waits[] = {30'000, 60'000, 120'000, 240'000, 480'000, 900'000, 900'000};
    for (qint64 wait : waits) {
        SCOPED_TRACE(wait);
        // Each turn adds exactly one counted miss, the fifth to the eleventh in a row, because the
        // previous wait has just run out.
        EXPECT_FALSE(p.checkPin("u1", "0000"));
        EXPECT_EQ(p.pinLockedFor("u1"), wait);
        EXPECT_FALSE(p.checkPin("u1", "2580")) << "refused while the pad waits";
        EXPECT_EQ(p.pinLockedFor("u1"), wait) << "a refused try adds nothing";
        EXPECT_EQ(p.pinLockedFor("u2"), 0) << "per profile";
        // Checks the edge to the millisecond: 1 ms is still a wait, 0 lets the next PIN be read.
        kit.clock->advance(wait - 1);
        EXPECT_EQ(p.pinLockedFor("u1"), 1);
        kit.clock->advance(1);
        EXPECT_EQ(p.pinLockedFor("u1"), 0);
    }
    EXPECT_TRUE(p.checkPin("u1", "2580"));
    // Four more misses start no wait. Had the count survived the right PIN, the first of them
    // would have brought 900 s again.
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(p.checkPin("u1", "0000"));
    EXPECT_EQ(p.pinLockedFor("u1"), 0) << "a right PIN starts the count again";
    EXPECT_TRUE(p.checkPin("u2", "1111"));
}

TEST(ProfileNames, KeyAndServer)
{
    const QString a = profileAccountName("u3", kServerA);
    EXPECT_TRUE(a.startsWith("u3@"));
    // Three characters for "u3@" and twelve for the server, although the address itself has 21:
    // the name's length does not grow with the address.
    EXPECT_EQ(a.size(), 3 + 12);
    EXPECT_NE(a, profileAccountName("u3", kServerB));
    // The name must come out the same each time, or folders and keyring entries saved under it
    // would not be found again.
    EXPECT_EQ(a, profileAccountName("u3", kServerA));
    EXPECT_EQ(SecureProfileSecrets::entryName(a), "ombla_profile_" + a);
}

// The folder start-up gives the per-account entries, and the move of a
// folder named by the key alone while one profile has that key.
TEST(BootProfile, FolderOfTheCachedUsersProfileOnThisServer)
{
    QTemporaryDir dir;
    const AppPaths paths(dir.path());
    // u7 is the primary, u9 exists on one server, u5 on both, and u6 has a user that is no object.
    JsonFile::writeSync(paths.profilesFile(), Json{{"profiles",
                                                    {"junk",
                                                     entry("u7", kServerA, true),
                                                     entry("u9", kServerB),
                                                     entry("u5", kServerA),
                                                     entry("u5", kServerB),
                                                     {{"key", "u6"}, {"user", "x"}}}}});
    struct Row
    {
        std::optional<Json> user;
        QString server;
        std::optional<QString> name;
    };
    // A name is expected only when id and server both match a sound entry that is not primary. So
    // 9 on server A, the primary 7, the damaged 6, the unknown 8, the text "9" and a missing user
    // all give none.
    const Row rows[] = {
        {Json{{"id", 9}}, kServerB, profileAccountName("u9", kServerB)},
        {Json{{"id", 9}}, kServerA, std::nullopt},
        {Json{{"id", 5}}, kServerA, profileAccountName("u5", kServerA)},
        {Json{{"id", 5}}, kServerB, profileAccountName("u5", kServerB)},
        {Json{{"id", 7}}, kServerA, std::nullopt},
        {Json{{"id", 6}}, kServerA, std::nullopt},
        {Json{{"id", 8}}, kServerA, std::nullopt},
        {Json{{"id", "9"}}, kServerB, std::nullopt},
        {Json::object(), kServerB, std::nullopt},
        {std::nullopt, kServerB, std::nullopt},
    };
    // Runs before old folders exist, so only the returned name is at stake here; the move is
    // checked further down.
    for (const auto& r : rows)
        EXPECT_EQ(bootProfileKey(paths, r.user, r.server), r.name)
            << (r.user ? r.user->dump() : "none") << " on " << r.server.toStdString();
    EXPECT_EQ(bootProfileKey(AppPaths(dir.filePath("missing")), Json{{"id", 9}}, kServerB),
              std::nullopt);

    // u9 is the only profile with its key: its old folder moves; u5 has two,
    // so its old folder belongs to neither and stays.
    for (const char* old : {"u9", "u5"}) {
        QDir().mkpath(paths.forAccount(QString::fromLatin1(old)).accountBase());
        // f closes at the end of each turn, so the file is complete before its folder is moved.
        QFile f(paths.forAccount(QString::fromLatin1(old)).watchStateFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    const auto u9 = bootProfileKey(paths, Json{{"id", 9}}, kServerB);
    ASSERT_TRUE(u9);
    EXPECT_TRUE(QFile::exists(paths.forAccount(*u9).watchStateFile()));
    // The old folder is gone, so this was a move and not a copy.
    EXPECT_FALSE(QDir(paths.forAccount(QStringLiteral("u9")).accountBase()).exists());
    const auto u5 = bootProfileKey(paths, Json{{"id", 5}}, kServerA);
    // The name is still returned for u5, but no folder is made for it.
    EXPECT_FALSE(QDir(paths.forAccount(*u5).accountBase()).exists());
    EXPECT_TRUE(QFile::exists(paths.forAccount(QStringLiteral("u5")).watchStateFile()));
}

TEST(ProfileNames, LegacyTokensMoveOnlyWhileOneProfileHasTheKey)
{
    ProfilesKit kit(kServerA, Json::array({entry("u1", kServerA, true), entry("u2", kServerA),
                                           entry("u2", kServerB)}));
    // Stored under the bare key, the old way, by going past the controller.
    run(kit.secrets->write("u1", QStringLiteral("old-u1")));
    run(kit.secrets->write("u2", QStringLiteral("old-u2")));
    auto& p = kit.profiles();
    // Asking for the token is what moves it: the old entry is found, handed back and stored under
    // the name with the server.
    EXPECT_EQ(run(p.tokenOf("u1")), QStringLiteral("old-u1"));
    EXPECT_EQ(kit.secrets->entries().count("u1"), 0u) << "moved";
    EXPECT_EQ(kit.secrets->entries().at(profileAccountName("u1", kServerA)), "old-u1");
    EXPECT_EQ(run(p.tokenOf("u2")), std::nullopt) << "two profiles of one key read nothing legacy";
    // The refused token is kept, since the bare key does not tell which server it belongs to.
    EXPECT_EQ(kit.secrets->entries().at("u2"), "old-u2");
}

TEST(ProfilesState, WatchingAndTheCouch)
{
    ProfilesKit kit(kServerA, Json::array({entry("u1", kServerA, true), entry("u2", kServerA),
                                           entry("u3", kServerA), entry("u4", kServerB)}));
    auto& p = kit.profiles();
    // Keeps the order of the list, so the comparisons below check order as well as membership.
    const auto keys = [](const QList<TvProfile>& list) {
        QStringList out;
        for (const auto& x : list)
            out << x.key;
        return out;
    };
    EXPECT_EQ(keys(kit.state().profiles), (QStringList{"u1", "u2", "u3"}))
        << "other servers' profiles stay in the file, unseen";
    // u3 is given twice and listed once, and the result follows the profile list, not the order of
    // seating.
    EXPECT_EQ(keys(p.setCouch({"u3", "u2", "u3"}).watching()), (QStringList{"u2", "u3"}))
        << "no active profile: the couch alone, in list order";
    // User id 1 on server A matches u1, which becomes the active profile.
    kit.signIn(1, "olive", QStringLiteral("t1"));
    EXPECT_EQ(kit.state().activeKey, "u1");
    EXPECT_TRUE(kit.state().couch.isEmpty()) << "a new account empties the couch";
    EXPECT_EQ(keys(kit.state().watching()), (QStringList{"u1"}));
    EXPECT_EQ(keys(p.setCouch({"u3", "u1", "u2"}).watching()), (QStringList{"u1", "u2", "u3"}));
    // The couch keeps the order given, u3 before u2, while watching() sorts the same people by the
    // profile list.
    EXPECT_EQ(kit.state().couch, (QStringList{"u3", "u2"})) << "the active one is never seated";

    p.setShowActivity("u2", false);
    p.setShowActivity("u1", false);
    // Both profiles are switched off, yet the set holds only the seated u2, by user id; the active
    // u1 is left out.
    EXPECT_EQ(kit.registry->read(hiddenOnSharedScreenProvider), (QSet<qint64>{2}));
}

} // namespace
} // namespace ombla::test
