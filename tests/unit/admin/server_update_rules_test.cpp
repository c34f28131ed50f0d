// What the server card says of a status: the title and check line, which
// notice shows, the confirmation (breaking sentence after an empty line),
// the phase rows, the waiting notice, release tags, the schedule note,
// history details and the change log's show-all.
#include "ui/admin/server_update_rules.h"

#include <gtest/gtest.h>

namespace ombla {
namespace server_update_rules_unit {

// Every status here goes through fromJson, so a case also relies on how the parser fills the keys
// its JSON leaves out. A literal names just the keys that its rule turns on.
models::ServerUpdateStatus status(const char* json)
{
    return models::ServerUpdateStatus::fromJson(Json::parse(json));
}

TEST(ServerUpdateRules, TitleCheckLineAndNotice)
{
    // The real clock does no harm here: the first status holds no check time and the second
    // reports an error, so neither expected line contains an age.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto upToDate = status(R"({"current":"1.4.0"})");
    EXPECT_EQ(serverStatusTitle(upToDate), "Ombla server 1.4.0 · up to date");
    // The second value of the pair marks a failed check: false beside an ordinary line, true once
    // check_error is set.
    EXPECT_EQ(serverCheckLine(upToDate, now),
              std::make_pair(QStringLiteral("Checked never"), false));
    EXPECT_EQ(serverUpdateNotice(upToDate), "");

    // Two ties are settled by this status. The title takes the first release listed, 1.6.0, and
    // critical wins over mandatory when both are set. The check line is a fixed sentence, so the
    // word "offline" does not reach the reader.
    const auto both = status(
        R"({"current":"1.4.0","critical":true,"mandatory":true,"check_error":"offline",
            "releases":[{"version":"1.6.0","critical":true,"mandatory":true},{"version":"1.5.0"}]})");
    EXPECT_EQ(serverStatusTitle(both), "Ombla server 1.4.0 · 1.6.0 available");
    EXPECT_EQ(serverCheckLine(both, now),
              std::make_pair(QStringLiteral("Couldn't check for updates just now. It will try "
                                            "again on its own."),
                             true));
    EXPECT_EQ(serverUpdateNotice(both), "critical");
    EXPECT_EQ(serverUpdateNotice(status(R"({"mandatory":true,"releases":[{"version":"2"}]})")),
              "mandatory");
    EXPECT_EQ(serverUpdateNotice(status(R"({"critical":true})")), "") << "no release, no notice";
}

TEST(ServerUpdateRules, ConfirmationAddsTheBreakingSentence)
{
    const QString plain =
        QStringLiteral("Ombla backs up the database, then restarts on the new version. Everyone "
                       "is disconnected for about a minute; downloads resume by themselves.");
    auto [title, body] = serverUpdateConfirm(status(R"({"releases":[{"version":"1.5.0"}]})"));
    EXPECT_EQ(title, "Update the server to 1.5.0?");
    EXPECT_EQ(body, plain);
    // The breaking flag sits on 1.5.0 while 1.6.0 is the version on offer: updating passes over
    // both, so a flag on a later entry of the list still adds the sentence.
    body = serverUpdateConfirm(
               status(R"({"releases":[{"version":"1.6.0"},{"version":"1.5.0","breaking":true}]})"))
               .second;
    EXPECT_EQ(body,
              plain + QStringLiteral("\n\nThis is a breaking release: read the notes first."));
}

TEST(ServerUpdateRules, PhaseTextsAndTheButton)
{
    // Wraps a version as a present optional, which leaves {} in the calls below to mean that the
    // version is absent.
    const auto v = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
    EXPECT_EQ(serverPhaseText(ServerUpdatePhase::none, {}, {}, "1.4.0"), "");
    // A finished update names the first version it has: the third argument is used when the second
    // is absent, and the last argument when both are. The three calls therefore give 1.5.1, 1.5.0
    // and 1.4.0.
    EXPECT_EQ(serverPhaseText(ServerUpdatePhase::done, v("1.5.1"), v("1.5.0"), "1.4.0"),
              "Updated to 1.5.1.");
    EXPECT_EQ(serverPhaseText(ServerUpdatePhase::done, {}, v("1.5.0"), "1.4.0"),
              "Updated to 1.5.0.");
    EXPECT_EQ(serverPhaseText(ServerUpdatePhase::done, {}, {}, "1.4.0"), "Updated to 1.4.0.");
    // Just the opening is compared, so the advice after it can be reworded without touching this
    // test.
    EXPECT_TRUE(serverPhaseText(ServerUpdatePhase::timedOut, {}, {}, "")
                    .startsWith("The server hasn't come back after 10 minutes."));

    // Has both a ready updater and a release, so the button is on until a row's busy flag or phase
    // turns it off.
    const auto ready = status(R"({"updater":"ready","releases":[{"version":"2"}]})");
    struct Case
    {
        const char* name;
        models::ServerUpdateStatus s;
        bool busy;
        ServerUpdatePhase phase;
        bool enabled;
    };
    // Two sources can block the button: the card's own busy flag and phase, and the state the
    // server reports. A timed-out phase does not block, so the admin can try again, while the
    // updating phase does.
    const Case cases[] = {
        {"ready and idle", ready, false, ServerUpdatePhase::none, true},
        {"busy", ready, true, ServerUpdatePhase::none, false},
        {"watching the restart", ready, false, ServerUpdatePhase::updating, false},
        {"after a timeout", ready, false, ServerUpdatePhase::timedOut, true},
        {"waiting", status(R"({"updater":"ready","state":"waiting"})"), false,
         ServerUpdatePhase::none, false},
        {"no updater", status(R"({"updater":"not_configured"})"), false, ServerUpdatePhase::none,
         false},
        {"unreachable", status(R"({"updater":"unreachable"})"), false, ServerUpdatePhase::none,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serverUpdateNowEnabled(c.s, c.busy, c.phase), c.enabled);
    }
}

TEST(ServerUpdateRules, WaitingNoticeGivesTheLocalGiveUpTime)
{
    // Built in local time and then turned to UTC, so the text has to convert it back. That keeps
    // 21:05 right in whatever time zone the test runs.
    QDateTime until = QDateTime(QDate(2026, 3, 10), QTime(21, 5)).toUTC();
    auto s = status(R"({"state":"waiting"})");
    // Without a give-up time the bracketed part is left out, not shown empty.
    EXPECT_EQ(serverWaitingText(s),
              "Waiting for the Watch Together session to end, then it updates.");
    s.waitingUntil = until;
    EXPECT_EQ(serverWaitingText(s),
              "Waiting for the Watch Together session to end, then it updates (until 21:05).");
}

TEST(ServerUpdateRules, ReleaseTags)
{
    struct Case
    {
        const char* release;
        QStringList tags;
    };
    // Critical hides mandatory: the first row sets both and gets "Security" without "Important",
    // which appears in the second row where mandatory stands alone. The order is part of the rule
    // too, since the lists are compared item by item.
    const Case cases[] = {
        {R"({"version":"2","critical":true,"mandatory":true,"breaking":true,"min_app":"1.5.0"})",
         {"Breaking", "Security", "Needs the app 1.5.0 or newer"}},
        {R"({"version":"2","mandatory":true})", {"Important"}},
        {R"({"version":"2"})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        QStringList got;
        for (const auto& [text, kind] :
             serverReleaseTags(models::ServerRelease::fromJson(Json::parse(c.release))))
            got << text;
        EXPECT_EQ(got, c.tags);
    }
}

TEST(ServerUpdateRules, ScheduleHistoryAndChangelog)
{
    using models::ServerUpdateSchedule;
    ServerUpdateSchedule manual;
    EXPECT_EQ(serverScheduleNote(manual), "You'll get an email when an update is out.");
    // A first weekly schedule from an unset one: weekday 0, hour 3.
    EXPECT_EQ(manual.copyWith(models::ServerUpdateMode::weekly).toJson().dump(),
              R"({"mode":"weekly","hour":3,"weekday":0,"auto":false})");
    // The comparison is on the dumped text, so key order counts. A nightly schedule writes no
    // weekday, though the weekly one made from the same start does.
    ServerUpdateSchedule nightly = manual.copyWith(models::ServerUpdateMode::nightly);
    EXPECT_EQ(nightly.toJson().dump(), R"({"mode":"nightly","hour":3,"auto":false})");
    EXPECT_EQ(serverScheduleNote(nightly),
              "You'll get an email when an update is out. Breaking releases always wait for you.");
    // With automatic updates on, the note speaks of the scheduled time instead of an email. The
    // next run is given in local time, so it prints as 03:00 with no shift.
    nightly.autoUpdate = true;
    nightly.nextAt = QDateTime(QDate(2026, 3, 11), QTime(3, 0));
    EXPECT_EQ(serverScheduleNote(nightly),
              "At the scheduled time, when nothing is playing. Breaking releases always wait for "
              "you. Next: Mar 11, 2026, 03:00.");

    // The entry carries no error text, so the detail falls back on a stock sentence and puts the
    // backup on a line of its own.
    const auto failed = models::ServerUpdateEntry::fromJson(
        Json::parse(R"({"id":2,"from":"1.3","to":"1.4","ok":false,"backup":"b.db"})"));
    EXPECT_EQ(serverHistoryLine(failed), "1.3 → 1.4");
    EXPECT_EQ(serverHistoryDetail(failed), "The new version didn't start.\nBackup: b.db");
    // Neither argument mentions 1.1, so that version belongs to the sentence itself. The first
    // argument leads unchanged and the backup name closes the text.
    EXPECT_EQ(serverRollbackText("Went back.", QStringLiteral("b.db")),
              "Went back. The one from before 1.1: b.db.");

    // A closed list shows 6 entries, so 9 offers "Show all 9". The label is empty once the list is
    // open, and also at exactly 6, where nothing is hidden.
    EXPECT_EQ(serverChangelogShown(9, false), 6);
    EXPECT_EQ(serverChangelogAllLabel(9, false), "Show all 9");
    EXPECT_EQ(serverChangelogShown(9, true), 9);
    EXPECT_EQ(serverChangelogAllLabel(9, true), "");
    EXPECT_EQ(serverChangelogAllLabel(6, false), "");
}

} // namespace server_update_rules_unit
} // namespace ombla
