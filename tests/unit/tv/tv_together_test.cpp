// The TV together page's card: the current session over an invitation,
// couch-seat leads named in their seat and not among the participants,
// "On the couch here" only with two watchers and no seat, and a title-less
// session called "something".
#include "tv/screens/tv_together_screen.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace tv_together_cases {

using models::TogetherSession;

Json person(qint64 id, const char* name)
{
    return Json{{"id", id}, {"display_name", name}};
}

// The session is parsed from JSON like the product's own. Each one has Olive as host and joined,
// Ada joined and Sam only invited; couches default to none.
TogetherSession session(const char* id, bool titled, Json couches = Json::array())
{
    Json j{{"id", id},
           {"title_id", 5},
           {"host", person(1, "Olive")},
           {"status", "lobby"},
           {"participants", Json::array({Json{{"user", person(1, "Olive")}, {"state", "joined"}},
                                         Json{{"user", person(2, "Ada")}, {"state", "joined"}},
                                         Json{{"user", person(3, "Sam")}, {"state", "invited"}}})},
           {"couches", couches}};
    // title_id is 5 either way, so the untitled session tests a missing title object, not a
    // missing id; that is what brings out "something".
    if (titled)
        j["title"] = Json{{"id", 5}, {"name", "Heat"}, {"kind", "movie"}};
    return TogetherSession::fromJson(j);
}

TEST(TvTogether, TheCardFollowsTheStateAndTheCouch)
{
    // Lead 2 is Ada, a participant, so this seat turns the people line from "Olive, Ada, Sam" into
    // "Olive, Sam". Kim has id 4, is no participant, and shows only in the couch label "Den: Kim".
    const Json seat = Json::array(
        {Json{{"lead_id", 2}, {"name", "Den"}, {"people", Json::array({person(4, "Kim")})}}});
    // The same two names serve three rows: with a seat the "here" line stays empty, without one it
    // lists both, and without a session or invitation they bring up no card.
    const QStringList two{QStringLiteral("Olive"), QStringLiteral("Ada")};
    struct Case
    {
        const char* name;
        // Both may be set: the first row has a session and an invitation, and the current session
        // wins.
        std::optional<TogetherSession> current, invite;
        QStringList watching;
        // Empty lead: no card, the hint shows.
        QString lead, title, people, here, action;
        bool invited;
        // Each entry is key=label, with the lead's id closing the key, as in
        // "tv-together-couch-2".
        QStringList couches;
    };
    const Case cases[] = {
        {"in a session and invited to another",
         session("s-1", true),
         session("s-2", true),
         {},
         "Watching together",
         "Heat",
         "Olive, Ada, Sam",
         "",
         "Open the lobby",
         false,
         {}},
        {"invited to a session without a title",
         std::nullopt,
         session("s-2", false),
         {},
         "Olive invited you",
         "something",
         "Olive, Ada, Sam",
         "",
         "Join",
         true,
         {}},
        {"a seat led by a participant",
         session("s-1", true, seat),
         std::nullopt,
         two,
         "Watching together",
         "Heat",
         "Olive, Sam",
         "",
         "Open the lobby",
         false,
         {"tv-together-couch-2=Den: Kim"}},
        {"two watchers and no seat",
         session("s-1", true),
         std::nullopt,
         two,
         "Watching together",
         "Heat",
         "Olive, Ada, Sam",
         "On the couch here: Olive, Ada",
         "Open the lobby",
         false,
         {}},
        {"one watcher",
         session("s-1", true),
         std::nullopt,
         {"Olive"},
         "Watching together",
         "Heat",
         "Olive, Ada, Sam",
         "",
         "Open the lobby",
         false,
         {}},
        {"an invitation declined", std::nullopt, std::nullopt, two, "", "", "", "", "", false, {}},
    };
    for (const Case& c : cases) {
        const QVariantMap card = tvTogetherShown(c.current, c.invite, c.watching);
        // No card means an empty map, not a map of empty strings, so the field checks are skipped
        // for it.
        if (c.lead.isEmpty()) {
            EXPECT_TRUE(card.isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(card.value("lead").toString(), c.lead) << c.name;
        EXPECT_EQ(card.value("name").toString(), c.title) << c.name;
        // The poster takes the shown title, so an untitled session also hands it "something".
        EXPECT_EQ(card.value("posterName").toString(), c.title) << c.name;
        EXPECT_EQ(card.value("people").toString(), c.people) << c.name;
        EXPECT_EQ(card.value("here").toString(), c.here) << c.name;
        EXPECT_EQ(card.value("action").toString(), c.action) << c.name;
        EXPECT_EQ(card.value("invited").toBool(), c.invited) << c.name;
        // Flattened to one string per seat, so a single comparison checks number, order, key and
        // label.
        QStringList couches;
        for (const QVariant& v : card.value("couches").toList())
            couches << v.toMap().value("key").toString() + "=" +
                           v.toMap().value("label").toString();
        EXPECT_EQ(couches, c.couches) << c.name;
    }
}

} // namespace tv_together_cases
} // namespace ombla::test
