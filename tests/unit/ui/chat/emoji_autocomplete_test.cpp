// The short-code suggestions: when they open, what they offer, the
// highlight, the dismissal and what a pick writes.

#include "ui/chat/emoji_autocomplete_state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ombla {
namespace {

// The codes cover an exact match, a longer code and two that merely end in "pop". Their order here
// is not the expected one, so a list in pack order would fail.
models::PacksCatalog popCatalog()
{
    models::PacksCatalog c;
    models::Pack p;
    p.id = QStringLiteral("p1");
    for (const char* code : {"zpop", "popcorn_dance", "apop", "pop"}) {
        models::PackItem i;
        i.id = QString::fromLatin1(code);
        i.shortcode = QString::fromLatin1(code);
        p.items.push_back(i);
    }
    c.emoji.push_back(p);
    return c;
}

QStringList codes(const EmojiAutocompleteState& s)
{
    QStringList out;
    for (const auto& i : s.suggestions())
        out << i.code();
    return out;
}

TEST(EmojiAutocomplete, Queries)
{
    const struct
    {
        const char* before;
        // No value means that the text opens no query at all.
        std::optional<const char*> query;
    } cases[] = {
        {"Hi :pop", "pop"},  {":pop", "pop"}, {"Hi:pop", std::nullopt},   {":Pop", std::nullopt},
        {":", std::nullopt}, {"a\t:x", "x"},  {"Hi :pop ", std::nullopt},
    };
    // A query needs a colon at the start or after white space, then at least one character up to
    // the caret. Capitals and a space after the code end it.
    for (const auto& c : cases) {
        const auto q = shortcodeQuery(QString::fromLatin1(c.before));
        EXPECT_EQ(q.has_value(), c.query.has_value()) << c.before;
        // Compares the texts only when both exist; a missing one is already reported above, and
        // reading it here would be undefined.
        if (q && c.query)
            EXPECT_EQ(*q, QString::fromLatin1(*c.query)) << c.before;
    }
    // The limit is 32 characters after the colon.
    EXPECT_TRUE(shortcodeQuery(u':' + QString(32, u'a')).has_value());
    EXPECT_FALSE(shortcodeQuery(u':' + QString(33, u'a')).has_value());
}

TEST(EmojiAutocomplete, PackFirstThenBuiltinSixAtMost)
{
    EmojiAutocompleteState s;
    s.setCatalog(QVariant::fromValue(popCatalog()));
    s.update(QStringLiteral("Hi :pop"), 7);
    // Among pack codes the exact match leads, then those that begin with the query, then those
    // that contain it, by alphabet within a group. The character "popcorn" comes after them all,
    // although it begins with "pop".
    EXPECT_EQ(codes(s),
              (QStringList{"pop", "popcorn_cat", "popcorn_dance", "apop", "zpop", "popcorn"}));
    EXPECT_EQ(s.suggestions()[0].insert(), QStringLiteral(":pop:"));
    EXPECT_EQ(s.suggestions()[5].insert(), QString::fromUtf8("🍿"));

    // Only the text before the caret counts.
    s.update(QStringLiteral("a :joy and more"), 6);
    EXPECT_EQ(codes(s), (QStringList{"joy", "joy_cat"}));
    // A caret beyond the end of the text is accepted, and opens nothing here.
    s.update(QStringLiteral("a :joy and more"), 99);
    EXPECT_FALSE(s.open());
}

TEST(EmojiAutocomplete, HighlightWrapsAndStaysAtItsIndex)
{
    EmojiAutocompleteState s;
    s.update(QStringLiteral(":heart"), 6);
    ASSERT_EQ(s.suggestions().size(), 6);
    s.moveUp();
    EXPECT_EQ(s.selected(), 5);
    s.moveDown();
    EXPECT_EQ(s.selected(), 0);
    // Two steps put the highlight on index 2, which still exists in the list of three that
    // follows.
    s.moveDown();
    s.moveDown();
    s.update(QStringLiteral(":heart_e"), 8);
    ASSERT_EQ(s.suggestions().size(), 3) << "the built-in pack's heart_eyes_tv first";
    s.update(QStringLiteral(":heart_ey"), 9);
    s.update(QStringLiteral(":heart_eyes_"), 12);
    ASSERT_EQ(s.suggestions().size(), 2);
    // A highlight that no longer fits goes back to the first row, not to the nearest one, which
    // would be 1.
    EXPECT_EQ(s.selected(), 0) << "index 2 is gone from a list of two";
    s.update(QStringLiteral(":heart"), 6);
    s.moveDown();
    s.update(QStringLiteral(":heart"), 6);
    EXPECT_EQ(s.selected(), 1) << "a list of the same length keeps the highlight";
}

TEST(EmojiAutocomplete, DismissalHoldsAtOnePointOnly)
{
    EmojiAutocompleteState s;
    s.setCatalog(QVariant::fromValue(popCatalog()));
    QSignalSpy changes(&s, &EmojiAutocompleteState::itemsChanged);
    s.update(QStringLiteral(":pop"), 4);
    ASSERT_TRUE(s.open());
    // The dismissal is tied to this text and caret, so one more typed letter opens the list again.
    s.dismiss(QStringLiteral(":pop"), 4);
    EXPECT_FALSE(s.open());
    s.update(QStringLiteral(":popc"), 5);
    EXPECT_TRUE(s.open());
    s.update(QStringLiteral(":pop"), 4);
    EXPECT_FALSE(s.open()) << "back at the dismissed point, which is now forgotten";
    s.update(QStringLiteral(":popc"), 5);
    s.update(QStringLiteral(":pop"), 4);
    EXPECT_TRUE(s.open()) << "forgotten";
    // Counted while the list is open, so going to "plain" adds one signal for the closing and
    // "plainer" adds none.
    const int before = changes.count();
    s.update(QStringLiteral("plain"), 5);
    s.update(QStringLiteral("plainer"), 7);
    EXPECT_EQ(changes.count(), before + 1) << "two empty lists are no change";
}

TEST(EmojiAutocomplete, PickReplacesTheQueryWithASpaceAfter)
{
    EmojiAutocompleteState s;
    s.update(QStringLiteral("Hi :pop"), 7);
    ASSERT_EQ(codes(s).front(), QStringLiteral("popcorn_cat"));
    // pick() relies on the range found by the last update(). It replaces 3 to 7 with the 13
    // characters of ":popcorn_cat:" and a space, so the caret lands at 3 + 13 + 1 = 17.
    const QVariantMap picked = s.pick(QStringLiteral("Hi :pop"), 0);
    EXPECT_EQ(picked["text"], QStringLiteral("Hi :popcorn_cat: "));
    EXPECT_EQ(picked["caret"], 17);
    s.update(picked["text"].toString(), picked["caret"].toInt());
    EXPECT_FALSE(s.open());
    EXPECT_TRUE(s.pick(QStringLiteral("Hi :popcorn_cat: "), 0).isEmpty()) << "no range";

    s.update(QStringLiteral(":tea x"), 4);
    // The text's own space after the query is kept next to the added one, hence two spaces.
    EXPECT_EQ(s.pick(QStringLiteral(":tea x"), 0)["text"], QString::fromUtf8("🍵  x"));
}

} // namespace
} // namespace ombla
