// The home page's composition, requests and downloaded-row rules.

#include "ui/catalog/home_rules.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

// Small builders make rows, requests and download jobs with just the fields the rules look at, and
// the tests compare what the rules return. Page composition is checked as one line of text, so a
// wrong order is readable in the failure. The sizing rules are tried on both sides of their width
// limits and where a floor or cap takes over. Time is passed in as a value, so the age limit on
// requests can be tested to the hour.
models::HomeRow homeRow(const char* id, const char* type, int items, const char* kind = nullptr)
{
    models::HomeRow row;
    row.id = QString::fromLatin1(id);
    row.type = QString::fromLatin1(type);
    if (kind)
        row.kind = QString::fromLatin1(kind);
    for (int i = 0; i < items; ++i) {
        // The items go to the list that belongs to the row's type, because a continue row keeps
        // its entries apart from `titles`.
        if (row.type == u"continue")
            row.continueItems.append(models::ContinueItem{});
        else
            row.titles.append(models::TitleCard{});
    }
    return row;
}

// The slots as text: "P" for the personal block, else the server row's id.
QString slotsText(const QList<models::HomeRow>& rows, bool seasonal)
{
    QStringList out;
    // `serverRow` is used as an index only after `personal()` has been ruled out.
    for (const auto& s : homeSlots(rows, seasonal))
        out.append(s.personal() ? QStringLiteral("P") : rows[s.serverRow].id);
    return out.join(u' ');
}

TEST(HomeComposition, PersonalBlockAndSeasonalRows)
{
    struct Case
    {
        const char* what;
        QList<models::HomeRow> rows;
        bool seasonal;
        const char* order;
    };
    // The personal block leads the page unless a row of type `continue` is present, and then it
    // follows the first of those. Seasonal rows need the flag and at least 6 titles: 5 titles
    // leave just "P", and so do 6 with the flag off.
    const Case cases[] = {
        {"no continue row", {homeRow("new", "titles", 3), homeRow("top", "titles", 2)}, true,
         "P new top"},
        {"continue row with items",
         {homeRow("new", "titles", 3), homeRow("continue", "continue", 1), homeRow("top", "titles", 2)},
         true, "new continue P top"},
        {"an empty row is skipped", {homeRow("new", "titles", 0), homeRow("top", "titles", 1)}, true,
         "P top"},
        {"seasonal with 5 titles", {homeRow("xmas", "titles", 5, "seasonal")}, true, "P"},
        {"seasonal with 6, flag on", {homeRow("xmas", "titles", 6, "seasonal")}, true, "P xmas"},
        {"seasonal with 6, flag off", {homeRow("xmas", "titles", 6, "seasonal")}, false, "P"},
        // The row typed `continue` bears another id: the block goes once,
        // right after it, and not in front as well.
        {"continue-typed row with another id",
         {homeRow("new", "titles", 1), homeRow("resume", "continue", 2), homeRow("continue", "titles", 1)},
         true, "new resume P continue"},
        {"only the first continue-typed row takes the block",
         {homeRow("a", "continue", 1), homeRow("b", "continue", 1)}, true, "a P b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slotsText(c.rows, c.seasonal), QString::fromLatin1(c.order)) << c.what;
}

TEST(HomeComposition, TopAndSkeleton)
{
    EXPECT_EQ(homeTop(false, 1200), (HomeTop{false, 110, 0}));
    // 599 and 600 are the two sides of the width limit: the last value goes from 8 to 70 there.
    EXPECT_EQ(homeTop(true, 599), (HomeTop{true, 0, 8}));
    EXPECT_EQ(homeTop(true, 600), (HomeTop{true, 0, 70}));

    struct Size
    {
        double w, h, hero;
    };
    // The height is 9/16 of the width, capped at 86% of the height and never under 480. 1200 wide
    // gives 675; 2560 would give 1440 and is capped at 860; 800 would give 450 and is raised to
    // 480. At 1200x500 the cap would be 430, so the floor wins over the cap.
    for (const auto& s : {Size{1200, 1000, 675}, Size{2560, 1000, 860}, Size{800, 1000, 480},
                          Size{1200, 500, 480}})
        EXPECT_DOUBLE_EQ(homeSkeletonHeroHeight(s.w, s.h), s.hero) << s.w << "x" << s.h;
}

TEST(HeroBillboardRules, HeightAndIndex)
{
    // Below 600 wide the height is 72% of the page's: 900 gives 648, and 400 would give 288 but is
    // raised to 380. From 600 on it is 9/16 of the width with a floor of 480 and a cap of 86%: 600
    // would give 337.5 and becomes 480, 1600 would give 900 and becomes 774.
    EXPECT_DOUBLE_EQ(heroHeight(599, 900), 648);
    EXPECT_DOUBLE_EQ(heroHeight(600, 900), 480);
    EXPECT_DOUBLE_EQ(heroHeight(1600, 900), 774);
    EXPECT_DOUBLE_EQ(heroHeight(300, 400), 380);

    EXPECT_EQ(heroIndex(4, 2), 0) << "a list of 5 shortened to 2 at index 4";
    EXPECT_EQ(heroIndex(5, 5), 0);
    // A negative index wraps to the end, which plain `%` would not do: -1 % 3 is -1 in C++. A
    // count of 0 has to be handled before any modulo.
    EXPECT_EQ(heroIndex(-1, 3), 2);
    EXPECT_EQ(heroIndex(3, 0), 0);
}

TEST(HomeComposition, PersonalRowsKeepTheirOrder)
{
    PersonalRowInputs in;
    EXPECT_TRUE(personalRows(in).isEmpty());
    // The inputs are set in the reverse of the expected order, so the order of the result comes
    // from the rule and not from the assignments.
    in.hostNudge = true;
    in.completedDownloads = 1;
    in.ourList = true;
    in.recapYear = 2025;
    in.coupleStrip = true;
    EXPECT_EQ(personalRows(in).join(u','),
              u"CoupleHomeStrip,RecapBanner,OurListRow,DownloadedRow,HostNudgeCard");
}

TEST(HomeOurListRow, Captions)
{
    const auto user = [](qint64 id, const char* name) {
        models::User u;
        u.id = id;
        u.username = QString::fromLatin1(name);
        return u;
    };
    const auto me = user(1, "olive"), ada = user(2, "ada"), sam = user(3, "sam");
    struct Case
    {
        QList<models::User> users;
        bool all;
        qint64 of;
        const char* caption;
    };
    // With `all` set, a group of 2 reads "both" and a larger one "everyone". Otherwise 2 users of
    // 4 are counted, while a single other user is named. In a group of 2 the other user is named
    // even when `me` is on the item too.
    const Case cases[] = {
        {{me, ada}, true, 2, "You both want this"},
        {{me, ada, sam}, true, 3, "Everyone wants this"},
        {{me, ada}, false, 4, "2 of 4 want this"},
        {{ada}, false, 4, "Added by ada"},
        {{me, sam}, false, 2, "Added by sam"},
        {{me}, false, 2, "On your list"},
    };
    for (const auto& c : cases) {
        models::WatchlistItem item;
        item.users = c.users;
        item.all = c.all;
        item.of = c.of;
        EXPECT_EQ(ourListCaption(item, me.id), QString::fromLatin1(c.caption));
    }
}

models::MediaRequest request(models::RequestStatus status, std::optional<QDateTime> availableAt = {})
{
    // Each request gets its own id, so the results can be told apart by id alone.
    static qint64 next = 1;
    models::MediaRequest r;
    r.id = next++;
    r.status = status;
    r.availableAt = availableAt;
    return r;
}

TEST(HomeRequests, OpenOnesAndRecentlyAvailable)
{
    using S = models::RequestStatus;
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-05-10T12:00:00Z"), Qt::ISODate);
    const auto ago = [&](qint64 secs) { return now.addSecs(-secs); };
    const qint64 day = 86400;

    EXPECT_TRUE(homeRequests(std::nullopt, now).isEmpty());
    EXPECT_TRUE(homeRequests(QList{request(S::available, ago(60))}, now).isEmpty())
        << "only available requests give no row";

    const auto pending = request(S::pending);
    // 2 days and 23 hours is just inside the limit of 3 days; `old` is exactly 3 days and already
    // out.
    const auto fresh = request(S::available, ago(2 * day + 23 * 3600));
    const auto old = request(S::available, ago(3 * day));
    const auto noDate = request(S::available);
    const auto declined = request(S::declined, ago(60));
    const auto failed = request(S::failed, ago(60));
    // Open requests and recently available ones are kept in the order they came in. `fresh` stays
    // first although `pending` was made earlier and has the lower id. An available request without
    // a date is dropped, as are declined and failed ones.
    const auto got = homeRequests(QList{fresh, old, pending, noDate, declined, failed}, now);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].id, fresh.id);
    EXPECT_EQ(got[1].id, pending.id);
}

DownloadJob job(qint64 titleId, const char* kind, DownloadStatus status = DownloadStatus::completed)
{
    DownloadJob j;
    j.status = status;
    j.file.titleId = titleId;
    j.file.kind = QString::fromLatin1(kind);
    j.file.titleName = QStringLiteral("T%1").arg(titleId);
    j.file.year = 2020;
    return j;
}

TEST(HomeDownloadedRow, GroupsByTitleWithCaptions)
{
    // Jobs of one title fold into one card at the place of its first job: 7, 9, 7, 8, 7 gives
    // cards 7, 9, 8. The three jobs of show 7 become "3 episodes".
    const auto cards = downloadedCards({job(7, "show"), job(9, "movie"), job(7, "show"), job(8, "show"),
                                        job(7, "show"), job(5, "show", DownloadStatus::downloading)});
    ASSERT_EQ(cards.size(), 3u) << "a running download gives no card";
    EXPECT_EQ(cards[0].title.id, 7);
    EXPECT_EQ(cards[0].caption, u"3 episodes");
    EXPECT_EQ(cards[0].title.name, u"T7");
    EXPECT_EQ(cards[0].title.year, 2020);
    EXPECT_EQ(cards[1].title.id, 9);
    EXPECT_EQ(cards[1].caption, std::nullopt) << "a film has no caption";
    EXPECT_EQ(cards[2].caption, u"1 episode");
}

} // namespace
} // namespace ombla
