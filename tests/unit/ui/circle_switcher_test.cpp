// The circle switcher's label, tint, tooltip, menu and selection, and the
// circle manager's rows, menus, candidates and editor defaults.

#include "ui/people/circle_manager.h"
#include "ui/people/circle_switcher.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

using models::Circle;
using models::CircleMember;
using models::Connection;
using models::GroupPerson;

// The member count matters more than who the members are: menus and tiles print it. No colour
// leaves the circle to the grey tint.
Circle switcherCircle(qint64 id, const char* name, bool isDefault = false,
                      std::optional<QString> color = std::nullopt, int members = 2)
{
    Circle c;
    c.id = id;
    c.name = QString::fromUtf8(name);
    c.isDefault = isDefault;
    c.color = std::move(color);
    for (int i = 0; i < members; ++i) {
        CircleMember m;
        m.user.id = 100 + i;
        c.members.append(m);
    }
    return c;
}

// The label exists only when a word is given. The switcher then shows the word in place of the
// display name, so Mia reads as "Mom".
Connection switcherConnection(qint64 id, const char* name, bool partner = false,
                              std::optional<QString> word = std::nullopt)
{
    Connection c;
    c.user.id = id;
    c.user.displayName = QString::fromUtf8(name);
    c.partner = partner;
    if (word) {
        c.label.emplace();
        c.label->kind = QStringLiteral("family");
        c.label->word = word;
    }
    return c;
}

// A ticked entry gets a "*" behind its id, so one comparison checks the order of the menu and
// where the tick is.
QStringList entryIds(const QList<SwitcherEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out.append(e.id + (e.ticked ? QStringLiteral("*") : QString()));
    return out;
}

TEST(CircleSwitcher, LabelTooltipAndTint)
{
    const Circle everyone = switcherCircle(9001, "Everyone", true);
    const Circle club = switcherCircle(12, "Movie club", false, QStringLiteral("#FF5A36"));
    // Differs from both the club's colour and the grey fallback, so the tint shows which of the
    // three rules was used.
    const QColor accent(0xFF, 0xB5, 0x3D);
    struct Case
    {
        const char* name;
        SwitcherInputs in;
        QString label;
        QColor tint;
    };
    // Every variant below except the empty one starts from this, with groups on and neither a
    // current circle nor picked people.
    SwitcherInputs base;
    base.groups = true;
    base.circles = {everyone, club};
    base.connections = {switcherConnection(2, "Ada"), switcherConnection(3, "Sam", true),
                        switcherConnection(4, "Mia", false, QStringLiteral("Mom")),
                        switcherConnection(5, "Bo")};

    SwitcherInputs defaultView = base;
    defaultView.current = everyone;
    SwitcherInputs named = defaultView;
    named.defaultLabel = QStringLiteral("✨ Usual group");
    // Setting this replaces the whole label, emoji included, but leaves the tint grey.
    SwitcherInputs inClub = base;
    inClub.current = club;
    // Without groups the default circle goes by its own name instead of "Your people".
    SwitcherInputs noGroups = defaultView;
    noGroups.groups = false;
    SwitcherInputs none;
    SwitcherInputs partner = base;
    // The id 3 leads to Sam's connection, whose partner flag turns the 👤 into a heart.
    partner.groupPeople = {{3, QStringLiteral("Sam")}};
    SwitcherInputs one = base;
    one.groupPeople = {{2, QStringLiteral("Ada")}};
    // At most three names are written out and the rest are counted. Id 9 has no connection and
    // stands fourth, so it becomes the "1 more".
    SwitcherInputs four = base;
    four.groupPeople = {{2, QStringLiteral("Ada")},
                        {3, QStringLiteral("Sam")},
                        {4, QStringLiteral("Mia")},
                        {9, QStringLiteral("Someone")}};
    SwitcherInputs badColor = base;
    // Five digits are no valid colour, and the tint must fall back to grey rather than to
    // something unset.
    badColor.current = switcherCircle(13, "Odd", false, QStringLiteral("#12345"));

    const QColor grey = QColor::fromRgba(0xFF9E9E9E);
    const Case cases[] = {
        {"default circle with groups", defaultView, QStringLiteral("🌍 Your people"), grey},
        {"default label given", named, QStringLiteral("✨ Usual group"), grey},
        {"a circle", inClub, QStringLiteral("👥 Movie club"), QColor(0xFF, 0x5A, 0x36)},
        {"no groups: the default circle's own name", noGroups, QStringLiteral("🌍 Everyone"), grey},
        {"no circle at all", none, QStringLiteral("👥 Your circles"), grey},
        {"one picked partner", partner, QStringLiteral("❤️ With Sam"), accent},
        {"one picked non-partner", one, QStringLiteral("👤 With Ada"), accent},
        {"four picked, a label word and a stranger", four,
         QStringLiteral("👤 With Ada, Sam, Mom & 1 more"), accent},
        {"five-digit colour is grey", badColor, QStringLiteral("👥 Odd"), grey},
    };
    // The accent is for picked people; a circle shows its own colour when that is valid, and grey
    // otherwise.
    for (const auto& c : cases) {
        EXPECT_EQ(pillLabel(c.in), c.label) << c.name;
        EXPECT_EQ(pillTint(c.in, accent), c.tint) << c.name;
    }
    EXPECT_EQ(pillTooltip(true), QStringLiteral("Who this is about"));
    EXPECT_EQ(pillTooltip(false), QStringLiteral("Switch circle"));
}

TEST(CircleSwitcher, MenuEntries)
{
    const Circle everyone = switcherCircle(9001, "Everyone", true, std::nullopt, 12);
    const Circle club = switcherCircle(12, "Movie club");
    // Twelve connections are more than the menu lists, with ids from 20 to 31.
    QList<Connection> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(switcherConnection(20 + i, "P"));

    // There is no default circle here and none is current, so the menu adds a "default" entry of
    // its own and ticks it; otherwise nothing would show the present view.
    SwitcherInputs groupsNoDefault;
    groupsNoDefault.groups = true;
    groupsNoDefault.circles = {club};
    groupsNoDefault.connections = twelve;
    const auto many = switcherEntries(groupsNoDefault);
    // The whole menu has twelve entries: the default, one circle, eight people, the picker and the
    // manager. The other four connections are reached through the picker.
    EXPECT_EQ(entryIds(many).mid(0, 3),
              (QStringList{"circle-item-default*", "circle-item-12", "pair-item-20"}));
    EXPECT_EQ(entryIds(many).filter(QStringLiteral("pair-item-")).size(), 8) << "the first 8 only";
    EXPECT_EQ(entryIds(many).mid(entryIds(many).size() - 2),
              (QStringList{"pair-pick", "circle-manage"}));
    // Index 2 is the first person, so the dividers set the people apart from the circles and the
    // manager from the rest.
    EXPECT_TRUE(many[2].dividerBefore);
    EXPECT_TRUE(many.back().dividerBefore);
    EXPECT_EQ(many[1].members, 2);

    SwitcherInputs withDefault;
    withDefault.groups = true;
    withDefault.circles = {everyone, club};
    withDefault.current = club;
    withDefault.connections = {switcherConnection(3, "Sam", true, QStringLiteral("Love"))};
    // The default circle is listed under its own id this time, which makes the extra "default"
    // entry needless.
    const auto single = switcherEntries(withDefault);
    EXPECT_EQ(entryIds(single),
              (QStringList{"circle-item-9001", "circle-item-12*", "pair-item-3", "circle-manage"}))
        << "no separate default entry; one connection: no Pick people";
    EXPECT_EQ(single[0].text, QStringLiteral("🌍 Your people"));
    // The partner's heart and the label word combine: "Love" stands in for Sam.
    EXPECT_EQ(single[2].text, QStringLiteral("❤️ With Love"));

    SwitcherInputs picked = withDefault;
    // The circle has to be cleared for this case, as the tick is to move from the circle to the
    // person.
    picked.current.reset();
    picked.picked = {3};
    EXPECT_EQ(entryIds(switcherEntries(picked))[2], QStringLiteral("pair-item-3*"));
    SwitcherInputs two = groupsNoDefault;
    // Two people match no single entry, so the tick goes to "pair-pick", the last but one.
    two.picked = {20, 21};
    EXPECT_TRUE(switcherEntries(two)[switcherEntries(two).size() - 2].ticked) << "pick ticked";

    SwitcherInputs noGroups = withDefault;
    // With groups off the people and the picker are gone, though the connection is still in the
    // inputs.
    noGroups.groups = false;
    const auto plain = switcherEntries(noGroups);
    EXPECT_EQ(entryIds(plain),
              (QStringList{"circle-item-9001", "circle-item-12*", "circle-manage"}));
    EXPECT_EQ(plain[0].text, QStringLiteral("🌍 Everyone"));
}

TEST(CircleSwitcher, SelectionByValue)
{
    using Kind = SwitcherSelection::Kind;
    // Holds the default circle 9001 and an ordinary one, so 77 below is an id that nothing has.
    const QList<Circle> circles{switcherCircle(9001, "Everyone", true), switcherCircle(12, "Club")};
    struct Case
    {
        const char* value;
        SwitcherSelection expected;
    };
    // "w:" is followed by a person's id, and one that is not a number selects nothing. The default
    // circle is expressed as a circle without an id, so "9001" gives the same result as "default",
    // and an unknown 77 ends there too.
    const Case cases[] = {
        {"manage", {Kind::manage, std::nullopt}},
        {"pick", {Kind::pick, std::nullopt}},
        {"w:3", {Kind::with, 3}},
        {"w:x", {Kind::nothing, std::nullopt}},
        {"default", {Kind::circle, std::nullopt}},
        {"12", {Kind::circle, 12}},
        {"9001", {Kind::circle, std::nullopt}},
        {"77", {Kind::circle, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(selectionFor(QString::fromLatin1(c.value), circles), c.expected) << c.value;
}

TEST(CircleManager, RowsAndMenusByRole)
{
    // A single member, for the singular "person"; no role is set, so the tile says nothing of
    // managing.
    Circle one = switcherCircle(14, "Book club", false, std::nullopt, 1);
    EXPECT_EQ(circleTileLine(one), QStringLiteral("1 person"));
    Circle managed = switcherCircle(15, "Us", false, std::nullopt, 3);
    // The role adds the note to the tile and decides the menu further down.
    managed.myRole = QStringLiteral("manager");
    EXPECT_EQ(circleTileLine(managed), QStringLiteral("3 people · you manage it"));
    const Circle everyone = switcherCircle(9001, "Everyone", true, std::nullopt, 12);
    // The default circle has a line of its own, with the member count at the end.
    EXPECT_EQ(circleTileLine(everyone), QStringLiteral("Everyone on this server · 12"));

    // Reduces a menu to its texts, so the entries are compared by wording and order.
    const auto values = [](const QList<MenuEntry>& m) {
        QStringList out;
        for (const auto& e : m)
            out.append(e.text);
        return out;
    };
    // A plain member can look and leave; renaming and deleting need the manager's role.
    EXPECT_EQ(values(circleTileMenu(one)), (QStringList{"See who’s in it", "Leave"}));
    EXPECT_EQ(values(circleTileMenu(managed)),
              (QStringList{"People…", "Rename…", "Leave", "Delete"}));
    // The default circle holds everyone on the server, so it offers no menu, not even Leave.
    EXPECT_TRUE(circleTileMenu(everyone).isEmpty());
}

TEST(CircleManager, CandidatesAndEditorDefaults)
{
    Circle c = switcherCircle(12, "Club", false, std::nullopt, 0);
    const auto member = [](qint64 id, const char* name) {
        CircleMember m;
        m.user.id = id;
        m.user.displayName = QString::fromUtf8(name);
        return m;
    };
    // The lower-case "sam" shows that case is ignored: by character code it would sort after
    // "Zed". The nameless member 6 sorts as "Someone", between the two.
    c.members = {member(1, "Olive"), member(3, "sam"), member(6, ""), member(2, "Zed")};
    // The second argument is the user's own id, so Olive drops out of the list.
    const auto fromCircles = invitablePeople({c}, 1);
    QStringList names;
    for (const auto& r : fromCircles)
        names.append(QString::number(r.id));
    EXPECT_EQ(names, (QStringList{"3", "6", "2"})) << "without me, by name, empty as Someone";

    // Person 2 is in the circle as "Zed" and among the connections as "Ada". The two merge by id,
    // so there are still three people, and the new name moves this one to the front.
    const auto both = invitablePeople({c}, 1, {switcherConnection(2, "Ada")});
    ASSERT_EQ(both.size(), 3);
    EXPECT_EQ(both[0].displayName, QStringLiteral("Ada")) << "the connection's own name wins";

    // No circle means a new one is being made, so the editor starts from its defaults; the colour
    // is the same amber as the accent in the label test.
    EXPECT_EQ(editorEmoji(std::nullopt), QStringLiteral("🏠"));
    EXPECT_EQ(editorColor(std::nullopt), QStringLiteral("#FFB53D"));
    Circle odd = switcherCircle(13, "Odd", false, QStringLiteral("#123456"));
    EXPECT_EQ(editorColor(odd), QStringLiteral("#123456")) << "kept though not in the palette";
    // The circle has a colour but no emoji; the default fills in just the missing part.
    EXPECT_EQ(editorEmoji(odd), QStringLiteral("🏠"));
    EXPECT_EQ(circleEmojiPalette().size(), 8);
    EXPECT_EQ(circleEmojiPalette()[2], QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91"
                                                         "\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"));
    // The last colour offered is the same grey that the switcher uses for a circle without a
    // colour.
    EXPECT_EQ(circleColorPalette().back(), QStringLiteral("#9E9E9E"));
}

} // namespace
} // namespace ombla
