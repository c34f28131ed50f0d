// The names and folders of downloaded files, on both platforms' path rules.

#include "downloads/download_names.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

// The style is chosen explicitly and not taken from the host, so both sets of path rules are
// tested on every platform.
const PathRules kPosix(PathRules::Style::posix);
const PathRules kWindows(PathRules::Style::windows);

TEST(DownloadNames, SanitizeFileName)
{
    struct Case
    {
        QString name;
        QString fallback;
        QString expected;
    };
    const QString untitled = QStringLiteral("Untitled");
    // 196 letters plus the 4 units of ".mkv" make 200. The limit is 150 and the extension is kept,
    // so 146 letters remain.
    const QString a200 = QString(196, u'a') + QStringLiteral(".mkv");
    const QString b160 = QString(160, u'b');
    // 187 letters plus 13 make 200. This extension is too long to be kept, so the result is simply
    // the first 150 letters.
    const QString c200 = QString(187, u'c') + QStringLiteral(".abcdefghijkl"); // 13-unit extension
    // Cuts that end in a space, and in a dot once the long extension is dropped.
    const QString cutAtSpace = QString(145, u'd') + QStringLiteral(" yyyyyyyy.mkv");
    // The text after the last dot, a space and 20 letters, is too long for an extension. Cutting
    // at 150 leaves 148 letters, a dot and a space, and trimming both ends at 148. In the case
    // above, the cut leaves 145 letters and a space before ".mkv", so 149 units remain.
    const QString cutAtDot = QString(148, u'f') + QStringLiteral(". ") + QString(20, u'g');
    // Forbidden characters are dropped, but a colon turns into " - " and each run of white space
    // into one space. Trimming comes after the dropping: "What If...?" loses its question mark
    // first, and only then are the dots at the end. A name with nothing left takes the fallback.
    // Windows device names get an underscore even with an extension or in lower case, while
    // "COM10" and "Console" aren't device names.
    const Case cases[] = {
        {QStringLiteral("Alien: Covenant"), untitled, QStringLiteral("Alien - Covenant")},
        {QStringLiteral("What If...?"), untitled, QStringLiteral("What If")},
        {QStringLiteral(".. "), untitled, untitled},
        {QString(), QStringLiteral("video.mkv"), QStringLiteral("video.mkv")},
        {QStringLiteral("CON"), untitled, QStringLiteral("_CON")},
        {QStringLiteral("con.mkv"), untitled, QStringLiteral("_con.mkv")},
        {QStringLiteral("Aux.srt"), untitled, QStringLiteral("_Aux.srt")},
        {QStringLiteral("lpt9"), untitled, QStringLiteral("_lpt9")},
        {QStringLiteral("Console.mkv"), untitled, QStringLiteral("Console.mkv")},
        {QStringLiteral("COM10"), untitled, QStringLiteral("COM10")},
        {QStringLiteral("  A\tB\r\nC  "), untitled, QStringLiteral("A B C")},
        // No-break, em and ideographic spaces and the byte-order mark are white space.
        {QStringLiteral("A\u00A0\u2003B\u3000C\uFEFF"), untitled, QStringLiteral("A B C")},
        {QStringLiteral("a <b> \"c\" d|e?f*g/h\\i\x01j"), untitled,
         QStringLiteral("a b c defghij")},
        {QStringLiteral("Name. . ."), untitled, QStringLiteral("Name")},
        {QStringLiteral("*"), QStringLiteral("Movie"), QStringLiteral("Movie")},
        {a200, untitled, QString(146, u'a') + QStringLiteral(".mkv")},
        {b160, untitled, QString(150, u'b')},
        {c200, untitled, QString(150, u'c')},
        {cutAtSpace, untitled, QString(145, u'd') + QStringLiteral(".mkv")},
        {cutAtDot, untitled, QString(148, u'f')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString got = sanitizeFileName(c.name, c.fallback);
        EXPECT_EQ(got, c.expected);
        EXPECT_LE(got.size(), 150);
    }
    // Step 10 cuts by UTF-16 units and never leaves half a surrogate pair.
    const QString emoji = QString(149, u'f') + QStringLiteral("\U0001F600\U0001F600");
    // Each emoji takes two units, so the name is 149 + 4 = 153 long. A cut at 150 would keep only
    // the first half of the first emoji, so that half goes too and 149 units remain.
    EXPECT_EQ(sanitizeFileName(emoji), QString(149, u'f'));
}

// An empty year or season stays unset in the snapshot, which is different from season 0, although
// both lead to "Specials" in the layout below.
FileSnapshot snapshot(const char* kind, const char* title, std::optional<int> year,
                      std::optional<int> season, const char* file = "Up.mkv")
{
    FileSnapshot f;
    f.kind = QString::fromLatin1(kind);
    f.titleName = QString::fromLatin1(title);
    f.year = year;
    f.seasonNumber = season;
    f.fileName = QString::fromLatin1(file);
    return f;
}

TEST(DownloadNames, FolderLayout)
{
    struct Case
    {
        FileSnapshot file;
        const char* expected;
    };
    // Only the kind "show" goes under "TV Shows"; "other" is filed as a movie and its season is
    // ignored. Season numbers are padded to two digits but never cut: 3 gives "03" and 123 stays
    // "123". An empty title or file name is replaced by a fixed one, so no path component is left
    // blank.
    const Case cases[] = {
        {snapshot("movie", "Up", 2009, {}), "/dl/Movies/Up (2009)/Up.mkv"},
        {snapshot("movie", "Up", {}, {}), "/dl/Movies/Up/Up.mkv"},
        {snapshot("movie", "", {}, {}), "/dl/Movies/Movie/Up.mkv"},
        {snapshot("movie", "Up", {}, {}, ""), "/dl/Movies/Up/video.mkv"},
        {snapshot("other", "Alien: Covenant", 2017, 1),
         "/dl/Movies/Alien - Covenant (2017)/Up.mkv"},
        {snapshot("show", "Show", {}, 3), "/dl/TV Shows/Show/Season 03/Up.mkv"},
        {snapshot("show", "Show", {}, 123), "/dl/TV Shows/Show/Season 123/Up.mkv"},
        {snapshot("show", "Show", {}, 0), "/dl/TV Shows/Show/Specials/Up.mkv"},
        {snapshot("show", "", {}, {}), "/dl/TV Shows/Show/Specials/Up.mkv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildDestinationPath(QStringLiteral("/dl"), c.file, kPosix),
                  QString::fromLatin1(c.expected));
    EXPECT_EQ(buildDestinationPath(QStringLiteral("C:\\Users\\Ann\\Videos\\Ombla"),
                                   snapshot("show", "Show", {}, 1), kWindows),
              QStringLiteral("C:\\Users\\Ann\\Videos\\Ombla\\TV Shows\\Show\\Season 01\\Up.mkv"));
}

TEST(DownloadNames, SideFiles)
{
    const QString video = QStringLiteral("/dl/Movies/Up/Up.mkv");
    SubtitleSnapshot forced;
    forced.language = QStringLiteral("en");
    forced.forced = true;
    // With both flags set, "forced" comes before "sdh" in the name, and that order is part of the
    // expected path.
    SubtitleSnapshot both = forced;
    both.sdh = true;
    SubtitleSnapshot unnamed;
    // Language and format are emptied on purpose: the name then falls back to "und" and "srt" and
    // doesn't end up with two dots in a row.
    unnamed.language = QString();
    unnamed.format = QString();
    EXPECT_EQ(subtitlePathFor(video, forced, kPosix), "/dl/Movies/Up/Up.en.forced.srt");
    EXPECT_EQ(subtitlePathFor(video, both, kPosix), "/dl/Movies/Up/Up.en.forced.sdh.srt");
    EXPECT_EQ(subtitlePathFor(video, unnamed, kPosix), "/dl/Movies/Up/Up.und.srt");
    EXPECT_EQ(metaPathFor(video, kPosix), "/dl/Movies/Up/Up.omblameta.json");
    DownloadJob j;
    j.destPath = video;
    // The part file adds its suffix to the full name and keeps ".mkv", while the metadata and
    // subtitle names above replace the extension.
    EXPECT_EQ(j.partPath(), "/dl/Movies/Up/Up.mkv.omblapart");
    EXPECT_EQ(j.statePath(), "/dl/Movies/Up/Up.mkv.omblapart.state");
    // Just the last extension is removed, so ".2020" survives as part of the title.
    EXPECT_EQ(metaPathFor(QStringLiteral("/dl/Movie.2020.mkv"), kPosix),
              "/dl/Movie.2020.omblameta.json");
    EXPECT_EQ(subtitlePathFor(QStringLiteral("D:\\dl\\Movie.2020.mkv"), forced, kWindows),
              "D:\\dl\\Movie.2020.en.forced.srt");
}

TEST(DownloadNames, PathRules)
{
    struct Case
    {
        const PathRules* rules;
        const char* path;
        const char* normalized;
        const char* dir;
        const char* base;
        const char* ext;
    };
    // Only normalize resolves dots and doubled separators; dirName returns the text before the
    // last separator as written, for example "/a//b/./c/..". A ".." that climbs above the root is
    // dropped in an absolute path but kept in a relative one. A leading dot doesn't start an
    // extension. A backslash is an ordinary character under POSIX rules, and Windows rules keep
    // both the drive root "C:\" and the double backslash of a network path.
    const Case cases[] = {
        {&kPosix, "/a//b/./c/../d.mkv", "/a/b/d.mkv", "/a//b/./c/..", "d.mkv", ".mkv"},
        {&kPosix, "/../x", "/x", "/..", "x", ""},
        {&kPosix, "rel/../../y.tar.gz", "../y.tar.gz", "rel/../..", "y.tar.gz", ".gz"},
        {&kPosix, "/dl/.hidden", "/dl/.hidden", "/dl", ".hidden", ""},
        {&kPosix, "a\\b.mkv", "a\\b.mkv", ".", "a\\b.mkv", ".mkv"},
        {&kWindows, "C:/dl//Movies\\.\\Up/../Up.mkv", "C:\\dl\\Movies\\Up.mkv",
         "C:/dl//Movies\\.\\Up/..", "Up.mkv", ".mkv"},
        {&kWindows, "C:\\Up.mkv", "C:\\Up.mkv", "C:\\", "Up.mkv", ".mkv"},
        {&kWindows, "\\\\nas\\share\\dl\\Up.mkv", "\\\\nas\\share\\dl\\Up.mkv",
         "\\\\nas\\share\\dl", "Up.mkv", ".mkv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString p = QString::fromLatin1(c.path);
        EXPECT_EQ(c.rules->normalize(p), QString::fromLatin1(c.normalized));
        EXPECT_EQ(c.rules->dirName(p), QString::fromLatin1(c.dir));
        EXPECT_EQ(c.rules->baseName(p), QString::fromLatin1(c.base));
        EXPECT_EQ(c.rules->extension(p), QString::fromLatin1(c.ext));
    }
    // Both sides are normalized before they are compared, so separators and dot segments don't
    // matter; letter case counts only under the POSIX rules.
    EXPECT_TRUE(kWindows.same(QStringLiteral("c:/DL/up.MKV"), QStringLiteral("C:\\dl\\Up.mkv")));
    EXPECT_FALSE(kPosix.same(QStringLiteral("/dl/up.mkv"), QStringLiteral("/dl/Up.mkv")));
    EXPECT_TRUE(kPosix.same(QStringLiteral("/dl//x/../Up.mkv"), QStringLiteral("/dl/Up.mkv")));
}

// A free path comes back unchanged. Otherwise numbers are tried from 2 upwards, placed before the
// extension, until one isn't in the taken list. Each call starts again from the plain name, so a
// path that has been freed is reused.
TEST(DownloadNames, UniquePathNumbersFromThePathGiven)
{
    const QString film = QStringLiteral("/dl/Movies/Film/Film.mkv");
    QStringList taken;
    EXPECT_EQ(uniquePath(film, taken, kPosix), film);
    taken << film;
    const QString second = uniquePath(film, taken, kPosix);
    EXPECT_EQ(second, "/dl/Movies/Film/Film (2).mkv");
    taken << second;
    EXPECT_EQ(uniquePath(film, taken, kPosix), "/dl/Movies/Film/Film (3).mkv");
    // The first job deleted: its plain name is free again.
    taken.removeFirst();
    EXPECT_EQ(uniquePath(film, taken, kPosix), film);
    // A taken path written another way is still the same file; letter case
    // tells files apart on Linux only.
    EXPECT_EQ(uniquePath(film, {QStringLiteral("/dl//Movies/./Film/Film.mkv")}, kPosix),
              "/dl/Movies/Film/Film (2).mkv");
    EXPECT_EQ(uniquePath(film, {QStringLiteral("/dl/movies/film/FILM.mkv")}, kPosix), film);
    // A "%2" in a name stays text.
    EXPECT_EQ(
        uniquePath(QStringLiteral("/dl/100%2.mkv"), {QStringLiteral("/dl/100%2.mkv")}, kPosix),
        "/dl/100%2 (2).mkv");

    const QString win = QStringLiteral("C:\\dl\\Movies\\Film\\Film.mkv");
    // Both taken paths differ from the candidates in letter case, and the first in its slashes
    // too. Under Windows rules they still match, so the plain name and "(2)" are both used up and
    // "(3)" is the result.
    const QStringList winTaken{QStringLiteral("c:/DL/movies/film/FILM.MKV"),
                               QStringLiteral("C:\\dl\\Movies\\Film\\film (2).mkv")};
    EXPECT_EQ(uniquePath(win, winTaken, kWindows), "C:\\dl\\Movies\\Film\\Film (3).mkv");
    // A name without a folder has "." as its directory, so the numbered result is joined to that
    // and starts with "./". With no extension, the number goes at the very end.
    EXPECT_EQ(uniquePath(QStringLiteral("Film"), {QStringLiteral("Film")}, kPosix), "./Film (2)");
}

} // namespace
} // namespace ombla
