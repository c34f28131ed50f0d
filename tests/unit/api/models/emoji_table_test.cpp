// The built-in emoji table and its rules, with the cases people type.

#include "api/models/emoji_table.h"

#include <gtest/gtest.h>

namespace ombla::models {
namespace {

// Decodes the literals explicitly as UTF-8, since the emoji in them take several bytes each.
QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(EmojiTable, ShapeAsWritten)
{
    const auto& cats = emojiCategories();
    ASSERT_EQ(cats.size(), 5);
    QStringList names;
    QList<qsizetype> sizes;
    for (const auto& c : cats) {
        names << c.name;
        sizes << c.entries.size();
    }
    EXPECT_EQ(names, (QStringList{"Smileys", "Love & hands", "Movie night", "Animals & nature",
                                  "Symbols"}));
    // Changing the table means updating these sizes and both totals below. The sizes add up to the
    // 329 entries: 97 + 53 + 73 + 55 + 51. There are more shortcodes, 384, because an entry can
    // have several, as "zzz" and "sleep" show.
    EXPECT_EQ(sizes, (QList<qsizetype>{97, 53, 73, 55, 51}));
    EXPECT_EQ(cats[1].icon, q("❤️"));
    EXPECT_EQ(allEmoji().size(), 329);
    EXPECT_EQ(emojiShortcodes().size(), 384);
    EXPECT_EQ(emojiShortcodes().value("zzz"), q("💤"));
    EXPECT_EQ(emojiShortcodes().value("sleep"), q("💤"));
    EXPECT_EQ(emojiShortcodes().value("+1"), q("👍"));
    EXPECT_EQ(emojiShortcodes().value("t-rex"), q("🦖"));
    EXPECT_EQ(allEmoji().front().code(), "grinning");
    EXPECT_EQ(allEmoji().back().emoji, q("⚪"));
    // The selector stays where the table writes it.
    EXPECT_EQ(emojiShortcodes().value("v"), q("✌️"));
}

TEST(EmojiTable, ShortcodeReplacement)
{
    // Codes are matched with their exact case, and unknown ones stay as typed. In ":nope:joy:" the
    // middle colon already closes the unknown code, so it cannot open ":joy:". In "::joy:" the
    // first colon has no code after it, so the second one starts the match.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"see you :joy: :JOY: :nope:", "see you 😂 :JOY: :nope:"},
        {":joy::smile:", "😂😄"},
        {":nope:joy:", ":nope:joy:"},
        {"tea time", "tea time"},
        {":+1: and :-1: :t-rex:", "👍 and 👎 🦖"},
        {"::joy:", ":😂"},
        {"a:b", "a:b"},
        {":", ":"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replaceEmojiShortcodes(q(c.in)), q(c.out)) << c.in;
}

TEST(EmojiTable, EmojiOnly)
{
    // One to three emoji pass, and a skin tone or a joined family counts as part of a single
    // emoji. A skin tone alone does not pass, nor do several symbols such as ⏰ and ©. The last two
    // cases mark the length limit: with 20 spaces the text is 24 UTF-16 units long, as each 😂
    // takes two, and with 21 spaces it is 25.
    const struct
    {
        QString text;
        bool only;
    } cases[] = {
        {q("😂"), true},
        {q("😂😂😂"), true},
        {q("👍🏽"), true},
        {q("❤️"), true},
        {q("👨‍👩‍👧"), true},
        {q("  😂 😂  "), true},
        {q("‼️"), true},
        {q("😂😂😂😂"), false},
        {q("ok 👍"), false},
        {q(":)"), false},
        {q("👍 2"), false},
        {q("⌛"), false},
        {q("⏸️"), false},
        {q("⏩"), false},
        {q("⏪"), false},
        {q("⏭️"), false},
        {q("⏰"), false},
        {q("©"), false},
        {q(""), false},
        {q("   "), false},
        {q("🏽"), false},
        {q("😂") + QString(20, u' ') + q("😂"), true},
        {q("😂") + QString(21, u' ') + q("😂"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isEmojiOnly(c.text), c.only) << c.text.toStdString();
}

QStringList emojiOf(const QList<EmojiEntry>& list)
{
    QStringList out;
    for (const auto& e : list)
        out << e.emoji;
    return out;
}

TEST(EmojiTable, SearchRanksByCodeLengthThenStart)
{
    // The order is part of the expectation, so a new entry with a short code containing "heart"
    // can change this list.
    EXPECT_EQ(emojiOf(searchEmoji("heart")),
              (QStringList{q("❤️"), q("💓"), q("😍"), q("💗"), q("😻"), q("💙")}));
    // Counts the matches directly, each entry once however many of its codes fit. 21 entries match
    // but the search returned six, so the result above is a cut-off list.
    int matching = 0;
    for (const auto& e : allEmoji())
        matching += std::any_of(e.codes.begin(), e.codes.end(),
                                [](const QString& c) { return c.contains("heart"); });
    EXPECT_EQ(matching, 21);
    EXPECT_EQ(emojiOf(searchEmoji("cat")),
              (QStringList{q("🐱"), q("😹"), q("😺"), q("🙀"), q("😻"), q("😿")}));
    EXPECT_EQ(emojiOf(searchEmoji("thumb")), (QStringList{q("👍"), q("👎")}));
    // The query ignores case, unlike shortcode replacement, where ":JOY:" is left alone.
    EXPECT_EQ(emojiOf(searchEmoji("JOY")), (QStringList{q("😂"), q("😹")}));
    // An empty query must be handled separately, because every code contains the empty string.
    EXPECT_TRUE(searchEmoji("").isEmpty());
    EXPECT_TRUE(searchEmoji("zzzz").isEmpty());
}

} // namespace
} // namespace ombla::models
