// Side-car subtitles beside a video, and the remembered or preferred track.
#include "playback/track_choice.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ombla;

namespace {

// Covers how subtitle files beside a video become track options and how one subtitle or audio
// track is picked from a list. The side-car tests create empty files in a temporary folder, since
// the name alone carries language, label and flags, and pass the video's path to
// findExternalSubtitles. The picking tests touch no disk: they build options with the two small
// helpers and compare the id that pickSubtitle or pickAudio returns. Both halves share the same
// option type and the "ext:" form of a side-car's id.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

struct SideCarCase
{
    const char* video;
    const char* file;
    // When false, the label, language and flags of the row are not looked at.
    bool found;
    const char* label;
    const char* language;
    bool forced;
    bool sdh;
};

class SideCars : public testing::TestWithParam<SideCarCase>
{
};

TEST_P(SideCars, NameGivesLanguageLabelAndFlags)
{
    const SideCarCase& c = GetParam();
    QTemporaryDir dir;
    const QString video = dir.filePath(QString::fromUtf8(c.video));
    touch(dir.filePath(QString::fromUtf8(c.file)));
    touch(video);
    const auto found = findExternalSubtitles(video);
    if (!c.found) {
        // The message is built on failure only, and then the list has an element, so first() is
        // not called on an empty list.
        EXPECT_TRUE(found.isEmpty()) << found.first().id.toStdString();
        return;
    }
    // Also proves that the video itself, which lies in the same folder, is not listed.
    ASSERT_EQ(found.size(), 1);
    const QString path = QDir(dir.path()).absoluteFilePath(QString::fromUtf8(c.file));
    EXPECT_EQ(found[0].id, "ext:" + path);
    EXPECT_EQ(found[0].uri, path);
    EXPECT_EQ(found[0].kind, TrackKind::external);
    EXPECT_EQ(found[0].label, QString::fromUtf8(c.label));
    EXPECT_EQ(found[0].language, QString::fromUtf8(c.language));
    EXPECT_EQ(found[0].forced, c.forced);
    EXPECT_EQ(found[0].sdh, c.sdh);
}

// After the video's base name comes the language, then any flags: hi, cc and sdh all set sdh, so
// hi in that place is not a language. Three-letter codes are shortened, eng to en, and an empty
// language part becomes und. A code without a known name, such as pt-BR, is shown in capitals and
// stored in lower case. The base name must match exactly, case included, and be followed by a dot,
// which rules out Film2 and film.
INSTANTIATE_TEST_SUITE_P(
    Names, SideCars,
    testing::Values(
        SideCarCase{"Film.mkv", "Film.en.srt", true, "English", "en", false, false},
        SideCarCase{"Film.mkv", "Film.eng.forced.srt", true, "English (Forced)", "en", true, false},
        SideCarCase{"Film.mkv", "Film.pt-BR.hi.ass", true, "PT-BR (SDH)", "pt-br", false, true},
        SideCarCase{"Film.mkv", "Film.de.forced.cc.vtt", true, "German (Forced) (SDH)", "de", true,
                    true},
        SideCarCase{"Film.mkv", "Film.srt", true, "Unknown", "und", false, false},
        SideCarCase{"Film.mkv", "Film..sdh.ssa", true, "Unknown (SDH)", "und", false, true},
        SideCarCase{"FILM.mkv", "FILM.EN.SRT", true, "English", "en", false, false},
        // Only the extension is lower-cased: FORCED is not a flag.
        SideCarCase{"Film.mkv", "Film.EN.FORCED.srt", true, "English", "en", false, false},
        // The growing file's name counts without its suffix.
        SideCarCase{"Film.mkv.omblapart", "Film.fr.srt", true, "French", "fr", false, false},
        SideCarCase{"Film.mkv", "Film2.en.srt", false, "", "", false, false},
        SideCarCase{"Film.mkv", "Film.en.sub", false, "", "", false, false},
        SideCarCase{"Film.mkv", "film.en.srt", false, "", "", false, false}));

TEST(SideCarFolder, SortsByLabelAndSkipsFoldersAndOtherFiles)
{
    QTemporaryDir dir;
    for (const char* n : {"Film.mkv", "Film.fr.srt", "Film.en.sdh.srt", "Film.de.srt",
                          "Film.en.srt", "Film.nfo", "Other.en.srt"})
        touch(dir.filePath(QString::fromUtf8(n)));
    // Its name would pass as an Italian side-car, so it can be left out only because it is a
    // folder.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Film.it.srt")); // a folder, not a file
    QStringList labels;
    for (const auto& o : findExternalSubtitles(dir.filePath("Film.mkv")))
        labels << o.label;
    // Sorted by the label shown, not by file name: Film.de.srt would come first by name, but
    // German sorts last.
    EXPECT_EQ(labels, (QStringList{"English", "English (SDH)", "French", "German"}));
}

TEST(SideCarFolder, MissingOrUnreadableFolderGivesNothing)
{
    QTemporaryDir dir;
    EXPECT_TRUE(findExternalSubtitles(dir.filePath("gone/Film.mkv")).isEmpty());

    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    touch(locked + "/Film.en.srt");
    // Without read and execute permission the folder can't be listed. The file has to be created
    // before this, as nothing can be added afterwards.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    // Permissions don't stop root from listing the folder, so the check below would fail there for
    // no fault of the code.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root lists any folder";
    EXPECT_TRUE(findExternalSubtitles(locked + "/Film.mkv").isEmpty());
    // Gives the permissions back so that QTemporaryDir can delete the folder. The check above is
    // an EXPECT, not an ASSERT, so this line runs even when it fails.
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TrackOption embedded(const char* id, const char* lang, bool forced = false, bool sdh = false)
{
    // The id doubles as the label, and an embedded track has no uri.
    return TrackOption{id,     id, TrackKind::embedded, QString::fromUtf8(lang), std::nullopt,
                       forced, sdh};
}

TrackOption sideCar(const char* id, const char* lang, bool forced = false, bool sdh = false)
{
    return TrackOption{
        id, id, TrackKind::external, QString::fromUtf8(lang), QString::fromUtf8(id), forced, sdh};
}

struct PickCase
{
    const char* name;
    QList<TrackOption> tracks;
    const char* preference;
    const char* expected; // id, or nullptr for none
};

TEST(PickSubtitle, PlainestOptionInTheLanguage)
{
    // Rows fix the order plain embedded, plain side-car, SDH, forced. Being plain outweighs being
    // embedded: in the first row the side-car wins over an embedded SDH track. Languages are
    // compared after shortening on both sides, so eng finds en and en finds eng.
    const QList<PickCase> cases{
        {"side-car beats SDH and forced",
         {embedded("1", "en", true), sideCar("ext:/en", "en"), embedded("2", "en", false, true)},
         "en",
         "ext:/en"},
        {"embedded beats side-car", {sideCar("ext:/en", "en"), embedded("3", "en")}, "en", "3"},
        {"SDH beats forced",
         {embedded("1", "en", true), embedded("2", "en", false, true)},
         "en",
         "2"},
        {"forced only when nothing else",
         {embedded("1", "en", true), embedded("2", "de")},
         "en",
         "1"},
        {"equal scores: first in list", {embedded("4", "en"), embedded("5", "en")}, "en", "4"},
        {"three-letter preference", {embedded("1", "de"), embedded("2", "en")}, "eng", "2"},
        {"three-letter option", {embedded("1", "eng")}, "en", "1"},
        {"off for any list", {embedded("1", "en")}, "off", "no"},
        {"off for an empty list", {}, "off", "no"},
        {"the Off option is no candidate", {TrackOption::off()}, "und", nullptr},
        {"no match", {embedded("1", "de")}, "fr", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = pickSubtitle(c.tracks, QString::fromUtf8(c.preference));
        // nullptr stands for no pick at all, which is not the same as picking Off, whose id is
        // "no".
        if (!c.expected)
            EXPECT_FALSE(got) << c.name;
        else
            EXPECT_EQ(got ? got->id : QString("<none>"), QString::fromUtf8(c.expected)) << c.name;
    }
    // The table compares ids only; this checks that the whole option is the Off one, even when no
    // list offers it.
    EXPECT_TRUE(pickSubtitle({}, "off")->sameAs(TrackOption::off()));
}

TEST(PickAudio, FirstInThePreferredLanguage)
{
    // Tracks 2 and 3 are both German, so the order of the list decides between them. Track 4 has
    // no language and is found under und.
    const QList<TrackOption> tracks{embedded("1", "en"), embedded("2", "de"), embedded("3", "de"),
                                    TrackOption{"4", "x", TrackKind::embedded, std::nullopt}};
    // Without a preference or a match nothing is picked, so the first track is not used as a
    // fallback. The code ger is an alias of de, and case is ignored.
    const QList<std::pair<std::optional<QString>, const char*>> cases{
        {std::nullopt, nullptr}, {"ger", "2"}, {"de", "2"}, {"ENG", "1"}, {"und", "4"},
        {"fr", nullptr}};
    for (const auto& [pref, expected] : cases) {
        const auto got = pickAudio(tracks, pref);
        const QString shown = pref.value_or("<null>");
        if (!expected)
            EXPECT_FALSE(got) << shown.toStdString();
        else
            EXPECT_EQ(got ? got->id : QString("<none>"), QString::fromUtf8(expected)) << shown.toStdString();
    }
}

} // namespace
