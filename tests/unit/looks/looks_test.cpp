/*
 * Checks how a look (theme, accent and icon) is read from and written to looks.json, and how a
 * saved change reaches the palette and the frame count. The first two tests work on plain values
 * and on one fresh registry per file. The fixture tests drive a single registry in a fixed order:
 * change through saved(), registry.flush() to carry the change to the frame, then clock->runDue()
 * to end the swap frame.
 */
#include "core/json_file.h"
#include "core/scheduler.h"
#include "looks/look_frame.h"
#include "state/paths_entries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

struct LookCase
{
    const char* name;
    const char* file; // raw bytes of looks.json; nullptr: no file
    AppLook expected;
};

// Each key falls back on its own: the unknown accent "teal" gives Amber while the icon "midnight"
// beside it is kept. A document that is no object, or no JSON at all, gives the whole default
// look.
TEST(AppLook, ReadsLooksJsonWithPerKeyFallbacks)
{
    const AppLook def{};
    const LookCase cases[] = {
        {"only the theme",
         R"({"theme":"noir"})",
         {AppTheme::Noir, AppAccent::Amber, AppIconChoice::Classic}},
        {"names are case-sensitive", R"({"theme":"NOIR"})", def},
        {"all three",
         R"({"theme":"velvet","accent":"sky","icon":"matinee"})",
         {AppTheme::Velvet, AppAccent::Sky, AppIconChoice::Matinee}},
        {"unknown accent, known icon",
         R"({"accent":"teal","icon":"midnight"})",
         {AppTheme::Classic, AppAccent::Amber, AppIconChoice::Midnight}},
        {"a value that is not text",
         R"({"theme":3,"accent":"rose"})",
         {AppTheme::Classic, AppAccent::Rose, AppIconChoice::Classic}},
        {"a list", R"(["noir"])", def},
        {"not JSON", "theme=noir", def},
        {"a bare string", R"("noir")", def},
        {"no file", nullptr, def},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        if (c.file) {
            // The file object lives only in this block, so its destructor closes it and flushes
            // the bytes before the registry reads the folder.
            QFile f(dir.filePath(QStringLiteral("looks.json")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        reg::Registry registry({reg::overrideValue(appPathsProvider, AppPaths(dir.path()))});
        EXPECT_EQ(registry.read(appLookProvider), c.expected) << c.name;
    }
}

TEST(AppLook, ValueRules)
{
    const AppLook look{AppTheme::Midnight, AppAccent::Rose, AppIconChoice::Velvet};
    // nullopt, or an argument left out, keeps the old value, so only the accent differs between
    // look and sky.
    const AppLook sky = look.copyWith(std::nullopt, AppAccent::Sky);
    EXPECT_EQ(sky.theme, AppTheme::Midnight);
    EXPECT_EQ(sky.icon, AppIconChoice::Velvet);
    EXPECT_EQ(sky.accent, AppAccent::Sky);
    EXPECT_EQ(AppLook::fromJson(look.toJson()), look);
    EXPECT_EQ(json::dump(AppLook{}.toJson()),
              R"({"theme":"classic","accent":"amber","icon":"classic"})");
    EXPECT_TRUE(AppLook{}.isDefault());
    EXPECT_FALSE(look.isDefault());
    // Unequal values may share a hash in general; this pins only that these two, which differ in
    // the accent alone, do not.
    EXPECT_NE(qHash(look), qHash(sky));

    EXPECT_EQ(AppLook{}.palette(), LookPalette::initial());
    const LookPalette p = AppLook{AppTheme::Noir, AppAccent::Lilac}.palette();
    // Entries are 0xAARRGGBB. Slot 7 goes with the accent: 0xFFB9A2FF for lilac here, 0xFF66CCFF
    // for sky in the fixture test below.
    EXPECT_EQ(p.colours[0], 0xFF000000u);
    EXPECT_EQ(p.colours[6], 0xFF3A3A3Au);
    EXPECT_EQ(p.colours[7], 0xFFB9A2FFu);
    EXPECT_EQ(p.colours[11], 0xFF7C62F5u);
    EXPECT_EQ(appIcon::ico(AppIconChoice::Matinee), QStringLiteral("assets/app_icons/matinee.ico"));
    EXPECT_EQ(appIcon::png(AppIconChoice::Classic), QStringLiteral("assets/app_icons/classic.png"));
}

class LookFrameTest : public ::testing::Test
{
protected:
    // The current palette is static and outlives the registry, so a test that swaps it must put it
    // back or the next test starts with the wrong colours.
    ~LookFrameTest() override { LookPalette::setCurrent(LookPalette::initial()); }

    QTemporaryDir dir;
    // Members are destroyed in reverse order: the registry goes first, while the clock and the
    // folder it was built on still exist.
    ScopedVirtualScheduler clock;
    reg::Registry registry{{reg::overrideValue(appPathsProvider, AppPaths(dir.path()))}};

    SavedLookNotifier& saved() { return registry.holder(savedLookProvider); }
    LookFrame frame() { return registry.read(lookFrameProvider); }
    // With no value to read this gives a null Json, so a comparison fails cleanly instead of
    // dereferencing an empty optional.
    Json file() { return JsonFile::readSync(dir.filePath("looks.json")).value_or(Json()); }
};

TEST_F(LookFrameTest, AnAccentChangeSwapsThePaletteWithOneSwapFrame)
{
    EXPECT_EQ(frame(), (LookFrame{0, false}));
    saved().update([](const AppLook& l) { return l.copyWith(std::nullopt, AppAccent::Sky); });
    EXPECT_EQ(file(), Json::parse(R"({"theme":"classic","accent":"sky","icon":"classic"})"))
        << "written at once, every key";
    registry.flush();
    EXPECT_EQ(frame(), (LookFrame{1, true}));
    EXPECT_EQ(LookColor(7).color().rgba(), 0xFF66CCFFu);
    clock->runDue(); // the frame after the swap has been drawn
    EXPECT_EQ(frame(), (LookFrame{1, false}));
    // A second run of the clock shows that ending the swap frame does not set off another change.
    clock->runDue();
    EXPECT_EQ(frame(), (LookFrame{1, false})) << "exactly one swap frame";
}

TEST_F(LookFrameTest, AnIconAloneKeepsPaletteAndCount)
{
    // The frame is read before the change, so that count 0 belongs to the starting look.
    frame();
    saved().update([](const AppLook& l) {
        return l.copyWith(std::nullopt, std::nullopt, AppIconChoice::Matinee);
    });
    registry.flush();
    clock->runDue();
    EXPECT_EQ(frame(), (LookFrame{0, false}));
    EXPECT_EQ(LookPalette::current(), LookPalette::initial());
    EXPECT_EQ(registry.read(appLookProvider).icon, AppIconChoice::Matinee);
}

TEST_F(LookFrameTest, SwitchingAccountsLoadsThatAccountsLook)
{
    frame();
    // Two keys changed in one call make one swap, so the count goes to 1 and not 2.
    saved().updateLook({{"accent", "sky"}, {"theme", "midnight"}});
    registry.flush();
    clock->runDue();
    EXPECT_EQ(frame().count, 1);

    // A couch profile without a looks.json of its own.
    QDir(dir.path()).mkpath(QStringLiteral("profiles/u7"));
    registry.holder(activeAccountKeyProvider).set(QStringLiteral("u7"));
    registry.flush();
    // Without a file the profile has the default look. That differs from midnight with sky, so the
    // switch itself counts as a swap, from 1 to 2.
    EXPECT_EQ(frame(), (LookFrame{2, true}));
    EXPECT_EQ(LookPalette::current(), LookPalette::initial());
    clock->runDue();

    // The profile's choice goes into its own folder; the primary account's
    // file keeps its look.
    saved().updateLook({{"theme", "noir"}});
    EXPECT_TRUE(QFile::exists(dir.filePath("profiles/u7/looks.json")));
    EXPECT_EQ(file()["theme"], "midnight");
    // nullopt stands for the primary account, whose file is in the top folder.
    registry.holder(activeAccountKeyProvider).set(std::nullopt);
    registry.flush();
    EXPECT_EQ(registry.read(appLookProvider), (AppLook{AppTheme::Midnight, AppAccent::Sky}));
}

TEST_F(LookFrameTest, AFailedWriteKeepsTheNewLookForThisRun)
{
    // A folder where the file should be: the write cannot replace it.
    QDir(dir.path()).mkpath(QStringLiteral("looks.json/x"));
    frame();
    saved().update([](const AppLook& l) { return l.copyWith(AppTheme::Velvet); });
    registry.flush();
    EXPECT_EQ(registry.read(appLookProvider).theme, AppTheme::Velvet);
    EXPECT_EQ(frame().count, 1);
}

} // namespace
