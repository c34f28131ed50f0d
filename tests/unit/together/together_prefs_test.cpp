// The device's watch-together preferences in together-prefs.json: read
// tolerantly key by key, written whole after each change.

#include "services/together/together_prefs.h"

#include "core/json_file.h"
#include "state/paths_entries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// A temporary folder and a registry whose paths point into it, so each kit starts with no
// preferences file. The folder is declared first and therefore outlives the registry.
struct PrefsKit
{
    QTemporaryDir dir;
    std::unique_ptr<reg::Registry> registry;

    // A given root replaces the folder for the registry only; path() and write() keep to the
    // temporary one.
    explicit PrefsKit(const QString& root = {})
    {
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(root.isEmpty() ? dir.path() : root))});
    }
    QString path() const { return dir.filePath(QStringLiteral("together-prefs.json")); }
    // Call this before the first prefs(), so that the content is there when the preferences are
    // read. The suffix is added to the whole name: ".tmp" gives together-prefs.json.tmp.
    void write(const QByteArray& text, const char* suffix = "") const
    {
        QFile f(path() + QString::fromLatin1(suffix));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const TogetherPrefs& prefs() { return registry->holder(togetherPrefsProvider).state(); }
};

TEST(TogetherPrefs, ReadKeyByKey)
{
    struct Case
    {
        const char* name;
        Json file;
        // Values in the order intro, accepting rewinds, seats, guess year, solo reactions; an
        // empty pair of braces stands for the defaults.
        TogetherPrefs expected;
    };
    const std::vector<Case> cases = {
        {"not an object", Json::array(), {}},
        {"the text false is no boolean", Json{{"play_intro", "false"}}, {}},
        {"1 is not true", Json{{"auto_accept_rewinds", 1}}, {}},
        {"null keeps the defaults",
         Json{{"play_intro", nullptr}, {"guess_year", nullptr}, {"solo_reactions", nullptr}},
         {}},
        {"a seats name in another case", Json{{"seats", "Always"}}, {}},
        {"an unknown seats name", Json{{"seats", "off"}}, {}},
        {"a seats number", Json{{"seats", 3}}, {}},
        {"one bad key, the others apply",
         Json{{"play_intro", "no"}, {"seats", "hidden"}, {"guess_year", false}},
         {true, false, SeatsMode::hidden, false, true}},
        {"all keys",
         Json{{"play_intro", false},
              {"auto_accept_rewinds", true},
              {"seats", "always"},
              {"guess_year", false},
              {"solo_reactions", false},
              {"other", 1}},
         {false, true, SeatsMode::always, false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TogetherPrefs::fromJson(c.file), c.expected) << c.name;
        // Writing and reading back must lose nothing, also for values that differ from the
        // defaults.
        EXPECT_EQ(TogetherPrefs::fromJson(c.expected.toJson()), c.expected) << c.name;
    }
    EXPECT_EQ(seatsMode::parse(QStringLiteral("withControls")), SeatsMode::withControls);
    EXPECT_EQ(seatsMode::label(SeatsMode::hidden), QStringLiteral("Hide"));
}

TEST(TogetherPrefs, TheFile)
{
    {
        PrefsKit kit;
        // No file: the defaults.
        EXPECT_EQ(kit.prefs(), TogetherPrefs{});
        EXPECT_TRUE(kit.prefs().intro);
        EXPECT_FALSE(kit.prefs().autoAcceptRewinds);
        EXPECT_EQ(kit.prefs().seats, SeatsMode::withControls);
        // One field changed: all five keys written in their order, the
        // unknown key gone.
        kit.registry->holder(togetherPrefsProvider).update([](TogetherPrefs p) {
            p.guessYear = false;
            return p;
        });
        EXPECT_FALSE(kit.prefs().guessYear);
        // An unreadable file becomes a null value, which has no keys and so fails the comparison
        // of the key list.
        const Json saved = JsonFile::readSync(kit.path()).value_or(Json());
        std::vector<std::string> keys;
        for (const auto& item : saved.items())
            keys.push_back(item.key());
        // Compares the order as well: sorted by name, auto_accept_rewinds would come before
        // play_intro.
        EXPECT_EQ(keys, (std::vector<std::string>{"play_intro", "auto_accept_rewinds", "seats",
                                                  "guess_year", "solo_reactions"}));
        EXPECT_EQ(saved["guess_year"], false);
        // Left unchanged by the update, but still written out with its default.
        EXPECT_EQ(saved["seats"], "withControls");
    }
    {
        // A broken file falls back to the copy an interrupted write left.
        PrefsKit kit;
        kit.write("{not json");
        kit.write(R"({"seats": "hidden"})", ".tmp");
        // The main file cannot be parsed, so "hidden" can only come from the .tmp copy.
        EXPECT_EQ(kit.prefs().seats, SeatsMode::hidden);
    }
    {
        PrefsKit kit;
        kit.write("[1, 2]");
        // Valid JSON that is not an object gives the defaults, as in the table above.
        EXPECT_EQ(kit.prefs(), TogetherPrefs{});
    }
    {
        // The support root is a file: the write fails, the choice stays.
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("blocker"));
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        // A plain file stands where the folder should be, so nothing can be created below it.
        PrefsKit kit(blocker);
        kit.registry->holder(togetherPrefsProvider).update([](TogetherPrefs p) {
            p.seats = SeatsMode::always;
            return p;
        });
        // The new value is held in memory and does not depend on the write succeeding.
        EXPECT_EQ(kit.prefs().seats, SeatsMode::always);
    }
}

} // namespace
} // namespace ombla::test
