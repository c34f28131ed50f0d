/*
 * Checks the models behind watching in groups: circles and their members, the chosen group scope,
 * the wording for a group, shared sessions and votes on playback control. JSON goes through the
 * readers and the tests compare the fields, the derived answers such as canDelete or passed, and
 * for some types the JSON written back. GroupScope and GroupWords are also filled by hand, since
 * their results follow from fields alone. Enum-like words must match exactly, and an unknown one
 * falls back to the default behaviour.
 */
#include "api/models/circle_models.h"
#include "api/models/group_words.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

// Reduces circles to their names, so one comparison covers both which circles were kept and their
// order.
QStringList names(const QList<Circle>& circles)
{
    QStringList out;
    for (const auto& c : circles)
        out.push_back(c.name);
    return out;
}

TEST(CircleModel, ParseDropsIdZeroAndSortsDefaultFirstThenByName)
{
    // A circle without an id reads as id 0, so ghost is dropped along with zero. beta leads
    // because it is the default circle, ahead of Alpha, which would come first by name.
    EXPECT_EQ(names(parseCircles(js(R"({"items":[{"id":2,"name":"Alpha"},
        {"id":1,"name":"beta","is_default":true},{"name":"ghost"},{"id":0,"name":"zero"}]})"))),
              QStringList({"beta", "Alpha"}));
    // Names sort without regard to case. A plain character comparison would put Beta before alpha,
    // as capitals have lower codes.
    EXPECT_EQ(
        names(parseCircles(js(R"({"items":[{"id":2,"name":"Beta"},{"id":3,"name":"alpha"}]})"))),
        QStringList({"alpha", "Beta"}));
    EXPECT_TRUE(parseCircles(js("{}")).isEmpty());
    // This reader takes a bare array and not an object with items. It drops id 0 and the
    // non-object 7 as well.
    EXPECT_EQ(names(circlesOf(js(R"([{"id":3,"name":"Z"},{"id":0},{"id":2,"name":"A"},7])"))),
              QStringList({"Z", "A"}))
        << "circlesOf keeps the order";
}

TEST(CircleModel, DefaultsLabelsAndRoles)
{
    // An empty name counts as missing. With no members there is nobody to name as the inviter, so
    // invitedBy() has no value.
    const auto bare = Circle::fromJson(js(R"({"id":4,"name":""})"));
    EXPECT_EQ(bare.name, "Circle");
    EXPECT_EQ(bare.myRole, "member");
    EXPECT_FALSE(bare.invited);
    EXPECT_EQ(bare.label(), "👥 Circle");
    EXPECT_FALSE(bare.canManage());
    EXPECT_EQ(bare.invitedBy(), std::nullopt);

    // The role comes from me. Managing is allowed for any manager, but deleting also needs a
    // circle that is not the default one.
    const auto home = Circle::fromJson(js(R"({"id":1,"name":"Home","is_default":true,
        "me":{"role":"manager","invited":true}})"));
    EXPECT_EQ(home.label(), "🌍 Home");
    EXPECT_TRUE(home.canManage());
    EXPECT_FALSE(home.canDelete()) << "the default circle is never deleted";
    EXPECT_TRUE(home.invited);
    EXPECT_EQ(Circle::fromJson(js(R"({"emoji":"🎬","name":"Film club"})")).label(), "🎬 Film club");

    const auto plain = Circle::fromJson(js(R"({"members":[{"user":{"id":5,"display_name":"Ana"}},
        {"user":{"id":6}}]})"));
    EXPECT_EQ(plain.invitedBy()->id, 5) << "no manager: the first member";
    // The manager is taken as the inviter even when listed second: 6 is chosen over 5.
    const auto managed = Circle::fromJson(js(R"({"me":{"role":"manager"},"members":[
        {"user":{"id":5}},{"user":{"id":6},"role":"manager"}]})"));
    EXPECT_EQ(managed.invitedBy()->id, 6);
    EXPECT_TRUE(managed.canDelete());
    // others(5) leaves out the member with that user id, so of 5 and 6 one remains.
    ASSERT_EQ(managed.others(5).size(), 1);
    EXPECT_EQ(managed.others(5)[0].id, 6);
    EXPECT_TRUE(managed.members[1].manager());
}

TEST(CircleModel, MemberRoundTrip)
{
    const auto m = CircleMember::fromJson(js(R"({"user":{"id":5,"display_name":"Ana",
        "avatar":"a.png"},"role":"manager"})"));
    // Compares the dumped text, so the order of the keys is part of what is checked.
    EXPECT_EQ(json::dump(m.toJson()),
              R"({"user":{"id":5,"display_name":"Ana","avatar":"a.png"},"role":"manager"})");
    EXPECT_EQ(CircleMember::fromJson(m.toJson()), m);
    EXPECT_EQ(CircleMember::fromJson(js(R"({"user":7})")).user, UserRef{});
}

TEST(CircleModel, CircleColor)
{
    struct Case
    {
        std::optional<QString> text;
        QRgb expected;
    };
    // Exactly six hex digits are accepted, with or without #, in either case, and the result is
    // fully opaque. The rest gives the grey 9E9E9E, including the short form #FFF. "-12345" also
    // has six characters, but a sign is not a digit.
    const Case cases[] = {
        {"#12ABEF", 0xFF12ABEF},    {"12abef", 0xFF12ABEF}, {"#FFF", 0xFF9E9E9E},
        {std::nullopt, 0xFF9E9E9E}, {"", 0xFF9E9E9E},       {"#12ABEG", 0xFF9E9E9E},
        {"-12345", 0xFF9E9E9E},
    };
    for (const auto& c : cases)
        EXPECT_EQ(circleColor(c.text).rgba(), c.expected)
            << c.text.value_or("<none>").toStdString();
}

TEST(GroupScopeModel, KeyEqualityAndHash)
{
    // Has both picked people and a circle, to show which of the two the key is built from.
    GroupScope picked;
    picked.withIds = {3, 7};
    picked.circleId = 12;
    GroupScope circle;
    circle.circleId = 12;
    GroupScope me;
    me.scope = "me";
    const GroupScope plain;

    // The key is the given prefix plus a suffix for the scope: w and the ids joined by dashes, c
    // and the circle id, or me. The default scope adds nothing, so its key is the bare prefix.
    EXPECT_EQ(picked.key("home"), "home_w3-7") << "picked people win over the circle";
    EXPECT_EQ(circle.key("home"), "home_c12");
    EXPECT_EQ(me.key("home"), "home_me");
    EXPECT_EQ(plain.key("home"), "home");
    EXPECT_EQ(circle.toString(), "group_c12");
    EXPECT_TRUE(plain.isDefault());
    EXPECT_FALSE(circle.isDefault());
    EXPECT_TRUE(me.solo());
    EXPECT_FALSE(plain.solo());

    GroupScope reordered;
    reordered.withIds = {7, 3};
    reordered.circleId = 12;
    GroupScope same = picked;
    EXPECT_EQ(same, picked);
    EXPECT_NE(reordered, picked) << "ids compare in order";
    // An id of 0 is still a set value, so it must stay distinct from a scope with no circle at
    // all.
    GroupScope circleZero;
    circleZero.circleId = 0;
    EXPECT_NE(circleZero, plain) << "circle 0 is not the default scope";
    // Equal scopes must hash alike, or hashed containers would store the same scope twice.
    EXPECT_EQ(qHash(same), qHash(picked));

    // Seven scopes go in and six remain, because same equals picked. reordered and circleZero
    // count as scopes of their own.
    const std::unordered_set<GroupScope> set{picked, same,  reordered, circle,
                                             me,     plain, circleZero};
    EXPECT_EQ(set.size(), 6u);
}

TEST(GroupWordsModel, WordsForGroupsOfEachSize)
{
    // Stand for a viewer who has given nobody a label and has no partner. The checks below replace
    // one of them at a time to show its effect.
    const auto noLabel = [](qint64) { return std::optional<QString>(); };
    const auto notPartner = [](qint64) { return false; };
    const QList<GroupPerson> one{{5, "Ana"}};

    EXPECT_EQ(groupWordsFor(one, noLabel, false, notPartner).tone, GroupTone::warm);
    EXPECT_EQ(groupWordsFor(one, noLabel, true, notPartner).tone, GroupTone::romantic)
        << "without the social capability the only other person is the partner";
    const auto partner = groupWordsFor(one, noLabel, false, [](qint64 id) { return id == 5; });
    EXPECT_EQ(partner.hearts(), "❤️❤️");
    EXPECT_EQ(partner.sameBrain(), "Same brain 🧠❤️");
    // The viewer's own label for a person replaces the display name: user 5 is "sis" and not
    // "Ana".
    const auto labelled = groupWordsFor(
        one, [](qint64 id) { return id == 5 ? std::optional<QString>("sis") : std::nullopt; },
        false, notPartner);
    EXPECT_EQ(labelled.names, QStringList({"sis"}));

    // The list holds the other people and count adds the viewer, so two persons make a group of
    // three.
    const auto three = groupWordsFor({{5, "Ana"}, {6, "Bo"}}, noLabel, true, notPartner);
    EXPECT_EQ(three.count, 3);
    EXPECT_EQ(three.tone, GroupTone::warm) << "only a pair can be romantic";
    EXPECT_EQ(three.youAll(), "you three");
    EXPECT_EQ(three.allWant(), "you three want");
    // The arguments matter as well as the group size: the same group of three answers "You both"
    // here and "2 of 3" below.
    EXPECT_EQ(three.want(1, 0), "You both want this");
    EXPECT_EQ(three.want(2, 3), "2 of 3 want this");
    EXPECT_EQ(three.allFilter(), "Everyone");
    EXPECT_EQ(three.heart(), "🍿");

    GroupWords pair;
    // Setting count alone is enough for the wording, so no people are needed here.
    pair.count = 2;
    EXPECT_EQ(pair.youAll(), "you both");
    EXPECT_EQ(pair.allWant(), "you both want");
    EXPECT_EQ(pair.want(1, 2), "You both want this");
    EXPECT_EQ(pair.allFilter(), "Both of us");
    GroupWords crowd;
    crowd.count = 5;
    EXPECT_EQ(crowd.youAll(), "everyone");
    EXPECT_EQ(crowd.allWant(), "everyone wants");
}

TEST(GroupWordsModel, GroupNames)
{
    struct Case
    {
        QStringList names;
        int max;
        const char* expected;
    };
    // max limits the names shown, and the rest are counted: five names with a limit of 2 show A
    // and B, then 5 - 2 = 3 more. With exactly max names nothing is cut.
    const Case cases[] = {
        {{}, 3, ""},
        {{"A"}, 3, "A"},
        {{"A", "B"}, 3, "A & B"},
        {{"A", "B", "C"}, 3, "A, B & C"},
        {{"A", "B", "C", "D"}, 3, "A, B, C & 1 more"},
        {{"A", "B", "C", "D", "E"}, 2, "A, B & 3 more"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(groupNames(c.names, c.max), c.expected) << c.expected;
}

TEST(GroupWordsModel, RankBySharesRanksAndSkips)
{
    const auto key = [](const std::pair<const char*, int>& p) { return p.second; };
    // Equal keys share a rank and the next rank skips: 5 is first, the two 4s are both second, and
    // 3 is fourth because three items stand before it.
    const QList<std::pair<const char*, int>> stars{{"a", 4}, {"b", 5}, {"c", 3}, {"d", 4}};
    QList<int> ranks;
    QList<int> keys;
    for (const auto& [rank, item] : rankBy(stars, key)) {
        ranks.push_back(rank);
        keys.push_back(item.second);
    }
    EXPECT_EQ(keys, QList<int>({5, 4, 4, 3}));
    EXPECT_EQ(ranks, QList<int>({1, 2, 2, 4}));

    ranks.clear();
    keys.clear();
    // The last argument turns the order to lowest first. Both 1985 entries take rank 1, so 1990
    // gets 3.
    for (const auto& [rank, item] : rankBy(
             QList<int>{1990, 1985, 1985, 2001}, [](int y) { return y; }, true)) {
        ranks.push_back(rank);
        keys.push_back(item);
    }
    EXPECT_EQ(keys, QList<int>({1985, 1985, 1990, 2001}));
    EXPECT_EQ(ranks, QList<int>({1, 1, 3, 4}));
}

TEST(GroupViewModel, TryParse)
{
    EXPECT_EQ(GroupView::tryParse(js("[]")), std::nullopt);
    // circle_id is read from text, but solo must be a real boolean, so 1 leaves it false. kind is
    // missing and becomes "me".
    const auto v = GroupView::tryParse(js(R"({"people":[{"id":2},"x"],"circle_id":"4","solo":1})"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->kind, "me");
    EXPECT_EQ(v->people.size(), 1);
    EXPECT_EQ(v->circleId, 4);
    EXPECT_FALSE(v->solo);
}

TEST(GroupSessionModel, SettingsCircleAndHostOnly)
{
    // Without settings in the session the default applies: anyone controls, reactions are on and
    // the soundboard is on.
    const auto plain = TogetherSession::fromJson(js(R"({"host":{"id":1}})"));
    EXPECT_EQ(groupSession::settings(plain), SessionSettings{});
    EXPECT_EQ(groupSession::settings(plain).control, ControlMode::anyone);
    EXPECT_FALSE(groupSession::settings(plain).reactionsMuted);
    EXPECT_TRUE(groupSession::settings(plain).soundboardOn);
    EXPECT_FALSE(groupSession::hostOnlyFor(plain, 2));

    const auto hosted = TogetherSession::fromJson(js(R"({"host":{"id":1},"circle_id":"9",
        "settings":{"control":"host","reactions":"muted","soundboard":"off"}})"));
    const auto settings = groupSession::settings(hosted);
    EXPECT_EQ(settings.control, ControlMode::host);
    EXPECT_TRUE(settings.reactionsMuted);
    EXPECT_FALSE(settings.soundboardOn);
    EXPECT_EQ(groupSession::circleId(hosted), 9);
    // The host, user 1, is not restricted by host control. User 2 is, and so is a viewer whose id
    // is not known.
    EXPECT_FALSE(groupSession::hostOnlyFor(hosted, 1));
    EXPECT_TRUE(groupSession::hostOnlyFor(hosted, 2));
    EXPECT_TRUE(groupSession::hostOnlyFor(hosted, std::nullopt));

    EXPECT_EQ(json::dump(settings.toJson()),
              R"({"control":"host","reactions":"muted","soundboard":"off"})");
    EXPECT_EQ(SessionSettings::fromJson(settings.toJson()), settings);
    EXPECT_EQ(json::dump(SessionSettings{}.toJson()),
              R"({"control":"anyone","reactions":"on","soundboard":"on"})");
    // Only the exact words "muted" and "off" change the two switches. The booleans true and false
    // are not those words, so both stay at their defaults, and "Vote" with a capital falls back to
    // anyone.
    const auto odd = SessionSettings::fromJson(js(R"({"control":"Vote","reactions":true,
                                                      "soundboard":false})"));
    EXPECT_EQ(odd.control, ControlMode::anyone);
    EXPECT_FALSE(odd.reactionsMuted);
    EXPECT_TRUE(odd.soundboardOn);
}

TEST(ControlVoteModel, ReadsWrappedOrBareWithSessionFromTheBody)
{
    // The same vote text is read bare and wrapped in a body, so the two results can be compared as
    // a whole.
    const char* vote = R"({"id":12,"action":"seek","position_s":3725.4,"by":{"id":3},
                           "yes":[3,"4",5.5],"no":[],"expires_ms":900})";
    const auto bare = ControlVote::fromJson(js(vote));
    Json wrapped = Json::object();
    wrapped["session_id"] = "s1";
    wrapped["vote"] = js(vote);
    const auto fromBody = ControlVote::fromJson(wrapped);
    EXPECT_EQ(fromBody.sessionId, QString("s1")) << "the enclosing body names the session";
    EXPECT_EQ(fromBody.copyWith(std::nullopt), fromBody);
    // Once the session is removed the votes must be equal, which shows that wrapping affects no
    // other field.
    auto withoutSession = fromBody;
    withoutSession.sessionId.reset();
    EXPECT_EQ(withoutSession, bare);

    EXPECT_EQ(bare.id, "12");
    // The text "4" is dropped and 5.5 is cut to 5, so two yes votes remain and user 4 has not
    // voted.
    EXPECT_EQ(bare.yes, QList<qint64>({3, 5}));
    EXPECT_EQ(bare.needed, 1);
    EXPECT_EQ(bare.expiresMs, 900);
    EXPECT_TRUE(bare.passed()) << "without needed one yes passes";
    EXPECT_TRUE(bare.voted(5));
    EXPECT_FALSE(bare.voted(4));

    // A session named inside the vote wins over the one in the body. needed defaults to 1, so a
    // vote without any yes has not passed.
    const auto defaults = ControlVote::fromJson(js(R"({"vote":{"session_id":"own"},
                                                      "session_id":"outer"})"));
    EXPECT_EQ(defaults.sessionId, QString("own"));
    EXPECT_EQ(defaults.action, "pause");
    EXPECT_EQ(defaults.id, "");
    EXPECT_FALSE(defaults.passed());
}

TEST(ControlVoteModel, PassedClosedAndCopyWith)
{
    struct Case
    {
        const char* json;
        bool passed, closed;
    };
    // A vote passes by enough yes votes or by the status "passed", even with no votes listed.
    // Passing also closes it, as do expired, failed and no, while "open" or a missing status
    // leaves it running.
    const Case cases[] = {
        {R"({"needed":2,"yes":[1]})", false, false},
        {R"({"needed":2,"yes":[1,2]})", true, true},
        {R"({"needed":3,"status":"passed"})", true, true},
        {R"({"needed":3,"status":"expired"})", false, true},
        {R"({"needed":3,"status":"failed"})", false, true},
        {R"({"needed":3,"status":"no"})", false, true},
        {R"({"needed":3,"status":"open"})", false, false},
    };
    for (const auto& c : cases) {
        const auto v = ControlVote::fromJson(js(c.json));
        EXPECT_EQ(v.passed(), c.passed) << c.json;
        EXPECT_EQ(v.closed(), c.closed) << c.json;
    }
    const auto open = ControlVote::fromJson(js(R"({"id":"v","needed":2,"yes":[1],"no":[4]})"));
    // copyWith replaces the lists it is given and keeps the others. Adding user 2 to yes reaches
    // the needed 2, while no and the id stay.
    const auto mine = open.copyWith(QList<qint64>{1, 2});
    EXPECT_TRUE(mine.passed());
    EXPECT_EQ(mine.no, QList<qint64>({4}));
    EXPECT_EQ(mine.id, "v");
    // An empty list clears the votes, whereas nullopt means leave them as they are.
    EXPECT_EQ(open.copyWith(std::nullopt, QList<qint64>{}).no, QList<qint64>());
}

TEST(ControlVoteModel, ActionLabel)
{
    struct Case
    {
        const char* json;
        const char* label;
    };
    // Seek positions are rounded to whole seconds before they are split: 59.6 becomes 60 and
    // prints 1:00, and 3725.4 becomes 3725, which is 1 hour, 2 minutes and 5 seconds. Without a
    // position a seek reads "skip", and actions with no wording of their own print as sent.
    const Case cases[] = {
        {R"({"action":"pause"})", "pause"},
        {R"({"action":"play"})", "play"},
        {R"({"action":"seek","position_s":3725.4})", "jump to 1:02:05"},
        {R"({"action":"seek","position_s":59.6})", "jump to 1:00"},
        {R"({"action":"seek","position_s":"125"})", "jump to 2:05"},
        {R"({"action":"seek"})", "skip"},
        {R"({"action":"rewind"})", "see that again"},
        {R"({"action":"switch"})", "switch"},
        {R"({"action":"stall"})", "stall"},
        {"{}", "pause"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ControlVote::fromJson(js(c.json)).actionLabel(), c.label) << c.json;
    EXPECT_EQ(voteClockText(-5), "0:00");
    // The expected text equals 10^12 seconds: 277777777 * 3600 + 46 * 60 + 40. Negative positions
    // are held at 0.
    EXPECT_EQ(voteClockText(1e300), "277777777:46:40") << "huge positions are clamped, not UB";
}

} // namespace
