// The movie date views' rules on the virtual clock and a fixed device zone:
// times on other people's clocks across daylight-saving changes, the
// picker's days, times, guests and nights, the timeline's estimates, drags
// and saves, the download and status lines, the countdowns and the ticking
// clock they rebuild on.

#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "core/scheduler.h"
#include "api/ombla_api.h"
#include "core/time_zones.h"
#include "services/catalog_entries.h"
#include "services/catalog_repository.h"
#include "support/async_test.h"
#include "support/scoped_tz.h"
#include "together/movie_dates.h"
#include "ui/dates/date_card.h"
#include "ui/dates/date_picker.h"
#include "ui/dates/date_rules.h"
#include "ui/dates/night_timeline.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace ombla::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// The texts end in Z and are read as UTC, so the zone set for a test does not shift them. A
// fraction of a second is kept, which the test of the ticking clock relies on.
QDateTime dtUtc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// Goes through fromJson, so the person passes the same parsing as one from the server. The
// username and the display name are equal, so a test does not depend on which of them is shown.
models::Person dtPerson(qint64 id, const char* name, const char* zone, bool shared = true)
{
    return models::Person::fromJson(Json{{"user", {{"id", id}, {"username", name}, {"display_name", name}}},
                                         {"timezone", zone},
                                         {"place_shared", shared}});
}

// Nora in New York, Finn in St. John's, Asha in Kolkata, Bikram in
// Kathmandu, Lotte on Lord Howe Island, Zed in a zone nobody knows and Ivy
// who does not share her place.
QList<models::Person> dtWorld()
{
    // The order matters twice. The time lines name people in list order, and tests pick them by
    // index: 0 is Nora, 3 Bikram, 4 Lotte, 5 Zed and 6 Ivy. Zed and Ivy are there to be left out
    // of those lines.
    return {dtPerson(2, "Nora", "America/New_York"),  dtPerson(3, "Finn", "America/St_Johns"),
            dtPerson(4, "Asha", "Asia/Kolkata"),      dtPerson(5, "Bikram", "Asia/Kathmandu"),
            dtPerson(6, "Lotte", "Australia/Lord_Howe"), dtPerson(7, "Zed", "Mars/Olympus_Mons"),
            dtPerson(8, "Ivy", "Europe/Paris", false)};
}

// The runtime is in seconds and the break in minutes. Start and end are given separately and may
// disagree with both, which lets a test tell the server's times from the timeline's own estimates.
// The title's id is ten times the item's, so mixing up the two ids shows.
Json dtItem(qint64 id, const char* name, const char* start, const char* end, qint64 runtimeS,
            qint64 breakMin, const char* status = "upcoming")
{
    return Json{{"id", id},
                {"title", {{"id", id * 10}, {"name", name}}},
                {"runtime_s", runtimeS},
                {"break_min", breakMin},
                {"status", status},
                {"starts_at", start},
                {"ends_at", end}};
}

// A valid confirmed date made by user 1, with Nora's yes and no line-up. Tests pass only what
// differs.
models::MovieDate dtDate(Json fields)
{
    Json j{{"id", 5},
           {"title", {{"id", 1}, {"name", "Alpha"}}},
           {"starts_at", "2026-11-14T19:00:00Z"},
           {"created_by", {{"id", 1}, {"username", "olive"}, {"display_name", "Olive"}}},
           {"status", "confirmed"},
           {"guests", Json::array({{{"user", {{"id", 2}, {"username", "nora"}, {"display_name", "Nora"}}},
                                    {"response", "yes"}}})}};
    // Whole top-level keys are replaced and not merged. A test that passes guests or created_by
    // must give every part of them that it needs.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        j[it.key()] = it.value();
    return models::MovieDate::fromJson(j);
}

TEST(DateTimesInOtherZones, OneTableAcrossTheChanges)
{
    // Fixes what "for you" means. Without it the first time in each line would be that of the
    // machine running the test.
    ScopedTz tz("Europe/Berlin");
    const auto world = dtWorld();
    // A warning names one person, even when several have a late hour. In the last row you are at
    // 11:30 PM and Asha at 4:00 AM, and the line names you; in the second Asha comes before
    // Bikram, as in the list. A full hour is written without minutes, as in 3 AM.
    struct Case
    {
        const char* startUtc;
        const char* times;
        const char* warning;
    };
    // Written out by hand: the US moved on March 8, Europe on March 29 and
    // October 25, Lord Howe half an hour back on April 5 and forward on
    // October 4; the US back on November 1.
    const Case cases[] = {
        {"2026-03-14T19:00:00Z",
         "Sat 8:00 PM for you · Sat 3:00 PM for Nora · Sat 4:30 PM for Finn · Sun 12:30 AM for Asha · "
         "Sun 12:45 AM for Bikram · Sun 6:00 AM for Lotte",
         "that's 12:30 AM for Asha 😴"},
        {"2026-03-29T18:00:00Z",
         "Sun 8:00 PM for you · Sun 2:00 PM for Nora · Sun 3:30 PM for Finn · Sun 11:30 PM for Asha · "
         "Sun 11:45 PM for Bikram · Mon 5:00 AM for Lotte",
         "that's 11:30 PM for Asha 😴"},
        {"2026-04-04T18:00:00Z",
         "Sat 8:00 PM for you · Sat 2:00 PM for Nora · Sat 3:30 PM for Finn · Sat 11:30 PM for Asha · "
         "Sat 11:45 PM for Bikram · Sun 4:30 AM for Lotte",
         "that's 11:30 PM for Asha 😴"},
        {"2026-10-25T19:00:00Z",
         "Sun 8:00 PM for you · Sun 3:00 PM for Nora · Sun 4:30 PM for Finn · Mon 12:30 AM for Asha · "
         "Mon 12:45 AM for Bikram · Mon 6:00 AM for Lotte",
         "that's 12:30 AM for Asha 😴"},
        {"2026-11-14T08:00:00Z",
         "Sat 9:00 AM for you · Sat 3:00 AM for Nora · Sat 4:30 AM for Finn · Sat 1:30 PM for Asha · "
         "Sat 1:45 PM for Bikram · Sat 7:00 PM for Lotte",
         "that's 3 AM for Nora 😴"},
        {"2026-11-14T22:30:00Z",
         "Sat 11:30 PM for you · Sat 5:30 PM for Nora · Sat 7:00 PM for Finn · Sun 4:00 AM for Asha · "
         "Sun 4:15 AM for Bikram · Sun 9:30 AM for Lotte",
         "that's 11:30 PM for you 😴"},
    };
    for (const Case& c : cases) {
        const QDateTime at = dtUtc(c.startUtc);
        EXPECT_EQ(datePeopleTimes(at, world), QString::fromUtf8(c.times)) << c.startUtc;
        // The warning takes bare pairs of name and zone. They do not carry whether a place is
        // shared, so leaving out somebody like Ivy would be up to the caller.
        QList<QPair<QString, QString>> pairs;
        for (const auto& p : world)
            pairs.push_back({p.user.name(), p.timezone});
        EXPECT_EQ(lateNightWarning(pairs, at).value_or(QString()), QString::fromUtf8(c.warning))
            << c.startUtc;
    }
    // Nobody: the device's own clock alone; a first person without a place
    // adds nothing.
    EXPECT_EQ(datePeopleTimes(dtUtc("2026-11-14T19:00:00Z"), {}), QStringLiteral("Sat 8:00 PM for you"));
    EXPECT_EQ(datePeopleTimes(dtUtc("2026-11-14T19:00:00Z"), {world[6], world[3]}),
              QStringLiteral("Sat 8:00 PM for you · Sun 12:45 AM for Bikram"));

    // The timeline names each person's start as Lord Howe turns back.
    NightTimelineController night(nullptr, false);
    // The guests of the date below carry only ids, so their names and zones come from the people
    // passed here. Zed said yes as well, but his zone is unknown and he gets no time.
    night.setInputs(1, {world[0], world[4], world[5]}, {});
    night.setDate(dtDate({{"guests", Json::array({{{"user", {{"id", 2}}}, {"response", "yes"}},
                                                  {{"user", {{"id", 6}}}, {"response", "yes"}},
                                                  {{"user", {{"id", 7}}}, {"response", "yes"}}})},
                          {"items", Json::array({dtItem(1, "A", "2026-04-04T14:00:00Z", "2026-04-04T15:35:00Z", 5700, 10),
                                                 dtItem(2, "B", "2026-04-04T21:00:00Z", "2026-04-04T22:35:00Z", 5700, 10)})}}));
    // Lord Howe goes back at 15:00 UTC, between the two titles. The first start, 14:00 UTC, is
    // 1:00 AM there at UTC+11, and the second, 21:00 UTC, is 7:30 AM at UTC+10:30. One offset for
    // the whole night would get one of them wrong.
    EXPECT_EQ(night.timesText(0), QStringLiteral("4:00 PM to 5:35 PM your time · 10:00 AM for Nora · 1:00 AM for Lotte"));
    EXPECT_EQ(night.timesText(1), QStringLiteral("11:00 PM to 12:35 AM your time · 5:00 PM for Nora · 7:30 AM for Lotte"));
    // The night ends with its last title, 22:35 UTC or 12:35 AM in Berlin. The ten-minute break
    // set on that title is not added.
    EXPECT_EQ(night.doneLine(), QStringLiteral("Done around 12:35 AM your time"));
}

TEST(DateTimesInOtherZones, PickerDaysAreCalendarDaysAcrossAChange)
{
    ScopedTz tz("Europe/Berlin");
    // Noon in Berlin on the Saturday before the clocks go forward. The next day has 23 hours, so
    // steps of 24 hours would drift off the evening time.
    ScopedVirtualScheduler clock(dtUtc("2026-03-28T11:00:00Z").toMSecsSinceEpoch());
    MovieDatePickerController picker(nullptr, false);
    QStringList labels;
    for (const QVariant& chip : picker.dayChips())
        labels.push_back(chip.toMap()[QStringLiteral("label")].toString());
    // The first two days have words, the others a weekday and a day of the month. The month is not
    // written, so Wed 1 follows Tue 31.
    EXPECT_EQ(labels, QStringList({"Today", "Tomorrow", "Mon 30", "Tue 31", "Wed 1", "Thu 2", "Fri 3"}));
    // 8:00 PM each evening: an hour less of UTC from the change on.
    const char* starts[] = {"2026-03-28T19:00:00Z", "2026-03-29T18:00:00Z", "2026-03-30T18:00:00Z"};
    // No time has been picked yet, so this uses the 8:00 PM the picker starts with. It is 19:00
    // UTC on Saturday and 18:00 UTC from Sunday on.
    for (int day = 0; day < 3; ++day) {
        picker.chooseDay(day);
        EXPECT_EQ(picker.startsAtUtc(), dtUtc(starts[day])) << day;
    }
    // 7:00 AM on the day the clocks go forward is still 7:00 AM.
    picker.chooseDay(1);
    // Times are minutes on the wall clock, and 420 is 7:00. Counting 420 minutes from midnight
    // would end at 8:00 AM on this day, or 06:00 UTC, because the hour from 2 to 3 is skipped.
    picker.chooseTime(420);
    EXPECT_EQ(picker.startsAtUtc(), dtUtc("2026-03-29T05:00:00Z"));
}

// Takes the place of the real dates notifier: it writes down what each call was given and returns
// whatever the test has put into answer. The two members are static because the registry creates
// the object through a factory, and tests can reach them without holding it. They outlast a test
// for the same reason, so DtRig resets both.
struct DtFakeDates : DatesNotifier
{
    static inline std::vector<Json> sent;
    // Runs after the call has been recorded, so a function that throws plays a failed request
    // whose content can still be checked. It must be set before any call; an empty std::function
    // would throw an error of its own.
    static inline std::function<models::MovieDate()> answer;

    // Starts with an empty list at once, without asking a server. Tests that need held dates add
    // them with put.
    reg::AsyncValue<QList<models::MovieDate>> build(reg::Ref&) override { return settle({}); }
    void put(QList<models::MovieDate> dates)
    {
        setState(reg::AsyncValue<QList<models::MovieDate>>::data(std::move(dates)));
    }
    // The guest ids are written down only when there is a list. That keeps a request without
    // guests named apart from one with an empty list.
    QCoro::Task<models::MovieDate> create(std::optional<models::EpisodeLite> episode,
                                          std::optional<QList<qint64>> guestIds, QString note,
                                          QDateTime startsAt, models::TitleCard title) override
    {
        Json call{{"title_id", title.id}, {"starts_at", startsAt.toString(Qt::ISODate).toStdString()},
                  {"note", note.toStdString()}};
        if (episode)
            call["episode_id"] = episode->id;
        if (guestIds)
            call["guest_ids"] = Json(std::vector<qint64>(guestIds->begin(), guestIds->end()));
        sent.push_back(call);
        co_return answer();
    }
    // Only the line-up and the guests are recorded. The note and the start have no names here, so
    // a test cannot check them through this call.
    QCoro::Task<models::MovieDate> createNight(std::optional<QList<qint64>> guestIds, Json items,
                                               QString, QDateTime) override
    {
        Json call{{"items", items}};
        if (guestIds)
            call["guest_ids"] = Json(std::vector<qint64>(guestIds->begin(), guestIds->end()));
        sent.push_back(call);
        co_return answer();
    }
    // Keeps the items in the order they were sent, which is the order of the night.
    QCoro::Task<models::MovieDate> updateLineup(qint64 dateId, Json items) override
    {
        sent.push_back(Json{{"id", dateId}, {"items", items}});
        co_return answer();
    }
};

// User 1 is also the creator in dtDate, so a date from there belongs to the signed-in user unless
// a test says otherwise.
AuthState dtSignedIn()
{
    AuthState auth;
    auth.token = QStringLiteral("t");
    models::User me;
    me.id = 1;
    auth.user = me;
    return auth;
}

// Everything a controller needs, on a virtual clock in Berlin. Members are destroyed in reverse
// order, so the registry and what it holds go first, while the virtual clock and the zone are
// still in place. Keep that order when adding a member.
struct DtRig
{
    ScopedTz tz{"Europe/Berlin"};
    ScopedVirtualScheduler clock;
    // Two overrides replace the dates and the sign-in, so controllers read both as usual and no
    // request leaves the test.
    reg::Registry registry{
        {reg::overrideWith(datesProvider, std::function<std::unique_ptr<DatesNotifier>()>(
                                              [] { return std::make_unique<DtFakeDates>(); })),
         reg::overrideValue(authProvider, dtSignedIn())}};
    // The provider is read first, so that its build, which answers with an empty list, cannot come
    // later and wipe the dates. The cast is valid because the override above creates a DtFakeDates
    // for this provider.
    void put(QList<models::MovieDate> dates)
    {
        registry.read(datesProvider);
        static_cast<DtFakeDates&>(registry.holder(datesProvider)).put(std::move(dates));
    }
    // Sets the time before a test can create a controller, and clears what an earlier test left in
    // the static members.
    explicit DtRig(const char* nowUtc)
    {
        clock->setWallMs(dtUtc(nowUtc).toMSecsSinceEpoch());
        DtFakeDates::sent.clear();
        DtFakeDates::answer = [] { return dtDate({}); };
    }
};

// Returns the labels of the times that can be picked, in chip order. The others stay in the list
// as disabled chips, so an empty result does not mean that there are no chips.
QStringList dtEnabledTimes(const MovieDatePickerController& p)
{
    QStringList out;
    for (const QVariant& chip : p.timeChips()) {
        const auto m = chip.toMap();
        if (m[QStringLiteral("enabled")].toBool())
            out.push_back(m[QStringLiteral("label")].toString());
    }
    return out;
}

TEST(MovieDatePicker, OpeningTimesPickTheDayAndTheFirstFreeTime)
{
    // Times are minutes since midnight: 1200 is 8:00 PM, 1230 is 8:30 PM and 1320 is 10:00 PM. The
    // opening day is 1, tomorrow, in all three rows, because 8:00 PM today is past or too close.
    struct Case
    {
        const char* nowUtc; // on a Wednesday in November (Berlin: UTC+1)
        int openDay;
        int todayTime;
        const char* firstToday;
    };
    const Case cases[] = {
        {"2026-11-11T18:55:00Z", 1, 1230, "8:30 PM"},  // 19:55: 8 PM is 5 minutes away
        {"2026-11-11T20:40:00Z", 1, 1320, "10:00 PM"}, // 21:40, from 8 PM tomorrow
        {"2026-11-11T22:25:00Z", 1, 1200, nullptr},    // 23:25: nothing left today
    };
    for (const Case& c : cases) {
        // The rig comes before the picker, which takes its opening moment from the clock.
        DtRig rig(c.nowUtc);
        MovieDatePickerController picker(&rig.registry, false);
        EXPECT_EQ(picker.day(), c.openDay) << c.nowUtc;
        EXPECT_EQ(picker.time(), 1200) << c.nowUtc;
        EXPECT_EQ(picker.timesScrollIndex(), 25);
        // Going back to today moves the time to the first one still free: at 19:55 that is 8:30
        // PM, as 8:00 PM is five minutes away. At 23:25 nothing is free and the time stays at
        // 1200.
        picker.chooseDay(0);
        EXPECT_EQ(picker.time(), c.todayTime) << c.nowUtc;
        const QStringList enabled = dtEnabledTimes(picker);
        if (c.firstToday)
            EXPECT_EQ(enabled.value(0), QString::fromLatin1(c.firstToday)) << c.nowUtc;
        else
            EXPECT_TRUE(enabled.isEmpty()) << c.nowUtc;
        // The clock moving on does not change what the dialog offers.
        rig.clock->advance(3 * 3600 * 1000);
        EXPECT_EQ(dtEnabledTimes(picker), enabled) << c.nowUtc;
        // The limit applies to today alone. Tomorrow all 36 times can be picked, however late it
        // is now.
        picker.chooseDay(1);
        EXPECT_EQ(dtEnabledTimes(picker).size(), 36) << c.nowUtc;
    }
}

TEST(MovieDatePicker, OnlyShownGuestsAreInvitedAfterACircleSwitch)
{
    DtRig rig("2026-11-11T10:00:00Z");
    MovieDatePickerController picker(&rig.registry, false);
    models::TitleCard alpha;
    alpha.id = 1;
    alpha.name = QStringLiteral("Alpha");
    picker.setTitle(alpha, std::nullopt);
    // The connections are keyed by user id. Only Nora has the partner flag, and that is what gets
    // her chosen without a tap.
    QHash<qint64, models::Connection> partner;
    partner[2].partner = true;
    const auto nora = dtPerson(2, "Nora", "America/New_York"), asha = dtPerson(4, "Asha", "Asia/Kolkata"),
               finn = dtPerson(3, "Finn", "America/St_Johns");
    picker.setInputs({nora, asha}, true, partner, 1, {});
    EXPECT_EQ(picker.chosenSet(), QList<qint64>({2})) << "the partner is chosen at opening";
    picker.setGuest(4, true);
    // Another circle: Nora and Asha stay chosen but unseen; Finn is asked for.
    picker.setInputs({finn, dtPerson(5, "Bikram", "Asia/Kathmandu")}, true, partner, 1, {});
    // Nora and Asha are still in the choice but not on screen. Counting them would let the user
    // invite people who cannot be seen, so sending waits until somebody shown is chosen.
    EXPECT_FALSE(picker.canSend());
    EXPECT_EQ(picker.timesLine(), QStringLiteral("Wed 8:00 PM for you"));
    picker.setGuest(3, true);
    // The choice now holds 2, 4 and 3, but the request is narrowed to the people shown, which
    // leaves Finn's id.
    run(picker.sendNow());
    ASSERT_EQ(DtFakeDates::sent.size(), 1u);
    EXPECT_EQ(DtFakeDates::sent[0]["guest_ids"], Json({3}));
    // Back in the first circle the earlier choice returns.
    MovieDatePickerController again(&rig.registry, false);
    again.setInputs({nora, asha}, true, partner, 1, {});
    again.setGuest(4, true);
    // Asha was picked by hand before the switch. Hiding a person must not remove them from the
    // choice, or the chips below would come back with her unselected.
    again.setInputs({finn}, true, partner, 1, {});
    again.setInputs({nora, asha}, true, partner, 1, {});
    QList<bool> selected;
    for (const QVariant& chip : again.guestChips())
        selected.push_back(chip.toMap()[QStringLiteral("selected")].toBool());
    EXPECT_EQ(selected, QList<bool>({true, true}));
    // Without the social graph: no guest ids, everybody named.
    DtFakeDates::sent.clear();
    MovieDatePickerController plain(&rig.registry, false);
    plain.setTitle(alpha, std::nullopt);
    // The second argument says whether the social graph is there. Without it there are no chips
    // and no choice, and the request leaves the guest field out instead of sending an empty list.
    plain.setInputs({nora, asha}, false, {}, 1, {});
    EXPECT_TRUE(plain.guestChips().isEmpty());
    const auto [ok, message] = run(plain.sendNow());
    EXPECT_TRUE(ok);
    EXPECT_FALSE(DtFakeDates::sent[0].contains("guest_ids"));
    EXPECT_EQ(message, QStringLiteral("Movie date proposed 💌 Nora & Asha will get an invite."));
}

TEST(MovieDatePicker, ANightIsAListOfTitlesAndYourNightsAreOffered)
{
    DtRig rig("2026-11-11T10:00:00Z");
    MovieDatePickerController picker(&rig.registry, false);
    models::TitleCard alpha;
    alpha.id = 1;
    alpha.name = QStringLiteral("Alpha");
    // The picker was opened on one episode, so the episode has to show in the title line and later
    // travel with the first item of the night.
    models::EpisodeLite pilot;
    pilot.id = 301;
    pilot.seasonNumber = 1;
    pilot.episodeNumber = 1;
    picker.setTitle(alpha, pilot);
    EXPECT_EQ(picker.titleLine(), QStringLiteral("Alpha · S01E01"));
    // Builds a night that differs only in what the offer depends on: start, status, number of
    // titles and creator. The items start and end at the same moment because their length plays no
    // part here.
    const auto mine = [](qint64 id, const char* start, const char* status, int items, qint64 by = 1) {
        Json list = Json::array();
        for (int i = 0; i < items; ++i)
            list.push_back(dtItem(id * 10 + i, i == 0 ? "First" : "More", start, start, 60, 10));
        return dtDate({{"id", id}, {"starts_at", start}, {"status", status}, {"items", list},
                       {"created_by", {{"id", by}, {"username", "x"}}}});
    };
    // Given out of order on purpose. Night 27 would qualify like the others but is the fourth by
    // start, and three are offered.
    const QList<models::MovieDate> dates = {
        mine(20, "2026-11-14T19:00:00Z", "confirmed", 2),
        mine(21, "2026-11-12T19:00:00Z", "proposed", 1),
        mine(22, "2026-11-13T19:00:00Z", "confirmed", 8),   // full
        mine(23, "2026-11-11T09:00:00Z", "started", 2),     // an hour ago
        mine(24, "2026-11-12T20:00:00Z", "declined", 2),
        mine(25, "2026-11-12T21:00:00Z", "confirmed", 2, 2), // someone else's
        mine(26, "2026-11-15T19:00:00Z", "confirmed", 3),
        mine(27, "2026-11-16T19:00:00Z", "confirmed", 3),
    };
    picker.setInputs({dtPerson(2, "Nora", "America/New_York")}, true, {}, 1, dates);
    // What remains is sorted by start: 21 on Thursday, 20 on Saturday, 26 on Sunday. A proposed
    // night counts as well as a confirmed one, and a night with a single title can still grow.
    QList<qint64> offered;
    for (const auto& d : picker.nightCandidates())
        offered.push_back(d.id);
    EXPECT_EQ(offered, QList<qint64>({21, 20, 26}));
    EXPECT_EQ(picker.nightChips()[0].toMap()[QStringLiteral("label")].toString(),
              QStringLiteral("Thu 8:00 PM · First"));
    models::TitleCard beta;
    beta.id = 2;
    // Seven more titles and the first make eight, the most a night can hold, the same limit that
    // kept night 22 out. The choice of an existing night is gone as soon as there are extra
    // titles.
    for (int i = 0; i < 7; ++i)
        picker.addTitle(QVariant::fromValue(beta));
    EXPECT_FALSE(picker.showAddTitle());
    EXPECT_TRUE(picker.nightChips().isEmpty());
    // The index counts the extra titles, not the whole line-up, so the title the picker was opened
    // with cannot be removed this way. After six removals one extra is left.
    for (int i = 0; i < 6; ++i)
        picker.removeTitle(0);
    run(picker.sendNow());
    // With a second title the request is a night: a list of items instead of one title id. Only
    // the first item names an episode. Nora's id is sent although the test never chose her.
    EXPECT_EQ(DtFakeDates::sent.back(),
              Json({{"items", Json::array({{{"title_id", 1}, {"episode_id", 301}}, {{"title_id", 2}}})},
                    {"guest_ids", {2}}}));
    picker.removeTitle(0);
    EXPECT_FALSE(picker.nightChips().isEmpty()) << "the nights come back with the last extra gone";
}

TEST(NightTimeline, EstimatesWhileEditedAndKeepsTheEdit)
{
    DtRig rig("2026-11-14T12:00:00Z");
    NightTimelineController night(&rig.registry, false);
    // The server puts 30 minutes between the two titles while the break is 10. The timeline would
    // estimate less, so the texts show which of the two is in use.
    const auto server = dtDate({{"items", Json::array({dtItem(1, "Long", "2026-11-14T19:00:00Z", "2026-11-14T21:00:00Z", 7200, 10),
                                                       dtItem(2, "Short", "2026-11-14T21:30:00Z", "2026-11-14T23:05:00Z", 5700, 10)})}});
    night.setInputs(1, {}, {server});
    night.setDate(server);
    EXPECT_EQ(night.timesText(1), QStringLiteral("10:30 PM to 12:05 AM")) << "the server's times before an edit";
    EXPECT_EQ(night.heading(), QStringLiteral("🍿 Movie night"));
    // The break already was 10, yet setting it counts as an edit, and from here on the times are
    // estimates. The first title ends at 10:00 PM, the next starts after the break and 3 more
    // minutes, at 10:13 PM, and runs 95 minutes to 11:48 PM.
    night.setBreak(0, 10);
    EXPECT_EQ(night.timesText(0), QStringLiteral("8:00 PM to 10:00 PM"));
    EXPECT_EQ(night.timesText(1), QStringLiteral("10:13 PM to 11:48 PM"));
    EXPECT_EQ(night.doneLine(), QStringLiteral("Done around 11:48 PM"));
    models::TitleCard noRuntime;
    noRuntime.id = 9;
    noRuntime.name = QStringLiteral("Extra");
    // The same title may be added twice. Neither row has an item id from the server yet, so each
    // needs a key of its own to be told apart.
    night.addTitle(QVariant::fromValue(noRuntime));
    night.addTitle(QVariant::fromValue(noRuntime));
    EXPECT_NE(night.drafts()[2].key, night.drafts()[3].key);
    EXPECT_TRUE(night.drafts()[2].key.startsWith(u"new-9"));
    EXPECT_EQ(night.status(2).first, QStringLiteral("New"));
    // Starts 13 minutes after 11:48 PM. The title has no runtime, so 110 minutes stand in for it
    // and the end is 1:51 AM.
    EXPECT_EQ(night.timesText(2), QStringLiteral("12:01 AM to 1:51 AM")) << "110 minutes without a runtime";

    // A live change of the night while editing leaves the rows alone.
    auto live = server;
    live.items[0].breakMin = 30;
    live.items.removeLast();
    // The same date comes in again with a single item and another break. Taking it over now would
    // throw away the two added titles.
    night.setInputs(1, {}, {live});
    EXPECT_EQ(night.drafts().size(), 4);

    // Offline, the edit stays for another try.
    DtFakeDates::answer = []() -> models::MovieDate {
        // An exception without a status code means that no answer came, which is what gives the
        // message about being offline.
        throw ApiException(std::nullopt, QStringLiteral("offline"), QString());
    };
    EXPECT_EQ(run(night.saveNow()), std::pair(false, QStringLiteral("You're offline. Save it once you're connected.")));
    EXPECT_TRUE(night.dirty());
    EXPECT_EQ(night.drafts().size(), 4);
    // Titles the server knows are sent by item id and new ones by title id, each with its break.
    // The array's order is the order of the night, so nothing else has to state the positions.
    EXPECT_EQ(DtFakeDates::sent.back()["items"],
              Json::array({{{"id", 1}, {"break_min", 10}}, {{"id", 2}, {"break_min", 10}},
                           {{"title_id", 9}, {"break_min", 10}}, {{"title_id", 9}, {"break_min", 10}}}));
    // Saved: the rows are the returned line-up, and it follows the server again.
    DtFakeDates::answer = [live] { return live; };
    // The answer has one item where the edit had four, and the rows follow the answer. That turns
    // the heading from a night into a date, since it depends on the number of titles.
    EXPECT_TRUE(run(night.saveNow()).first);
    EXPECT_FALSE(night.dirty());
    EXPECT_EQ(night.drafts().size(), 1);
    EXPECT_EQ(night.heading(), QStringLiteral("📅 Movie date"));
    EXPECT_FALSE(night.rows()[0].toMap()[QStringLiteral("removable")].toBool()) << "one row left";
}

TEST(NightTimeline, FixedRowsStayOnTopAndSomeNightsAreReadOnly)
{
    DtRig rig("2026-11-14T19:30:00Z");
    // It is 8:30 PM in Berlin and the first title has been playing since 8:00 PM. Its row is
    // fixed, while the two after it can still change places.
    const auto started = dtDate({{"status", "started"},
                                 {"items", Json::array({dtItem(1, "Playing", "2026-11-14T19:00:00Z", "2026-11-14T21:00:00Z", 7200, 10, "playing"),
                                                        dtItem(2, "Next", "2026-11-14T21:13:00Z", "2026-11-14T22:48:00Z", 5700, 10),
                                                        dtItem(3, "Last", "2026-11-14T23:01:00Z", "2026-11-15T00:36:00Z", 5700, 10)})}});
    NightTimelineController night(&rig.registry, false);
    night.setInputs(1, {}, {});
    night.setDate(started);
    // The arguments are the row to move and the place to move it to. The first call would push the
    // playing title down, the second would move it directly; both return false and leave the night
    // unedited.
    EXPECT_FALSE(night.move(1, 0)) << "nothing goes above the playing title";
    EXPECT_FALSE(night.move(0, 2)) << "the playing title stays";
    EXPECT_FALSE(night.dirty());
    const auto rows = night.rows();
    EXPECT_FALSE(rows[0].toMap()[QStringLiteral("movable")].toBool());
    // There are three rows, so this is not the rule about the last one left: a playing title
    // cannot be removed.
    EXPECT_FALSE(rows[0].toMap()[QStringLiteral("removable")].toBool());
    EXPECT_TRUE(rows[0].toMap()[QStringLiteral("playing")].toBool());
    EXPECT_TRUE(night.move(2, 1));
    EXPECT_EQ(night.drafts()[1].name(), QStringLiteral("Last"));
    night.setBreak(0, 5);
    EXPECT_EQ(night.drafts()[0].breakMin, 5) << "a playing title's break can change";
    // The playing title ends at 10:00 PM. Its new break of 5 minutes and the 3 extra ones give
    // 10:08 PM, and the 95 minutes of the title moved up end at 11:43 PM.
    EXPECT_EQ(night.timesText(1), QStringLiteral("10:08 PM to 11:43 PM"));

    // A guest, and the creator of a cancelled or done night, only look.
    struct Case
    {
        qint64 me;
        const char* status;
    };
    // User 2 is the guest and user 1 the creator. Being the creator is not enough: the status must
    // allow changes too.
    const Case cases[] = {{2, "confirmed"}, {1, "cancelled"}, {1, "done"}};
    for (const Case& c : cases) {
        NightTimelineController look(&rig.registry, false);
        look.setInputs(c.me, {}, {});
        auto d = started;
        // The status goes through the same table that reads the server's words, so the rows can be
        // written with them.
        d.status = models::dateStatusWire.parse(Json(c.status));
        look.setDate(d);
        EXPECT_FALSE(look.editable()) << c.status;
        EXPECT_FALSE(look.showAdd()) << c.status;
        // The same move worked for the creator above, so it is the missing right to edit that
        // refuses it here.
        EXPECT_FALSE(look.move(2, 1)) << c.status;
        for (const QVariant& r : look.rows()) {
            EXPECT_FALSE(r.toMap()[QStringLiteral("movable")].toBool()) << c.status;
            EXPECT_FALSE(r.toMap()[QStringLiteral("breakEditable")].toBool()) << c.status;
        }
    }
}

TEST(DateViews, DownloadAndStatusLines)
{
    // The title has id 1. Guest A has the movie, and B's entry does not mention a download, which
    // has to count as not having it.
    const auto date = dtDate({{"status", "proposed"},
                              {"guests", Json::array({{{"user", {{"id", 2}, {"username", "a"}, {"display_name", "A"}}}, {"response", "pending"}, {"downloaded", true}},
                                                      {{"user", {{"id", 3}, {"username", "b"}, {"display_name", "B"}}}, {"response", "pending"}}})}});
    // The size is 1000 bytes, so the bytes done are tenths of a percent: 426 is 42.6 and shows as
    // 43%. The title defaults to the one of the date.
    const auto job = [](DownloadStatus s, qint64 done, qint64 titleId = 1) {
        DownloadJob j;
        j.status = s;
        j.file.titleId = titleId;
        j.file.size = 1000;
        j.bytesDone = done;
        return j;
    };
    models::User me, a, b;
    me.id = 1;
    a.id = 2;
    b.id = 3;
    struct Case
    {
        const char* name;
        std::vector<DownloadJob> jobs;
        models::User user;
        qint64 myId;
        const char* line;
    };
    // The user's own line comes from the jobs on this device, a guest's from the flag in the date.
    // Among several jobs the order in the list does not decide: a finished one beats a failed one,
    // and a waiting one beats a paused one. The creator is not in the guest list, so a guest sees
    // no line for them.
    const std::vector<Case> cases = {
        {"queued at 0", {job(DownloadStatus::queued, 0)}, me, 1, "downloading 0%"},
        {"downloading", {job(DownloadStatus::downloading, 426)}, me, 1, "downloading 43%"},
        {"done beats failed", {job(DownloadStatus::failed, 10), job(DownloadStatus::completed, 1000)}, me, 1, "Downloaded ✓"},
        {"paused reads its state", {job(DownloadStatus::paused, 400)}, me, 1, "Paused · 40%"},
        {"paused after a waiting one", {job(DownloadStatus::paused, 400), job(DownloadStatus::waiting, 100)}, me, 1, "downloading 10%"},
        {"failed", {job(DownloadStatus::failed, 400)}, me, 1, "Download failed"},
        {"another title's job", {job(DownloadStatus::completed, 1000, 7)}, me, 1, "Not downloaded yet"},
        {"a guest with it", {}, a, 1, "Downloaded ✓"},
        {"a guest without it", {}, b, 1, "Not downloaded yet"},
        {"the creator, to a guest", {}, me, 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dateDownloadStatus(date, c.user, c.jobs, c.myId), QString::fromUtf8(c.line)) << c.name;

    EXPECT_EQ(dateStatusLine(date, 1, QStringLiteral("🍿")), QStringLiteral("Waiting for A & B…"));
    auto answered = date;
    // Both have said yes but the date is still proposed. Nobody is left to wait for and nothing is
    // agreed yet, so the line is empty.
    answered.guests[0].response = answered.guests[1].response = QStringLiteral("yes");
    EXPECT_EQ(dateStatusLine(answered, 1, QStringLiteral("🍿")), QString());
    answered.status = models::DateStatus::confirmed;
    EXPECT_EQ(dateStatusLine(answered, 1, QStringLiteral("❤️")), QStringLiteral("It's a date ❤️"));

    // Needed from here on, because the end of the night is written on the device's clock.
    ScopedTz tz("Europe/Berlin");
    auto night = dtDate({{"items", Json::array({dtItem(1, "A", "2026-11-14T19:00:00Z", "2026-11-14T21:00:00Z", 7200, 10)})},
                         {"ends_at", "2026-11-14T22:40:00Z"}});
    // Has no times of its own. The summary then takes the end from the night, 22:40 UTC or 11:40
    // PM, not from the first title, which ends at 10:00 PM.
    auto second = models::DateItem::fromJson(
        Json{{"id", 2}, {"title", {{"id", 3}, {"name", "B"}}}, {"episode", {{"id", 9}, {"season_number", 1}, {"episode_number", 2}}}});
    night.items.push_back(second);
    EXPECT_EQ(nightSummary(night), QStringLiteral("A, then B · S01E02 · Done around 11:40 PM"));
    EXPECT_EQ(breakLabel(0), QStringLiteral("No break"));
    EXPECT_EQ(breakLabel(15), QStringLiteral("15 min break"));
}

TEST(DateViews, CountdownsOnTheTickingClock)
{
    // Starts 400 ms into a second, so the next boundary is 600 ms away and not a full second.
    ScopedVirtualScheduler clock(dtUtc("2026-11-14T12:00:00.400Z").toMSecsSinceEpoch());
    TickingNow tick;
    // These two calls normally come from the QML engine as it creates an element. Without an
    // engine the test makes them itself, and the first build has happened when they return.
    tick.classBegin();
    tick.componentComplete();
    EXPECT_EQ(tick.builds(), 1);
    clock->advance(599);
    EXPECT_EQ(tick.builds(), 1);
    clock->advance(1);
    EXPECT_EQ(tick.builds(), 2) << "the first rebuild is on the second boundary";
    EXPECT_EQ(tick.now(), dtUtc("2026-11-14T12:00:01Z"));
    // Three more boundaries, three more builds: the timer keeps to full seconds after the short
    // first wait.
    clock->advance(3000);
    EXPECT_EQ(tick.builds(), 5);

    DateRules rules;
    const QDateTime start = tick.now().addSecs(4 * 60 + 5);
    struct Case
    {
        // Added to the clock row by row, not counted from the start. The 200 seconds take 4:05
        // down to 0:45, the next 45 reach zero, and an hour later the text is still the one for a
        // start.
        qint64 advanceMs;
        const char* nextUp;
        const char* date;
    };
    const Case cases[] = {
        {0, "in 4:05", "in 4 min"},
        {200'000, "in 0:45", "in 45 s"},
        {45'000, "starting…", "Starting now"},
        {3'600'000, "starting…", "Starting now"},
    };
    for (const Case& c : cases) {
        clock->advance(c.advanceMs);
        EXPECT_EQ(rules.nextUpCountdown(start, tick.now()), QString::fromUtf8(c.nextUp)) << c.nextUp;
        EXPECT_EQ(rules.countdown(start, tick.now()), QString::fromUtf8(c.date)) << c.date;
    }
    // The same two formats taken straight from a duration, without a clock.
    struct Span
    {
        milliseconds until;
        const char* nextUp;
        const char* date;
    };
    // The next-up format keeps counting in hours and always writes the minutes, so 48 hours read
    // as 48 h 0 min. The date format changes to days, drops a unit that is zero, and drops the
    // minutes once it shows days.
    const Span spans[] = {
        {std::chrono::hours(50) + minutes(10), "in 50 h 10 min", "in 2 d 2 h"},
        {std::chrono::hours(48), "in 48 h 0 min", "in 2 d"},
        {minutes(75), "in 1 h 15 min", "in 1 h 15 min"},
        {minutes(65), "in 1 h 5 min", "in 1 h 5 min"},
        {minutes(60), "in 1 h 0 min", "in 1 h"},
        {seconds(59), "in 0:59", "in 59 s"},
    };
    for (const Span& s : spans) {
        EXPECT_EQ(nextUpCountdown(s.until), QString::fromUtf8(s.nextUp)) << s.nextUp;
        EXPECT_EQ(dateCountdown(s.until), QString::fromUtf8(s.date)) << s.date;
    }

    // A minute's period turns on the minute, whatever the second it began.
    TickingNow minute;
    // Set before the element is complete, so that the first wait is already planned for the
    // minute.
    minute.setPeriod(60'000);
    minute.classBegin();
    minute.componentComplete();
    const int before = minute.builds();
    // The clock stands at 13:04:09, so the boundary is 51 seconds away. One millisecond short of
    // it nothing may happen.
    clock->advance(TickingNow::untilBoundary(clock->wallMs(), 60'000) - 1);
    EXPECT_EQ(minute.builds(), before);
    clock->advance(1);
    EXPECT_EQ(minute.builds(), before + 1);
    EXPECT_EQ(minute.now().time().second(), 0);
    // Gone before its timer fires: it never builds again.
    minute.setActive(false);
    clock->advance(300'000);
    EXPECT_EQ(minute.builds(), before + 1);
    {
        // Destroyed at the end of this block while its timer is still waiting. The five seconds
        // after it go past that moment, so a timer left behind would run on an object that is
        // gone.
        TickingNow brief;
        brief.classBegin();
        brief.componentComplete();
    }
    clock->advance(5000);
}

TEST(DateViews, AChangedDateReplacesItsHeldCopyAndAddsNothing)
{
    DtRig rig("2026-11-14T12:00:00Z");
    // Both dates are equal but for the id, so the id alone decides which one is replaced.
    const auto a = dtDate({{"id", 1}}), b = dtDate({{"id", 2}});
    rig.put({a, b});
    auto changed = b;
    changed.status = models::DateStatus::cancelled;
    auto stranger = a;
    stranger.id = 99;
    auto& dates = rig.registry.holder(datesProvider);
    // Date 2 is held and gets replaced where it stands. Id 99 is not held, so the second call must
    // change nothing, or a date outside the list would appear in it.
    dates._replace(changed);
    dates._replace(stranger);
    const auto held = *rig.registry.read(datesProvider).value;
    // The size is asserted because the next lines index into the list.
    ASSERT_EQ(held.size(), 2);
    EXPECT_EQ(held[0], a);
    EXPECT_EQ(held[1].status, models::DateStatus::cancelled);
}

TEST(DateViews, TheBannerHidesOneTitleOfOneNight)
{
    DtRig rig("2026-11-14T20:00:00Z");
    // The first title is still playing, and the server names item 12 as the next one, starting in
    // 4:05.
    auto started = dtDate({{"id", 5},
                           {"status", "started"},
                           {"next_up", {{"item_id", 12}, {"starts_at", "2026-11-14T20:04:05Z"}}},
                           {"items", Json::array({dtItem(11, "One", "2026-11-14T18:00:00Z", "2026-11-14T19:50:00Z", 6600, 10, "playing"),
                                                  dtItem(12, "Two", "2026-11-14T20:04:05Z", "2026-11-14T21:40:00Z", 5700, 10)})}});
    // Here the user is a guest who said no and somebody else is the creator. It is put in front of
    // the other night, so taking the first started one would pick it.
    auto declined = started;
    declined.id = 6;
    declined.guests[0].response = QStringLiteral("no");
    declined.createdBy.id = 9;
    declined.guests[0].user.id = 1;
    rig.put({declined, started});
    NextUpBannerController banner(&rig.registry);
    ASSERT_TRUE(banner.shown()) << "the night the user declined is passed over";
    // Night and item together make the key. Hiding is tied to it, so it covers one title and not
    // the rest of the night.
    EXPECT_EQ(banner.key(), QStringLiteral("5:12"));
    EXPECT_EQ(DateRules().nextUpCountdown(banner.startsAt(), dtUtc("2026-11-14T20:00:00Z")), QStringLiteral("in 4:05"));
    banner.hide();
    EXPECT_FALSE(banner.shown());
    auto moved = started;
    // Only the item the server points to changes, and that is enough for a new key and for the
    // banner to return.
    moved.nextUp->itemId = 13;
    moved.items.push_back(models::DateItem::fromJson(dtItem(13, "Three", "2026-11-14T22:00:00Z", "2026-11-14T23:40:00Z", 6000, 10)));
    // The last item is number 13, the one now announced. It is still shown, but starting it is
    // refused.
    moved.items.last().hasFile = false;
    rig.put({moved});
    ASSERT_TRUE(banner.shown()) << "the next title of the night shows again";
    EXPECT_EQ(banner.key(), QStringLiteral("5:13"));
    EXPECT_FALSE(banner.canStart()) << "a title the server has no file of cannot start";
}

// Answers searches from a script: every title named, or a failure, after a
// delay on the virtual clock.
class DtSearchApi final : public HttpOmblaApi
{
public:
    // The base gets no client, because search, the one call this test makes, is overridden below.
    DtSearchApi() : HttpOmblaApi(nullptr) {}
    std::vector<QString> asked;
    Json answer = Json{{"items", Json::array()}};
    std::optional<int> failWith;
    qint64 delayMs = 0;

    QCoro::Task<Json> search(QString text) override
    {
        // Written down before the wait, so a search counts as asked even when it fails or its
        // answer comes too late.
        asked.push_back(text);
        // The script is copied before the wait. A test can change it for the next search while
        // this one is still on its way.
        const Json body = answer;
        const auto fail = failWith;
        const qint64 delay = delayMs;
        co_await ombla::sleep(delay);
        if (fail)
            throw ApiException(*fail, QStringLiteral("broke"), QStringLiteral("Broke."));
        co_return body;
    }
};

TEST(DateViews, TheTitleSearchWaitsForTheLastKeyAndKeepsMovies)
{
    ScopedVirtualScheduler clock;
    // The folder and the api are declared before the registry, whose factory captures both by
    // reference. They therefore outlive it.
    QTemporaryDir dir;
    auto api = std::make_shared<DtSearchApi>();
    reg::Registry registry{{reg::overrideWith(
        catalogProvider, std::function<std::shared_ptr<CatalogRepository>(reg::Ref&)>(
                             [&](reg::Ref&) { return CatalogRepository::create(api, dir.path(), nullptr); }))}};
    // Both names match what is typed, so only the kind can keep the series out of the results.
    api->answer = Json{{"items", Json::array({{{"id", 1}, {"kind", "movie"}, {"name", "Alpha"}},
                                              {{"id", 3}, {"kind", "show"}, {"name", "Alpha Show"}}})}};
    // Held by pointer so that the test can destroy it in the middle of a search.
    auto picker = std::make_unique<TitlePickerController>(&registry);
    EXPECT_EQ(picker->emptyText(), QStringLiteral("Type a name to find it."));
    // Each key starts the wait of 250 ms again. The last one has 100 ms behind it when the loop
    // ends, so 149 more stop one short and the next millisecond sends the search.
    for (const char* typed : {"A", "Al", "Alp"}) {
        picker->setText(QString::fromLatin1(typed));
        clock->advance(100);
    }
    clock->advance(149);
    EXPECT_TRUE(api->asked.empty());
    clock->advance(1);
    // One request with the final text. The two shorter texts were never sent.
    ASSERT_EQ(api->asked, std::vector<QString>({QStringLiteral("Alp")}));
    ASSERT_EQ(picker->results().size(), 1) << "series are left out";
    EXPECT_EQ(picker->results()[0].id, 1);
    // A failed search keeps what is shown.
    api->failWith = 500;
    picker->setText(QStringLiteral("Alpha"));
    clock->advance(250);
    EXPECT_EQ(picker->results().size(), 1);
    // Has to be cleared, or the searches that follow would fail too and keep the old results on
    // screen.
    api->failWith.reset();
    // Cleared: nothing listed, and after a search that reads as none found.
    picker->setText(QStringLiteral("  "));
    clock->advance(250);
    EXPECT_TRUE(picker->results().isEmpty());
    EXPECT_EQ(picker->emptyText(), QStringLiteral("No movies found."));
    // Only series found: no movies.
    api->answer = Json{{"items", Json::array({{{"id", 3}, {"kind", "show"}, {"name", "Gamma"}}})}};
    picker->setText(QStringLiteral("Gamma"));
    clock->advance(250);
    EXPECT_TRUE(picker->results().isEmpty());
    // An answer that comes after the dialog closed is dropped.
    api->delayMs = 1000;
    picker->setText(QStringLiteral("Late"));
    clock->advance(250);
    // Taken once the last search is on its way, 1000 ms before its answer. The picker goes away in
    // between, and the 2000 ms run past the answer, which then finds nobody to deliver to and must
    // not start another search.
    const auto asked = api->asked.size();
    picker.reset();
    clock->advance(2000);
    EXPECT_EQ(api->asked.size(), asked);
}

} // namespace
} // namespace ombla::test
