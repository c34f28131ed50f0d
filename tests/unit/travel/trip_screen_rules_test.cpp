// The rules of the trip screens: who may do what for each standing and
// state, the back-home card, the member rows, the planning, settings and
// pick bodies with their key order, the over-quota text and the
// add-to-trip menu.
#include "ui/travel/trip_screen_rules.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

// The three values are set independently, so a row can pair any standing with either flag, such as
// an editor who declined.
models::TripMe me(const char* status, bool organizer, bool canEdit)
{
    models::TripMe m;
    m.status = QString::fromLatin1(status);
    m.organizer = organizer;
    m.canEdit = canEdit;
    return m;
}

TEST(TripScreenRules, RightsFollowStandingAndState)
{
    using S = models::TripState;
    // The expected rights name only what is granted. A right left out of the braces keeps its
    // default, so each row also checks what must stay off.
    struct Row
    {
        const char* name;
        models::TripMe me;
        S state;
        bool admin;
        TripRights expected;
    };
    // Read across the rows, canEdit brings removeOthers, invite, changeSpace, settings and
    // deleteTrip, even to someone who declined. Having accepted brings ownPicks, and also leave
    // unless the member is the organizer. The done state takes addPicks away, keepOrClear appears
    // for an editor at home, and planTrip shows up in the one row where admin is true.
    const Row rows[] = {
        {"invited, not an editor",
         me("invited", false, false),
         S::planning,
         false,
         {.respond = true}},
        {"the organizer",
         me("accepted", true, true),
         S::planning,
         true,
         {.addPicks = true,
          .ownPicks = true,
          .removeOthers = true,
          .invite = true,
          .changeSpace = true,
          .settings = true,
          .deleteTrip = true,
          .planTrip = true}},
        {"an accepted member",
         me("accepted", false, false),
         S::packing,
         false,
         {.addPicks = true, .ownPicks = true, .leave = true}},
        {"a member who declined", me("declined", false, false), S::planning, false, {}},
        {"an editor who declined",
         me("declined", false, true),
         S::planning,
         false,
         {.addPicks = true,
          .removeOthers = true,
          .invite = true,
          .changeSpace = true,
          .settings = true,
          .deleteTrip = true}},
        {"an editor in done",
         me("accepted", false, true),
         S::done,
         false,
         {.ownPicks = true,
          .removeOthers = true,
          .invite = true,
          .changeSpace = true,
          .settings = true,
          .deleteTrip = true,
          .leave = true}},
        {"an editor at home",
         me("accepted", true, true),
         S::home,
         false,
         {.addPicks = true,
          .ownPicks = true,
          .removeOthers = true,
          .invite = true,
          .changeSpace = true,
          .settings = true,
          .deleteTrip = true,
          .keepOrClear = true}},
        {"a member at home",
         me("accepted", false, false),
         S::home,
         false,
         {.addPicks = true, .ownPicks = true, .leave = true}},
    };
    // EXPECT_EQ carries on after a mismatch, so one run reports every wrong row, with its name.
    for (const Row& r : rows)
        EXPECT_EQ(tripRights(r.me, r.state, r.admin), r.expected) << r.name;
}

// Trips are built through the model's own JSON reading, so a key left out of a test also exercises
// the default the model gives it.
models::Trip tripFrom(Json j)
{
    return models::Trip::fromJson(j);
}

TEST(TripScreenRules, BackHomeCard)
{
    struct Row
    {
        const char* name;
        Json trip;
        HomeCardView expected;
    };
    // Expected where a summary exists but is not marked as synced. With no summary at all this
    // line stays away, as the first row shows.
    const QString sending = QStringLiteral(
        "The box is still sending what happened. It finishes when it can reach home.");
    // The last value is the offer to keep or clear: it needs both the home state and can_edit, so
    // the done trip with an editor still has false. Counts that are zero or absent drop out of the
    // summary line, which is why one movie alone reads "1 movie", and three zeros give the
    // "Nothing watched" text. An absent kept reads the same as kept true.
    const Row rows[] = {
        {"home, no summary, an editor",
         Json{{"state", "home"}, {"me", {{"can_edit", true}}}},
         {"Welcome back", "The box has no summary for this trip.", std::nullopt, std::nullopt,
          true}},
        {"home, a summary still coming, not an editor",
         Json{{"state", "home"},
              {"summary", {{"movies", 2}, {"episodes", 1}, {"nights_together", 3}}}},
         {"Welcome back", "2 movies, 1 episode, 3 nights together", sending, std::nullopt, false}},
        {"done, kept absent",
         Json{{"state", "done"},
              {"me", {{"can_edit", true}}},
              {"summary", {{"movies", 1}, {"synced", true}}}},
         {"Trip summary", "1 movie", std::nullopt, QStringLiteral("Kept on the box for next time."),
          false}},
        {"done, cleared, nothing watched",
         Json{{"state", "done"},
              {"kept", false},
              {"summary",
               {{"movies", 0}, {"episodes", 0}, {"nights_together", 0}, {"synced", true}}}},
         {"Trip summary", "Nothing watched on the box.", std::nullopt,
          QStringLiteral("Cleared from the box."), false}},
        {"done, kept true",
         Json{{"state", "done"}, {"kept", true}},
         {"Trip summary", "The box has no summary for this trip.", std::nullopt,
          QStringLiteral("Kept on the box for next time."), false}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(homeCardView(tripFrom(r.trip)), r.expected) << r.name;
}

TEST(TripScreenRules, MemberRowsAndColours)
{
    // Nine accepted members, two more than there are colours, so the wrap can be checked. The
    // first has one pick, to check the singular, and the empty names check the fallback.
    Json members = Json::array();
    for (int i = 0; i < 9; ++i)
        members.push_back(Json{{"user", {{"id", 10 + i}, {"display_name", ""}}},
                               {"status", "accepted"},
                               {"picks", i == 0 ? 1 : 2},
                               {"used_bytes", 1024},
                               {"quota_bytes", 2048}});
    // Inserting at position 1 moves the later accepted members up by one: the second accepted
    // member is members[2]. The two pushed afterwards land at 10 and 11.
    members.insert(members.begin() + 1, Json{{"user", {{"id", 99}}}, {"status", "invited"}});
    members.push_back(Json{{"user", {{"id", 98}}}, {"status", "declined"}});
    members.push_back(Json{{"user", {{"id", 97}}}, {"status", "maybe later"}});
    const models::Trip t = tripFrom(Json{{"members", members}, {"meter", {{"known", true}}}});
    // The index counts accepted members only and gives -1 to the others. It is not wrapped here:
    // members[8] is the eighth accepted and has index 7, which becomes the first colour through
    // modulo 7.
    const QList<int> colours = memberColourIndexes(t.members);
    EXPECT_EQ(colours, (QList<int>{0, -1, 1, 2, 3, 4, 5, 6, 7, 8, -1, -1}))
        << "the invited member between two accepted ones shifts nothing";
    EXPECT_EQ(colours[8] % 7, 0) << "the eighth traveller takes the first colour again";
    // The flag decides whether the used and quota sizes follow the pick count. It makes no
    // difference to members who have not accepted, whose line is their standing alone.
    EXPECT_EQ(memberLine(t.members[0], true), "1 pick · 1.0 KB of 2.0 KB");
    EXPECT_EQ(memberLine(t.members[0], false), "1 pick");
    EXPECT_EQ(memberLine(t.members[2], false), "2 picks");
    EXPECT_EQ(memberLine(t.members[1], true), "Invited");
    EXPECT_EQ(memberLine(t.members[10], true), "Can't make it");
    // A status the app doesn't know falls back to the invited wording, and above it got no colour
    // either.
    EXPECT_EQ(memberLine(t.members[11], true), "Invited") << "an unknown word";
    EXPECT_EQ(shownName(t.members[0].user), "Someone");
    EXPECT_EQ(pickCount(0), "0 picks");
    EXPECT_EQ(pickCount(1), "1 pick");
}

TEST(TripScreenRules, PicksFallIntoThreeGroupsInTheirOrder)
{
    // Item 2 has no owner_id and item 5 has an explicit null: both must count as family picks.
    const models::Trip t = tripFrom(Json{
        {"items", Json::array({Json{{"id", 1}, {"owner_id", 5}}, Json{{"id", 2}},
                               Json{{"id", 3}, {"owner_id", 1}}, Json{{"id", 4}, {"owner_id", 5}},
                               Json{{"id", 5}, {"owner_id", nullptr}}})}});
    // The second argument is the id of the person looking, so owner 1 is "mine" and owner 5 is
    // among the others. Each group keeps the order of the trip's items.
    const PickGroups g = pickGroups(t, 1);
    auto ids = [](const QList<models::TripItem>& items) {
        QList<qint64> out;
        for (const auto& i : items)
            out << i.id;
        return out;
    };
    EXPECT_EQ(ids(g.family), (QList<qint64>{2, 5}));
    EXPECT_EQ(ids(g.mine), (QList<qint64>{3}));
    EXPECT_EQ(ids(g.others), (QList<qint64>{1, 4}));
}

TEST(TripScreenRules, PlanningBodies)
{
    // The dates are valid here, so the refusal comes from the name alone: spaces count as empty.
    EXPECT_EQ(planTripRefusal(QStringLiteral("   "), QDate(2026, 7, 5), QDate(2026, 7, 5)),
              "Give the trip a name and dates.");
    EXPECT_EQ(planTripRefusal(QStringLiteral("Beach"), std::nullopt, std::nullopt),
              "Give the trip a name and dates.");
    // No refusal for a trip that starts and ends on the same day.
    EXPECT_FALSE(planTripRefusal(QStringLiteral("Beach"), QDate(2026, 7, 5), QDate(2026, 7, 5)));

    // The bodies are compared as dumped text, so the order of the keys matters as much as their
    // values. The name is trimmed, box_id is left out when no box is chosen, and member_ids is
    // sent even when empty.
    EXPECT_EQ(json::dump(planTripBody(QStringLiteral("  Beach week "), QDate(2026, 7, 5),
                                      QDate(2026, 7, 5), std::nullopt, {})),
              R"({"name":"Beach week","starts_on":"2026-07-05","ends_on":"2026-07-05",)"
              R"("member_ids":[]})");
    QList<qint64> people;
    // The toggled list comes back as the result, so it has to be assigned each time. It runs
    // through [3], [3,2], [2], [2,5] and [2,5,3]: removing 3 loses its old place.
    people = pickToggled(people, 3, true);
    people = pickToggled(people, 2, true);
    people = pickToggled(people, 3, false);
    people = pickToggled(people, 5, true);
    people = pickToggled(people, 3, true);
    EXPECT_EQ(json::dump(planTripBody(QStringLiteral("Ski"), QDate(2026, 12, 30), QDate(2027, 1, 2),
                                      7, people)),
              R"({"name":"Ski","starts_on":"2026-12-30","ends_on":"2027-01-02","box_id":7,)"
              R"("member_ids":[2,5,3]})")
        << "a person picked again goes last";

    EXPECT_EQ(tripDatesButton(std::nullopt, std::nullopt), "Pick the dates");
    EXPECT_EQ(tripDatesButton(QDate(2026, 7, 4), QDate(2026, 7, 11)), "Sat, Jul 4 to Sat, Jul 11");
    // The picker's range runs from January 1 of the year before to January 1 three years ahead.
    EXPECT_EQ(tripPickerFirstDay(2026), QDate(2025, 1, 1));
    EXPECT_EQ(tripPickerLastDay(2026), QDate(2029, 1, 1));
}

TEST(TripScreenRules, SettingsBodiesAndLines)
{
    // Unlike the planning body, which leaves the box out, settings must say no_box outright when
    // there is none. An empty name goes through unchanged here.
    EXPECT_EQ(json::dump(tripSettingsBody(QStringLiteral(""), QDate(2026, 7, 1), QDate(2026, 7, 8),
                                          std::nullopt, 47, false)),
              R"({"name":"","starts_on":"2026-07-01","ends_on":"2026-07-08","no_box":true,)"
              R"("family_pct":47,"standing_picks":false})");
    // The share is sent as a whole number: 52.5 becomes 53, by the same rounding as checked just
    // below.
    EXPECT_EQ(json::dump(tripSettingsBody(QStringLiteral("Coast"), QDate(2026, 7, 1),
                                          QDate(2026, 7, 8), 7, 52.5, true)),
              R"({"name":"Coast","starts_on":"2026-07-01","ends_on":"2026-07-08","box_id":7,)"
              R"("family_pct":53,"standing_picks":true})");
    EXPECT_EQ(roundHalfAway(47.5), 48);
    // Halves move away from zero on both sides, so -2.5 gives -3 and not -2.
    EXPECT_EQ(roundHalfAway(-2.5), -3);
    EXPECT_EQ(familyShareLine(47.4), "Family picks get 47% of the box");

    models::TripMeter meter;
    EXPECT_FALSE(familyShareSizeLine(meter, 50, 2)) << "the meter is not known";
    meter.known = true;
    // Half of 64'000'000'000 is 32'000'000'000 bytes, which is 29.8 when divided by 1024 three
    // times. A quarter gives 14.9. The sizes shown are binary although the capacity is a round
    // decimal number.
    meter.capacityBytes = 64'000'000'000;
    EXPECT_EQ(familyShareSizeLine(meter, 50, 1),
              "About 29.8 GB for everyone, the rest split between 1 person.");
    EXPECT_EQ(familyShareSizeLine(meter, 25, 3),
              "About 14.9 GB for everyone, the rest split between 3 people.");
}

// The sizes and the smaller version travel in the exception's body, which is where OverQuota::from
// reads them. The message plays no part in the expected texts.
ApiException overQuota(const Json& body)
{
    return ApiException(409, QStringLiteral("over_quota"), QStringLiteral("No room."), std::nullopt,
                        body);
}

TEST(TripScreenRules, PicksThatDoNotFit)
{
    // 3'000'000'000 bytes show as 2.8 GB and 900'000'000 as 858 MB. The negative left_bytes is
    // shown as 0 B, never as a minus.
    const OverQuota with = OverQuota::from(overQuota(Json{
        {"needed_bytes", 3'000'000'000},
        {"left_bytes", -5},
        {"smaller", {{"media_file_id", 42}, {"quality_label", "720p"}, {"size", 900'000'000}}}}));
    EXPECT_EQ(doesntFitText(with), "It needs 2.8 GB and 0 B is left. The 720p version (858 MB) "
                                   "fits.");
    EXPECT_EQ(takeSmallerLabel(with), "Pick the 720p");
    // With no smaller version in the body, the text suggests other ways out and the button label
    // is empty.
    const OverQuota without =
        OverQuota::from(overQuota(Json{{"needed_bytes", 2048}, {"left_bytes", 1024}}));
    EXPECT_EQ(doesntFitText(without), "It needs 2.0 KB and 1.0 KB is left. Drop something, or ask "
                                      "the organizer for more space.");
    EXPECT_EQ(takeSmallerLabel(without), "");

    // The smaller file replaces what was asked for: title_id goes and media_file_id takes its
    // place at the end, while family and source are carried over as they were.
    EXPECT_EQ(json::dump(
                  smallerPickBody(Json{{"title_id", 5}, {"family", true}, {"source", "pick"}}, 42)),
              R"({"family":true,"source":"pick","media_file_id":42})");
    // next_episodes is dropped too, because the new body names one single file.
    EXPECT_EQ(json::dump(smallerPickBody(Json{{"title_id", 5}, {"next_episodes", 6}}, 42)),
              R"({"media_file_id":42})")
        << "the title page's bodies carry neither family nor source";

    models::TitleCard show;
    show.kind = QStringLiteral("show");
    EXPECT_EQ(searchResultNote(show), "Next 6 episodes");
    EXPECT_FALSE(searchResultNote(models::TitleCard{}));

    // The choice of whom to pick for is shown only to someone who has both accepted and may edit.
    // An editor who has not accepted gets no choice and starts on the family. A plain member gets
    // no choice either, but starts on their own picks.
    EXPECT_TRUE(pickForShown(me("accepted", false, true)));
    EXPECT_FALSE(familyAtFirst(me("accepted", false, true))) << "starts at My picks";
    EXPECT_FALSE(pickForShown(me("invited", true, true)));
    EXPECT_TRUE(familyAtFirst(me("invited", true, true))) << "an organizer not travelling";
    EXPECT_FALSE(pickForShown(me("accepted", false, false)));
    EXPECT_FALSE(familyAtFirst(me("accepted", false, false)));
}

TEST(TripScreenRules, AddToTripChoices)
{
    models::EpisodeLite ep;
    ep.id = 55;
    ep.seasonNumber = 2;
    ep.episodeNumber = 5;
    // Joins each label to its body, so one comparison covers the wording, the keys and the order
    // of the choices.
    auto labels = [](const QList<TripChoice>& choices) {
        QStringList out;
        for (const auto& c : choices)
            out << c.label + QLatin1Char('=') + QString::fromUtf8(json::dump(c.body));
        return out;
    };
    // The film's single choice has an empty label, hence the text starting with "=".
    EXPECT_EQ(labels(addToTripChoices(QStringLiteral("movie"), 9, ep)),
              QStringList{R"(={"title_id":9})"})
        << "a film never offers episodes, whatever is passed";
    // Two of the three choices need the episode: its id for the first and its season number for
    // the last. Without an episode, only the next six remain.
    EXPECT_EQ(labels(addToTripChoices(QStringLiteral("show"), 9, ep)),
              (QStringList{R"(S02E05={"title_id":9,"episode_id":55})",
                           R"(The next 6 episodes={"title_id":9,"next_episodes":6})",
                           R"(All of season 2={"title_id":9,"season_number":2})"}));
    EXPECT_EQ(labels(addToTripChoices(QStringLiteral("show"), 9, std::nullopt)),
              QStringList{R"(The next 6 episodes={"title_id":9,"next_episodes":6})"});
    // An empty choice label gives the plain "Add to" wording. Otherwise the trip's name leads and
    // the choice follows it.
    EXPECT_EQ(addToTripEntry(QStringLiteral("Beach week"), QString()), "Add to Beach week");
    EXPECT_EQ(addToTripEntry(QStringLiteral("Beach week"), QStringLiteral("S02E05")),
              "Beach week: S02E05");
}

} // namespace
} // namespace ombla
