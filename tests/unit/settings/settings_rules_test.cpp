// Which sections and rows the settings page shows, and the small rules of
// its rows.

#include "ui/settings/settings_rules.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla {
namespace {

// Every part, as if every feature that provides a block were there.
QSet<QString> everyPart()
{
    // Starts from the parts this build has and adds the others. Since it is a set, a part that is
    // already built in may be named again below without harm.
    QSet<QString> all = builtSettingsParts();
    for (const char* p : {"city", "time-zone", "place-sharing", "your-people", "privacy-audience",
                          "circles", "looks", "travel", "import-files", "streaming", "soundboard",
                          "clear-reactions", "updates", "whats-new", "remove-app"})
        all.insert(QString::fromLatin1(p));
    return all;
}

// A section by its title, or its key for the untitled ones.
QStringList names(const QList<SettingsSection>& sections)
{
    QStringList out;
    // An untitled section shows as its key in brackets, for example [watch-together-sounds]. One
    // with neither title nor key comes out as [].
    for (const auto& s : sections)
        out << (s.title.isEmpty() ? QLatin1Char('[') + s.key + QLatin1Char(']') : s.title);
    return out;
}

// The titles for a signed-out page, in page order. "Looks" has to stay first, because signedInWith
// places it by hand and takes the rest from index 1.
const QStringList kAlways = {"Looks",   "Downloads", "Playback", "[watch-together-sounds]",
                             "Privacy", "[updates]", "Help",     "TV",
                             "About",   "[]"};

// Builds the expected titles in page order. The extras are just looked up by name, so their order
// in the argument doesn't matter, and a name not looked up below is ignored.
QStringList signedInWith(QStringList extra)
{
    QStringList out = {"Profile picture", "Your place"};
    if (extra.contains("People & privacy"))
        out << "People & privacy";
    out << "Circles"
        << "Account"
        << "Looks";
    if (extra.contains("Travel Box and devices"))
        out << "Travel Box and devices";
    // Skips "Looks", already added above, because "Travel Box and devices" has to fit between it
    // and "Downloads".
    out << kAlways.mid(1);
    return out;
}

struct SectionCase
{
    const char* name;
    SettingsFacts facts;
    QStringList expected;
};

TEST(SettingsSections, ShownBySignInAndServer)
{
    // Being signed out outweighs the other facts. Link capability and a trip pass each bring in
    // "Travel Box and devices", and both together still show it once. privacyV2 adds no section;
    // it matters to the rows tested further down.
    const std::vector<SectionCase> cases = {
        {"signed out, or a token without its user yet", {}, kAlways},
        {"signed-out facts of a social server change nothing",
         {.signedIn = false, .social = true, .linkCapability = true, .tripPass = true},
         kAlways},
        {"signed in on a plain server", {.signedIn = true}, signedInWith({})},
        {"social server", {.signedIn = true, .social = true}, signedInWith({"People & privacy"})},
        {"link capability",
         {.signedIn = true, .linkCapability = true},
         signedInWith({"Travel Box and devices"})},
        {"trip pass without link capability",
         {.signedIn = true, .tripPass = true},
         signedInWith({"Travel Box and devices"})},
        {"everything",
         {.signedIn = true,
          .social = true,
          .linkCapability = true,
          .tripPass = true,
          .privacyV2 = true},
         signedInWith({"People & privacy", "Travel Box and devices"})},
    };
    // Compares whole lists, so a section in the wrong place fails just like a missing or extra
    // one.
    for (const auto& c : cases)
        EXPECT_EQ(names(settingsSections(c.facts, everyPart())), c.expected) << c.name;
}

// An unknown title gives a default section, whose parts then fail to match the expected rows, so a
// missing section is reported as a difference.
SettingsSection sectionTitled(const QList<SettingsSection>& all, const QString& title)
{
    for (const auto& s : all)
        if (s.title == title)
            return s;
    return {};
}

TEST(SettingsSections, RowsThatDependOnTheFacts)
{
    struct RowCase
    {
        const char* name;
        SettingsFacts facts;
        const char* section;
        QStringList parts;
    };
    const QStringList playback = {"subtitles", "subtitle-size", "together-intro", "auto-rewind",
                                  "seats",     "guess-year",    "solo-reactions", "streaming"};
    // Derived from the list above by taking out one row, so the test also holds the other rows and
    // their order fixed.
    QStringList playbackV2 = playback;
    playbackV2.removeAll("solo-reactions");
    // The "About" rows differ by one entry: "signed-in-as" needs a user to name, while "sign-out"
    // is there with or without one.
    const std::vector<RowCase> cases = {
        {"solo reactions row without privacy.v2", {.signedIn = true}, "Playback", playback},
        {"privacy.v2 hides the solo reactions row",
         {.signedIn = true, .privacyV2 = true},
         "Playback",
         playbackV2},
        {"signed in: who, then sign out",
         {.signedIn = true},
         "About",
         {"version", "whats-new", "server", "signed-in-as", "sign-out"}},
        {"no user record: sign out stays",
         {},
         "About",
         {"version", "whats-new", "server", "sign-out"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sectionTitled(settingsSections(c.facts, everyPart()), c.section).parts, c.parts)
            << c.name;
}

TEST(SettingsSections, BlocksOfMissingFeaturesLeaveNoEmptySection)
{
    // With only this build's own parts, sections made of other features'
    // blocks are not shown at all, and no row stands in for a missing one.
    const auto sections =
        settingsSections({.signedIn = true, .social = true, .linkCapability = true});
    EXPECT_EQ(names(sections), (QStringList{"Profile picture", "Your place", "People & privacy",
                                            "Circles", "Account", "Looks", "Travel Box and devices",
                                            "Downloads", "Playback", "[watch-together-sounds]",
                                            "Privacy", "[updates]", "Help", "TV", "About", "[]"}));
    // These rows come from the default set of parts, since the call above passes no second
    // argument.
    EXPECT_EQ(sectionTitled(sections, "Privacy").parts,
              (QStringList{"whats-shared", "crash-reports", "clear-reactions"}));
    EXPECT_EQ(sectionTitled(sections, "People & privacy").parts,
              (QStringList{"your-people", "privacy-audience"}));
    EXPECT_EQ(sectionTitled(sections, "Your place").parts,
              (QStringList{"city", "time-zone", "place-sharing"}));
    EXPECT_EQ(
        sectionTitled(sections, "Downloads").parts,
        (QStringList{"download-folder", "simultaneous-downloads", "auto-delete", "import-files"}));
    // With everyPart() this section also has "whats-new" after "version". Here that row is left
    // out and the others keep their order.
    EXPECT_EQ(sectionTitled(sections, "About").parts,
              (QStringList{"version", "server", "signed-in-as", "sign-out"}));
}

TEST(SettingsRows, EmailSubtitleFollowsTheEntry)
{
    using E = reg::AsyncValue<std::optional<QString>>;
    // Builds the exception pointer directly, without a throw, as the entry's failure state needs
    // one.
    const auto failed = std::make_exception_ptr(std::runtime_error("offline"));
    struct Case
    {
        const char* name;
        E value;
        QString subtitle;
        bool known;
    };
    // A value that was once loaded wins over the state of the newest load, so loading or failing
    // with an address still shows the address. "No address" counts as known, unlike the first load
    // and the first failure, where the page can't tell yet.
    const std::vector<Case> cases = {
        {"first load", E::loading(), "Loading…", false},
        {"failed, nothing known", E::failure(failed), "Couldn't load your email right now.", false},
        {"no address", E::data(std::nullopt), "None yet. It lets you reset a forgotten password.",
         true},
        {"an address", E::data(QString("ada@example.org")), "ada@example.org", true},
        {"reloading keeps the address", E::loading(QString("ada@example.org")), "ada@example.org",
         true},
        {"a failed reload keeps the address", E::failure(failed, QString("ada@example.org")),
         "ada@example.org", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(emailSubtitle(c.value), c.subtitle) << c.name;
        EXPECT_EQ(emailKnown(c.value), c.known) << c.name;
    }
}

TEST(SettingsRows, PictureSizeLimitIsInclusive)
{
    QTemporaryDir dir;
    // Makes a file of exactly the given size without writing a picture into it, so the check can
    // rest on size alone. The QFile closes when the lambda returns, before the path is looked at.
    auto sized = [&](const char* name, qint64 size) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));
        return path;
    };
    // The limit itself is accepted, and nullopt means no refusal. One byte more gives the
    // sentence.
    EXPECT_EQ(avatarUploadRefusal(sized("at.png", kMaxAvatarBytes)), std::nullopt);
    EXPECT_EQ(avatarUploadRefusal(sized("over.png", kMaxAvatarBytes + 1)),
              QString("That photo is too big. Please pick one under 15 MB."));
    // A size that can't be read goes on to the server, which decides.
    EXPECT_EQ(avatarUploadRefusal(dir.filePath("gone.png")), std::nullopt);
}

TEST(SettingsRows, FolderChangeOnlyForAnotherFolder)
{
    EXPECT_FALSE(folderChangeWanted("/media/films", "/media/films"));
    // An empty choice is no folder and never a change, whereas an empty current folder accepts any
    // real one, as the last line shows.
    EXPECT_FALSE(folderChangeWanted("/media/films", ""));
    EXPECT_TRUE(folderChangeWanted("/media/films", "/media/new"));
    EXPECT_TRUE(folderChangeWanted("", "/media/new"));
}

} // namespace
} // namespace ombla
