// The soundboard's choices as "soundboard-prefs.json" keeps them.

#include "core/json_file.h"
#include "services/together/soundboard_prefs.h"
#include "state/paths_entries.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Each row spoils or sets one key, and the others must keep their defaults: mode on, volume 0.8,
// not muted, no favourites. A number out of range is clamped (3 becomes 1.0, -1 becomes 0.0), but
// a value of the wrong type gives the default, so the text "0.5" reads as 0.8.
TEST(SoundboardPrefs, FileCasesFallBackKeyByKey)
{
    struct Case
    {
        const char* name;
        const char* file;
        SoundboardMode mode;
        double volume;
        bool muted;
        QStringList favourites;
    } cases[] = {
        {"a volume above 1", R"({"volume":3})", SoundboardMode::on, 1.0, false, {}},
        {"a negative volume", R"({"volume":-1})", SoundboardMode::on, 0.0, false, {}},
        {"a volume as text", R"({"volume":"0.5"})", SoundboardMode::on, 0.8, false, {}},
        {"an unknown mode", R"({"mode":"loud"})", SoundboardMode::on, 0.8, false, {}},
        {"favourites mode", R"({"mode":"favourites"})", SoundboardMode::favourites, 0.8, false, {}},
        {"a list", R"(["off"])", SoundboardMode::on, 0.8, false, {}},
        {"muted only for true", R"({"muted":"true"})", SoundboardMode::on, 0.8, false, {}},
        {"texts of the list, once each",
         R"({"favourites":["a",1,"b","a",null]})",
         SoundboardMode::on,
         0.8,
         false,
         {"a", "b"}},
    };
    for (const auto& c : cases) {
        const SoundboardPrefs p = SoundboardPrefs::fromJson(Json::parse(c.file));
        EXPECT_EQ(p.mode, c.mode) << c.name;
        EXPECT_DOUBLE_EQ(p.volume, c.volume) << c.name;
        EXPECT_EQ(p.muted, c.muted) << c.name;
        EXPECT_EQ(p.favourites, c.favourites) << c.name;
    }
    SoundboardPrefs p;
    p.mode = SoundboardMode::off;
    p.noDuck = true;
    p.recents = {"x"};
    // The exact text fixes the key names and their order, and shows that untouched defaults are
    // written too.
    EXPECT_EQ(
        p.toJson().dump(),
        R"({"mode":"off","volume":0.8,"no_duck":true,"muted":false,"airhorn":false,"favourites":[],"recents":["x"]})");
    EXPECT_EQ(SoundboardPrefs::fromJson(p.toJson()), p);
}

TEST(SoundboardPrefs, UsedKeepsFourNewestFirstAndEveryChangeIsSaved)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("soundboard-prefs.json");
    // The file has to be there before the provider is first read, since the starting list comes
    // from it.
    JsonFile::writeSync(file, Json::parse(R"({"recents":["b","a","c","d"]})"));
    // The override keeps the test inside the temporary folder.
    reg::Registry registry({reg::overrideValue(appPathsProvider, AppPaths(dir.path()))});
    auto& prefs = registry.holder(soundboardPrefsProvider);
    EXPECT_EQ(registry.read(soundboardPrefsProvider).recents, (QStringList{"b", "a", "c", "d"}));
    // A known id moves to the front and is not added twice: b, a, c, d becomes a, b, c, d.
    prefs.used("a");
    EXPECT_EQ(registry.read(soundboardPrefsProvider).recents, (QStringList{"a", "b", "c", "d"}));
    // A new id pushes out the oldest, here d.
    prefs.used("e");
    EXPECT_EQ(registry.read(soundboardPrefsProvider).recents, (QStringList{"e", "a", "b", "c"}));
    prefs.toggleMute();
    prefs.toggleFavourite("std:boo");
    // Nothing waits between the change and this read, so a change must be on disk by the time its
    // call returns.
    const auto saved = JsonFile::readSync(file);
    ASSERT_TRUE(saved);
    EXPECT_EQ(SoundboardPrefs::fromJson(*saved), registry.read(soundboardPrefsProvider));
    EXPECT_TRUE(registry.read(soundboardPrefsProvider).muted);
    // The same call takes the star away again.
    prefs.toggleFavourite("std:boo");
    EXPECT_TRUE(registry.read(soundboardPrefsProvider).favourites.isEmpty());
}

} // namespace
