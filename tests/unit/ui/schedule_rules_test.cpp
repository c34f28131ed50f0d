// The coming-up page's rules under fixed time zones: the 24 h cut-off, the
// local days, the downloaded rule, the kind labels and the plan row.

#include "support/scoped_tz.h"
#include "ui/catalog/schedule_rules.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Feeds the coming-up page's rules with entries built from JSON and compares what they return with
// fixed answers. Each entry is parsed by ScheduleEntry::fromJson, so a test covers the field names
// and parsing as well as the rule itself. Tests whose answer depends on the local day or on clock
// text set a ScopedTz before they call the rule. The table tests print the case's JSON or job
// count on a failure, since the cases have no names.
models::ScheduleEntry entryAt(qint64 id, const QDateTime& date, Json extra = Json::object())
{
    extra["id"] = id;
    extra["date"] = date.toUTC().toString(Qt::ISODateWithMs).toStdString();
    return models::ScheduleEntry::fromJson(extra);
}

QDateTime scheduleUtc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

TEST(ScheduleDays, KeepsTheLastDayAndGroupsByLocalDay)
{
    // The zone has to be set before scheduleDays runs, because the days and headings are worked
    // out in local time.
    ScopedTz tz("Pacific/Auckland"); // UTC+13 in January
    // This is 22:00 on 10 January in Auckland. Entry 2, 23 hours earlier, falls at 23:00 on the
    // 9th and is therefore "Yesterday", while entry 1, at 25 hours, is past the cut-off and
    // dropped.
    const QDateTime now = scheduleUtc("2026-01-10T09:00:00Z");
    const auto days = scheduleDays(
        {
            entryAt(1, now.addSecs(-25 * 3600)),
            entryAt(2, now.addSecs(-23 * 3600)),
            // Local 00:30 and 12:00 of 11 January, on two UTC days.
            entryAt(3, scheduleUtc("2026-01-10T11:30:00Z")),
            entryAt(4, scheduleUtc("2026-01-10T23:00:00Z")),
        },
        now);
    // The size checks are ASSERTs because the lines after them index into the lists.
    ASSERT_EQ(days.size(), 2);
    ASSERT_EQ(days[0].entries.size(), 1);
    EXPECT_EQ(days[0].entries[0].id, 2);
    EXPECT_EQ(days[0].heading, QStringLiteral("Yesterday"));
    EXPECT_EQ(days[1].day, QDate(2026, 1, 11));
    EXPECT_EQ(days[1].heading, QStringLiteral("Tomorrow"));
    ASSERT_EQ(days[1].entries.size(), 2);
    EXPECT_EQ(days[1].entries[1].id, 4);
}

TEST(ScheduleDays, LateEveningStaysOnItsLocalDay)
{
    ScopedTz tz("America/New_York");
    // 23:30 on 10 January in New York is already 11 January in UTC.
    const auto days = scheduleDays({entryAt(1, scheduleUtc("2026-01-11T04:30:00Z"))},
                                   scheduleUtc("2026-01-09T12:00:00Z"));
    // Now is 07:00 on 9 January in New York, so the 10th is "Tomorrow". Grouping by the UTC date
    // would give the 11th instead.
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0].day, QDate(2026, 1, 10));
    EXPECT_EQ(days[0].heading, QStringLiteral("Tomorrow"));
}

// Files without a job don't count against an entry: with files 31 and 32, a finished job for 31
// alone is enough. An unfinished job for 32 makes the answer false, and so does having no matching
// job at all.
TEST(ScheduleDownloaded, EveryFoundJobFinishedAndAtLeastOne)
{
    const auto jobWith = [](qint64 file, DownloadStatus status) {
        DownloadJob j;
        j.id = QStringLiteral("j%1").arg(file);
        j.file.mediaFileId = file;
        j.status = status;
        return j;
    };
    struct Case
    {
        std::vector<DownloadJob> jobs;
        bool downloaded;
    } cases[] = {
        {{jobWith(31, DownloadStatus::completed)}, true}, // 32 has no job
        {{jobWith(31, DownloadStatus::completed), jobWith(32, DownloadStatus::downloading)}, false},
        {{}, false},
        {{jobWith(99, DownloadStatus::completed)}, false}, // not the entry's file
    };
    // The entry lists two files, so the cases can leave one without a job or give the two
    // different statuses.
    const auto entry =
        entryAt(1, scheduleUtc("2026-01-10T09:00:00Z"), Json{{"media_file_ids", {31, 32}}});
    for (const auto& c : cases) {
        DownloadsState state;
        state.jobs = c.jobs;
        EXPECT_EQ(entryDownloaded(entry, state), c.downloaded) << c.jobs.size();
    }
}

// "date" and "movie_date" give the same label, and only "confirmed" and "proposed" add a suffix;
// "declined" or no status leaves the plain "Movie date". A missing or unknown kind falls back to
// "New release", so an unfamiliar value still gets a label.
TEST(ScheduleKinds, LabelByKindAndDateStatus)
{
    const QString heart = QStringLiteral("🍿");
    struct Case
    {
        Json fields;
        QString label;
        bool pink;
    } cases[] = {
        {{{"kind", "date_night"}}, "Date night", true},
        {{{"kind", "movie_date"}, {"date_status", "confirmed"}},
         "Movie date · it's a date 🍿",
         true},
        {{{"kind", "date"}, {"date_status", "confirmed"}}, "Movie date · it's a date 🍿", true},
        {{{"kind", "date"}, {"date_status", "proposed"}},
         "Movie date · waiting for an answer",
         true},
        {{{"kind", "movie_date"}, {"date_status", "declined"}}, "Movie date", true},
        {{{"kind", "movie_date"}}, "Movie date", true},
        {{{"kind", "reminder"}}, "Reminder", false},
        {{{"kind", "release"}}, "New release", false},
        {Json::object(), "New release", false},
        {{{"kind", "something_new"}}, "New release", false},
    };
    for (const auto& c : cases) {
        const auto look =
            kindLook(entryAt(1, scheduleUtc("2026-01-10T09:00:00Z"), c.fields), heart);
        EXPECT_EQ(look.label, c.label) << c.fields.dump();
        EXPECT_EQ(look.pink, c.pink) << c.fields.dump();
    }
}

TEST(SchedulePlanRow, WhoOffersPlanningAndThePlanChips)
{
    // The chip text below contains a weekday and a clock time, so it would change with the
    // machine's zone: 20:00 UTC reads "Sat 8:00 PM" only here.
    ScopedTz tz("UTC");
    const QDateTime at = scheduleUtc("2026-01-10T09:00:00Z");
    const Json title{{"id", 3}, {"name", "Gamma"}};
    struct Case
    {
        Json fields;
        bool visible;
        QString planLabel;
    } cases[] = {
        {{{"kind", "release"}, {"title", title}}, true, "Watch it together"},
        // A release the library lacks can be planned by its movie-database id.
        {{{"kind", "release"}, {"tmdb_id", 4242}}, true, "Watch it together"},
        {{{"kind", "release"}}, false, ""},
        {{{"kind", "movie_date"}, {"title", title}, {"movie_date_id", 8}}, false, ""},
        {{{"kind", "reminder"}, {"title", title}}, false, ""},
    };
    for (const auto& c : cases) {
        // The second argument is the list of known dates. It is empty here, so the movie date with
        // id 8 finds no match and its row stays hidden.
        const auto row = planRow(entryAt(1, at, c.fields), {});
        EXPECT_EQ(row.visible, c.visible) << c.fields.dump();
        EXPECT_EQ(row.planLabel, c.planLabel) << c.fields.dump();
    }

    // This entry has no title and is not a release, so its plans alone make the row visible. The
    // second person has an empty display name, which makes the chip fall back to the user name
    // "ada".
    const Json planned{{"kind", "movie_date"},
                       {"plans",
                        {{{"date_id", 7},
                          {"starts_at", "2026-01-10T20:00:00.000Z"},
                          {"with",
                           {{{"id", 3}, {"username", "sam"}, {"display_name", "Sam"}},
                            {{"id", 4}, {"username", "ada"}, {"display_name", ""}}}}}}}};
    const auto withPlans = planRow(entryAt(2, at, planned), {});
    ASSERT_TRUE(withPlans.visible);
    ASSERT_EQ(withPlans.chips.size(), 1);
    EXPECT_EQ(withPlans.chips[0].key, QStringLiteral("plan-7"));
    EXPECT_EQ(withPlans.chips[0].label, QStringLiteral("Planned: Sat 8:00 PM with Sam & ada"));
    // The date is not in the (empty) dates list: the chip cannot be clicked.
    EXPECT_FALSE(withPlans.chips[0].clickable);
    EXPECT_TRUE(withPlans.planLabel.isEmpty());

    // The same plan on a release with a title offers planning again, but the label changes from
    // "Watch it together" to "Plan another".
    auto release = planned;
    release["kind"] = "release";
    release["title"] = title;
    EXPECT_EQ(planRow(entryAt(3, at, release), {}).planLabel, QStringLiteral("Plan another"));

    // A known date with a line-up of one, then of two.
    models::MovieDate date;
    date.id = 8;
    date.items.resize(1);
    const auto ownDate = entryAt(4, at, {{"kind", "movie_date"}, {"movie_date_id", 8}});
    EXPECT_EQ(planRow(ownDate, {date}).lineupLabel, QStringLiteral("See the plan"));
    date.items.resize(2);
    EXPECT_EQ(planRow(ownDate, {date}).lineupLabel, QStringLiteral("Lineup"));
    // The same entry without its date in the list shows nothing: movie_date_id alone is not
    // enough.
    EXPECT_FALSE(planRow(ownDate, {}).visible);
}

} // namespace
} // namespace ombla::test
