// What the soundboard panel offers for a catalogue and the user's choices.

#include "together/soundboard_grid.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// The server's packs, and one whose only sound is held back like the
// built-in airhorn.
models::PacksCatalog serverPacks()
{
    auto catalog = models::PacksCatalog::fromJson(Json::parse(R"({"sounds":[
        {"id":"pk1","kind":"sounds","name":"Server sounds","items":[
            {"id":"81","name":"Chime","emoji_icon":"🔔"}]},
        {"id":"pk2","kind":"sounds","name":"Loud","items":[
            {"id":"90","name":"Horn"}]}]})"));
    // The index relies on the order of the JSON above: item 90 is the only sound of the second
    // pack, so hiding it empties that pack.
    catalog.sounds[1].items[0].on = false;
    return catalog;
}

QStringList sectionNames(const QList<SoundboardSection>& sections)
{
    QStringList out;
    for (const auto& s : sections)
        out << s.name;
    return out;
}

QStringList idsOf(const SoundboardSection& s)
{
    QStringList out;
    for (const auto& i : s.sounds)
        out << i.id;
    return out;
}

TEST(SoundboardGrid, RecentsThenBuiltInThenTheExtrasThenTheServersPacks)
{
    SoundboardPrefs prefs;
    // One id of a server pack, one that no pack has, and one that depends on the airhorn choice.
    prefs.recents = {"81", "gone", "std:airhorn"};
    const auto sections = soundboardSections(serverPacks(), prefs);
    // Recent, Built in, Spooky, Party and the server's pack make five. More extras may stand
    // between Party and the server's packs, so the later checks use last() and not a fixed index.
    ASSERT_GE(sections.size(), 5);
    EXPECT_EQ(sectionNames(sections).mid(0, 1), QStringList{"Recent"});
    EXPECT_EQ(idsOf(sections[0]), QStringList{"81"})
        << "an unknown id is skipped; the airhorn is hidden while not wanted";
    EXPECT_EQ(sections[1].name, "Built in");
    EXPECT_FALSE(idsOf(sections[1]).contains("std:airhorn"));
    EXPECT_EQ(sections[2].name, "Spooky 🎃");
    EXPECT_EQ(sections[3].name, "Party 🥳");
    EXPECT_EQ(sectionNames(sections).last(), "Server sounds")
        << "a pack whose only sound the airhorn rule hides is not there";

    // The one choice governs both std:airhorn and the server's item 90, so the Loud pack comes
    // back as the last section.
    prefs.airhorn = true;
    const auto loud = soundboardSections(serverPacks(), prefs);
    EXPECT_EQ(idsOf(loud[0]), (QStringList{"81", "std:airhorn"}));
    EXPECT_TRUE(idsOf(loud[1]).contains("std:airhorn"));
    EXPECT_EQ(sectionNames(loud).last(), "Loud");

    prefs.recents.clear();
    EXPECT_EQ(soundboardSections(serverPacks(), prefs).first().name, "Built in")
        << "no recent sounds, no Recent label";
}

TEST(SoundboardGrid, StarsChangeNeitherOrderNorContentAndTheTooltipSaysWhatAClickDoes)
{
    SoundboardPrefs prefs;
    const auto plain = soundboardSections(serverPacks(), prefs);
    prefs.favourites = {"81"};
    // The favourites mode limits what is played, not what is offered: unstarred sounds must stay
    // in the grid, or nobody could star them there.
    prefs.mode = SoundboardMode::favourites;
    const auto starred = soundboardSections(serverPacks(), prefs);
    ASSERT_EQ(plain.size(), starred.size());
    // Equal section counts were asserted first, so the index is valid in both lists.
    for (qsizetype i = 0; i < plain.size(); ++i)
        EXPECT_EQ(idsOf(plain[i]), idsOf(starred[i]));
    EXPECT_EQ(soundTooltip("Chime", false), "Chime · right-click to star");
    EXPECT_EQ(soundTooltip("Chime", true), "Chime · right-click to unstar");
}

TEST(SoundboardGrid, HeardOnlyWhenNeitherMutedNorOff)
{
    // Muting wins over the mode: on and favourites are both silent once muted is set, and off is
    // silent without it.
    struct Case
    {
        SoundboardMode mode;
        bool muted;
        bool audible;
    } cases[] = {
        {SoundboardMode::on, false, true},          {SoundboardMode::favourites, false, true},
        {SoundboardMode::off, false, false},        {SoundboardMode::on, true, false},
        {SoundboardMode::favourites, true, false},
    };
    for (const Case& c : cases) {
        SoundboardPrefs p;
        p.mode = c.mode;
        p.muted = c.muted;
        EXPECT_EQ(p.audible(), c.audible) << int(c.mode) << c.muted;
    }
}

} // namespace
