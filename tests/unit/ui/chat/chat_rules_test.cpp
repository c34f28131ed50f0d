// The chat views' rules: times, the typing line, runs of one sender, the
// text a composer sends, the pieces a message is drawn from, the picker.

#include "support/scoped_tz.h"
#include "ui/chat/chat_rules.h"
#include "ui/chat/recent_emoji.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>

namespace ombla {
namespace {

// Session and time are the same for every message, so in the test of runs nothing but the sender
// can split one.
models::ChatMessage msg(const char* id, qint64 from, const char* text = "hi")
{
    models::ChatMessage m;
    m.id = QString::fromLatin1(id);
    m.sessionId = QStringLiteral("A");
    m.user.id = from;
    m.text = QString::fromUtf8(text);
    m.createdAt = QDateTime(QDate(2026, 1, 2), QTime(13, 7), Qt::UTC);
    return m;
}

// Builds one server pack with an item per code. The item ids carry an "i-" prefix and so differ
// from the short codes that a chat text is matched by.
models::PacksCatalog catalogWith(const QStringList& serverCodes)
{
    models::PacksCatalog c;
    models::Pack p;
    p.id = QStringLiteral("p1");
    p.kind = models::PackKind::emoji;
    for (const QString& code : serverCodes) {
        models::PackItem i;
        i.id = QStringLiteral("i-") + code;
        i.name = code;
        i.shortcode = code;
        i.url = QStringLiteral("/packs/") + code + QStringLiteral(".png");
        p.items.push_back(i);
    }
    c.emoji.push_back(p);
    return c;
}

TEST(ChatRules, ChatTimeInLocalTime)
{
    // In a POSIX zone string the sign is reversed: "UTC-2" is two hours ahead of UTC. So 22:05 UTC
    // is 00:05 here, the next day.
    test::ScopedTz tz("UTC-2");
    auto utc = [](int h, int m) {
        return std::optional<QDateTime>(QDateTime(QDate(2026, 3, 1), QTime(h, m), Qt::UTC));
    };
    // The hours 0 and 12 both read as 12, told apart by AM and PM; 11:07 UTC is 13:07 here and
    // reads 1:07.
    EXPECT_EQ(chatTime(utc(22, 5)), QStringLiteral("12:05 AM"));
    EXPECT_EQ(chatTime(utc(11, 7)), QStringLiteral("1:07 PM"));
    EXPECT_EQ(chatTime(utc(10, 0)), QStringLiteral("12:00 PM"));
    EXPECT_EQ(chatTime(utc(7, 30)), QStringLiteral("9:30 AM"));
    EXPECT_EQ(chatTime(std::nullopt), QString());
}

TEST(ChatRules, TypingLine)
{
    auto user = [](const char* name) {
        models::UserRef u;
        u.displayName = QString::fromLatin1(name);
        return u;
    };
    EXPECT_EQ(typingLine({user("Ann")}), QStringLiteral("Ann is typing"));
    EXPECT_EQ(typingLine({user("Ann"), user("Bob")}), QStringLiteral("Ann & Bob are typing"));
    EXPECT_EQ(typingLine({user("Ann"), user("Bob"), user("Cy")}),
              QStringLiteral("Ann & Bob & Cy are typing"));
    // An empty display name must not leave a line that starts with a blank.
    EXPECT_EQ(typingLine({user("")}), QStringLiteral("Someone is typing"));
}

TEST(ChatRules, RunsOfOneSender)
{
    // The senders are 2, 2, 2, 3, 7, 7 and the last argument makes 7 the user. That covers the
    // start, middle and end of a run, and a run of one, which is its own first and last row.
    const auto rows = chatRows(
        {msg("1", 2), msg("2", 2), msg("3", 2), msg("4", 3), msg("5", 7), msg("6", 7, "😂😂")}, 7);
    const struct
    {
        bool first, last, mine, emojiOnly;
    } want[] = {{true, false, false, false}, {false, false, false, false},
                {false, true, false, false}, {true, true, false, false},
                {true, false, true, false},  {false, true, true, true}};
    ASSERT_EQ(rows.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i].firstOfRun, want[i].first) << i;
        EXPECT_EQ(rows[i].lastOfRun, want[i].last) << i;
        EXPECT_EQ(rows[i].mine, want[i].mine) << i;
        EXPECT_EQ(rows[i].emojiOnly, want[i].emojiOnly) << i;
    }
    EXPECT_FALSE(chatRows({msg("1", 7)}, std::nullopt)[0].mine) << "signed out: nobody is me";
}

TEST(ChatRules, PrepareKeepsPackCodesAndReplacesBuiltinOnes)
{
    const models::PacksCatalog none;
    // "joy" is also a built-in code, so this catalogue has the server's picture compete with the
    // built-in emoji. The pack wins: its token is sent as typed, while :fire:, in no pack here,
    // becomes the character.
    const models::PacksCatalog server = catalogWith({"joy", "party_parrot"});
    const struct
    {
        const models::PacksCatalog* catalog;
        const char* in;
        const char* out;
    } cases[] = {
        {&none, "see you :joy:", "see you 😂"},
        {&none, ":popcorn_cat: :fire:", ":popcorn_cat: 🔥"},
        {&server, ":joy: :fire: :party_parrot: :nope:", ":joy: 🔥 :party_parrot: :nope:"},
        {&none, ":nope:joy:", ":nope:joy:"},
    };
    // The built-in pack counts even with the empty catalogue, so :popcorn_cat: stays a token. In
    // ":nope:joy:" the middle colon closes the unknown code and does not open a second one, so the
    // text stays whole.
    for (const auto& c : cases)
        EXPECT_EQ(prepareChatText(QString::fromUtf8(c.in), *c.catalog), QString::fromUtf8(c.out))
            << c.in;
}

TEST(ChatRules, PiecesShowMarkupAsTypedAndOnlyKnownTokensAsPictures)
{
    const models::PacksCatalog none;
    // Text without a known token comes back as one piece, with its markup neither escaped nor
    // interpreted.
    const auto plain = emojiTextPieces(QStringLiteral("<b>hi</b> & <img src=x>"), none);
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain[0].text, QStringLiteral("<b>hi</b> & <img src=x>"));
    EXPECT_FALSE(plain[0].picture);

    const auto mixed = emojiTextPieces(QStringLiteral("so :popcorn_cat: and :nope:"), none);
    QStringList texts;
    // Pictures are put in brackets so that one list comparison checks the order, the kind and the
    // content of the pieces.
    for (const auto& p : mixed)
        texts << (p.picture ? QStringLiteral("[") + p.key + QStringLiteral("]") : p.text);
    // The 3 in the key equals the token's offset, since "so " fills 0 to 2. The text after the
    // picture is cut behind its spaces, which gives " " and "and " as pieces of their own.
    EXPECT_EQ(texts, (QStringList{"so ", "[inline-emoji-popcorn_cat-3]", " ", "and ", ":nope:"}));
    EXPECT_EQ(mixed[1].item.id, QStringLiteral("std:popcorn_cat"));

    // Not in the catalogue (a view drawn off screen gets an empty one for
    // server packs): the token stays text.
    EXPECT_EQ(emojiTextPieces(QStringLiteral(":party_parrot:"), none).size(), 1);
    // The same token is again one piece, now a picture; the count alone would not tell the two
    // cases apart, hence the check of the flag.
    const auto server =
        emojiTextPieces(QStringLiteral(":party_parrot:"), catalogWith({"party_parrot"}));
    ASSERT_EQ(server.size(), 1);
    EXPECT_TRUE(server[0].picture);
}

TEST(ChatRules, LaidOutTextLeavesEachPictureItsGapAndWrapsAsATextItem)
{
    const models::PacksCatalog none;
    const QFont font = chatFont(15);
    // Must measure with the very font given to the layout, as the widths expected below are
    // compared with the layout's own.
    const QFontMetricsF metrics(font);
    const QString nbsp(QChar::Nbsp);

    // No known token: the text as typed, for the text item to wrap.
    for (const char* typed : {"<b>hi</b> & <img src=x>", "see :nope: there", "no colon"}) {
        const EmojiTextLayout plain = layoutEmojiText(QString::fromUtf8(typed), none, font, 200);
        EXPECT_TRUE(plain.plain) << typed;
        EXPECT_EQ(plain.text, QString::fromUtf8(typed));
        EXPECT_TRUE(plain.pictures.isEmpty());
    }

    // One line: the token's place is a gap of no-break spaces about as
    // wide as its picture, the rest of the text as typed.
    const EmojiTextLayout one =
        layoutEmojiText(QStringLiteral("so :popcorn_cat: and <i>:nope:</i>"), none, font, 1e4);
    // Fatal checks, because the lines below index into the pictures.
    ASSERT_FALSE(one.plain);
    ASSERT_EQ(one.pictures.size(), 1);
    EXPECT_EQ(one.pictures[0].key, QStringLiteral("inline-emoji-popcorn_cat-3"));
    EXPECT_EQ(one.pictures[0].item.id, QStringLiteral("std:popcorn_cat"));
    // The picture is larger than the font size: 21 for the 15 asked of chatFont.
    EXPECT_DOUBLE_EQ(one.pictureSize, 21);
    QString shown = one.text;
    // remove() changes the string in place, so it works on the copy and one.text keeps its gap for
    // the count below. The two spaces left are those on either side of the token.
    EXPECT_EQ(shown.remove(nbsp), QStringLiteral("so  and <i>:nope:</i>"));
    const qsizetype gap = one.text.count(nbsp);
    // The gap is a whole number of spaces, so it may miss the picture's width by half a space
    // either way. With a space 4 wide, five give 20 for a picture of 21, within the 2 allowed.
    EXPECT_NEAR(gap * metrics.horizontalAdvance(nbsp), 21,
                metrics.horizontalAdvance(nbsp) / 2 + 0.01);
    EXPECT_NEAR(one.pictures[0].x, metrics.horizontalAdvance(QStringLiteral("so ")), 3);
    EXPECT_EQ(one.pictures[0].y, 0);
    EXPECT_EQ(one.lineCount, 1);
    // A line is never lower than the picture on it, or pictures on neighbouring lines would
    // overlap.
    EXPECT_GE(one.lineHeight, 21);
    EXPECT_EQ(one.height, one.lineHeight);
    EXPECT_NEAR(one.width, metrics.horizontalAdvance(one.text), 2);

    // Narrow: the words wrap, each picture within its line, on the line
    // of the words around it; the text never wider than the line.
    const QString text =
        QStringLiteral("so :popcorn_cat: and then we all went back in there :couch: twice");
    // The one-line layout of the same text is the reference for the narrow one.
    const EmojiTextLayout wide = layoutEmojiText(text, none, font, 1e4);
    const EmojiTextLayout narrow = layoutEmojiText(text, none, font, 120);
    EXPECT_EQ(wide.lineCount, 1);
    // Wrapping adds line breaks to the text and takes nothing away, not even the space at the
    // break; with the breaks removed, both layouts must read the same.
    EXPECT_EQ(QString(narrow.text).remove(u'\n'), wide.text);
    EXPECT_GT(narrow.lineCount, 2);
    // All lines share one height, so the total is a plain product, and a picture's y must be a
    // whole multiple of it, as the loop below checks.
    EXPECT_EQ(narrow.height, narrow.lineCount * narrow.lineHeight);
    EXPECT_LE(narrow.width, 120);
    ASSERT_EQ(narrow.pictures.size(), 2);
    EXPECT_EQ(narrow.pictures[0].y, 0);
    EXPECT_GT(narrow.pictures[1].y, narrow.pictures[0].y);
    for (const EmojiPicture& p : narrow.pictures) {
        EXPECT_GE(p.x, -1) << p.key.toStdString();
        // The slack of 3 lets a picture stand slightly off its gap, as the check of x above does;
        // its right edge may reach 123 on a line of 120.
        EXPECT_LE(p.x + narrow.pictureSize, 120 + 3) << p.key.toStdString();
        EXPECT_EQ(std::fmod(p.y, narrow.lineHeight), 0) << p.key.toStdString();
    }

    // A line break stays one.
    const EmojiTextLayout broken =
        layoutEmojiText(QStringLiteral("a :couch: b\nc d"), none, font, 1e4);
    // Nothing wraps at a width of 10000, so the second line can only come from the typed break.
    EXPECT_EQ(broken.lineCount, 2);
    EXPECT_TRUE(broken.text.endsWith(QStringLiteral(" b\nc d")));
}

TEST(ChatRules, PicturePathsComeFromTheAppsOwnTable)
{
    ChatRules rules;
    models::PackItem builtin = models::builtinEmojiPack().items[0];
    EXPECT_EQ(rules.pictureOf(QVariant::fromValue(builtin)),
              QStringLiteral("qrc:/assets/emoji/popcorn_cat.png"));
    // A server item that claims a built-in look-alike id still goes through
    // the art cache, and its path is never a resource or file path.
    models::PackItem forged = builtin;
    forged.id = QStringLiteral("std:../../etc");
    forged.shortcode = QStringLiteral("../../etc/passwd");
    forged.url = QStringLiteral("/packs/a.png");
    EXPECT_TRUE(rules.pictureOf(QVariant::fromValue(forged)).startsWith("image://art/"));
    // Without a url there is nothing to ask the art cache for, so the path is empty, whatever the
    // id and short code say.
    forged.url.reset();
    EXPECT_EQ(rules.pictureOf(QVariant::fromValue(forged)), QString());
}

TEST(ChatRules, PickerTabsAndCells)
{
    const models::PacksCatalog none;
    QStringList recent;
    auto names = [&](const QStringList& r, const models::PacksCatalog& c) {
        QStringList out;
        for (const auto& t : pickerTabs(r, c))
            out << t.name;
        return out;
    };
    // With nothing used yet there is no Recent tab and the list starts with Smileys.
    EXPECT_EQ(names(recent, none), (QStringList{"Smileys", "Love & hands", "Movie night",
                                                "Animals & nature", "Symbols", "Ours"}));
    recent = {QStringLiteral(":popcorn_cat:"), QStringLiteral("😂")};
    // Two used emoji put Recent in front and move every other tab back by one, which is why
    // Smileys is tabs[1] below.
    const auto tabs = pickerTabs(recent, none);
    EXPECT_EQ(tabs[0].name, QStringLiteral("Recent"));
    const QVariantList cells = pickerCells(tabs[0], recent, none);
    ASSERT_EQ(cells.size(), 2);
    // The key shows where a cell came from: a pack's token gets "emoji-custom-" and its code, a
    // plain character "emoji-recent-" and itself.
    EXPECT_EQ(cells[0].toMap()["key"], QStringLiteral("emoji-custom-popcorn_cat"));
    EXPECT_EQ(cells[1].toMap()["key"], QString::fromUtf8("emoji-recent-😂"));
    EXPECT_EQ(cells[1].toMap()["label"], QString());

    // A token of a pack that is gone is a text cell that still picks it.
    const QStringList gone{QStringLiteral(":party_parrot:")};
    const QVariantMap stale = pickerCells(pickerTabs(gone, none)[0], gone, none)[0].toMap();
    EXPECT_EQ(stale["key"], QStringLiteral("emoji-recent-:party_parrot:"));
    EXPECT_EQ(stale["text"], QStringLiteral(":party_parrot:"));

    const QVariantList smileys = pickerCells(tabs[1], recent, none);
    EXPECT_EQ(smileys.size(), 97);
    EXPECT_EQ(smileys[0].toMap()["key"], QStringLiteral("emoji-grinning"));
    EXPECT_EQ(smileys[0].toMap()["label"], QStringLiteral(":grinning:"));
    // The tabs were built without a server pack, yet the server's item appears: the cells follow
    // the catalogue passed here. Three built-in items come first, so the server's is at index 3.
    const QVariantList ours = pickerCells(tabs.back(), recent, catalogWith({"party_parrot"}));
    EXPECT_EQ(ours.size(), 4) << "built-in pack first, then the server's";
    EXPECT_EQ(ours[3].toMap()["text"], QStringLiteral(":party_parrot:"));

    // Six tabs have the indexes 0 to 5, so 9 goes to the last and -1 to the first.
    EXPECT_EQ(clampPickerTab(9, 6), 5);
    EXPECT_EQ(clampPickerTab(-1, 6), 0);
}

TEST(ChatRules, RecentEmojiFrontWithoutRepeatsAtMostSixteen)
{
    reg::Registry registry;
    // Bound by reference, so that the calls and the checks below work on the same list.
    auto& recent = registry.holder(recentEmojiProvider);
    registry.read(recentEmojiProvider);
    recent.used(QStringLiteral("a"));
    recent.used(QStringLiteral("b"));
    recent.used(QStringLiteral("a"));
    // Using "a" again moves it to the front instead of adding a second entry.
    EXPECT_EQ(recent.state(), (QStringList{"a", "b"}));
    // The list already holds "a" and "b", so it is full at sixteen after "13"; then "14" pushes
    // out "b" and "15" pushes out "a".
    for (int i = 0; i < 16; ++i)
        recent.used(QString::number(i));
    EXPECT_EQ(recent.state().size(), 16);
    EXPECT_EQ(recent.state().front(), QStringLiteral("15"));
    EXPECT_FALSE(recent.state().contains("b")) << "the 17th pushes the oldest out";
}

} // namespace
} // namespace ombla
