/*
 * Checks the rules that turn an artwork path, a width and a server into a cache file name, an
 * image URL and a placeholder. A requested width is rounded up to an offered one, and a list of
 * other widths gives the order of substitutes. File names must differ for different sources, and
 * unusable paths give no name. Image URLs must parse back to the same path and width, and a
 * placeholder's seed comes from an id, a label or the path, in that order.
 */
#include "ui/art_cache.h"
#include "ui/art_view.h"

#include <gtest/gtest.h>

#include <set>

using namespace ombla;

namespace {

const QString kHome = QStringLiteral("http://192.168.1.5:8080");
const QString kOther = QStringLiteral("https://media.example:443");

std::string name(const QString& path, std::optional<int> width, const QString& origin = kHome)
{
    return art::cacheFileName(path, width, origin)
        .value_or(QStringLiteral("<refused>"))
        .toStdString();
}

TEST(ArtNames, BucketPicksTheFirstWideEnoughWidth)
{
    // The smallest offered width not below the request wins: 92 stays 92, 93 goes up to 185. Past
    // the widest, 5000 falls back to 1920.
    const std::pair<int, int> cases[] = {{0, 92},    {92, 92},     {93, 185},    {100, 185},
                                         {342, 342}, {1281, 1920}, {1920, 1920}, {5000, 1920}};
    for (auto [in, out] : cases)
        EXPECT_EQ(art::bucket(in), out) << in;
}

TEST(ArtNames, FallbackOrder)
{
    using W = std::vector<std::optional<int>>;
    // Wider files come first, nearest first, then the narrower ones going down, and the file
    // without a width last.
    EXPECT_EQ(art::fallbackWidths(342), (W{500, 780, 1280, 1920, 185, 92, std::nullopt}));
    EXPECT_EQ(art::fallbackWidths(1920), (W{1280, 780, 500, 342, 185, 92, std::nullopt}));
    EXPECT_EQ(art::fallbackWidths(std::nullopt), (W{1920, 1280, 780, 500, 342, 185, 92}));
    // A width the server does not offer skips nothing.
    EXPECT_EQ(art::fallbackWidths(300), (W{342, 500, 780, 1280, 1920, 185, 92, std::nullopt}));
}

TEST(ArtNames, NamesCarryWidthOriginAndPath)
{
    // Without a width the name starts with "o" and a ten-character tag; taking the tag from there
    // lets the checks below fix the layout without fixing the tag's text.
    const std::string tag = name(QStringLiteral("/art/12/poster.jpg"), std::nullopt).substr(1, 10);
    EXPECT_EQ(name(QStringLiteral("/art/12/poster.jpg"), 342),
              "342_o" + tag + "__art_12_poster.jpg");
    EXPECT_EQ(name(QStringLiteral("/art/12/poster.jpg"), std::nullopt),
              "o" + tag + "__art_12_poster.jpg");
    EXPECT_NE(name(QStringLiteral("/a"), 92, kOther), name(QStringLiteral("/a"), 92));
    // A full address carries its own origin, whatever the home server.
    const QString address = kOther + QStringLiteral("/p.jpg");
    EXPECT_EQ(name(address, 92, kHome), name(address, 92, QStringLiteral("http://elsewhere")));
    // The old names, read for the first server only.
    EXPECT_EQ(art::legacyFileName(QStringLiteral("/art/12/poster.jpg"), 342),
              "342__art_12_poster.jpg");
    EXPECT_EQ(art::legacyFileName(QStringLiteral("/art/12/poster.jpg"), std::nullopt),
              "_art_12_poster.jpg");
}

TEST(ArtNames, DistinctPathsNeverShareAName)
{
    // Once slashes turn to underscores, /art/a_b.jpg, /art/a/b.jpg and _art_a_b.jpg read the same,
    // so more than the readable part must tell them apart. The last two differ only in a final y,
    // which a name simply cut short would lose.
    const QString paths[] = {
        QStringLiteral("/art/a b.jpg"),
        QStringLiteral("/art/a_b.jpg"),
        QStringLiteral("/art/a/b.jpg"),
        QStringLiteral("/art/a?b.jpg"),
        QStringLiteral("_art_a_b.jpg"),
        QStringLiteral("/art/a\u00e9b.jpg"),
        QStringLiteral("/art/a\u00e8b.jpg"),
        QStringLiteral("/art/") + QString(300, QLatin1Char('x')),
        QStringLiteral("/art/") + QString(300, QLatin1Char('x')) + QLatin1Char('y'),
    };
    // One set serves both passes, so the 9 paths with and without a width must give 18 different
    // names.
    std::set<std::string> seen;
    for (const QString& p : paths) {
        for (std::optional<int> w : {std::optional<int>(92), std::optional<int>()}) {
            const std::string n = name(p, w);
            EXPECT_TRUE(seen.insert(n).second) << n;
            EXPECT_LE(n.size(), std::size_t(art::kMaxNameLength)) << n;
            EXPECT_EQ(QString::fromStdString(n), art::sanitize(QString::fromStdString(n))) << n;
        }
    }
}

TEST(ArtNames, PathsThatCannotNameAFileAreRefused)
{
    // The path itself decides: with a width in front, "342_.." would be a legal file name, yet it
    // is turned down too.
    for (const char* p : {"", ".", ".."}) {
        EXPECT_EQ(name(QString::fromLatin1(p), 342), "<refused>") << p;
        EXPECT_EQ(art::legacyFileName(QString::fromLatin1(p), std::nullopt), std::nullopt) << p;
    }
    EXPECT_NE(name(QStringLiteral("..."), std::nullopt), "<refused>");
}

TEST(ArtNames, ImageSourcesRoundTripAndCompareByValue)
{
    const ArtImage cases[] = {
        {QStringLiteral("/art/12/poster.jpg"), 342},
        {QStringLiteral("https://x.example/a b/c?d=1#e"), std::nullopt},
        {QStringLiteral("/art/\u00e9t\u00e9.png"), 92},
    };
    for (const ArtImage& c : cases) {
        const QUrl url = c.url();
        ASSERT_TRUE(url.toString().startsWith(QStringLiteral("image://art/")))
            << url.toString().toStdString();
        EXPECT_EQ(ArtImage::fromId(url.toString().mid(12)), c) << url.toString().toStdString();
        EXPECT_EQ((ArtImage{c.path, c.width}.url()), url);
    }
    EXPECT_NE((ArtImage{QStringLiteral("/a"), 92}.url()),
              (ArtImage{QStringLiteral("/a"), 185}.url()));
    EXPECT_EQ(ArtImage::fromId(QStringLiteral("abc/xx")), std::nullopt);
    EXPECT_EQ(ArtImage::fromId(QStringLiteral("342")), std::nullopt);
}

TEST(ArtNames, PlaceholderSeedIsStable)
{
    const QString label = QStringLiteral("The Long Night");
    EXPECT_EQ(artPlaceholderSeed(QVariant(), label, QStringLiteral("/a")),
              artPlaceholderSeed(QVariant(), label, QStringLiteral("/b")));
    EXPECT_EQ(artPlaceholderSeed(QVariant(7), label, QStringLiteral("/a")), 7);
    // With no label the path takes its place, and the same text gives the same seed in either
    // position.
    EXPECT_EQ(artPlaceholderSeed(QVariant(), QString(), QStringLiteral("/a")),
              artPlaceholderSeed(QVariant(), QStringLiteral("/a"), QString()));
    ArtHelper art;
    // Row |seed| mod 5, the most negative seed included.
    EXPECT_EQ(art.placeholderGradient(-6), art.placeholderGradient(1));
    EXPECT_EQ(art.placeholderGradient(5)[0].value<QColor>().rgba(), 0xFF3A1C1Cu);
    // This seed has no positive counterpart in int, so plain negation would overflow.
    EXPECT_EQ(art.placeholderGradient(std::numeric_limits<int>::min()).size(), 2);
}

} // namespace
