/*
 * Covers the decisions made around app start: settings read directly from prefs.json, the choice
 * of TV mode, links among the arguments, the values handed to the registry and the services
 * started with the first frame. The file and TV rules are parameterised tests, with one table row
 * for each input. The registry tests build their own Registry from overrides, so nothing depends
 * on the state of the machine's real app folders. Files are written to temporary folders.
 */
#include "app/first_frame_starts.h"
#include "app/start_values.h"
#include "core/json_file.h"
#include "core/prefs.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "tv/boot_profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla {
namespace {

using namespace startup;

// A support folder whose prefs.json holds the given text (or no file).
struct PrefsFixture
{
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("prefs.json")); }
    // With no value nothing is written, which leaves the file missing and not merely empty.
    void write(const std::optional<std::string>& text)
    {
        if (!text)
            return;
        QFile f(path());
        // A gtest ASSERT needs a function returning void, and on failure it leaves just this
        // helper, not the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The data reaches the disk when f closes at the end of this function, before a reader
        // opens the path.
        f.write(QByteArray::fromStdString(*text));
    }
};

// The contents of prefs.json and what the three early readers must make of them. A missing file
// and a broken one are separate inputs with the same expected defaults.
struct EarlyPrefsCase
{
    const char* name;
    std::optional<std::string> file;
    bool crashOn;
    const char* downloadDir; // nullptr: the default folder
    bool cachedUser;
};

class EarlyPrefs : public ::testing::TestWithParam<EarlyPrefsCase>
{
};

// The readers take a path because they run before a preferences object exists, and bad input must
// fall back to defaults. Crash reports go off for a JSON false and nothing else tried here: 0 and
// "no" leave them on. The download folder must be non-empty text, and the cached user must be an
// object, so the text "4" gives none.
TEST_P(EarlyPrefs, ReadBeforeThePreferencesExist)
{
    const auto& c = GetParam();
    PrefsFixture prefs;
    prefs.write(c.file);
    EXPECT_EQ(_crashReportsOn(prefs.path()), c.crashOn);
    EXPECT_EQ(_savedDownloadDir(prefs.path()),
              c.downloadDir ? QString::fromUtf8(c.downloadDir) : defaultDownloadDir());
    // Compares presence only, not the contents of the user.
    EXPECT_EQ(_cachedUser(prefs.path()).has_value(), c.cachedUser);
}

// The name of each case becomes part of the test name, so gtest needs it unique and limited to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Startup, EarlyPrefs,
    ::testing::Values(
        EarlyPrefsCase{"no_file", std::nullopt, true, nullptr, false},
        EarlyPrefsCase{"broken_file", "{\"crash_reports\": fal", true, nullptr, false},
        EarlyPrefsCase{"not_an_object", "[false]", true, nullptr, false},
        EarlyPrefsCase{"crash_reports_text_stays_on", R"({"crash_reports": "no"})", true, nullptr,
                       false},
        EarlyPrefsCase{"crash_reports_zero_stays_on", R"({"crash_reports": 0})", true, nullptr,
                       false},
        EarlyPrefsCase{"crash_reports_false_turns_off", R"({"crash_reports": false})", false,
                       nullptr, false},
        EarlyPrefsCase{"empty_download_dir_is_default", R"({"download_dir": ""})", true, nullptr,
                       false},
        EarlyPrefsCase{"download_dir_not_text_is_default", R"({"download_dir": 5})", true, nullptr,
                       false},
        EarlyPrefsCase{"download_dir_kept", R"({"download_dir": "/media/films"})", true,
                       "/media/films", false},
        EarlyPrefsCase{"cached_user_object", R"({"cached_user": {"id": 4}})", true, nullptr, true},
        EarlyPrefsCase{"cached_user_text", R"({"cached_user": "4"})", true, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The temporary copy stands in for a missing prefs.json, as every reader of
// the file does.
TEST(StartupPrefs, TemporaryCopyIsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    // Only the ".tmp" file is written. Crash reports default to on, so a false result can have
    // come from nowhere but this copy.
    JsonFile::writeSync(path + QStringLiteral(".tmp"), Json{{"crash_reports", false}});
    EXPECT_FALSE(_crashReportsOn(path));
}

// The arguments and environment of one launch, and whether it must start in TV mode.
struct TvCase
{
    const char* name;
    QStringList args;
    QMap<QString, QString> env;
    bool tv;
};

class TvLaunch : public ::testing::TestWithParam<TvCase>
{
};

TEST_P(TvLaunch, Decision)
{
    const auto& c = GetParam();
    // Stands in for the process environment, so variables set on the test machine have no effect.
    // A name that is not in the map gives a null string, as if unset.
    const auto env = [&](const char* name) { return c.env.value(QString::fromLatin1(name)); };
    EXPECT_EQ(decideTvLaunch(c.args, env), c.tv);
}

// A switch counts only as a whole argument, so "--tv=1" and "--kiosks" do nothing, and only before
// the first ombla link, whose scheme is matched in any case. What follows a link is ignored, so a
// link cannot switch the mode. The variables must be exactly "1", without spaces, and they count
// even when a link is present.
INSTANTIATE_TEST_SUITE_P(
    Startup, TvLaunch,
    ::testing::Values(
        TvCase{"nothing", {}, {}, false}, TvCase{"kiosk_switch", {"--kiosk"}, {}, true},
        TvCase{"tv_switch", {"--tv"}, {}, true},
        TvCase{"switch_not_whole_argument", {"--tv=1", "--kiosks"}, {}, false},
        TvCase{"env_tv_one", {}, {{"OMBLA_TV", "1"}}, true},
        TvCase{"env_kiosk_one", {}, {{"OMBLA_KIOSK", "1"}}, true},
        TvCase{"env_tv_true_is_not_one", {}, {{"OMBLA_TV", "true"}}, false},
        TvCase{"env_tv_one_with_space", {}, {{"OMBLA_TV", " 1"}}, false},
        TvCase{"switch_before_link", {"--tv", "ombla://join?code=AB"}, {}, true},
        TvCase{"switch_after_link_ignored", {"ombla://join?code=AB", "--kiosk"}, {}, false},
        TvCase{"switch_after_upper_case_link_ignored", {"OMBLA://x", "--tv"}, {}, false},
        TvCase{"env_still_counts_with_link", {"ombla://x"}, {{"OMBLA_KIOSK", "1"}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartupLinks, LinkArgumentsInAnyCase)
{
    // The scheme must start the argument, so "xombla:d" is dropped, while "ombla:b" passes without
    // slashes. Links keep their order and their original spelling.
    EXPECT_EQ(linkArguments({"--tv", "OMBLA://a", "ombla:b", "http://c", "xombla:d"}),
              QStringList({"OMBLA://a", "ombla:b"}));
}

// The seven start values reach their entries, and nothing is built to get
// them.
TEST(StartupValues, StartValuesServeTheirEntries)
{
    QTemporaryDir dir;
    // The values are given by position and must follow the order of the fields in StartValues; the
    // two strings, "tok" and "u7", would compile just as well if swapped.
    StartValues v{AppPaths(dir.path()),  DeviceInfo{}, std::make_shared<MemoryTokenStore>(),
                  QStringLiteral("tok"), true,         std::make_shared<MemoryProfileSecrets>(),
                  QStringLiteral("u7")};
    // A name unlike the default shows that this very device value is served. It has to be set
    // before startOverrides reads v.
    v.device.name = QStringLiteral("den");
    reg::Registry registry(startOverrides(v));
    EXPECT_EQ(registry.read(appPathsProvider), v.paths);
    EXPECT_EQ(registry.read(deviceInfoProvider).name, QStringLiteral("den"));
    // Shared pointers compare by address, so this checks that the same store object is served and
    // not an equal one. The same goes for the profile secrets below.
    EXPECT_EQ(registry.read(tokenStoreProvider), v.tokenStore);
    EXPECT_EQ(registry.read(bootTokenProvider), QStringLiteral("tok"));
    EXPECT_TRUE(registry.read(tvLaunchProvider));
    EXPECT_EQ(registry.read(profileSecretsProvider), v.profileSecrets);
    EXPECT_EQ(registry.read(bootAccountKeyProvider), QStringLiteral("u7"));
}

// The services start in their fixed order, each once, and one that throws
// does not keep the rest down.
TEST(StartupFirstFrame, ServicesStartInOrder)
{
    // The full list in order: adding, renaming or moving a service has to be matched here.
    const std::vector<std::string> expected = {
        "telemetry",      "media requests", "offline library", "live channel",
        "server clock",   "watch together", "reactions",       "packs",
        "app updater",    "app icon",       "session refresh", "compatibility watch",
        "people events",  "time-zone sync", "tv mode",         "companion commands",
        "travel routing", "streaming"};
    std::vector<std::string> names;
    for (const auto& item : firstFrameStartList())
        names.push_back(item.name);
    EXPECT_EQ(names, expected);

    // The lambdas below capture nothing and reach the local list through this static pointer,
    // which needs no capture.
    static std::vector<std::string>* calls = nullptr;
    std::vector<std::string> seen;
    calls = &seen;
    std::vector<StartItem> list = {{"a", [](reg::Registry&, KeepList&) { calls->push_back("a"); }},
                                   {"b",
                                    [](reg::Registry&, KeepList&) {
                                        calls->push_back("b");
                                        // The runner has to absorb this exception and go on, or
                                        // "c" would be missing from the calls.
                                        throw std::runtime_error("down");
                                    }},
                                   {"c", [](reg::Registry&, KeepList& keep) {
                                        calls->push_back("c");
                                        // An item can put an object in the caller's list to keep
                                        // it alive after the start function returns. Items "a" and
                                        // "b" add nothing, hence the expected size of 1.
                                        keep.push_back(std::make_shared<int>(1));
                                    }}};
    QTemporaryDir dir;
    reg::Registry registry({reg::overrideValue(appPathsProvider, AppPaths(dir.path()))});
    KeepList keep;
    runFirstFrameStarts(registry, keep, list);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(keep.size(), 1u);
    // seen is destroyed at the end of the test, so the static pointer must not keep its address.
    calls = nullptr;
}

} // namespace
} // namespace ombla
