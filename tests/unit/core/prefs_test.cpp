/*
 * Checks how preference JSON becomes an AppPrefs value and how that value becomes JSON again, with
 * no preferences file involved. Tables of short texts go through the reader and are judged by a
 * predicate per row; the write tests then compare dumped bytes and read the output back. The
 * remaining tests cover copying with changes, the recent server list and the small helpers for
 * server addresses, account keys and the download folder. Identity makers are passed in by the
 * tests, so a generated identity is predictable and its creation can be counted.
 */
#include "core/prefs.h"
#include "scoped_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace ombla;

namespace {

// A constant identity lets two separately read values compare equal, and "id-new" in a result
// shows that the text supplied no usable one.
QString fixedId()
{
    return QStringLiteral("id-new");
}

AppPrefs read(const char* text)
{
    return AppPrefs::fromJson(Json::parse(text), fixedId);
}

// A predicate instead of an expected value, since the rows look at fields of different types. As a
// failed predicate only reports false, the text in what is traced to name the row.
struct KeyCase
{
    const char* json;
    std::function<bool(const AppPrefs&)> holds;
    const char* what;
};

TEST(AppPrefsRead, EachKeyByItsRules)
{
    // Numbers are truncated and kept within 1 to 3: 2.9 gives 2, 7 gives 3. The 1e300 row matters
    // because converting a double beyond int's range is undefined in C++, so the limit has to
    // apply before the conversion.
    const KeyCase cases[] = {
        {R"({"max_concurrent":7})", [](auto& p) { return p.maxConcurrent == 3; }, "7 clamps to 3"},
        {R"({"max_concurrent":0})", [](auto& p) { return p.maxConcurrent == 1; }, "0 clamps to 1"},
        {R"({"max_concurrent":2.9})", [](auto& p) { return p.maxConcurrent == 2; },
         "2.9 truncates"},
        {R"({"max_concurrent":1e300})", [](auto& p) { return p.maxConcurrent == 3; },
         "huge clamps"},
        {R"({"volume":55})", [](auto& p) { return p.volume == 55.0; }, "an integer volume"},
        {R"({"subtitle_pref":"fr"})", [](auto& p) { return p.subtitlePref == SubtitlePref::En; },
         "fr"},
        {R"({"subtitle_pref":"off"})", [](auto& p) { return p.subtitlePref == SubtitlePref::Off; },
         "off"},
        {R"({"subtitle_size":"xl"})", [](auto& p) { return p.subtitleSize == SubtitleSize::M; },
         "xl"},
        {R"({"subtitle_size":"l"})", [](auto& p) { return p.subtitleSize == SubtitleSize::L; },
         "l"},
        {R"({"update_channel":"nightly"})",
         [](auto& p) { return p.updateChannel == UpdateChannel::Stable; }, "nightly"},
        {R"({"update_channel":"beta"})",
         [](auto& p) { return p.updateChannel == UpdateChannel::Beta; }, "beta"},
        {R"({"recent_servers":[{"name":"x"},{"url":""},{"url":"https://a","name":""},
             {"url":"https://b","name":"B","icon":"i"},7]})",
         [](auto& p) {
             // Two of five entries survive, in their order: the first has no url, the second an
             // empty one, and the last is a number. A missing icon stays nullopt.
             return p.recentServers == QList<RecentServer>{{"https://a", "Ombla", std::nullopt},
                                                           {"https://b", "B", "i"}};
         },
         "servers without url dropped, empty name is Ombla"},
        {R"({"onboarded":["a",3,"b"]})",
         [](auto& p) {
             // The 3 is skipped, not turned into the text "3".
             return p.onboarded == QStringList{"a", "b"};
         },
         "only texts onboarded"},
        {R"({"home_clocks":{"k":[1,"x",2.5],"n":null}})",
         [](auto& p) {
             // The "x" is dropped and 2.5 becomes 2. A null in place of a list keeps its key "n"
             // with an empty list.
             return p.homeClocks == QMap<QString, QList<qint64>>{{"k", {1, 2}}, {"n", {}}};
         },
         "home clocks keep truncated numbers"},
        {R"({"seen_new_title_ids":[3,4.7,"5"],"notified_schedule_ids":[9]})",
         [](auto& p) {
             // 4.7 becomes 4, while the text "5" is dropped although it looks like a number.
             return p.seenNewTitleIds == QList<qint64>{3, 4} &&
                    p.notifiedScheduleIds == QList<qint64>{9};
         },
         "id lists"},
        {R"({"track_choices":{"12":{"audio":"en","sub":"off"},"13":{"sub":"th"},"14":5}})",
         [](auto& p) {
             // Key "14" is dropped because 5 is no object. A missing audio reads as nullopt, which
             // differs from the explicit choice "off".
             return p.trackChoices ==
                    QMap<QString, TrackChoice>{{"12", {"en", "off"}}, {"13", {std::nullopt, "th"}}};
         },
         "track choices"},
        {R"({"cached_user":{"id":4,"name":"ada"}})",
         [](auto& p) {
             return p.cachedUser == Json{{"id", 4}, {"name", "ada"}};
         },
         "cached user"},
        {R"({"crash_reports":false,"auto_delete_watched":true})",
         [](auto& p) { return !p.crashReports && p.autoDeleteWatched; }, "booleans"},
        {R"({"device_uid":"kept","last_run_version":"1.2.0","whats_new_seen":"1.1.0"})",
         [](auto& p) {
             return p.deviceUid == "kept" && p.lastRunVersion == QString("1.2.0") &&
                    p.whatsNewSeen == QString("1.1.0");
         },
         "texts"},
        // Values of the wrong JSON type take the key's default.
        {R"({"server_url":5,"device_uid":12,"download_dir":[],"max_concurrent":"3",
             "volume":"loud","subtitle_pref":1,"auto_delete_watched":"yes","track_choices":[],
             "seen_new_title_ids":{},"cached_user":"ada","last_run_version":2,
             "recent_servers":{},"crash_reports":0,"home_clocks":[],"onboarded":"a",
             "whats_new_seen":true})",
         [](auto& p) {
             // Nothing is coerced: "3" leaves max_concurrent at 1, and crash_reports stays true
             // although 0 might pass for false. Both sides use the same identity maker, so the
             // rejected device_uid 12 compares equal too.
             AppPrefs d = AppPrefs::fromJson(Json::object(), fixedId);
             return p == d;
         },
         "wrong types read as defaults"},
        {R"({"device_uid":""})", [](auto& p) { return p.deviceUid == "id-new"; },
         "an empty identity is replaced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.holds(read(c.json)));
    }
}

TEST(AppPrefsRead, DefaultsOfAnEmptyObject)
{
    int made = 0;
    const AppPrefs p = AppPrefs::fromJson(Json::object(), [&] {
        ++made;
        return QStringLiteral("fresh");
    });
    EXPECT_EQ(made, 1);
    EXPECT_EQ(p.deviceUid, "fresh");
    EXPECT_EQ(p.serverUrl, "http://127.0.0.1:8080");
    // Compared with the function's result because the folder depends on the user's environment.
    EXPECT_EQ(p.downloadDir, defaultDownloadDir());
    EXPECT_EQ(p.maxConcurrent, 1);
    EXPECT_EQ(p.volume, 100.0);
    EXPECT_TRUE(p.crashReports);
    EXPECT_FALSE(p.cachedUser);

    made = 0;
    AppPrefs::fromJson(Json{{"device_uid", "x"}}, [&] {
        ++made;
        return QString();
    });
    EXPECT_EQ(made, 0) << "the identity maker runs only when there is no identity";
}

TEST(AppPrefsWrite, KeysInOrderNullsIncludedAndVolumeWithAFraction)
{
    // These two keys are given because their defaults vary, one with the identity maker and one
    // with the environment. What remains in the expected text is fixed defaults.
    AppPrefs p = read(R"({"device_uid":"d-1","download_dir":"/v"})");
    // Comparing whole bytes makes the key order part of the check, and shows that an unset
    // optional is written as null instead of being left out.
    EXPECT_EQ(json::dump(p.toJson()),
              QByteArray(R"({"server_url":"http://127.0.0.1:8080","device_uid":"d-1",)"
                         R"("download_dir":"/v","max_concurrent":1,"subtitle_pref":"en",)"
                         R"("subtitle_size":"m","auto_delete_watched":false,"volume":100.0,)"
                         R"("track_choices":{},"seen_new_title_ids":[],"notified_schedule_ids":[],)"
                         R"("cached_user":null,"update_channel":"stable","last_run_version":null,)"
                         R"("recent_servers":[],"crash_reports":true,"home_clocks":{},)"
                         R"("whats_new_seen":null,"onboarded":[]})"));

    p = p.copyWith({.volume = 42.0,
                    .trackChoices = QMap<QString, TrackChoice>{{"7", {std::nullopt, "off"}}},
                    .recentServers = QList<RecentServer>{{"https://h", "Home", std::nullopt}}});
    const QByteArray bytes = json::dump(p.toJson());
    // The comma in the pattern pins the end of the number, so neither 42 nor 42.00 would match.
    EXPECT_NE(bytes.indexOf(R"("volume":42.0,)"), -1) << bytes.toStdString();
    EXPECT_NE(bytes.indexOf(R"("track_choices":{"7":{"audio":null,"sub":"off"}})"), -1);
    EXPECT_NE(bytes.indexOf(R"("recent_servers":[{"url":"https://h","name":"Home","icon":null}])"),
              -1);
}

TEST(AppPrefsWrite, UnknownKeysAreDroppedAndValuesRoundTrip)
{
    const AppPrefs p = read(R"({"device_uid":"d","extra":1,"max_concurrent":2,"volume":33.5,
        "subtitle_pref":"th","home_clocks":{"s#1":[5,6]},"onboarded":["s#1"],
        "cached_user":{"id":1},"recent_servers":[{"url":"u","name":"n","icon":"i"}]})");
    const Json out = p.toJson();
    // The output carries the full set of keys, also those the input did not name.
    EXPECT_EQ(out.size(), std::size_t(AppPrefs::kKeyCount));
    EXPECT_FALSE(out.contains("extra"));
    EXPECT_EQ(AppPrefs::fromJson(out, fixedId), p);
}

// Both nullopt and a JSON null passed as cachedUser mean "leave as it is", so a caller cannot
// clear the user by passing an empty value. The flag clears it, and wins when a new user is given
// in the same call.
TEST(AppPrefsCopy, OnlyTheClearFlagRemovesTheCachedUser)
{
    const AppPrefs p = read(R"({"device_uid":"d","cached_user":{"id":1},"whats_new_seen":"1.0"})");
    EXPECT_EQ(p.copyWith({.cachedUser = std::nullopt}).cachedUser, p.cachedUser);
    EXPECT_EQ(p.copyWith({.cachedUser = Json(nullptr)}).cachedUser, p.cachedUser);
    EXPECT_FALSE(p.copyWith({.clearCachedUser = true}).cachedUser);
    EXPECT_FALSE(p.copyWith({.cachedUser = Json{{"id", 2}}, .clearCachedUser = true}).cachedUser);
    EXPECT_EQ(p.copyWith({.cachedUser = Json{{"id", 2}}}).cachedUser, (Json{{"id", 2}}));

    // Reading JSON would limit 9 to 3, but copyWith keeps it, so staying in range is up to the
    // caller.
    const AppPrefs q = p.copyWith({.maxConcurrent = 9, .crashReports = false});
    EXPECT_EQ(q.maxConcurrent, 9) << "copyWith stores without clamping";
    EXPECT_FALSE(q.crashReports);
    EXPECT_EQ(q.deviceUid, p.deviceUid);
    EXPECT_EQ(q.whatsNewSeen, p.whatsNewSeen);
    EXPECT_EQ(q.copyWith({}), q);
}

TEST(RecentServers, RememberMovesToFrontAndKeepsFive)
{
    auto s = [](const char* url) { return RecentServer{url, "n", std::nullopt}; };
    QList<RecentServer> list;
    for (const char* url : {"a", "b", "c", "d", "e"})
        list = RecentServer::remember(list, s(url));
    auto urls = [](const QList<RecentServer>& l) {
        QStringList out;
        for (const auto& e : l)
            out << e.url;
        return out;
    };
    EXPECT_EQ(urls(list), (QStringList{"e", "d", "c", "b", "a"}));
    // An entry already in the list moves to the front and is not added twice, so the length stays
    // at five.
    list = RecentServer::remember(list, s("c"));
    EXPECT_EQ(urls(list), (QStringList{"c", "e", "d", "b", "a"}));
    // A new sixth entry pushes out the one at the end, "a", which was remembered longest ago.
    list = RecentServer::remember(list, s("f"));
    EXPECT_EQ(urls(list), (QStringList{"f", "c", "e", "d", "b"}));
}

TEST(NormalizeServerUrl, TrimsPrefixesAndStripsSlashes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"  media.local:8096/// ", "https://media.local:8096"},
        {"http://10.0.0.2:8080/", "http://10.0.0.2:8080"},
        {"https://x.example", "https://x.example"},
        {"HTTP://x", "https://HTTP://x"},
        {"", "http://127.0.0.1:8080"},
        {" \t ", "http://127.0.0.1:8080"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(normalizeServerUrl(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(AccountKey, ServerHashUserId)
{
    // The address goes in with its port, so equal user ids on two servers give different keys.
    EXPECT_EQ(accountKey("https://h:1", 42), "https://h:1#42");
}

#ifndef Q_OS_WIN
TEST(DefaultDownloadDir, TheUsersVideosFolderOnLinux)
{
    QTemporaryDir home;
    // Declared after the temporary directory, so the old variables are back before the directory
    // is removed.
    test::ScopedEnv env;
    env.set("HOME", home.path().toUtf8());
    env.set("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    env.unset("USERPROFILE");
    // No config directory exists yet, so the folder falls back to Videos under HOME.
    EXPECT_EQ(defaultDownloadDir(), home.filePath("Videos/Ombla"));

    ASSERT_TRUE(QDir().mkpath(home.filePath("config")));
    QFile dirs(home.filePath("config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    // Closing flushes the buffered line to disk, where the next call must find it. That call runs
    // in the same process and has to give the new folder, so the first answer must not be cached.
    dirs.close();
    EXPECT_EQ(defaultDownloadDir(), home.filePath("Filme/Ombla"));
}
#endif

} // namespace
