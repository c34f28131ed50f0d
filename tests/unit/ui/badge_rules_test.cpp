// What the badge views show: a tile's line, the badges page's state, title
// and count, the confetti of a badge, and the medal's turn.

#include "support/scoped_tz.h"
#include "ui/people/badge_rules.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Leaves out the keys that were not given, so parsing sees absent fields rather than nulls. The id
// doubles as the name.
models::CoupleBadge badge(const char* id, const char* earnedAt = nullptr,
                          std::optional<std::pair<int, int>> progress = {})
{
    Json j = {{"id", id}, {"name", id}};
    if (earnedAt)
        j["earned_at"] = earnedAt;
    if (progress)
        j["progress"] = {{"current", progress->first}, {"target", progress->second}};
    return models::CoupleBadge::fromJson(j);
}

TEST(BadgeRules, TheTileLineAndRing)
{
    ScopedTz tz("America/New_York");
    // The tile's date follows the default locale, so "Feb 14, 2026" needs US English here.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case
    {
        models::CoupleBadge badge;
        const char* line;
        double fraction;
    };
    // An earned badge shows its date and a full ring even with progress 1 of 5. Otherwise progress
    // gives the line and the fraction, 2 / 5 being 0.4, and a target of 0 gives 0 instead of a
    // division by zero. With neither, the line is "Not yet".
    const Case cases[] = {
        // Earned late on the 14th in UTC: still the 14th in New York; the
        // 1st of March at 02:00 UTC is still February there.
        {badge("a", "2026-02-14T20:00:00.000Z"), "Feb 14, 2026", 1},
        {badge("b", "2026-03-01T02:00:00Z", std::pair{1, 5}), "Feb 28, 2026", 1},
        {badge("c", nullptr, std::pair{2, 5}), "2 / 5", 0.4},
        {badge("d", nullptr, std::pair{0, 0}), "0 / 0", 0},
        {badge("e"), "Not yet", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(badgeTileLine(c.badge), QString::fromUtf8(c.line)) << c.badge.id.toStdString();
        EXPECT_DOUBLE_EQ(c.badge.fraction(), c.fraction) << c.badge.id.toStdString();
    }
    EXPECT_EQ(badge("f").emoji, QStringLiteral("🏅"));
    // The default locale belongs to the whole process. The checks above are EXPECTs, which do not
    // return early, so later tests do not inherit US English.
    QLocale::setDefault(QLocale::c());
}

TEST(BadgeRules, ThePageStatesTitlesAndCounts)
{
    models::Streak weeks3;
    weeks3.weeks = 3;
    models::Streak weeks0;
    // One earned of three: b has progress 2 of 5, which does not count as earned.
    const QList<models::CoupleBadge> mixed = {badge("a", "2026-02-14T20:00:00Z"),
                                              badge("b", nullptr, std::pair{2, 5}), badge("c")};
    const QList<models::CoupleBadge> allEarned = {badge("a", "2026-02-14T20:00:00Z")};
    const QList<models::CoupleBadge> noneEarned = {badge("b"), badge("c")};
    const QString club = QStringLiteral("Movie club");
    struct Case
    {
        const char* what;
        // Fields a row leaves out keep their defaults, which have both flags on: the loading row
        // reaches "loading" and the streak rows show the chip without setting them.
        BadgesPageFacts facts;
        const char* page;
        const char* title;
        // Null where the page is not "known"; the count line is then not checked.
        const char* count;
        bool chip;
    };
    // The first row fixes the precedence: with the badges flag off, loading and failed no longer
    // matter. The last row shows that turning streaks off takes away the chip and the group's name
    // in the title, but not the count.
    const Case cases[] = {
        {"off, whatever else",
         {.badgesFlag = false, .loading = true, .failed = true},
         "off",
         "Our badges",
         nullptr,
         false},
        {"loading", {.loading = true}, "loading", "Our badges", nullptr, false},
        {"failed", {.failed = true}, "error", "Our badges", nullptr, false},
        {"none at all",
         {},
         "known",
         "Our badges",
         "Watch something together and your first badge shows up here.",
         false},
        {"a group's streak",
         {.badges = mixed, .streak = weeks3, .groupLabel = club},
         "known",
         "Badges with Movie club",
         "1 of 3 earned together",
         true},
        {"a streak without a label",
         {.badges = allEarned, .streak = weeks3},
         "known",
         "Our badges",
         "1 of 1 earned together",
         true},
        {"no weeks: no chip, the group still named",
         {.badges = noneEarned, .streak = weeks0, .groupLabel = club},
         "known",
         "Badges with Movie club",
         "0 of 2 earned together",
         false},
        {"streaks off",
         {.streaksFlag = false, .badges = mixed, .streak = weeks3, .groupLabel = club},
         "known",
         "Our badges",
         "1 of 3 earned together",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(badgesPageState(c.facts), QString::fromLatin1(c.page)) << c.what;
        EXPECT_EQ(badgesPageTitle(c.facts), QString::fromLatin1(c.title)) << c.what;
        if (c.count)
            EXPECT_EQ(badgesCountLine(c.facts), QString::fromLatin1(c.count)) << c.what;
        EXPECT_EQ(badgesStreakChip(c.facts), c.chip) << c.what;
    }
}

TEST(BadgeRules, ABadgeAlwaysBurstsTheSameWay)
{
    const QColor accent(0xFF, 0x8C, 0x1A);
    const auto a = confettiFor(QStringLiteral("first-date"), accent);
    const auto again = confettiFor(QStringLiteral("first-date"), accent);
    const auto other = confettiFor(QStringLiteral("night-owls"), accent);
    ASSERT_EQ(a.size(), 70);
    bool differs = false;
    QSet<QRgb> colours;
    // Both calls with one id run the same computation, so the angles must be exactly equal, not
    // just near.
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].angle, again[i].angle);
        EXPECT_EQ(a[i].colour, again[i].colour);
        EXPECT_GE(a[i].angle, 0);
        EXPECT_LT(a[i].angle, 2 * M_PI);
        EXPECT_GE(a[i].speed, 0.5);
        EXPECT_LT(a[i].speed, 1.5);
        differs = differs || a[i].angle != other[i].angle;
        colours.insert(a[i].colour.rgb());
    }
    EXPECT_TRUE(differs) << "another badge bursts another way";
    // Equal sets: each of the four colours turns up among the 70 pieces, and no fifth one does.
    EXPECT_EQ(colours, (QSet<QRgb>{QColor(0xF5, 0xC5, 0x18).rgb(), accent.rgb(),
                                   QColor(0xFF, 0xB3, 0xC1).rgb(), QColor(Qt::white).rgb()}));
}

TEST(BadgeRules, TheMedalTurnsAboutItsCentre)
{
    // Mapping a point divides by w, so the perspective is included in the result.
    auto project = [](const QMatrix4x4& m, QPointF p) { return m.map(QPointF(p)); };
    const QPointF left(0, 90), centre(90, 90);
    EXPECT_EQ(project(perspectiveTurnY(0, 90, 90, 0.001), left), left);
    // The turn's axis passes through the centre, so an arbitrary 1.2 radians leaves it in place;
    // the tolerance allows for the matrix's float entries.
    const QPointF still = project(perspectiveTurnY(1.2, 90, 90, 0.001), centre);
    EXPECT_NEAR(still.x(), 90, 1e-3);
    EXPECT_NEAR(still.y(), 90, 1e-3);
    // Half a turn mirrors the medal; a quarter turn shows it edge-on.
    const QPointF mirrored = project(perspectiveTurnY(M_PI, 90, 90, 0.001), left);
    // 90 left of the centre becomes 90 right of it, so x goes from 0 to 180.
    EXPECT_NEAR(mirrored.x(), 180, 1e-3);
    EXPECT_NEAR(project(perspectiveTurnY(M_PI / 2, 90, 90, 0.001), left).x(), 90, 1e-3);
    // Turned part way, one edge comes nearer (larger) than the other.
    const QMatrix4x4 part = perspectiveTurnY(M_PI / 4, 90, 90, 0.001);
    // Distances of the two edges from the centre. Without perspective both would be 90 times cos
    // 45 degrees, about 63.6; the test leaves open which one is larger.
    const double l = 90 - project(part, QPointF(0, 0)).x();
    const double r = project(part, QPointF(180, 0)).x() - 90;
    EXPECT_NE(l, r);
}

} // namespace
} // namespace ombla::test
