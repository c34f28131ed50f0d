// The plan sheet's rules: its defaults, the too-late line, days on the
// calendar across a clock change, who is invited, the extra titles, what
// a send hands to the dates service and what the user is told after it.

#include "api/api_exception.h"
#include "core/scheduler.h"
#include "support/async_test.h"
#include "support/scoped_tz.h"
#include "together/movie_dates.h"
#include "ui/catalog/plan_sheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace ombla::test {
namespace {

QDateTime sheetUtc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// Goes through fromJson, so the entry is parsed from the same keys the model reads. The entry's id
// (62) and the title's id (3) differ, which lets a test notice when one is sent for the other.
// With missing set there is only a tmdb_id and no library title, the case in which a request can
// be made.
models::ScheduleEntry release(const QDateTime& date, bool missing = false)
{
    Json j{{"id", 62},
           {"kind", "release"},
           {"display_name", "Harbor Lights"},
           {"date", date.toUTC().toString(Qt::ISODateWithMs).toStdString()}};
    if (missing)
        j["tmdb_id"] = 4242;
    else
        j["title"] = Json{{"id", 3}, {"name", "Harbor Lights"}};
    return models::ScheduleEntry::fromJson(j);
}

// The display name is left empty, so texts and chips fall back to the username.
models::Person person(qint64 id, const char* name, const char* zone = "UTC")
{
    return models::Person::fromJson(
        Json{{"user", {{"id", id}, {"username", name}, {"display_name", ""}}}, {"timezone", zone}});
}

// operator[] creates the connection with its default values; only the partner flag is set.
QHash<qint64, models::Connection> partnerIs(qint64 id)
{
    QHash<qint64, models::Connection> c;
    c[id].partner = true;
    return c;
}

// What one send asked of the dates service.
struct PlanCall
{
    qint64 entryId = 0;
    // No value means that the server has no guest choice to send, which is different from an empty
    // list.
    std::optional<QList<qint64>> guestIds;
    QList<qint64> more;
    // Set when the date stays on the release day, where only the clock time is sent. Any other day
    // fills startsAt instead, so a call carries one of the two.
    std::optional<QTime> releaseTime;
    bool request = false;
    std::optional<QDateTime> startsAt;
};

class FakeDates : public DatesNotifier
{
public:
    // Static because the registry creates the notifier through its factory and the tests never
    // hold the instance. The state therefore outlives a Sheet and is reset in the Sheet
    // constructor.
    static inline std::vector<PlanCall> calls;
    static inline std::function<PlannedDate()> answer;

    // No server behind it: the list is empty at once.
    reg::AsyncValue<QList<models::MovieDate>> build(reg::Ref&) override { return settle({}); }

    QCoro::Task<PlannedDate> planFromSchedule(qint64 entryId, std::optional<QList<qint64>> guestIds,
                                              QList<qint64> more, std::optional<QTime> releaseTime,
                                              bool request,
                                              std::optional<QDateTime> startsAt) override
    {
        // Recorded before the answer runs, so a call whose answer throws is still counted.
        calls.push_back({entryId, guestIds, more, releaseTime, request, startsAt});
        // An exception thrown by answer() is kept in the task and rethrown where the task is
        // awaited, just as a failed server call would arrive.
        co_return answer();
    }
};

// Members are built in this order: the time zone and the virtual clock have to be in place before
// the controller works out days and times.
struct Sheet
{
    ScopedTz tz{"Europe/Berlin"};
    ScopedVirtualScheduler clock;
    reg::Registry registry{
        {reg::overrideWith(datesProvider, std::function<std::unique_ptr<DatesNotifier>()>(
                                              [] { return std::make_unique<FakeDates>(); }))}};
    std::unique_ptr<PlanSheetController> sheet;

    // The default "now" lies before the release dates the tests use, so a date is too late only
    // where a test moves the clock.
    explicit Sheet(const char* nowUtc = "2026-03-01T12:00:00Z")
    {
        clock->setWallMs(sheetUtc(nowUtc).toMSecsSinceEpoch());
        // Building another Sheet empties the list for the earlier one too. References into calls
        // must not be read after that.
        FakeDates::calls.clear();
        FakeDates::answer = [] { return PlannedDate{}; };
        sheet = std::make_unique<PlanSheetController>(&registry, false);
    }
    // The controller was given the registry's address, so it goes first, while the registry and
    // the clock still exist.
    ~Sheet() { sheet.reset(); }

    // Gives whether the sheet may close, and the message for the user.
    std::pair<bool, QString> send() { return run(sheet->sendNow()); }
};

TEST(PlanSheet, DefaultsToTheReleaseDayAt8PM)
{
    Sheet s;
    s.sheet->setEntry(release(sheetUtc("2026-03-13T18:00:00Z"))); // Fri 13 Mar, 19:00 in Berlin
    s.sheet->setInputs({}, false, {});
    EXPECT_TRUE(s.sheet->onReleaseDay());
    EXPECT_EQ(s.sheet->hhmm(), QStringLiteral("20:00"));
    // Berlin is still on winter time (UTC+1) on 13 March, so 20:00 there is 19:00 UTC.
    EXPECT_EQ(s.sheet->startsAtUtc(), sheetUtc("2026-03-13T19:00:00Z"));
    EXPECT_EQ(s.sheet->subheading(), QStringLiteral("Harbor Lights · out Fri 13 Mar"));
    EXPECT_EQ(s.sheet->summary(), QStringLiteral("Fri 8:00 PM for you"));
    EXPECT_EQ(s.sheet->otherTimeLabel(), QStringLiteral("Other time…"));
    // Times are minutes after midnight: 19 * 60 + 30 = 1170 is 19:30. The default 20:00 leaves the
    // "Other time…" label alone, while this one takes it over.
    s.sheet->chooseTime(19 * 60 + 30);
    EXPECT_EQ(s.sheet->otherTimeLabel(), QStringLiteral("7:30 PM"));
    EXPECT_EQ(s.sheet->hhmm(), QStringLiteral("19:30"));
}

TEST(PlanSheet, TooLateWithinFiveMinutesOfNow)
{
    // Now 18:58 in Berlin on the release day.
    Sheet s("2026-03-13T17:58:00Z");
    s.sheet->setEntry(release(sheetUtc("2026-03-13T09:00:00Z")));
    s.sheet->setInputs({}, false, {});
    // 1140 minutes is 19:00, two minutes ahead of now and so inside the five-minute margin.
    s.sheet->chooseTime(1140);
    EXPECT_TRUE(s.sheet->tooLate());
    EXPECT_FALSE(s.sheet->canSend());
    EXPECT_EQ(s.sheet->summary(),
              QStringLiteral("That's already gone by. Pick a later day or time."));
    // The refusal comes before the dates service is reached, as the empty call list shows.
    EXPECT_EQ(s.send().first, false);
    EXPECT_TRUE(FakeDates::calls.empty());
    s.sheet->chooseTime(1200);
    EXPECT_FALSE(s.sheet->tooLate());
    EXPECT_TRUE(s.sheet->canSend());
    // 20:00 is too late from 19:55 on.
    s.clock->setWallMs(sheetUtc("2026-03-13T18:54:59Z").toMSecsSinceEpoch());
    // 19:54:59 in Berlin is five minutes and one second before the start. One second later exactly
    // five minutes remain, and that already counts as too late.
    EXPECT_FALSE(s.sheet->tooLate());
    s.clock->setWallMs(sheetUtc("2026-03-13T18:55:00Z").toMSecsSinceEpoch());
    EXPECT_TRUE(s.sheet->tooLate());
}

TEST(PlanSheet, DaysAreCalendarDaysAcrossClockChanges)
{
    Sheet s;
    // Sat 28 Mar 2026, noon; the clocks go forward in the night after it.
    s.sheet->setEntry(release(sheetUtc("2026-03-28T11:00:00Z")));
    s.sheet->setInputs({}, false, {});
    s.sheet->chooseDay(1);
    // The clock time is kept, not the distance: release day at 20:00 is 19:00 UTC, and 24 hours
    // added to that would be 21:00 on Sunday.
    EXPECT_EQ(s.sheet->startsAtUtc(), sheetUtc("2026-03-29T18:00:00Z")); // 20:00 CEST
    s.sheet->chooseDay(2);
    EXPECT_EQ(s.sheet->startsAtUtc(), sheetUtc("2026-03-30T18:00:00Z"));

    // Sat 24 Oct 2026; the clocks go back in the night after it, so
    // midnight plus two 24 h steps would still be Sunday.
    s.sheet->setEntry(release(sheetUtc("2026-10-24T10:00:00Z")));
    // Adding 48 hours to Saturday's midnight gives Sunday 23:00, because Sunday has 25 hours. The
    // third chip would then repeat "Sun 25" instead of showing "Mon 26".
    QStringList labels;
    for (const QVariant& chip : s.sheet->dayChips())
        labels.push_back(chip.toMap().value("label").toString());
    EXPECT_EQ(labels,
              (QStringList{"On release day", "Sun 25", "Mon 26", "Tue 27", "Wed 28", "Thu 29"}));
    s.sheet->chooseDay(1);
    EXPECT_EQ(s.sheet->startsAtUtc(), sheetUtc("2026-10-25T19:00:00Z")); // 20:00 CET
}

TEST(PlanSheet, GuestsOnASocialServer)
{
    Sheet s;
    s.sheet->setEntry(release(sheetUtc("2026-03-13T18:00:00Z")));
    // People not known yet: the guests wait for them.
    s.sheet->setInputs({}, true, {});
    // No value stands for "not known yet". The last block of this test has a known but empty list;
    // both keep the sheet from sending.
    EXPECT_FALSE(s.sheet->guests().has_value());
    EXPECT_FALSE(s.sheet->canSend());

    // One person who is not a partner: preselected, no chips. New York is
    // on summer time already (since 8 March), Berlin not yet.
    s.sheet->setInputs({person(3, "sam", "America/New_York")}, true, {});
    EXPECT_EQ(s.sheet->guests(), (QList<qint64>{3}));
    EXPECT_TRUE(s.sheet->guestChips().isEmpty());
    // The start is 19:00 UTC, which is 15:00 in New York at UTC-4. With winter time there it would
    // read 2:00 PM.
    EXPECT_EQ(s.sheet->summary(), QStringLiteral("Fri 8:00 PM for you · Fri 3:00 PM for sam"));

    // The guest set is filled only once.
    Sheet t;
    t.sheet->setEntry(release(sheetUtc("2026-03-13T18:00:00Z")));
    auto connections = partnerIs(5);
    connections[4].label =
        models::RelationshipLabel{QStringLiteral("family"), QStringLiteral("Sis")};
    t.sheet->setInputs({person(3, "sam"), person(4, "ada"), person(5, "lou")}, true, connections);
    // With several people only the partner is preselected.
    EXPECT_EQ(t.sheet->guests(), (QList<qint64>{5}));
    const auto chips = t.sheet->guestChips();
    ASSERT_EQ(chips.size(), 3);
    // Chips follow the order of the people, so index 1 is ada, and the relationship's own name
    // replaces the username.
    EXPECT_EQ(chips[1].toMap().value("label"), QStringLiteral("Sis"));
    EXPECT_EQ(chips[2].toMap().value("selected"), true);
    t.sheet->setGuest(5, false);
    EXPECT_FALSE(t.sheet->canSend());
    t.sheet->setGuest(4, true);
    t.sheet->setGuest(3, true);
    // The order is that of the picks, 4 before 3, not that of the people list.
    EXPECT_EQ(t.sheet->guests(), (QList<qint64>{4, 3}));
    EXPECT_TRUE(t.sheet->canSend());

    // A social server with nobody a partner and several people: nobody.
    Sheet u;
    u.sheet->setEntry(release(sheetUtc("2026-03-13T18:00:00Z")));
    u.sheet->setInputs({person(3, "sam"), person(4, "ada")}, true, {});
    EXPECT_EQ(u.sheet->guests(), QList<qint64>{});
    EXPECT_FALSE(u.sheet->canSend());
}

TEST(PlanSheet, ExtraTitlesUpToSeven)
{
    Sheet s;
    s.sheet->setEntry(release(sheetUtc("2026-03-13T18:00:00Z")));
    // One more than fits: the eighth title is dropped without disturbing the first seven.
    for (int i = 1; i <= 8; ++i) {
        models::TitleCard card;
        card.id = i;
        card.name = QStringLiteral("T%1").arg(i);
        s.sheet->addTitle(QVariant::fromValue(card));
    }
    EXPECT_EQ(s.sheet->extras().size(), 7);
    EXPECT_FALSE(s.sheet->canAddTitle());
    // The argument is a title id, not a position. Removing by position would take out T3 and leave
    // id 2 at index 1.
    s.sheet->removeTitle(2);
    EXPECT_TRUE(s.sheet->canAddTitle());
    EXPECT_EQ(s.sheet->extras()[1].id, 3);
}

TEST(PlanSheet, WhatASendAsksFor)
{
    Sheet s;
    s.sheet->setEntry(release(sheetUtc("2026-03-13T18:00:00Z"), /*missing=*/true));
    s.sheet->setInputs({person(3, "sam"), person(4, "ada")}, true, partnerIs(4));
    s.sheet->setGuest(3, true);
    // Deliberately not in ascending order, so that sorting the ids on the way to the service would
    // fail the check below.
    for (int id : {9, 2}) {
        models::TitleCard card;
        card.id = id;
        s.sheet->addTitle(QVariant::fromValue(card));
    }
    EXPECT_TRUE(s.sheet->requestIfMissing());
    ASSERT_TRUE(s.send().first);
    // A successful send leaves the controller usable, so the second send differs from the first
    // only in the day and the request switch.
    s.sheet->chooseDay(2);
    s.sheet->setRequestIfMissing(false);
    ASSERT_TRUE(s.send().first);
    ASSERT_EQ(FakeDates::calls.size(), 2);
    const auto& first = FakeDates::calls[0];
    EXPECT_EQ(first.entryId, 62);
    EXPECT_EQ(first.guestIds, (QList<qint64>{4, 3}));
    EXPECT_EQ(first.more, (QList<qint64>{9, 2}));
    // On the release day only the local clock time travels, without a start instant.
    EXPECT_EQ(first.releaseTime, QTime(20, 0));
    EXPECT_FALSE(first.startsAt.has_value());
    EXPECT_TRUE(first.request);
    const auto& second = FakeDates::calls[1];
    EXPECT_FALSE(second.releaseTime.has_value());
    // Two days after Friday the 13th is Sunday the 15th, and 20:00 in Berlin is 19:00 UTC.
    EXPECT_EQ(second.startsAt, sheetUtc("2026-03-15T19:00:00Z"));
    EXPECT_FALSE(second.request);

    // A title the library has is never requested; a two-person server
    // sends no guests.
    Sheet t;
    t.sheet->setEntry(release(sheetUtc("2026-03-13T18:00:00Z")));
    t.sheet->setInputs({person(3, "sam")}, false, {});
    ASSERT_TRUE(t.send().first);
    EXPECT_FALSE(FakeDates::calls[0].request);
    EXPECT_FALSE(FakeDates::calls[0].guestIds.has_value());
}

TEST(PlanSheet, WhatTheUserIsToldAfterASend)
{
    // The throwing lambdas spell out their return type: without it they would return void and not
    // convert to this std::function.
    struct Case
    {
        std::function<PlannedDate()> answer;
        bool closed;
        QString message;
    } cases[] = {
        {[] {
             return PlannedDate{{}, {QStringLiteral("Requested."), QStringLiteral("Soon.")}};
         },
         true, "Planned 💌 sam & ada will get an invite. Requested. Soon."},
        {[] { return PlannedDate{}; }, true, "Planned 💌 sam & ada will get an invite."},
        {[]() -> PlannedDate { throw ApiException(std::nullopt, "network", "No connection"); },
         false, "You're offline. Plan it once you're connected."},
        {[]() -> PlannedDate { throw ApiException(409, "taken", "Sam already has a date then."); },
         false, "Sam already has a date then."},
        {[]() -> PlannedDate { throw ApiException(500, "boom", ""); }, false,
         "Couldn't plan it. Please try again."},
        {[]() -> PlannedDate { throw std::runtime_error("bad answer"); }, false,
         "Couldn't plan it. Please try again."},
    };
    // A status of none with the code "network" gives the offline line and hides the exception's
    // own text. A server message such as the one with 409 is shown as it is; an empty one, or
    // another kind of exception, gives the general line.
    for (const auto& c : cases) {
        Sheet s;
        s.sheet->setEntry(release(sheetUtc("2026-03-13T18:00:00Z")));
        s.sheet->setInputs({person(3, "sam"), person(4, "ada")}, false, {});
        // Has to follow the construction of the Sheet, which puts the default answer back.
        FakeDates::answer = c.answer;
        QString sent, failed;
        QObject::connect(s.sheet.get(), &PlanSheetController::sent,
                         [&](const QString& m) { sent = m; });
        QObject::connect(s.sheet.get(), &PlanSheetController::failed,
                         [&](const QString& m) { failed = m; });
        const auto [closed, message] = s.send();
        EXPECT_EQ(closed, c.closed) << c.message.toStdString();
        EXPECT_EQ(message, c.message);
        // The signal carries the same text as the returned pair: sent when the sheet closes,
        // failed when it stays open.
        EXPECT_EQ(c.closed ? sent : failed, c.message);
        // Failed or not, the sheet is no longer sending and keeps its choices.
        EXPECT_FALSE(s.sheet->sending());
        EXPECT_EQ(s.sheet->sendLabel(), QStringLiteral("Send invite 💌"));
        EXPECT_TRUE(s.sheet->canSend());
    }
}

} // namespace
} // namespace ombla::test
