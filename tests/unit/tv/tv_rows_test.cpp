// The TV home page's own rows: which dates count as tonight, the tonight
// line, each title once, who the shared screen leaves out, one card per
// downloaded title, what a continue card opens, and the page's row order.

#include "downloads/downloads_state.h"
#include "tv/screens/tv_home_screen.h"
#include "tv/tv_rows.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace tv_rows_cases {

using models::DateStatus;
using models::MovieDate;
using models::TitleCard;

// A time in December 2026 on the machine's own clock. Only the day varies, so the cases can move
// from one calendar day to the next without depending on the time zone.
QDateTime local(int day, int h, int m)
{
    return QDateTime(QDate(2026, 12, day), QTime(h, m));
}

TitleCard title(qint64 id, const char* name = "T")
{
    TitleCard t;
    t.id = id;
    t.name = QString::fromUtf8(name);
    return t;
}

// The display name may be left empty with a username given, which is how the cases test the
// fallback from one to the other.
models::User user(qint64 id, const char* display, const char* username = "")
{
    models::User u;
    u.id = id;
    u.displayName = QString::fromUtf8(display);
    u.username = QString::fromUtf8(username);
    return u;
}

// Times are stored in UTC though the cases give local ones, so the code under test has to convert
// back before it compares days or prints a time. The title's id is 100 + id, so date 4 carries
// title 104. User 1, the creator, is also the viewer the cases pass in.
MovieDate date(qint64 id, DateStatus status, QDateTime start,
               std::optional<QDateTime> end = std::nullopt)
{
    MovieDate d;
    d.id = id;
    d.status = status;
    d.startsAt = start.toUTC();
    if (end)
        d.endsAt = end->toUTC();
    d.title = title(100 + id);
    d.createdBy = user(1, "Me");
    return d;
}

models::DateGuest guest(models::User u)
{
    models::DateGuest g;
    g.user = std::move(u);
    return g;
}

// With no users given, the item is on the list without belonging to anyone in particular.
models::WatchlistItem wanted(TitleCard t, QList<models::User> users = {})
{
    models::WatchlistItem i;
    i.title = std::move(t);
    i.users = std::move(users);
    return i;
}

// A missing title stands for a slot in a movie night that nobody has filled yet.
models::DateItem item(std::optional<TitleCard> t, const char* status = "upcoming")
{
    models::DateItem i;
    i.title = std::move(t);
    i.status = QString::fromUtf8(status);
    return i;
}

QList<qint64> ids(const QList<TitleCard>& cards)
{
    QList<qint64> out;
    for (const auto& c : cards)
        out << c.id;
    return out;
}

TEST(TvRows, WhatCountsAsTonight)
{
    struct Case
    {
        const char* what;
        MovieDate date;
        QDateTime now;
        bool tonight;
    };
    // A date with no end is taken to last three hours: begun at 18:00 it still counts at 20:59 and
    // no longer at 21:00. One that began at 23:30 yesterday is out at 00:10 although only 40
    // minutes old, because its day is over; the started status overrides that and keeps it in.
    const Case cases[] = {
        {"later today, seen in the morning", date(1, DateStatus::confirmed, local(17, 23, 0)),
         local(17, 8, 0), true},
        {"proposed counts too", date(2, DateStatus::proposed, local(17, 20, 0)), local(17, 19, 0),
         true},
        {"ended a minute ago", date(3, DateStatus::confirmed, local(17, 19, 0), local(17, 21, 0)),
         local(17, 21, 1), false},
        {"began yesterday, no end", date(4, DateStatus::confirmed, local(16, 23, 30)),
         local(17, 0, 10), false},
        {"started yesterday", date(5, DateStatus::started, local(16, 23, 30)), local(17, 0, 10),
         true},
        {"no end: three hours", date(6, DateStatus::confirmed, local(17, 18, 0)), local(17, 20, 59),
         true},
        {"no end, past three hours", date(7, DateStatus::confirmed, local(17, 18, 0)),
         local(17, 21, 0), false},
        {"declined", date(8, DateStatus::declined, local(17, 22, 0)), local(17, 20, 0), false},
        {"cancelled", date(9, DateStatus::cancelled, local(17, 22, 0)), local(17, 20, 0), false},
        {"tomorrow", date(10, DateStatus::confirmed, local(18, 20, 0)), local(17, 20, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTonight(c.date, c.now), c.tonight) << c.what;
}

TEST(TvRows, TonightLineAndEachTitleOnce)
{
    MovieDate alone = date(1, DateStatus::confirmed, local(17, 20, 30));
    EXPECT_EQ(tonightSubtitle(alone, 1), "Movie date · 8:30 PM") << "only the signed-in user";

    MovieDate withAnn = alone;
    withAnn.guests = {guest(user(2, "", "ann"))};
    EXPECT_EQ(tonightSubtitle(withAnn, 1), "Movie date with ann · 8:30 PM")
        << "a username stands in for an empty display name";

    MovieDate night = date(2, DateStatus::confirmed, local(17, 20, 30));
    night.createdBy = user(3, "A");
    // The viewer, user 1, is a guest here and A is the creator. The line names the creator first
    // and then the guests without the viewer, which gives "A and B"; a third name turns the first
    // "and" into a comma.
    night.guests = {guest(user(1, "Me")), guest(user(4, "B"))};
    night.items = {item(title(7)), item(title(8))};
    EXPECT_EQ(tonightSubtitle(night, 1), "Movie night with A and B · 8:30 PM");
    night.guests.append(guest(user(5, "C")));
    EXPECT_EQ(tonightSubtitle(night, 1), "Movie night with A, B and C · 8:30 PM");
    // Once the date has started, "on now" replaces the time and the names stay.
    night.status = DateStatus::started;
    EXPECT_EQ(tonightSubtitle(night, 1), "Movie night with A, B and C · on now");

    // A night's items already over or still unnamed give nothing; the same
    // title in a night and in a plain date shows once.
    MovieDate over = date(3, DateStatus::confirmed, local(17, 19, 0));
    over.items = {item(title(20), "done"), item(title(21), "skipped"), item(std::nullopt)};
    MovieDate nightWithDup = date(4, DateStatus::confirmed, local(17, 21, 0));
    nightWithDup.items = {item(title(30), "done"), item(title(31)), item(title(104))};
    MovieDate plain = date(5, DateStatus::confirmed, local(17, 22, 0));
    plain.title = title(31);
    // Traced in order: the first date gives nothing, the plain one at 19:30 gives 104, the night
    // skips its finished 30, gives 31 and repeats 104, and the last repeats 31. That leaves 104
    // and 31. The subtitle still comes from the 19:00 date, although none of its items made it
    // into the row.
    const TvRowData row = tonightRow(
        {over, date(4, DateStatus::confirmed, local(17, 19, 30)), nightWithDup, plain}, 1);
    EXPECT_EQ(ids(row.items), (QList<qint64>{104, 31}));
    EXPECT_EQ(row.subtitle.value_or(QString()), "Movie night · 7:00 PM")
        << "from the earliest date";
    EXPECT_TRUE(tonightRow({}, 1).isEmpty());
}

TEST(TvRows, SharedScreenAndTripsLeaveOutHiddenPeople)
{
    const QSet<qint64> hidden{9};
    const auto nobody = wanted(title(1));
    const auto onlyHidden = wanted(title(2), {user(9, "Hid")});
    const auto mixed = wanted(title(3), {user(9, "Hid"), user(4, "Ann")});
    QList<qint64> kept;
    // An item is dropped only when everyone who wants it is hidden. Title 2 has just user 9 and
    // goes; title 3 also has user 4 and stays; title 1 has no users at all and stays too.
    for (const auto& i : sharedScreenList({nobody, onlyHidden, mixed}, hidden))
        kept << i.title.id;
    EXPECT_EQ(kept, (QList<qint64>{1, 3}));

    models::Trip away;
    away.name = QStringLiteral("Coast");
    away.state = models::TripState::away;
    away.me.status = QStringLiteral("accepted");
    models::TripItem family;
    family.title = title(5);
    models::TripItem hiddens;
    hiddens.ownerId = 9;
    hiddens.title = title(6);
    models::TripItem anns;
    anns.ownerId = 4;
    anns.title = title(5);
    // Three items, one card: title 6 belongs to hidden user 9 and is left out, and title 5 comes
    // from an item without an owner and again from user 4, so it is shown once.
    away.items = {family, hiddens, anns};
    // The two further trips are copies that differ in one respect besides the name: one is not
    // accepted yet, the other is still packing. Only a trip that is both accepted and away counts
    // as active.
    models::Trip invited = away;
    invited.name = QStringLiteral("Hills");
    invited.me.status = QStringLiteral("invited");
    models::Trip packing = away;
    packing.name = QStringLiteral("Lake");
    packing.state = models::TripState::packing;

    EXPECT_TRUE(activeTrips(false, {away}).isEmpty()) << "no trips on this server";
    const auto active = activeTrips(true, {invited, away, packing});
    ASSERT_EQ(active.size(), 1);
    const TvRowData picks = tripPicksRow(active, hidden);
    EXPECT_EQ(ids(picks.items), QList<qint64>{5});
    EXPECT_EQ(picks.subtitle.value_or(QString()), "Coast");
    EXPECT_TRUE(tripPicksRow({}, hidden).isEmpty());
}

// The job's id is the media file's id as text. Several jobs may share a titleId, as episodes of
// one series do, and that is what the cards are grouped by.
DownloadJob job(qint64 mediaFileId, qint64 titleId, DownloadStatus status)
{
    DownloadJob j;
    j.id = QString::number(mediaFileId);
    j.file.mediaFileId = mediaFileId;
    j.file.titleId = titleId;
    j.file.kind = QStringLiteral("show");
    j.file.titleName = QStringLiteral("Show %1").arg(titleId);
    j.status = status;
    return j;
}

TEST(TvRows, DeviceCardsAndWhatContinueOpens)
{
    DownloadsState downloads;
    downloads.jobs = {job(1, 50, DownloadStatus::completed), job(2, 50, DownloadStatus::completed),
                      job(3, 60, DownloadStatus::downloading), job(4, 70, DownloadStatus::failed)};
    const auto cards = deviceTitles(downloads.completed());
    ASSERT_EQ(cards.size(), 1) << "two episodes of one series, one card; unfinished ones none";
    EXPECT_EQ(cards[0].id, 50);
    EXPECT_EQ(cards[0].name, "Show 50");

    models::ContinueItem done;
    done.title = title(50);
    done.mediaFileId = 1;
    models::ContinueItem running = done;
    running.title = title(60);
    running.mediaFileId = 3;
    models::ContinueItem absent = done;
    absent.mediaFileId = 99;
    // The download is looked up by media file. A completed one opens the player directly; one
    // still downloading, or one with no job at all, goes to the title's page with the file in the
    // play parameter.
    EXPECT_EQ(tvContinueLocation(downloads, done), "/play/1");
    EXPECT_EQ(tvContinueLocation(downloads, running), "/tv/title/60?play=3");
    EXPECT_EQ(tvContinueLocation(downloads, absent), "/tv/title/50?play=99");
}

TEST(TvHomeRows, OrderKeysAndSizes)
{
    TvHomeSources s;
    models::HomeData home;
    models::HomeRow schedule;
    schedule.id = QStringLiteral("soon");
    schedule.type = QStringLiteral("schedule");
    models::HomeRow fresh;
    fresh.id = QStringLiteral("new");
    fresh.title = QStringLiteral("New");
    fresh.note = QStringLiteral("this week");
    TitleCard watched = title(11);
    watched.progress = 0.4;
    fresh.titles = {watched, title(12)};
    models::HomeRow emptyTitles;
    emptyTitles.id = QStringLiteral("none");
    models::HomeRow cont;
    cont.id = QStringLiteral("resume");
    cont.type = QStringLiteral("continue");
    models::ContinueItem ci;
    ci.title = title(13);
    ci.positionS = 30;
    ci.durationS = 120;
    cont.continueItems = {ci};
    // The server's order is not the page's order. The continue row is listed last here but must
    // come out first, and the schedule row and the row without titles must not appear.
    home.rows = {schedule, fresh, emptyTitles, cont};
    s.home = home;
    s.list = {wanted(title(14))};
    s.device = {title(15)};
    s.tonight.items = {title(16)};
    s.tonight.subtitle = QStringLiteral("Movie date · 8:00 PM");

    const auto rows = tvHomeRows(s);
    QStringList keys;
    for (const auto& r : rows)
        keys << r.key;
    // The page's own rows lead in a fixed order and the server's remaining rows follow. Own rows
    // have fixed keys, so the continue row is not named after its id "resume", while a server row
    // takes its id: "new" becomes "tv-row-new".
    EXPECT_EQ(keys, (QStringList{"tv-row-continue", "tv-row-tonight", "tv-row-list",
                                 "tv-row-device", "tv-row-new"}));
    EXPECT_TRUE(rows[0].stills);
    EXPECT_EQ(rows[0].itemWidth, 480);
    EXPECT_EQ(rows[0].itemHeight, 340);
    // Worked out from the position and the length: 30 / 120 = 0.25. The server's title rows bring
    // a ready value instead, and a title without one shows 0.
    EXPECT_DOUBLE_EQ(rows[0].cards[0].progress, 0.25);
    EXPECT_EQ(rows[1].subtitle, "Movie date · 8:00 PM");
    EXPECT_EQ(rows[4].subtitle, "this week");
    EXPECT_DOUBLE_EQ(rows[4].cards[0].progress, 0.4) << "server rows carry progress";
    EXPECT_EQ(rows[4].cards[1].progress, 0);
    for (int i = 1; i < 5; ++i) {
        EXPECT_FALSE(rows[i].stills);
        EXPECT_EQ(rows[i].itemWidth, 260);
        EXPECT_EQ(rows[i].itemHeight, 390);
    }

    models::ContinueItem episode = ci;
    models::EpisodeLite ep;
    ep.seasonNumber = 1;
    ep.episodeNumber = 2;
    ep.name = QStringLiteral("Pilot");
    episode.episode = ep;
    // Season and episode are padded to two digits and followed by the episode's name. An item
    // without an episode has no subtitle.
    EXPECT_EQ(tvContinueSubtitle(episode), "S01E02 · Pilot");
    EXPECT_EQ(tvContinueSubtitle(ci), "");

    EXPECT_TRUE(tvHomeRows(TvHomeSources{}).isEmpty());
}

} // namespace tv_rows_cases
} // namespace ombla::test
