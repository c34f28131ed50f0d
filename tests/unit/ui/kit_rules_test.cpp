/*
 * Checks the rules that turn avatar strings, title cards, genre lists and sizes into what the
 * interface shows. Most tests walk a table of inputs and expected results, and stream the input
 * into the failure message so the failing row can be told apart. Inputs start as UTF-8 literals
 * and become QString before the call, while s() brings results back for comparison with plain
 * literals. The tests share no state, so they can run in any order.
 */
#include "ui/kit_rules.h"

#include <gtest/gtest.h>

#include "support/qt_text.h"

using namespace ombla;
using ombla::test::s;

namespace {

TEST(KitRules, AvatarValues)
{
    const struct
    {
        const char* avatar;
        AvatarKind kind;
        // An empty string here stands for "no preset", since the loop flattens a missing result to
        // "".
        const char* preset;
    } cases[] = {
        {"preset:rocket", AvatarKind::Preset, "rocket"},
        {"preset:film", AvatarKind::Preset, "film"},
        {"preset:ROCKET", AvatarKind::Initials, ""}, // ids match exactly
        {"preset:", AvatarKind::Initials, ""},
        {"preset:rocket ", AvatarKind::Initials, ""},
        {"rocket", AvatarKind::Initials, ""},
        {"/art/avatars/3-ab.png", AvatarKind::Photo, ""},
        {"/artwork/x.png", AvatarKind::Initials, ""},
        {"https://x.example/a.png", AvatarKind::Initials, ""},
        {"", AvatarKind::Initials, ""},
    };
    for (const auto& c : cases) {
        const QString avatar = QString::fromUtf8(c.avatar);
        EXPECT_EQ(avatarKind(avatar), c.kind) << c.avatar;
        const auto p = AvatarPreset::of(avatar);
        EXPECT_EQ(p ? s(p->id) : "", c.preset) << c.avatar;
    }
    const auto rocket = AvatarPreset::of(QStringLiteral("preset:rocket"));
    // Stops the test here, because the lines below dereference the optional.
    ASSERT_TRUE(rocket);
    EXPECT_EQ(rocket->from, 0xFF3AA0FFu);
    EXPECT_EQ(rocket->to, 0xFF1455B8u);

    const char* order[] = {"smile",  "heart",    "star",   "moon",  "sun",    "paw",
                           "flower", "icecream", "rocket", "music", "coffee", "film"};
    // Must stop on a mismatch: the loop indexes both lists with one counter. The order is part of
    // the rule, so a new preset has to be added here at its exact place.
    ASSERT_EQ(AvatarPreset::all().size(), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i) {
        EXPECT_EQ(s(AvatarPreset::all()[i].id), order[i]);
        // A glyph equal to the icon name itself is taken to mean that the lookup found nothing.
        EXPECT_NE(iconGlyph(AvatarPreset::all()[i].icon), AvatarPreset::all()[i].icon)
            << "every preset icon has a glyph";
    }
    // The label is text of its own: it has two words where the id has one.
    EXPECT_EQ(s(AvatarPreset::of(QStringLiteral("preset:icecream"))->label), "Ice cream");
}

TEST(KitRules, PhotoWidthAndInitials)
{
    // The expected width is the smallest of 92, 185, 342 and 500 that is at least twice the size.
    // 46 needs 92 and gets it, 47 needs 94 and moves up to 185, and 300 would need 600 but stops
    // at 500.
    const std::pair<double, int> widths[] = {{40, 92},   {46, 92},   {47, 185}, {100, 342},
                                             {171, 342}, {250, 500}, {300, 500}};
    for (auto [size, width] : widths)
        EXPECT_EQ(avatarPhotoWidth(size), width) << size;

    // The initial is the first character as a reader sees it, which may span several code points,
    // in upper case. Upper case can also be longer than the input: the sharp s becomes "SS".
    const std::pair<const char*, const char*> names[] = {
        {"", "?"},
        {"ada", "A"},
        {"\u00e9lodie", "\u00c9"},
        {"e\u0301lodie", "E\u0301"}, // a letter with a combining accent
        {"\U0001F469\u200D\U0001F680 Ada",
         "\U0001F469\u200D\U0001F680"},                   // one emoji of three code points
        {"\U0001F1EB\U0001F1F7", "\U0001F1EB\U0001F1F7"}, // a flag: two regional indicators
        {"\u00dfa", "SS"},
    };
    for (auto [name, initial] : names)
        EXPECT_EQ(s(avatarInitials(QString::fromUtf8(name))), initial) << name;
}

TEST(KitRules, MetaLine)
{
    models::TitleCard film;
    film.rating = 7.94;
    film.year = 2021;
    film.contentRating = QStringLiteral("PG-13");
    film.runtimeMin = 112;
    using K = MetaItem::Kind;
    // Order matters here as well as content. 7.94 is shown with one decimal, and 112 minutes split
    // into 60 + 52.
    EXPECT_EQ(metaLineItems(film, QStringLiteral("4K")), (std::vector<MetaItem>{{K::Rating, "7.9"},
                                                                                {K::Text, "2021"},
                                                                                {K::Badge, "PG-13"},
                                                                                {K::Text, "1h 52m"},
                                                                                {K::Badge, "4K"}}));

    models::TitleCard show;
    show.kind = QStringLiteral("show");
    // A zero rating adds no item, so the rows below hold seasons alone.
    show.rating = 0;
    show.runtimeMin = 50; // a show counts seasons, not minutes
    const struct
    {
        std::optional<qint64> seasons;
        std::vector<MetaItem> items;
    } shows[] = {
        {1, {{K::Text, "1 Season"}}},
        {3, {{K::Text, "3 Seasons"}}},
        {0, {}},
        {std::nullopt, {}},
    };
    for (const auto& c : shows) {
        show.seasonCount = c.seasons;
        // The -1 appears just in the failure message, to tell an absent count from 0.
        EXPECT_EQ(metaLineItems(show, QString()), c.items) << c.seasons.value_or(-1);
    }
    models::TitleCard bare;
    bare.runtimeMin = 0;
    EXPECT_TRUE(metaLineItems(bare, QString()).empty());
}

TEST(KitRules, GenresProgressAndRows)
{
    const QStringList genres{QStringLiteral("Drama"), QStringLiteral("Crime <b>"),
                             QStringLiteral("War")};
    EXPECT_EQ(s(genreLineText(genres, 2)), "Drama  \u2022  Crime <b>");
    EXPECT_EQ(s(genreLineText(genres, 0)), "");
    EXPECT_EQ(s(genreLineText({}, 3)), "");
    const QString styled = genreLineStyled(genres, 2);
    // The styled line is markup, so a genre's own angle brackets must be escaped; the plain text
    // above keeps them as they are.
    EXPECT_TRUE(styled.contains(QStringLiteral("Crime &lt;b&gt;"))) << s(styled);
    EXPECT_FALSE(styled.contains(QStringLiteral("War")));

    // Values outside 0 to 1 are clamped, and NaN becomes 0.
    const std::pair<double, double> values[] = {
        {1.4, 1}, {-0.2, 0}, {0.25, 0.25}, {std::nan(""), 0}};
    for (auto [in, out] : values)
        EXPECT_EQ(progressFraction(in), out) << in;

    // Stacking starts below 520, and the second argument can rule it out at a narrow width such as
    // 300.
    EXPECT_TRUE(tileRowStacks(519, true));
    EXPECT_FALSE(tileRowStacks(520, true));
    EXPECT_FALSE(tileRowStacks(300, false));
}

} // namespace
